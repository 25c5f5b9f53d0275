// A bounded look at a MOD file's header before it is played: the title, the layout (31
// samples with a signature, or 15 without), the channel count and the samples in use.
// It decides "not a module" so that the player only ever sees files it can take.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace modplay {

struct ModuleSummary {
  std::string title;
  std::string layout;  // "M.K.", "FLT4", "6CHN", "8CHN", "OCTA" ... or "15 samples"
  int channels = 4;
  int sample_slots = 31;  // 31 or 15
  int samples_used = 0;   // slots with a length above 0
  int song_length = 0;    // entries of the order list
  int patterns = 0;       // highest order value + 1
};

// The summary of a file's first bytes, or nullopt when they are not a module.
std::optional<ModuleSummary> ProbeModule(std::span<const uint8_t> bytes);

}  // namespace modplay
