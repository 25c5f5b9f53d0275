// libFuzzer target: the readers and writers of a program file with a picture store at its
// tail. The input (fuzz/store_input.h) chooses a record index and the file's size around a
// whole store and gives the file's first bytes. Every input runs in memory: the start-up
// check, the record and store readers, and a record replacement and its undo. One input in
// 64 (chosen by its bytes, so a saved input replays the same way) is also written to a work
// file, where the start-up check, the on-disk readers and the replacement through a
// temporary file must agree with the in-memory ones. picture_fuzz runs the demo's
// LoadPicture on the same inputs.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "driver/picture_store.h"
#include "host/app/package_check.h"
#include "process_folder.h"
#include "store_input.h"

namespace {

constexpr size_t kDiskCheckEvery = 64;

[[noreturn]] void Fault(const char* what) {
  std::fprintf(stderr, "store_fuzz: %s\n", what);
  std::abort();
}

// The work file, in a folder of this process's own.
const std::filesystem::path& WorkFile() {
  static const std::filesystem::path path = [] {
    const std::filesystem::path dir = fuzz::ProcessFolder("quirn-store-fuzz");
    return dir / "program";
  }();
  return path;
}

bool SameRecord(const driver::PictureRecord& a, const driver::PictureRecord& b) {
  return a.pixels == b.pixels && a.palette == b.palette;
}

// The start-up check's verdict must follow from the sizes it reports.
void CheckVerdict(const host::PackageCheck& check) {
  const bool sizes_match = check.file_bytes == check.image_bytes + driver::kPictureStoreBytes;
  // image_bytes is 0 only when the file is no ELF file at all. A file of the right size
  // may still be refused, for a damaged palette only.
  const bool right_size = check.image_bytes != 0 && sizes_match;
  const bool palette_refusal = check.message.find(" is damaged (") != std::string::npos;
  if (check.ok ? !right_size : (right_size && !palette_refusal)) {
    Fault("CheckPackage's verdict does not follow its sizes");
  }
  if (!check.ok && check.message.rfind("quirn: ", 0) != 0) Fault("message without 'quirn: '");
}

// The in-memory readers and replacement. Returns the record the readers found, if any.
std::optional<driver::PictureRecord> CheckMemoryReaders(std::vector<uint8_t>& file, int index) {
  driver::StoreError error = driver::StoreError::kNone;
  const bool whole = file.size() >= driver::kPictureStoreBytes;
  auto record = driver::ParseRecord(file, index, &error);
  if (record.has_value() != (whole && index >= 0 && index < driver::kPictureCount)) {
    Fault("ParseRecord answered against the file's size");
  }
  // One buffer of 24 records for the process: a fresh 1.5 MB per input is mostly page faults.
  static std::vector<driver::PictureRecord> store(driver::kPictureCount);
  if (driver::ParseStoreInto(file, store, &error) != whole) {
    Fault("ParseStore answered against the file's size");
  }
  if (record && !SameRecord(*record, store[index])) Fault("ParseRecord and ParseStore disagree");

  // Replacing a record is read back as written and changes nothing else; the undo restores it.
  static driver::PictureRecord changed;
  if (record) {
    changed = *record;
    changed.pixels[0] ^= 0xFF;
    changed.palette[767] ^= 0x3F;
  }
  const size_t size = file.size();
  if (driver::ReplaceRecord(file, index, changed, &error) != record.has_value()) {
    Fault("ReplaceRecord answered against the file's size");
  }
  if (file.size() != size) Fault("ReplaceRecord changed the size");
  if (record) {
    const auto back = driver::ParseRecord(file, index, &error);
    if (!back || !SameRecord(*back, changed)) Fault("a replaced record does not read back");
    if (index > 0 && !SameRecord(*driver::ParseRecord(file, index - 1, &error), store[index - 1])) {
      Fault("ReplaceRecord changed the record before");
    }
    if (!driver::ReplaceRecord(file, index, *record, &error)) Fault("restore failed");
    const auto restored = driver::ParseRecord(file, index, &error);
    if (!restored || !SameRecord(*restored, *record)) Fault("the restored record differs");
  }
  return record;
}

// The on-disk readers against the in-memory ones, on the same bytes written to a file.
void CheckDiskReaders(const std::vector<uint8_t>& file, int index,
                      const std::optional<driver::PictureRecord>& record,
                      const host::PackageCheck& in_memory) {
  if (std::FILE* out = std::fopen(WorkFile().c_str(), "wb")) {
    const bool wrote = std::fwrite(file.data(), 1, file.size(), out) == file.size();
    if (std::fclose(out) != 0 || !wrote) Fault("cannot write the work file");
  } else {
    Fault("cannot open the work file");
  }
  const host::PackageCheck on_disk = host::CheckPackage(WorkFile());
  if (on_disk.ok != in_memory.ok || on_disk.image_bytes != in_memory.image_bytes ||
      on_disk.file_bytes != in_memory.file_bytes || on_disk.message != in_memory.message) {
    Fault("CheckPackage on the file and in memory disagree");
  }
  if (host::ElfImageBytes(WorkFile()) != host::ElfImageBytes(file)) {
    Fault("ElfImageBytes on the file and in memory disagree");
  }

  driver::StoreError error = driver::StoreError::kNone;
  const auto from_disk = driver::ReadRecordFile(WorkFile(), index, &error);
  if (from_disk.has_value() != record.has_value()) Fault("ReadRecordFile and ParseRecord disagree");
  if (from_disk && !SameRecord(*from_disk, *record)) {
    Fault("ReadRecordFile read other bytes than ParseRecord");
  }
  const auto store = driver::ReadStoreFile(WorkFile(), &error);
  const auto parsed = driver::ParseStore(file, &error);
  if (store.has_value() != parsed.has_value()) Fault("ReadStoreFile and ParseStore disagree");
  for (int k = 0; store && k < driver::kPictureCount; ++k) {
    if (!SameRecord((*store)[k], (*parsed)[k])) Fault("ReadStoreFile read other bytes");
  }

  // The replacement through a temporary: read back as written, the size and mode kept, no
  // temporary left; a refused one leaves the file alone.
  ::chmod(WorkFile().c_str(), 0751);
  driver::PictureRecord changed = record.value_or(driver::PictureRecord{});
  changed.pixels[1] ^= 0x5A;
  if (driver::ReplaceRecordFile(WorkFile(), index, changed, &error) != record.has_value()) {
    Fault("ReplaceRecordFile and ParseRecord disagree");
  }
  struct stat status {};
  if (::stat(WorkFile().c_str(), &status) != 0 || (status.st_mode & 07777) != 0751) {
    Fault("ReplaceRecordFile did not keep the mode");
  }
  if (static_cast<uint64_t>(status.st_size) != file.size()) Fault("replace changed the size");
  const auto back = driver::ReadRecordFile(WorkFile(), index, &error);
  if (record && (!back || !SameRecord(*back, changed)))
    Fault("a replaced record does not read back");
  size_t entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(WorkFile().parent_path())) {
    static_cast<void>(entry);
    ++entries;
  }
  if (entries != 1) Fault("ReplaceRecordFile left a file behind");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Header h;
  std::vector<uint8_t>* file = fuzz::ProgramFile(data, size, &h);
  if (file == nullptr) return 0;
  const host::PackageCheck check = host::CheckPackage(*file, WorkFile());
  CheckVerdict(check);
  const auto record = CheckMemoryReaders(*file, h.reader_index);
  if (std::hash<std::string_view>{}(std::string_view(reinterpret_cast<const char*>(data), size)) %
          kDiskCheckEvery ==
      0) {
    CheckDiskReaders(*file, h.reader_index, record, check);
  }
  return 0;
}
