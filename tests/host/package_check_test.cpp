// The program-file check on fabricated ELF files: too short, exact, extra bytes, not ELF,
// both ELF classes and byte orders, and a real linked program.
#include "host/app/package_check.h"
#include "support/file_bytes.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace host {
namespace {

namespace fs = std::filesystem;

// A little ELF writer: a header, one segment, and a section header table.
struct Section {
  uint32_t type;  // 1 PROGBITS, 8 NOBITS
  uint64_t offset, size;
};

// Offsets and sizes here are only claims written into the headers. MakeElf writes no segment or
// section contents, so a shape may describe far more than the bytes it produces.
struct ElfShape {
  bool is64 = true;
  bool big_endian = false;
  uint64_t segment_offset = 0, segment_size = 0;
  uint64_t section_table_offset = 0;
  std::vector<Section> sections;
};

class Bytes {
 public:
  Bytes(bool big_endian) : big_endian_(big_endian) {}
  // Grows the buffer as needed, filling gaps with zeros, so fields can be written in any order.
  // Bits of the value above the given width are dropped.
  void Put(uint64_t at, uint64_t value, int width) {
    if (data.size() < at + width) data.resize(at + width);
    for (int i = 0; i < width; ++i) {
      // With value 0x1AC and width 2, little-endian shifts by 0 then 8 and stores AC 01;
      // big-endian shifts by 8 then 0 and stores 01 AC.
      const int shift = 8 * (big_endian_ ? width - 1 - i : i);
      data[at + i] = static_cast<uint8_t>(value >> shift);
    }
  }
  std::vector<uint8_t> data;

