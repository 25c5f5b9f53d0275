// The picture store appended to the program file: 24 records of 320x200 pixels and a
// 768-byte palette, located from the end of the file. A writer (records to bytes or a
// file) and bounded readers that fail instead of reading past the end, for the tools and
// tests; the demo itself reads the store through LoadPicture.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace driver {

constexpr int kPictureCount = 24;
constexpr int kPictureWidth = 320;
constexpr int kPictureHeight = 200;
constexpr size_t kPicturePixelBytes = 64'000;
constexpr size_t kPicturePaletteBytes = 768;
constexpr size_t kPictureRecordBytes = kPicturePixelBytes + kPicturePaletteBytes;
constexpr size_t kPictureStoreBytes = kPictureRecordBytes * kPictureCount;
static_assert(kPicturePixelBytes == size_t{kPictureWidth} * kPictureHeight);
static_assert(kPictureRecordBytes == 64'768 && kPictureStoreBytes == 1'554'432);

// One record as it lies in the file: pixels row by row (top row first, each row left to
// right, one colour index per byte), then 256 palette entries of R, G, B, each 0..63.
struct PictureRecord {
  std::array<uint8_t, kPicturePixelBytes> pixels{};
  std::array<uint8_t, kPicturePaletteBytes> palette{};

  uint8_t& Pixel(int x, int y) { return pixels[static_cast<size_t>(y) * kPictureWidth + x]; }
  uint8_t Pixel(int x, int y) const { return pixels[static_cast<size_t>(y) * kPictureWidth + x]; }
};
static_assert(sizeof(PictureRecord) == kPictureRecordBytes);

// How the demo loads each record: the arguments its parts pass to LoadPicture. Records
// 22 and 23 are loaded by no part; their label is empty.
struct PictureUse {
  std::string_view label;
  std::string_view loaded_by;
  uint8_t offset_x = 0;
  uint8_t offset_y = 0;
  uint8_t first = 0;
  uint8_t last = 0;
  uint8_t palette_mode = 0;
  uint8_t transparent = 0;
};
extern const std::array<PictureUse, kPictureCount> kPictureUses;

enum class StoreError {
  kNone,
  kCannotOpen,   // the file does not exist or cannot be opened
  kTooShort,     // the file is shorter than a whole store
  kBadIndex,     // a record index outside 0..23
  kReadFailed,   // the file ended or failed while reading
  kWriteFailed,  // the file could not be written
  kWrongCount,   // a store needs exactly 24 records
};
// One lower-case phrase for messages ("file is shorter than a picture store").
std::string_view StoreErrorText(StoreError error);

// Where the store begins in a file of file_bytes bytes; nullopt when it is too short.
std::optional<uint64_t> StoreOffset(uint64_t file_bytes);

// --- In memory: a whole file's bytes, the store at their tail -------------------------
std::vector<uint8_t> SerializeStore(std::span<const PictureRecord> records);
std::optional<PictureRecord> ParseRecord(std::span<const uint8_t> file, int index,
                                         StoreError* error = nullptr);
// All 24 records, or nullopt when the bytes hold no whole store.
std::optional<std::vector<PictureRecord>> ParseStore(std::span<const uint8_t> file,
                                                     StoreError* error = nullptr);
// The same into records the caller holds (exactly 24; kWrongCount otherwise), which are
// left alone on failure: for callers that read many stores and keep one buffer.
bool ParseStoreInto(std::span<const uint8_t> file, std::span<PictureRecord> records,
                    StoreError* error = nullptr);
// Overwrites record index of the store at the bytes' tail; nothing else changes. false,
// with the bytes untouched, when they hold no whole store or the index is out of range.
bool ReplaceRecord(std::span<uint8_t> file, int index, const PictureRecord& record,
                   StoreError* error = nullptr);

// --- On disk ---------------------------------------------------------------------------
// The writers put the new file under a unique temporary name beside the target
// (".NAME.partial-XXXXXX", made with O_EXCL), flush it to the disk and rename it over the target
// only when it is complete: a failure leaves the target as it was and no temporary behind.
// Writes a file that holds exactly the store.
bool WriteStoreFile(const std::filesystem::path& path, std::span<const PictureRecord> records,
                    StoreError* error = nullptr);
// Reads one record from the store at the tail of the file, seeking to it.
std::optional<PictureRecord> ReadRecordFile(const std::filesystem::path& path, int index,
                                            StoreError* error = nullptr);
std::optional<std::vector<PictureRecord>> ReadStoreFile(const std::filesystem::path& path,
                                                        StoreError* error = nullptr);
// Replaces the file by a copy with one record of its store overwritten; nothing else of the
// file changes (its bytes and its permission bits are kept).
bool ReplaceRecordFile(const std::filesystem::path& path, int index, const PictureRecord& record,
                       StoreError* error = nullptr);

}  // namespace driver
