// Shared set-up for the VGA device tests: register programming written out as a program
// would do it (mode 13h, the unchained Mode-X variants, text mode 3), a frame-collecting
// observer and small helpers to step the machine's clock to frame boundaries.
#pragma once

#include <cstdint>
#include <vector>

#include "pc/access.h"
#include "pc/machine.h"
#include "pc/observer.h"
#include "pc/vga/vga.h"

namespace pc::vga_test {

inline MachineConfig InstantConfig() {
  MachineConfig config;
  config.profile = CostProfileId::kInstant;
  return config;
}

inline void WriteIndexed(uint16_t index_port, uint8_t index, uint8_t value) {
  Out8(index_port, index);
  Out8(static_cast<uint16_t>(index_port + 1), value);
}
inline void Seq(uint8_t index, uint8_t value) {
  WriteIndexed(0x3C4, index, value);
}
inline void Gc(uint8_t index, uint8_t value) {
  WriteIndexed(0x3CE, index, value);
}
inline void Crtc(uint8_t index, uint8_t value) {
  WriteIndexed(0x3D4, index, value);
}
inline uint8_t ReadCrtc(uint8_t index) {
  Out8(0x3D4, index);
  return In8(0x3D5);
}
// Attribute register write: reset the flip-flop, index with the display kept on, data.
inline void Attr(uint8_t index, uint8_t value) {
  In8(0x3DA);
  Out8(0x3C0, static_cast<uint8_t>(index | 0x20));
  Out8(0x3C0, value);
}
inline void SetDac(uint8_t index, uint8_t r, uint8_t g, uint8_t b) {
  Out8(0x3C8, index);
  Out8(0x3C9, r);
  Out8(0x3C9, g);
  Out8(0x3C9, b);
}
inline void UnprotectCrtc() {
  Crtc(0x11, ReadCrtc(0x11) & 0x7F);
}

struct StandardMode {
  uint8_t misc;
  uint8_t seq[5];
  uint8_t crtc[25];
  uint8_t gc[9];
  uint8_t attr[21];
};

constexpr StandardMode kMode13h = {
    0x63,
    {0x03, 0x01, 0x0F, 0x00, 0x0E},
    {0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0xBF, 0x1F, 0x00, 0x41, 0x00, 0x00, 0x00,
     0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x40, 0x96, 0xB9, 0xA3, 0xFF},
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x05, 0x0F, 0xFF},
    {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A,
     0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x41, 0x00, 0x0F, 0x00, 0x00},
};

constexpr StandardMode kMode3 = {
    0x67,
    {0x03, 0x00, 0x03, 0x00, 0x02},
    {0x5F, 0x4F, 0x50, 0x82, 0x55, 0x81, 0xBF, 0x1F, 0x00, 0x4F, 0x0D, 0x0E, 0x00,
     0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x1F, 0x96, 0xB9, 0xA3, 0xFF},
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x0E, 0x00, 0xFF},
    {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A,
     0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x0C, 0x00, 0x0F, 0x08, 0x00},
};

// The register set of a standard mode, written the way a video BIOS writes it.
inline void ProgramStandardMode(const StandardMode& mode) {
  Seq(0x00, 0x01);
  Out8(0x3C2, mode.misc);
  for (uint8_t i = 1; i < 5; ++i) Seq(i, mode.seq[i]);
  Seq(0x00, 0x03);
  UnprotectCrtc();
  for (uint8_t i = 0; i < 25; ++i) Crtc(i, mode.crtc[i]);
  for (uint8_t i = 0; i < 9; ++i) Gc(i, mode.gc[i]);
  In8(0x3DA);
  for (uint8_t i = 0; i < 21; ++i) {
    Out8(0x3C0, i);
    Out8(0x3C0, mode.attr[i]);
  }
  Out8(0x3C0, 0x20);
}

enum class ModeX { k320x200, k320x400, k360x200, k360x400, k320x240, k320x480, k360x240, k360x480 };

// The unchained mode set: mode 13h, chain-4 off, clock and sync, the horizontal list, the
// vertical list, the scan doubling, and the offset for a virtual width.
inline void ProgramModeX(ModeX mode, int virtual_width = 0) {
  const int m = static_cast<int>(mode);
  const bool wide = (m & 2) != 0;
  const bool lines480 = m >= 4;
  const bool double_scan = (m & 1) == 0;
  static const uint8_t kHorizontal320[] = {0x00, 0x5F, 0x01, 0x4F, 0x02, 0x50,
                                           0x03, 0x82, 0x04, 0x54, 0x05, 0x80};
  static const uint8_t kHorizontal360[] = {0x00, 0x6B, 0x01, 0x59, 0x02, 0x5A,
                                           0x03, 0x8E, 0x04, 0x5E, 0x05, 0x8A};
  static const uint8_t kVertical400[] = {0x06, 0xBF, 0x07, 0x1F, 0x10, 0x9C, 0x11,
                                         0x8E, 0x12, 0x8F, 0x15, 0x96, 0x16, 0xB9};
  static const uint8_t kVertical480[] = {0x06, 0x0D, 0x07, 0x3E, 0x10, 0xEA, 0x11,
                                         0x8C, 0x12, 0xDF, 0x15, 0xE7, 0x16, 0x06};
  ProgramStandardMode(kMode13h);
  Seq(0x04, 0x06);
  Seq(0x00, 0x01);
  Out8(0x3C2, static_cast<uint8_t>((lines480 ? 0xE3 : 0x63) | (wide ? 0x04 : 0x00)));
  Seq(0x00, 0x03);
  UnprotectCrtc();
  const uint8_t* horizontal = wide ? kHorizontal360 : kHorizontal320;
  for (int i = 0; i < 12; i += 2) Crtc(horizontal[i], horizontal[i + 1]);
  const uint8_t* vertical = lines480 ? kVertical480 : kVertical400;
  for (int i = 0; i < 14; i += 2) Crtc(vertical[i], vertical[i + 1]);
  Crtc(0x09, double_scan ? 0x41 : 0x40);
  Crtc(0x14, 0x00);
  Crtc(0x17, 0xE3);
  const int width = virtual_width != 0 ? virtual_width : (wide ? 360 : 320);
  Crtc(0x13, static_cast<uint8_t>(width / 8));
}

// Runs the clock to the end of the frame in progress: the next frame has just begun.
inline void RunToNextFrame(Machine& machine) {
  machine.Delay(machine.vga().frame_end_ps() - machine.now_ps());
}
inline void RunToTime(Machine& machine, int64_t time_ps) {
  if (time_ps > machine.now_ps()) machine.Delay(time_ps - machine.now_ps());
}

class FrameCollector : public MachineObserver {
 public:
  bool WantsFrame(int64_t, int64_t) override { return want; }
  void OnFrame(const Frame& frame) override { frames.push_back(frame); }
  void OnFrameBoundary(int64_t time_ps) override { boundaries_ps.push_back(time_ps); }

  bool want = true;
  std::vector<Frame> frames;
  std::vector<int64_t> boundaries_ps;
};

inline uint32_t Pixel(const Frame& frame, int x, int y) {
  return frame.pixels[static_cast<size_t>(y) * frame.width + x];
}

// 6-bit DAC components as the scan-out turns them into 8-bit RGB.
constexpr uint32_t Rgb6(uint8_t r, uint8_t g, uint8_t b) {
  auto e = [](uint8_t c) { return uint32_t{static_cast<uint8_t>(c << 2 | c >> 4)}; };
  return e(r) << 16 | e(g) << 8 | e(b);
}

}  // namespace pc::vga_test
