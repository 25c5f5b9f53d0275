// A bounded look at a MOD file's header before it is played: the title, the layout (31
// samples with a signature, or 15 without), the channel count and the samples in use.
// It decides "not a module" so that the player only ever sees files it can take, names a
// tracker signature the player does not read, and tells how much of the data the header
// promises is missing from the file.
#pragma once

#include <cstdint>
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
  // The bytes the header, the patterns and the samples take according to the header.
  uint64_t expected_bytes = 0;
};

struct ModuleProbe {
  enum class Verdict { kModule, kNotAModule, kUnsupportedSignature };
  Verdict verdict = Verdict::kNotAModule;
  ModuleSummary summary;  // kModule
  std::string signature;  // kUnsupportedSignature: the four characters found
};

// The verdict on a file's first bytes (head, at least the header when the file has one).
ModuleProbe ProbeModule(std::span<const uint8_t> head);

// A signature that trackers write but the player does not read ("FLT8", "CD81", "M!K!" ...).
bool IsOtherTrackerSignature(std::string_view tag);

}  // namespace modplay
