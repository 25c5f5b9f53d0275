// Reads just enough of an ELF file (32- or 64-bit, either byte order) to find where its
// image ends, compares the file's size with that image plus the picture store, and checks
// that the store's palettes hold DAC values.
#include "host/app/package_check.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <span>
#include <system_error>
#include <vector>

namespace host {
namespace {

constexpr uint32_t kShtNobits = 8;

// Offsets and sizes from a damaged file may be anything; their sums must not wrap.
uint64_t EndOf(uint64_t offset, uint64_t size) {
  return size > UINT64_MAX - offset ? UINT64_MAX : offset + size;
}

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// A bounded reader of one ELF file, open or in memory: every read is checked against the
// file's size.
class ElfReader {
 public:
  ElfReader(std::FILE* file, uint64_t size_bytes) : file_(file), size_bytes_(size_bytes) {}
  explicit ElfReader(std::span<const uint8_t> bytes) : bytes_(bytes), size_bytes_(bytes.size()) {}

  uint64_t size_bytes() const { return size_bytes_; }

  bool Read(uint64_t offset, void* out, size_t count) const {
    if (offset > size_bytes_ || count > size_bytes_ - offset) return false;
    if (file_ == nullptr) {
      if (count > 0) std::memcpy(out, bytes_.data() + offset, count);
      return true;
    }
    if (fseeko(file_, static_cast<off_t>(offset), SEEK_SET) != 0) return false;
    return std::fread(out, 1, count, file_) == count;
  }

  // Unsigned fields of the file's byte order, from a header already read.
  uint64_t Field(const uint8_t* bytes, size_t width) const {
    uint64_t value = 0;
    for (size_t i = 0; i < width; ++i) {
      const size_t at = big_endian_ ? i : width - 1 - i;
      value = value << 8 | bytes[at];
    }
    return value;
  }
  void set_big_endian(bool big_endian) { big_endian_ = big_endian; }

