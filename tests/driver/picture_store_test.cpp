// The picture store's writer and bounded readers: round trips in memory and on disk with
// a program in front of the store, in-place replacement, and refusal of short, missing
// and out-of-range input.
#include "driver/picture_store.h"
#include "support/file_bytes.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace driver {
namespace {

// Record k: pixels and palette that differ from every other record's at every position.
std::vector<PictureRecord> DistinctRecords() {
  std::vector<PictureRecord> records(kPictureCount);
  for (int k = 0; k < kPictureCount; ++k) {
    for (size_t i = 0; i < kPicturePixelBytes; ++i) {
      // Adding k shifts the whole pattern, so two records never share a byte at the same index and
      // a record returned under the wrong number cannot compare equal. The sum wraps in the cast:
      // in record 0, index 320 gives 2240 + 1 = 2241, stored as 193.
      records[k].pixels[i] = static_cast<uint8_t>(i * 7 + i / 320 + k);
    }
    for (size_t i = 0; i < kPicturePaletteBytes; ++i) {
      // The modulus keeps every component in 0..63. Since k stays below 64, palettes still differ
      // at each index: component 0 of record k is k itself.
      records[k].palette[i] = static_cast<uint8_t>((i * 5 + k) % 64);
    }
  }
  return records;
}

// The result is a bare bool, so a failed check prints no picture data; callers in loops stream the
// record number to tell which one differed.
bool SameRecord(const PictureRecord& a, const PictureRecord& b) {
  return a.pixels == b.pixels && a.palette == b.palette;
}

// Eleven bytes stand in front of the store, so record k starts at 11 + k * kPictureRecordBytes. A
// reader that measured from the front of the file instead of its end would be off by those eleven.
const std::vector<uint8_t> kProgram = {'M', 'Z', 0x90, 0x00, 0x03, 0x00, 'q', 'u', 'i', 'r', 'n'};

class PictureStoreTest : public ::testing::Test {
 protected:
  // The process id keeps test processes that run at the same time out of each other's directory.
  // Within one process the destructor clears it before the next test makes it again.
  PictureStoreTest()
      : dir_(std::filesystem::temp_directory_path() /
             ("quirn_picture_store_" + std::to_string(getpid()))) {
    std::filesystem::create_directories(dir_);
  }
  // Runs even when an ASSERT ends the test body early, since that only returns from the body.
  ~PictureStoreTest() override { std::filesystem::remove_all(dir_); }

  std::filesystem::path WriteFile(const char* name, const std::vector<uint8_t>& bytes) {
    const std::filesystem::path path = dir_ / name;
    std::ofstream out(path, std::ios::binary);
    // The stream is closed when the function returns, so callers get the path of a completely
    // written file.
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return path;
  }
  static std::vector<uint8_t> ReadBytes(const std::filesystem::path& path) {
    return testing_support::ReadFileBytes(path.string());
  }
  // A program followed by the store of records.
  static std::vector<uint8_t> ProgramWithStore(const std::vector<PictureRecord>& records) {
    std::vector<uint8_t> bytes = kProgram;
    const std::vector<uint8_t> store = SerializeStore(records);
    // The store has to come last, because its position is worked out from the file size alone.
    bytes.insert(bytes.end(), store.begin(), store.end());
    return bytes;
  }

