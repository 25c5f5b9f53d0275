// The picture store's writer and bounded readers. Every read checks the file's size
// against the whole store before it touches a record, and a short read is a failure, so
// no reader ever returns bytes from beyond the end or from in front of the store.
#include "driver/picture_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <utility>

namespace driver {

// Turns picture records into bytes and back, in memory and on disk, finding a record by adding its
// index times the record size to what StoreOffset returns. The in-memory readers copy out through
// CopyRecord, while the disk functions that need an existing store enter through OpenAtRecord.
// Both file writers fill a Temporary and call Commit last, so an early return leaves the target
// alone. Results come back as an optional or a bool, with the reason in an optional StoreError. In
// the table, row k describes record k, so its order must follow the store's.
const std::array<PictureUse, kPictureCount> kPictureUses = {{
    {"PLAYDOT1.DAT", "DotPart", 0, 0, 0, 254, 3, 255},
    {"KOE1.DAT", "FourPicturePart", 0, 0, 0, 255, 3, 255},
    {"KOE2.DAT", "FourPicturePart", 0, 0, 0, 255, 3, 255},
    {"KOE3.DAT", "FourPicturePart", 0, 0, 0, 255, 3, 255},
    {"KOE4.DAT", "FourPicturePart", 0, 0, 0, 255, 3, 255},
    {"SCROLL1.DAT", "GroupGreetingsPart", 0, 0, 98, 121, 2, 255},
    {"SCROLL2.DAT", "GroupGreetingsPart", 0, 0, 1, 95, 2, 95},
    {"MIXED.DAT", "MixedLogoPart", 0, 0, 0, 0, 2, 100},
    {"LOGO5-2.DAT", "MixedLogoPart", 0, 0, 0, 34, 2, 255},
    {"PLAYDOT2.DAT", "DotPart", 0, 0, 0, 254, 3, 255},
    {"RAGE.DAT", "RagePart", 0, 0, 0, 255, 3, 255},
    {"STARWARS.DAT", "TextScrollerPart", 0, 0, 0, 254, 2, 255},
    {"CHINGIRL.DAT", "ChinaGirlPart", 0, 0, 0, 255, 2, 255},
    {"TITLLOGO.DAT", "OpeningTitlePart", 0, 0, 99, 130, 3, 99},
    {"TITLTEXT.DAT", "OpeningTitlePart", 0, 0, 0, 1, 0, 0},
    {"GREENLGO.DAT", "GreenLogoPart", 0, 0, 0, 59, 3, 0},
    {"LOGO_BIG.DAT", "BigLogoPart", 0, 0, 0, 139, 1, 0},
    {"WORM.DAT", "WormPart", 0, 0, 15, 32, 3, 255},
    {"GIRLS.DAT", "GirlsPart", 0, 0, 0, 255, 3, 255},
    {"XMAS1.DAT", "SnowPart", 0, 210, 0, 255, 3, 0},
    {"XMAS2.DAT", "SnowPart", 0, 20, 0, 255, 3, 0},
    {"WATER.DAT", "WaterPart", 0, 0, 0, 100, 1, 0},
    {"", "", 0, 0, 0, 0, 0, 0},
    {"", "", 0, 0, 0, 0, 0, 0},
}};

namespace {

// Lets FilePtr close the stream on each early return. unique_ptr skips its deleter for a null
// pointer, so fclose is not reached after a failed fopen.
struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// The result is always false, so a bool function can record the reason and leave in one statement;
// functions returning an optional call it and then return nullopt. A null error means the caller
// does not want the reason.
bool Fail(StoreError* error, StoreError what) {
  if (error) *error = what;
  return false;
}

// Writes kNone so that a StoreError variable reused over several calls does not keep the reason of
// an earlier failure.
void Succeed(StoreError* error) {
  if (error) *error = StoreError::kNone;
}

// A new file under a unique name beside the target (".NAME.partial-XXXXXX", O_EXCL),
// so the rename that completes it stays on one filesystem and two writers never share a
// temporary. Removed again unless Commit put it in place.
class Temporary {
 public:
  explicit Temporary(const std::filesystem::path& target) : target_(target) {
    // mkostemp replaces the six X characters in place, so the name needs a writable string. For a
    // bare file name the parent path is empty and the temporary lands in the current folder.
    std::string name =
        (target.parent_path() / ("." + target.filename().string() + ".partial-XXXXXX")).string();
    fd_ = ::mkostemp(name.data(), O_CLOEXEC);
    // The name is kept only when the file was created, so the destructor cannot unlink a path this
    // object did not make.
    if (fd_ >= 0) name_ = std::move(name);
  }
  // After a successful Commit both conditions are false and nothing happens. After a failed rename
  // the descriptor is already gone but the name is still set, so the temporary is removed.
  ~Temporary() {
    if (fd_ >= 0) ::close(fd_);
    if (!name_.empty()) ::unlink(name_.c_str());
  }
  Temporary(const Temporary&) = delete;
  Temporary& operator=(const Temporary&) = delete;