 private:
  std::FILE* file_ = nullptr;
  std::span<const uint8_t> bytes_;
  uint64_t size_bytes_;
  bool big_endian_ = false;
};

// Field offsets and widths of the two ELF classes.
struct ElfLayout {
  size_t header_bytes;
  size_t phoff, shoff, ehsize, phentsize, phnum, shentsize, shnum;  // in the file header
  size_t word;                                                      // address-sized fields
  size_t ph_offset, ph_filesz;                                      // in a program header
  size_t sh_type, sh_offset, sh_size;                               // in a section header
};
constexpr ElfLayout kElf32 = {52, 28, 32, 40, 42, 44, 46, 48, 4, 4, 16, 4, 16, 20};
constexpr ElfLayout kElf64 = {64, 32, 40, 52, 54, 56, 58, 60, 8, 8, 32, 4, 24, 32};

// The store has no checksum, but every palette component is a 6-bit DAC value: noise or a
// shifted store over the palettes shows up here. A palette that cannot be read counts as
// damaged at its record.
std::optional<int> FirstRecordWithABadPalette(const ElfReader& reader) {
  const uint64_t store = reader.size_bytes() - kPictureStoreBytes;
  uint8_t palette[driver::kPicturePaletteBytes];
  for (int k = 0; k < driver::kPictureCount; ++k) {
    const uint64_t at =
        store + static_cast<uint64_t>(k) * driver::kPictureRecordBytes + driver::kPicturePixelBytes;
    if (!reader.Read(at, palette, sizeof palette)) return k;
    for (uint8_t component : palette) {
      if (component > 63) return k;
    }
  }
  return std::nullopt;
}

std::optional<uint64_t> ElfImageBytesOf(ElfReader& reader) {
  const uint64_t size_bytes = reader.size_bytes();

  uint8_t header[64] = {};
  if (!reader.Read(0, header, 16)) return std::nullopt;
  if (header[0] != 0x7F || header[1] != 'E' || header[2] != 'L' || header[3] != 'F') {
    return std::nullopt;
  }
  const uint8_t elf_class = header[4], data = header[5];
  if ((elf_class != 1 && elf_class != 2) || (data != 1 && data != 2)) return std::nullopt;
  const ElfLayout& layout = elf_class == 1 ? kElf32 : kElf64;
  reader.set_big_endian(data == 2);
  if (!reader.Read(0, header, layout.header_bytes)) return std::nullopt;
  auto field = [&](const uint8_t* bytes, size_t at, size_t width) {
    return reader.Field(bytes + at, width);
  };

  const uint64_t phoff = field(header, layout.phoff, layout.word);
  const uint64_t shoff = field(header, layout.shoff, layout.word);
  const uint64_t ehsize = field(header, layout.ehsize, 2);
  const uint64_t phentsize = field(header, layout.phentsize, 2);
  const uint64_t phnum = field(header, layout.phnum, 2);
  const uint64_t shentsize = field(header, layout.shentsize, 2);
  uint64_t shnum = field(header, layout.shnum, 2);

  std::vector<uint8_t> entry;
  if (shnum == 0 && shoff != 0) {
    // More than 0xFF00 sections: the count is in the size field of section header 0.
    if (shentsize < layout.sh_size + layout.word) return std::nullopt;
    entry.resize(shentsize);
    if (!reader.Read(shoff, entry.data(), entry.size())) return EndOf(shoff, shentsize);
    // A count beyond the file's size is damage; keep it from overflowing the table's end.
    shnum = std::min(field(entry.data(), layout.sh_size, layout.word), size_bytes + 1);
  }

  uint64_t end = std::max<uint64_t>(ehsize, layout.header_bytes);
  if (phnum > 0) end = std::max(end, EndOf(phoff, phnum * phentsize));
  if (shnum > 0) end = std::max(end, EndOf(shoff, shnum * shentsize));
  // A table that runs past the end of the file already makes the file too short; the
  // entries that can be read still count.
  if (phnum > 0) {
    if (phentsize < layout.ph_filesz + layout.word) return std::nullopt;
    entry.resize(phentsize);
    for (uint64_t i = 0; i < phnum; ++i) {
      if (!reader.Read(phoff + i * phentsize, entry.data(), entry.size())) return end;
      const uint64_t offset = field(entry.data(), layout.ph_offset, layout.word);
      const uint64_t filesz = field(entry.data(), layout.ph_filesz, layout.word);
      end = std::max(end, EndOf(offset, filesz));
    }
  }
  if (shnum > 0) {
    if (shentsize < layout.sh_size + layout.word) return std::nullopt;
    entry.resize(shentsize);
    for (uint64_t i = 0; i < shnum; ++i) {
      if (!reader.Read(shoff + i * shentsize, entry.data(), entry.size())) return end;
      if (field(entry.data(), layout.sh_type, 4) == kShtNobits) continue;
      const uint64_t offset = field(entry.data(), layout.sh_offset, layout.word);
      const uint64_t size = field(entry.data(), layout.sh_size, layout.word);
      end = std::max(end, EndOf(offset, size));
    }
  }
  return end;
}

// The verdict on a file whose size is known and whose bytes the reader gives.
PackageCheck CheckReadable(ElfReader& reader, const std::filesystem::path& name) {
  PackageCheck check;
  check.file_bytes = reader.size_bytes();
  const std::optional<uint64_t> image_bytes = ElfImageBytesOf(reader);
  if (!image_bytes) {
    check.message = "quirn: " + name.string() + ": not an ELF program file";
    return check;
  }
  check.image_bytes = *image_bytes;
  const uint64_t expected = check.image_bytes + kPictureStoreBytes;
  if (check.file_bytes != expected) {
    check.message = "quirn: " + name.string() + ": expected " + std::to_string(expected) +
                    " bytes (" + std::to_string(check.image_bytes) + "-byte program image and a " +
                    std::to_string(kPictureStoreBytes) + "-byte picture store), found " +
                    std::to_string(check.file_bytes);
    return check;
  }
  if (const std::optional<int> record = FirstRecordWithABadPalette(reader)) {
    check.message = "quirn: " + name.string() + ": picture store record " +
                    std::to_string(*record) +
                    " is damaged (a palette component above 63, which the DAC cannot hold)";
    return check;
  }
  check.ok = true;
  return check;
}

}  // namespace

std::optional<uint64_t> ElfImageBytes(const std::filesystem::path& path) {
  std::error_code error;
  const uint64_t size_bytes = std::filesystem::file_size(path, error);
  if (error) return std::nullopt;
  File file(std::fopen(path.c_str(), "rb"));
  if (!file) return std::nullopt;
  ElfReader reader(file.get(), size_bytes);
  return ElfImageBytesOf(reader);
}

std::optional<uint64_t> ElfImageBytes(std::span<const uint8_t> file) {
  ElfReader reader(file);
  return ElfImageBytesOf(reader);
}

PackageCheck CheckPackage(const std::filesystem::path& path) {
  PackageCheck check;
  std::error_code error;
  check.file_bytes = std::filesystem::file_size(path, error);
  if (error) {
    check.message = "quirn: " + path.string() + ": cannot read: " + error.message();
    return check;
  }
  File file(std::fopen(path.c_str(), "rb"));
  if (!file) {
    check.message = "quirn: " + path.string() + ": not an ELF program file";
    return check;
  }
  ElfReader reader(file.get(), check.file_bytes);
  return CheckReadable(reader, path);
}

PackageCheck CheckPackage(std::span<const uint8_t> file, const std::filesystem::path& name) {
  ElfReader reader(file);
  return CheckReadable(reader, name);
}

}  // namespace host
