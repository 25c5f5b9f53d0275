// The player's constant tables: card frequency per period, log volume levels, pans per
// channel count, the finetuned period table, period-to-note lookup, the vibrato half sine
// and the module signatures.
#pragma once
#include <array>
#include <cstdint>

namespace music {

constexpr int kMinTablePeriod = 108;
constexpr int kMaxTablePeriod = 908;
constexpr int kMaxNotePeriod = 856;  // highest period NoteOfPeriod maps
constexpr int kNotesPerRow = 36;
constexpr int kFinetuneRows = 16;

// The card's frequency-control value for periods 0..908: (3,579,364 div p) div 30 from 108
// up, 0 below, so a channel that has no period yet is silent in pitch.
constexpr std::array<uint16_t, kMaxTablePeriod + 1> MakeFreqOfPeriod() {
  std::array<uint16_t, kMaxTablePeriod + 1> table{};
  for (int p = kMinTablePeriod; p <= kMaxTablePeriod; ++p) {
    table[p] = static_cast<uint16_t>((3579364 / p) / 30);
  }
  return table;
}
inline constexpr std::array<uint16_t, kMaxTablePeriod + 1> FreqOfPeriod = MakeFreqOfPeriod();

// Current-volume register values for effective volumes 0..63.
extern const std::array<uint16_t, 64> VolumeTable;
constexpr uint8_t kSilenceLevel = 0x6D;  // high byte of VolumeTable[0]

// Pan 0 (left) .. 15 (right) of each voice, for 4, 6 and 8 channels.
const uint8_t* PanTable(int channel_count);

extern const uint16_t PeriodTable[kFinetuneRows][kNotesPerRow];

// Note index 0..35 of a raw period 0..856.
extern const std::array<uint8_t, kMaxNotePeriod + 1> NoteOfPeriod;

extern const std::array<uint8_t, 32> VibratoSine;

struct ModuleSignature {
  char text[5];
  uint8_t channel_count;
};
extern const std::array<ModuleSignature, 5> ModuleSignatures;

}  // namespace music