  bool ok() const { return fd_ >= 0; }
  // mkostemp creates the file readable and writable by its owner alone, so the wanted mode has to
  // be set explicitly. fchmod does not apply the umask.
  bool SetMode(mode_t mode) { return ::fchmod(fd_, mode) == 0; }

  // pwrite may take fewer bytes than asked: if 65536 are offered and 40000 taken, the next round
  // offers the other 25536 at a position 40000 further on. It takes its position as an argument,
  // so calls may come in any order and may overwrite earlier bytes.
  bool WriteAt(const uint8_t* bytes, size_t count, uint64_t at) {
    while (count > 0) {
      const ssize_t wrote = ::pwrite(fd_, bytes, count, static_cast<off_t>(at));
      if (wrote < 0 && errno == EINTR) continue;
      // A write of zero bytes counts as a failure too, otherwise the loop could repeat without
      // progress.
      if (wrote <= 0) return false;
      bytes += wrote;
      count -= static_cast<size_t>(wrote);
      at += static_cast<uint64_t>(wrote);
    }
    return true;
  }

  // Flushes the file to the disk, closes it, renames it over the target and flushes the
  // folder, so the new name survives a crash too.
  bool Commit() {
    // The contents must reach the disk before the rename, or a crash could leave the target's name
    // on incomplete data. The close runs even when the flush failed.
    const bool synced = ::fsync(fd_) == 0;
    const bool closed = ::close(fd_) == 0;
    // Cleared whatever close returned, so the destructor does not close the same number again
    // after it may have been given to another file.
    fd_ = -1;
    if (!synced || !closed || ::rename(name_.c_str(), target_.c_str()) != 0) return false;
    // The temporary name no longer exists once the rename has succeeded; emptying it tells the
    // destructor that there is nothing to remove.
    name_.clear();
    const std::filesystem::path folder =
        target_.parent_path().empty() ? "." : target_.parent_path();
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The target is already replaced at this point, so a folder that cannot be opened does not
    // turn the result into a failure.
    if (dir >= 0) {
      ::fsync(dir);
      ::close(dir);
    }
    return true;
  }

 private:
  std::filesystem::path target_;
  std::string name_;
  int fd_ = -1;
};

// The mode a newly created file gets from open(2): 0666 less the umask (read by setting it
// and back, which is fine for the single-threaded tools that write stores).
mode_t NewFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  // With a umask of 022 this gives 0644.
  return 0666 & ~mask;
}

// Has to run before an index is cast to an unsigned type, where -1 would become a huge offset.
bool ValidIndex(int index) {
  return index >= 0 && index < kPictureCount;
}

// Does no bounds check of its own: the caller must have shown that 64768 bytes can be read at
// bytes.
void CopyRecord(const uint8_t* bytes, PictureRecord& record) {
  std::memcpy(record.pixels.data(), bytes, kPicturePixelBytes);
  std::memcpy(record.palette.data(), bytes + kPicturePixelBytes, kPicturePaletteBytes);
}

// The file's size, or nullopt (with the reason) when it cannot be had.
std::optional<uint64_t> FileBytes(const std::filesystem::path& path, StoreError* error) {
  std::error_code code;
  const uint64_t size = std::filesystem::file_size(path, code);
  if (code) {
    Fail(error, StoreError::kCannotOpen);
    return std::nullopt;
  }
  return size;
}

// Opens the file and positions it at the start of record index of its store.
FilePtr OpenAtRecord(const std::filesystem::path& path, int index, const char* open_mode,
                     StoreError* error) {
  // Checked before the file is touched, so a bad index is reported as kBadIndex even when the file
  // does not exist.
  if (!ValidIndex(index)) {
    Fail(error, StoreError::kBadIndex);
    return nullptr;
  }
  const std::optional<uint64_t> size = FileBytes(path, error);
  if (!size) return nullptr;
  const std::optional<uint64_t> offset = StoreOffset(*size);
  if (!offset) {
    Fail(error, StoreError::kTooShort);
    return nullptr;
  }
  FilePtr file(std::fopen(path.c_str(), open_mode));
  if (!file) {
    Fail(error, StoreError::kCannotOpen);
    return nullptr;
  }
  // In a file of 2000000 bytes the store starts at 445568, so record 2 starts at 445568 + 2 *
  // 64768 = 575104.
  const uint64_t position = *offset + static_cast<uint64_t>(index) * kPictureRecordBytes;
  if (fseeko(file.get(), static_cast<off_t>(position), SEEK_SET) != 0) {
    Fail(error, StoreError::kReadFailed);
    return nullptr;
  }
  return file;
}

}  // namespace