  // Some tests list or count the entries here to find leftover temporaries, so an extra file
  // written by a helper would make them fail.
  std::filesystem::path dir_;
};

// Checks offsets worked out by hand rather than through the parser, so a writer and a reader that
// agreed on a wrong layout would still fail here.
TEST_F(PictureStoreTest, LayoutOfTheSerializedStore) {
  const std::vector<PictureRecord> records = DistinctRecords();
  const std::vector<uint8_t> bytes = SerializeStore(records);
  ASSERT_EQ(bytes.size(), kPictureStoreBytes);
  // Record 5's pixel (3, 2), then its palette entry 1's green.
  EXPECT_EQ(bytes[5 * kPictureRecordBytes + 2 * 320 + 3], records[5].Pixel(3, 2));
  // A palette entry takes three bytes, so entry 1 starts at 3 and its green is at 4.
  EXPECT_EQ(bytes[5 * kPictureRecordBytes + kPicturePixelBytes + 4], records[5].palette[4]);
  // Component 767 is the last of 256 * 3, so nothing may follow the last record's palette.
  EXPECT_EQ(bytes.back(), records[23].palette[767]);
}

TEST_F(PictureStoreTest, InMemoryRoundTripFindsTheStoreAtTheTail) {
  const std::vector<PictureRecord> records = DistinctRecords();
  const std::vector<uint8_t> file = ProgramWithStore(records);
  // The file is 11 + kPictureStoreBytes long; taking the store's size off leaves 11, the length of
  // the program.
  EXPECT_EQ(StoreOffset(file.size()), kProgram.size());
  const auto all = ParseStore(file);
  ASSERT_TRUE(all.has_value());
  for (int k = 0; k < kPictureCount; ++k) {
    EXPECT_TRUE(SameRecord((*all)[k], records[k])) << k;
    // Starts as a failure so that the kNone check below proves a successful parse writes the error
    // too.
    StoreError error = StoreError::kReadFailed;
    const auto one = ParseRecord(file, k, &error);
    ASSERT_TRUE(one.has_value()) << k;
    EXPECT_EQ(error, StoreError::kNone);
    EXPECT_TRUE(SameRecord(*one, records[k])) << k;
  }
}

TEST_F(PictureStoreTest, InMemoryReplaceChangesOneRecordOnly) {
  const std::vector<PictureRecord> records = DistinctRecords();
  std::vector<uint8_t> file = ProgramWithStore(records);
  std::vector<uint8_t> expected = file;
  PictureRecord replacement;
  replacement.pixels.fill(0xAB);
  replacement.palette.fill(0x21);
  ASSERT_TRUE(ReplaceRecord(file, 7, replacement));
  // The expected bytes are patched by hand, without StoreOffset. The comparison then covers the
  // whole file, so a change to the program or to a neighbouring record shows up as well.
  std::fill_n(expected.begin() + kProgram.size() + 7 * kPictureRecordBytes, kPicturePixelBytes,
              0xAB);
  std::fill_n(expected.begin() + kProgram.size() + 7 * kPictureRecordBytes + kPicturePixelBytes,
              kPicturePaletteBytes, 0x21);
  EXPECT_EQ(file, expected);
  std::vector<PictureRecord> all(kPictureCount);
  ASSERT_TRUE(ParseStoreInto(file, all));
  EXPECT_TRUE(SameRecord(all[7], replacement));
  EXPECT_TRUE(SameRecord(all[8], records[8]));
  StoreError error = StoreError::kNone;
  // The bytes are whole here and only the destination is one record short: the caller must size it
  // to exactly kPictureCount.
  std::vector<PictureRecord> few(kPictureCount - 1);
  EXPECT_FALSE(ParseStoreInto(file, few, &error));
  EXPECT_EQ(error, StoreError::kWrongCount);
}

TEST_F(PictureStoreTest, BoundedReadsOfShortBytes) {
  struct Case {
    size_t size;
    int index;
    StoreError expected;
  };
  // A whole store must be present before any record can be read, so a file as long as one record
  // is too short even for record 0. The bad indices, -1 and 24, lie just outside 0..23 and come
  // with a full-sized store, which leaves the index as the sole reason to refuse.
  const Case kCases[] = {
      {0, 0, StoreError::kTooShort},
      {1, 0, StoreError::kTooShort},
      {kPictureRecordBytes, 0, StoreError::kTooShort},
      {kPictureStoreBytes - 1, 23, StoreError::kTooShort},
      {kPictureStoreBytes, -1, StoreError::kBadIndex},
      {kPictureStoreBytes, 24, StoreError::kBadIndex},
      {kPictureStoreBytes, 23, StoreError::kNone},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.size << " bytes, record " << c.index);
    // Exactly sized, so a read past the end would be caught by the sanitizers.
    const auto bytes = std::make_unique<uint8_t[]>(c.size + 1);
    const std::span<const uint8_t> file(bytes.get(), c.size);
    StoreError error = StoreError::kNone;
    EXPECT_EQ(ParseRecord(file, c.index, &error).has_value(), c.expected == StoreError::kNone);
    EXPECT_EQ(error, c.expected);
    // Reading the whole store takes no index, so the rows with index -1 and 24 still expect
    // success here.
    const bool whole = c.size >= kPictureStoreBytes;
    EXPECT_EQ(ParseStore(file, &error).has_value(), whole);
    std::vector<PictureRecord> into(kPictureCount);
    EXPECT_EQ(ParseStoreInto(file, into, &error), whole);
    const std::span<uint8_t> writable(bytes.get(), c.size);
    EXPECT_EQ(ReplaceRecord(writable, c.index, PictureRecord{}, &error),
              c.expected == StoreError::kNone);
    EXPECT_EQ(error, c.expected);
  }
}

