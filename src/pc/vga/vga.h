// The virtual VGA: sequencer, graphics controller, CRTC, attribute controller, DAC, misc
// output and input status, four 64 KB planes, timing from the programmed registers and a
// scan-out that turns memory into RGB frames line by line.
#pragma once

#include <cstdint>

#include "pc/observer.h"

namespace pc {

class Machine;

struct DacColor {
  uint8_t r = 0, g = 0, b = 0;  // 6-bit components
};

// Frame timing as the registers program it.
struct VgaTiming {
  int64_t dot_clock_hz = 0;
  int dots_per_line = 0;
  int lines_per_frame = 0;
  int display_lines = 0;          // scanlines shown (VDE + 1)
  int retrace_start_line = 0;
  int retrace_end_line = 0;       // first line after the retrace
  double refresh_hz = 0;
};

class Vga {
 public:
  explicit Vga(Machine& machine);

  // Registers to their reset state and the frame clock started at the machine's now.
  void PowerOn();

  // Ports 0x3B0-0x3DF.
  uint8_t In(uint16_t port);
  void Out(uint16_t port, uint8_t value);
  // Physical addresses A0000-BFFFF, decoded through GR6, misc bit 1, chain-4 and odd/even.
  uint8_t ReadMemory(uint32_t address);
  void WriteMemory(uint32_t address, uint8_t value);

  // The machine's kVgaFrameEnd event: finish the frame, hand it to the observers that
  // want it, start the next one.
  void OnFrameEnd();
  // For idle skipping: the earliest time after now_ps at which input status 1 reads
  // differently.
  int64_t NextInputStatusChange(int64_t now_ps) const;

  // Inspection, for tests and tools.
  uint8_t PlaneByte(int plane, uint16_t address) const;
  void SetPlaneByte(int plane, uint16_t address, uint8_t value);
  DacColor Dac(int index) const;
  uint8_t Sequencer(int index) const;
  uint8_t Graphics(int index) const;
  uint8_t Crtc(int index) const;
  uint8_t Attribute(int index) const;
  uint8_t MiscOutput() const;
  VgaTiming Timing() const;
  uint64_t frame_number() const;
  // The whole screen as it would be scanned out now, without waiting for a frame.
  Frame RenderNow();
};

}  // namespace pc
