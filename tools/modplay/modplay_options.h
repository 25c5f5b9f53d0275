// The command line of quirn-modplay: the module file and how to play it, checked and turned
// into plain values (times in virtual picoseconds).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "pc/cost_profile.h"

namespace modplay {

// --rate card: the WAV file holds the card's own output frames, at the card's rate.
constexpr int kCardRate = 0;

struct ModplayOptions {
  bool help = false;
  std::filesystem::path module_file;
  std::optional<std::filesystem::path> wav_file;    // render headless into this file
  std::optional<std::filesystem::path> ticks_file;  // the sequencer state at every tick
  std::optional<int64_t> length_ps;                 // --seconds; none: the order list once
  int wav_rate_hz = kCardRate;                      // --rate: the WAV file's rate
  bool keep_load = false;  // --keep-load: the output starts with the loading time
  pc::CostProfileId profile = pc::CostProfileId::k486;
};

struct ModplayParse {
  ModplayOptions options;
  std::string error;  // one line, starting with "quirn-modplay: "
  bool ok() const { return error.empty(); }
};

ModplayParse ParseModplayOptions(std::span<const std::string_view> arguments);
std::string ModplayHelpText();

}  // namespace modplay