std::string_view StoreErrorText(StoreError error) {
  switch (error) {
    case StoreError::kNone:
      return "no error";
    case StoreError::kCannotOpen:
      return "cannot open the file";
    case StoreError::kTooShort:
      // The sizes and counts in these texts are written out by hand, so a change to the constants
      // in the header must be repeated here.
      return "the file is shorter than a picture store (1554432 bytes)";
    case StoreError::kBadIndex:
      return "picture index out of range 0-23";
    case StoreError::kReadFailed:
      return "read failed";
    case StoreError::kWriteFailed:
      return "write failed";
    case StoreError::kWrongCount:
      return "a picture store holds exactly 24 pictures";
  }
  return "unknown error";
}

std::optional<uint64_t> StoreOffset(uint64_t file_bytes) {
  // Compared before subtracting because the type is unsigned: a file one byte too short would
  // otherwise wrap to an enormous offset. A file of exactly the store's size gives 0.
  if (file_bytes < kPictureStoreBytes) return std::nullopt;
  return file_bytes - kPictureStoreBytes;
}

// Accepts any number of records, and none gives an empty vector; the demand for exactly 24 is made
// in WriteStoreFile.
std::vector<uint8_t> SerializeStore(std::span<const PictureRecord> records) {
  std::vector<uint8_t> bytes(records.size() * kPictureRecordBytes);
  uint8_t* out = bytes.data();
  for (const PictureRecord& record : records) {
    std::memcpy(out, record.pixels.data(), kPicturePixelBytes);
    std::memcpy(out + kPicturePixelBytes, record.palette.data(), kPicturePaletteBytes);
    out += kPictureRecordBytes;
  }
  return bytes;
}

std::optional<PictureRecord> ParseRecord(std::span<const uint8_t> file, int index,
                                         StoreError* error) {
  if (!ValidIndex(index)) {
    Fail(error, StoreError::kBadIndex);
    return std::nullopt;
  }
  const std::optional<uint64_t> offset = StoreOffset(file.size());
  if (!offset) {
    Fail(error, StoreError::kTooShort);
    return std::nullopt;
  }
  PictureRecord record;
  // The index is at most 23, so the copy ends no later than the last byte of file.
  CopyRecord(file.data() + *offset + static_cast<size_t>(index) * kPictureRecordBytes, record);
  Succeed(error);
  return record;
}

std::optional<std::vector<PictureRecord>> ParseStore(std::span<const uint8_t> file,
                                                     StoreError* error) {
  if (!StoreOffset(file.size())) {
    Fail(error, StoreError::kTooShort);
    return std::nullopt;
  }
  std::vector<PictureRecord> records(kPictureCount);
  // The result can be ignored: the size was checked above and the vector has 24 elements, which
  // rules out both failures. The call also sets error to kNone.
  ParseStoreInto(file, records, error);
  return records;
}

bool ParseStoreInto(std::span<const uint8_t> file, std::span<PictureRecord> records,
                    StoreError* error) {
  // Both refusals come before the first copy, which is what keeps the caller's records unchanged
  // on failure.
  if (records.size() != static_cast<size_t>(kPictureCount)) {
    return Fail(error, StoreError::kWrongCount);
  }
  const std::optional<uint64_t> offset = StoreOffset(file.size());
  if (!offset) return Fail(error, StoreError::kTooShort);
  for (int k = 0; k < kPictureCount; ++k) {
    CopyRecord(file.data() + *offset + static_cast<size_t>(k) * kPictureRecordBytes, records[k]);
  }
  Succeed(error);
  return true;
}

bool ReplaceRecord(std::span<uint8_t> file, int index, const PictureRecord& record,
                   StoreError* error) {
  if (!ValidIndex(index)) return Fail(error, StoreError::kBadIndex);
  const std::optional<uint64_t> offset = StoreOffset(file.size());
  if (!offset) return Fail(error, StoreError::kTooShort);
  uint8_t* at = file.data() + *offset + static_cast<size_t>(index) * kPictureRecordBytes;
  std::memcpy(at, record.pixels.data(), kPicturePixelBytes);
  std::memcpy(at + kPicturePixelBytes, record.palette.data(), kPicturePaletteBytes);
  Succeed(error);
  return true;
}

