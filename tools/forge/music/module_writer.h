// The module writer: an in-memory MOD module (cells, samples, order list) and its file image
// in either layout (31 samples with a signature, or 15 samples without one). Shared by the
// song compiler and the tests that need small modules.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace forge {

constexpr int kRowsPerPattern = 64;
constexpr int kNoteCount = 36;  // C-1 .. B-3

// The finetune-0 periods of notes 0..35 (C-1 .. B-3).
extern const std::array<uint16_t, kNoteCount> kNotePeriods;

struct Cell {
  uint8_t sample = 0;   // 0 = none
  uint16_t period = 0;  // 0 = no note
  uint8_t effect = 0;   // 0..15
  uint8_t param = 0;
};

struct Pattern {
  int channels = 4;
  std::vector<Cell> cells;  // kRowsPerPattern * channels, row major
  explicit Pattern(int channel_count)
      : channels(channel_count), cells(static_cast<size_t>(kRowsPerPattern * channel_count)) {}
  Cell& At(int row, int channel) { return cells[static_cast<size_t>(row * channels + channel)]; }
  const Cell& At(int row, int channel) const {
    return cells[static_cast<size_t>(row * channels + channel)];
  }
};

struct ModuleSample {
  std::string name;          // at most 22 characters are stored
  std::vector<int8_t> data;  // even length: 0 or 6..65,534 bytes
  uint8_t finetune = 0;      // 0..15
  uint8_t volume = 64;       // 0..64
  uint32_t loop_start = 0;   // bytes (even in the 31-sample layout)
  uint32_t loop_length = 0;  // bytes; 0 or 2 = no loop
};

// "M.K.", "FLT4", "6CHN", "8CHN", "OCTA", or empty for the 15-sample layout.
struct Module {
  std::string title;
  std::string signature = "M.K.";
  int channels = 4;
  std::vector<ModuleSample> samples;  // up to 31 (15 without a signature)
  std::vector<uint8_t> orders;        // 1..128 entries
  std::vector<Pattern> patterns;
};

// Channel count of a signature, or 0 if it is none the player knows ("" gives 4).
int ChannelsOfSignature(std::string_view signature);

// The file image, or an empty vector with a reason in error when the module breaks a limit
// of the format (channel count against signature, sample sizes, order entries, loops).
std::vector<uint8_t> WriteModule(const Module& module, std::string& error);

}  // namespace forge
