// PNG files of store records: a record as an 8-bit palette PNG through its 6-bit palette,
// and a 320x200 palette PNG back into a record.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "driver/picture_store.h"

namespace store {

// 6-bit DAC component to 8 bits, the top bits repeated into the low ones: 63 -> 255.
constexpr uint8_t Expand6To8(uint8_t c) {
  return static_cast<uint8_t>((c << 2) | (c >> 4));
}
// The inverse on every value Expand6To8 makes.
constexpr uint8_t Reduce8To6(uint8_t c) {
  return static_cast<uint8_t>(c >> 2);
}

// Writes the record as a 320x200 PNG with its 256-entry palette; false, with a message.
bool WriteRecordPng(const std::filesystem::path& path, const driver::PictureRecord& record,
                    std::string& message);

// Reads a 320x200 palette PNG (bit depth 1 to 8): its indices become the pixels, its
// palette (8-bit components reduced to 6 bits) the record's palette; entries the PNG's
// palette does not have are black. nullopt, with a message, for anything else.
std::optional<driver::PictureRecord> ReadRecordPng(const std::filesystem::path& path,
                                                   std::string& message);

}  // namespace store
