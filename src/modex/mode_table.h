// The table of the eight unchained 256-colour modes: clock and sync polarities, the
// accepted virtual sizes and page counts, and the CRTC register lists that make each one.
#pragma once

#include <array>
#include <cstdint>

// One CRTC write; a list ends with the pair {0, 0}.
struct MxCrtcPair {
  uint8_t Index;
  uint8_t Value;
};

struct MxModeRecord {
  uint8_t Misc;            // miscellaneous output: dot clock and sync polarities
  uint8_t MaxPages;        // largest page count accepted
  uint16_t VisibleWidth;   // pixels displayed; also the smallest virtual width
  uint16_t VisibleHeight;  // lines displayed; also the smallest virtual height
  uint16_t MaxWidth;
  uint16_t MaxHeight;
  // Up to three lists, written in order, then an empty reference.
  std::array<const MxCrtcPair*, 4> CrtcLists;
};

constexpr int kMxModeCount = 8;
extern const std::array<MxModeRecord, kMxModeCount> MxModeTable;
