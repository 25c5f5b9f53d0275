// OpeningTitlePart: two title words lit one after the other by grey DAC ramps over a
// layered title picture, a small logo faded in under the second, a white flash and two
// more words; it starts the first module and cannot be cut short.
#pragma once

#include <array>
#include <cstdint>

void OpeningTitlePart();

// The colour lists of the ramps: each entry is a layer mask m, lit through colour m + 1.
// Lists 1 and 7 are rows 1 and 4 of LayerMaskTable; these are the other five.
extern const std::array<uint8_t, 4> TitleWord1In;      // bit 1 set, bit 0 clear
extern const std::array<uint8_t, 4> TitleWord0Out;     // bit 0 set, bit 1 clear
extern const std::array<uint8_t, 8> TitleAllButWord2;  // bit 2 clear
extern const std::array<uint8_t, 4> TitleWord3In;      // bit 3 set, bit 2 clear
extern const std::array<uint8_t, 4> TitleWord2Out;     // bit 2 set, bit 3 clear

// The grey of a ramp at level 1..63: the level itself ramping in, 64 - level ramping out.
constexpr uint8_t TitleRampGrey(int level, bool ramp_in) {
  return static_cast<uint8_t>(ramp_in ? level : 64 - level);
}

// The pauses between the steps are multiples of one hold time.
constexpr uint32_t kTitleHoldMs = 300;
// Every colour step of a ramp is followed by this busy wait.
constexpr uint32_t kTitleRampStepMs = 2;