bool WriteStoreFile(const std::filesystem::path& path, std::span<const PictureRecord> records,
                    StoreError* error) {
  if (records.size() != static_cast<size_t>(kPictureCount)) {
    return Fail(error, StoreError::kWrongCount);
  }
  Temporary file(path);
  if (!file.ok()) return Fail(error, StoreError::kCannotOpen);
  const std::vector<uint8_t> bytes = SerializeStore(records);
  // The mode is set before Commit, so the target does not appear under its name with the
  // temporary's narrower permissions.
  if (!file.SetMode(NewFileMode()) || !file.WriteAt(bytes.data(), bytes.size(), 0) ||
      !file.Commit()) {
    return Fail(error, StoreError::kWriteFailed);
  }
  Succeed(error);
  return true;
}

std::optional<PictureRecord> ReadRecordFile(const std::filesystem::path& path, int index,
                                            StoreError* error) {
  FilePtr file = OpenAtRecord(path, index, "rb", error);
  if (!file) return std::nullopt;
  PictureRecord record;
  // The second read continues where the first stopped, since the palette directly follows the
  // pixels. If either is short, the partly filled record is dropped.
  if (std::fread(record.pixels.data(), 1, kPicturePixelBytes, file.get()) != kPicturePixelBytes ||
      std::fread(record.palette.data(), 1, kPicturePaletteBytes, file.get()) !=
          kPicturePaletteBytes) {
    Fail(error, StoreError::kReadFailed);
    return std::nullopt;
  }
  Succeed(error);
  return record;
}

std::optional<std::vector<PictureRecord>> ReadStoreFile(const std::filesystem::path& path,
                                                        StoreError* error) {
  FilePtr file = OpenAtRecord(path, 0, "rb", error);
  if (!file) return std::nullopt;
  std::vector<uint8_t> bytes(kPictureStoreBytes);
  if (std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) {
    Fail(error, StoreError::kReadFailed);
    return std::nullopt;
  }
  // The buffer holds just the store, so StoreOffset gives 0 here whatever precedes the store in
  // the file.
  return ParseStore(bytes, error);
}

bool ReplaceRecordFile(const std::filesystem::path& path, int index, const PictureRecord& record,
                       StoreError* error) {
  // The record goes into a copy of the whole file (with its permission bits, so a program
  // stays executable), and the copy replaces the file once it is complete.
  FilePtr source = OpenAtRecord(path, index, "rb", error);
  if (!source) return false;
  struct stat status {};
  if (::fstat(::fileno(source.get()), &status) != 0 || !S_ISREG(status.st_mode)) {
    return Fail(error, StoreError::kCannotOpen);
  }
  // Measured again on the open file, because the path may have changed since OpenAtRecord asked
  // for its size; the offset and the copy loop both rest on this value.
  const uint64_t size = static_cast<uint64_t>(status.st_size);
  const std::optional<uint64_t> offset = StoreOffset(size);
  if (!offset) return Fail(error, StoreError::kTooShort);
  Temporary copy(path);
  // The mask drops the file type bits and keeps the permission, set-id and sticky bits.
  if (!copy.ok() || !copy.SetMode(status.st_mode & 07777)) {
    return Fail(error, StoreError::kWriteFailed);
  }
  std::vector<uint8_t> buffer(1 << 16);
  uint64_t at = 0;
  while (at < size) {
    // pread ignores the stream position OpenAtRecord left at the record, so the copy starts at
    // byte 0.
    const ssize_t got =
        ::pread(::fileno(source.get()), buffer.data(), buffer.size(), static_cast<off_t>(at));
    if (got < 0 && errno == EINTR) continue;
    // Reaching the end before size bytes means the source shrank meanwhile; the copy is given up
    // and its destructor removes it.
    if (got <= 0) return Fail(error, StoreError::kReadFailed);
    if (!copy.WriteAt(buffer.data(), static_cast<size_t>(got), at)) {
      return Fail(error, StoreError::kWriteFailed);
    }
    at += static_cast<uint64_t>(got);
  }
  // Written after the copy loop, which would otherwise put the old record back over the new one.
  // The record ends at or before size, so the file keeps its length.
  const uint64_t position = *offset + static_cast<uint64_t>(index) * kPictureRecordBytes;
  if (!copy.WriteAt(record.pixels.data(), kPicturePixelBytes, position) ||
      !copy.WriteAt(record.palette.data(), kPicturePaletteBytes, position + kPicturePixelBytes) ||
      !copy.Commit()) {
    return Fail(error, StoreError::kWriteFailed);
  }
  Succeed(error);
  return true;
}

}  // namespace driver