 private:
  bool big_endian_;
};

std::vector<uint8_t> MakeElf(const ElfShape& shape) {
  Bytes elf(shape.big_endian);
  const int word = shape.is64 ? 8 : 4;
  const uint64_t header_size = shape.is64 ? 64 : 52;
  const uint64_t ph_size = shape.is64 ? 56 : 32;
  const uint64_t sh_size = shape.is64 ? 64 : 40;
  elf.data.assign(header_size, 0);
  elf.data[0] = 0x7F, elf.data[1] = 'E', elf.data[2] = 'L', elf.data[3] = 'F';
  // Class 2 is 64-bit and 1 is 32-bit; in the next byte, 1 is little-endian and 2 big-endian.
  // These single bytes tell a reader how to decode everything after them.
  elf.data[4] = shape.is64 ? 2 : 1;
  elf.data[5] = shape.big_endian ? 2 : 1;
  elf.data[6] = 1;
  const uint64_t phoff = header_size;
  // Address and offset fields are 8 bytes wide in the 64-bit class and 4 in the other, so later
  // fields sit at different places in each.
  elf.Put(shape.is64 ? 32 : 28, phoff, word);
  elf.Put(shape.is64 ? 40 : 32, shape.section_table_offset, word);
  elf.Put(shape.is64 ? 52 : 40, header_size, 2);
  elf.Put(shape.is64 ? 54 : 42, ph_size, 2);
  elf.Put(shape.is64 ? 56 : 44, 1, 2);
  elf.Put(shape.is64 ? 58 : 46, sh_size, 2);
  elf.Put(shape.is64 ? 60 : 48, shape.sections.size(), 2);
  // The segment: type LOAD.
  elf.Put(phoff, 1, 4);
  // The 64-bit entry keeps its flags right after the type, which moves the file offset to 8
  // instead of 4.
  elf.Put(phoff + (shape.is64 ? 8 : 4), shape.segment_offset, word);
  elf.Put(phoff + (shape.is64 ? 32 : 16), shape.segment_size, word);
  for (size_t i = 0; i < shape.sections.size(); ++i) {
    const uint64_t at = shape.section_table_offset + i * sh_size;
    // The fields set below end at byte 40 of a 64-byte entry. Touching the last byte first makes
    // the final entry full length, so Shape64 really yields 492 bytes.
    elf.Put(at + sh_size - 1, 0, 1);  // the whole entry exists
    elf.Put(at + 4, shape.sections[i].type, 4);
    elf.Put(at + (shape.is64 ? 24 : 16), shape.sections[i].offset, word);
    elf.Put(at + (shape.is64 ? 32 : 20), shape.sections[i].size, word);
  }
  return elf.data;
}

// The file gets exactly total_size bytes, whether that means padding the given bytes or cutting
// them.
fs::path WriteFile(const std::string& name, std::vector<uint8_t> bytes, uint64_t total_size) {
  const fs::path path =
      fs::temp_directory_path() / ("quirn-package-" + std::to_string(getpid()) + "-" + name);
  bytes.resize(total_size, 0x2A);  // a valid palette component: the store part passes
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  return path;
}

// Image end 492: the section header table (300 + 3 x 64) ends after the segment (0-200)
// and the data section (200-300); the NOBITS section takes no file space.
ElfShape Shape64() {
  ElfShape shape;
  shape.segment_offset = 0;
  shape.segment_size = 200;
  shape.section_table_offset = 300;
  // The first entry is the customary null section. Were the NOBITS size counted, the image would
  // end at 100290 rather than 492.
  shape.sections = {{0, 0, 0}, {1, 200, 100}, {8, 290, 100000}};
  return shape;
}

TEST(PackageCheck, ImageEndIsTheLargestFileExtent) {
  struct Case {
    const char* name;
    ElfShape shape;
    uint64_t image_bytes;
  };
  ElfShape section_last = Shape64();
  // The fourth entry also lengthens the table to 300 + 4 x 64 = 556, still short of this section's
  // end at 650.
  section_last.sections.push_back({1, 600, 50});  // data after the table
  ElfShape segment_last = Shape64();
  segment_last.segment_size = 1000;
  ElfShape elf32_be = Shape64();
  // Section entries shrink to 40 bytes, so the table ends at 420; the section and segment extents
  // stay below that.
  elf32_be.is64 = false;
  elf32_be.big_endian = true;
  const Case kCases[] = {
      {"table-last", Shape64(), 492},
      {"section-last", section_last, 650},
      {"segment-last", segment_last, 1000},
      {"elf32-big-endian", elf32_be, 300 + 3 * 40},
  };
  for (const Case& c : kCases) {
    // The file is made just as long as the expected image, so nothing follows it.
    const fs::path path = WriteFile(c.name, MakeElf(c.shape), c.image_bytes);
    EXPECT_EQ(ElfImageBytes(path), c.image_bytes) << c.name;
    EXPECT_EQ(ElfImageBytes(testing_support::ReadFileBytes(path.string())), c.image_bytes)
        << c.name;
    fs::remove(path);
  }
}

TEST(PackageCheck, FileMustBeImageAndCompleteStore) {
  struct Case {
    const char* name;
    uint64_t file_bytes;
    bool ok;
  };
  // The store must fill the rest of the file exactly: one byte less or more is refused just like
  // no store at all.
  const Case kCases[] = {
      {"image-only", 492, false},
      {"store-short", 492 + kPictureStoreBytes - 1, false},
      {"exact", 492 + kPictureStoreBytes, true},
      {"extra", 492 + kPictureStoreBytes + 1, false},
  };
  for (const Case& c : kCases) {
    const fs::path path = WriteFile(c.name, MakeElf(Shape64()), c.file_bytes);
    const PackageCheck check = CheckPackage(path);
    EXPECT_EQ(check.ok, c.ok) << c.name;
    // The same bytes in memory get the same verdict, message and sizes.
    const std::vector<uint8_t> bytes = testing_support::ReadFileBytes(path.string());
    const PackageCheck in_memory = CheckPackage(bytes, path);
    EXPECT_EQ(in_memory.ok, check.ok) << c.name;
    EXPECT_EQ(in_memory.message, check.message) << c.name;
    EXPECT_EQ(in_memory.image_bytes, check.image_bytes) << c.name;
    EXPECT_EQ(in_memory.file_bytes, check.file_bytes) << c.name;
    if (!c.ok) {
      // The store size is spelled out in the expected text, so a change to kPictureStoreBytes
      // needs this string changed too.
      EXPECT_EQ(check.message, "quirn: " + path.string() + ": expected " +
                                   std::to_string(492 + kPictureStoreBytes) +
                                   " bytes (492-byte program image and a 1554432-byte picture "
                                   "store), found " +
                                   std::to_string(c.file_bytes));
    }
    fs::remove(path);
  }
}

TEST(PackageCheck, NotAnElfFile) {
  // The padding makes this file longer than a complete package of Shape64, so the refusal comes
  // from the missing ELF signature and not from a short length.
  const fs::path text = WriteFile("text", {'#', '!', '/', 'b', 'i', 'n'}, 2'000'000);
  PackageCheck check = CheckPackage(text);
  EXPECT_FALSE(check.ok);
  EXPECT_EQ(check.message, "quirn: " + text.string() + ": not an ELF program file");
  fs::remove(text);

  // An ELF header cut short is no ELF file either.
  std::vector<uint8_t> cut = MakeElf(Shape64());
  // Twenty bytes keep the signature, class and byte order but end before the table offsets.
  cut.resize(20);
  const fs::path truncated = WriteFile("truncated", cut, 20);
  EXPECT_FALSE(ElfImageBytes(truncated));
  EXPECT_FALSE(CheckPackage(truncated).ok);
  fs::remove(truncated);

  check = CheckPackage("/nonexistent/quirn");
  EXPECT_FALSE(check.ok);
  EXPECT_EQ(check.message.rfind("quirn: /nonexistent/quirn: cannot read", 0), 0u) << check.message;
}

TEST(PackageCheck, TableBeyondTheFileMakesItTooShort) {
  ElfShape shape = Shape64();
  shape.section_table_offset = 5'000'000;
  std::vector<uint8_t> header = MakeElf(shape);
  // MakeElf grew the buffer to 5000192 bytes to hold the distant table; the cut leaves the header
  // and the segment entry.
  header.resize(400);
  const fs::path damaged = WriteFile("damaged", header, 400);
  // The end is worked out from the header's table offset and entry count, although none of the
  // entries can be read. It lies far past the 400 bytes present, so the package check fails.
  EXPECT_EQ(ElfImageBytes(damaged), 5'000'000u + 3 * 64);
  EXPECT_FALSE(CheckPackage(damaged).ok);
  fs::remove(damaged);
}

TEST(PackageCheck, ALinkedProgramIsAllImage) {
  // This test program is a plain linked executable: its image is the whole file.
  const fs::path self = fs::read_symlink("/proc/self/exe");
  // Linkers usually place the section header table last, so its end is the file's size. Data
  // appended to the test program after linking would break this equality.
  EXPECT_EQ(ElfImageBytes(self), fs::file_size(self));
}

}  // namespace
}  // namespace host