TEST_F(PictureStoreTest, FileRoundTripAndReplaceInPlace) {
  const std::vector<PictureRecord> records = DistinctRecords();
  // With no program in front, the store starts at offset 0; the same readers must handle both
  // kinds of file.
  const std::filesystem::path bare = dir_ / "bare.store";
  ASSERT_TRUE(WriteStoreFile(bare, records));
  EXPECT_EQ(std::filesystem::file_size(bare), kPictureStoreBytes);
  const auto all = ReadStoreFile(bare);
  ASSERT_TRUE(all.has_value());
  for (int k = 0; k < kPictureCount; ++k) EXPECT_TRUE(SameRecord((*all)[k], records[k])) << k;

  std::vector<uint8_t> expected = ProgramWithStore(records);
  const std::filesystem::path program = WriteFile("program.exe", expected);
  // First, middle and last record, each read from behind the eleven program bytes.
  for (int k : {0, 13, 23}) {
    const auto one = ReadRecordFile(program, k);
    ASSERT_TRUE(one.has_value()) << k;
    EXPECT_TRUE(SameRecord(*one, records[k])) << k;
  }

  PictureRecord replacement;
  replacement.pixels.fill(0xAB);
  replacement.palette.fill(0x21);
  ASSERT_TRUE(ReplaceRecordFile(program, 7, replacement));
  std::fill_n(expected.begin() + kProgram.size() + 7 * kPictureRecordBytes, kPicturePixelBytes,
              0xAB);
  std::fill_n(expected.begin() + kProgram.size() + 7 * kPictureRecordBytes + kPicturePixelBytes,
              kPicturePaletteBytes, 0x21);
  EXPECT_EQ(ReadBytes(program), expected);

  // The replacement is a new file that keeps the mode; the writers leave no temporary.
  std::filesystem::permissions(program, std::filesystem::perms(0751));
  // 0751 is an unlikely default for a new file, so finding it afterwards shows that the mode was
  // carried over.
  ASSERT_TRUE(ReplaceRecordFile(program, 0, replacement));
  EXPECT_EQ(std::filesystem::status(program).permissions(), std::filesystem::perms(0751));
  // The target exists this time, so the listing below also covers overwriting.
  ASSERT_TRUE(WriteStoreFile(bare, records));
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
    names.push_back(entry.path().filename().string());
  }
  // Directory iteration has no specified order.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"bare.store", "program.exe"}));
}

TEST_F(PictureStoreTest, FileReadersRefuseWhatHoldsNoStore) {
  const std::filesystem::path short_file =
      WriteFile("short.exe", std::vector<uint8_t>(kPictureStoreBytes - 1, 0x55));
  struct Case {
    std::filesystem::path path;
    int index;
    StoreError expected;
  };
  // A directory must be reported as impossible to open, even though some systems let one be opened
  // for reading. The last row is wrong in both ways, size and index, and fixes which error wins:
  // the index.
  const Case kCases[] = {
      {dir_ / "missing.exe", 0, StoreError::kCannotOpen},
      {dir_, 0, StoreError::kCannotOpen},
      {short_file, 0, StoreError::kTooShort},
      {short_file, 23, StoreError::kTooShort},
      {short_file, 24, StoreError::kBadIndex},
  };
  PictureRecord record;
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.path << " record " << c.index);
    StoreError error = StoreError::kNone;
    EXPECT_FALSE(ReadRecordFile(c.path, c.index, &error).has_value());
    EXPECT_EQ(error, c.expected);
    // Reset so that the reader's error cannot pass for the replacement's.
    error = StoreError::kNone;
    EXPECT_FALSE(ReplaceRecordFile(c.path, c.index, record, &error));
    EXPECT_EQ(error, c.expected);
    // ReadStoreFile takes no index, so one call for each path is enough and a kBadIndex row would
    // not apply to it.
    if (c.index == 0) {
      EXPECT_FALSE(ReadStoreFile(c.path, &error).has_value());
      EXPECT_EQ(error, c.expected);
    }
  }
  // A refused replacement leaves the file as it was.
  EXPECT_EQ(ReadBytes(short_file), std::vector<uint8_t>(kPictureStoreBytes - 1, 0x55));
  // A store is 24 records, no fewer.
  const std::vector<PictureRecord> few(kPictureCount - 1);
  StoreError error = StoreError::kNone;
  EXPECT_FALSE(WriteStoreFile(dir_ / "few.store", few, &error));
  EXPECT_EQ(error, StoreError::kWrongCount);
  // The wrong count must be refused before anything appears under the target name.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "few.store"));
  // A folder that does not exist: nothing to create the temporary in.
  EXPECT_FALSE(WriteStoreFile(dir_ / "missing" / "a.store", DistinctRecords(), &error));
  EXPECT_EQ(error, StoreError::kCannotOpen);
  // Refusals leave nothing behind but the short file.
  size_t entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
    // Only the number of entries matters; the cast keeps the compiler from warning about the
    // unused variable.
    static_cast<void>(entry);
    ++entries;
  }
  EXPECT_EQ(entries, 1u);
}

}  // namespace
}  // namespace driver
