// How the demo's own code reaches the PC: port I/O, the video memory window, interrupt
// vectors and the interrupt flag, each forwarded to the current machine. Every call is a
// safe point of that machine.
#pragma once

#include <cstdint>

#include "pc/machine.h"

namespace pc {

inline uint8_t In8(uint16_t port) {
  return CurrentMachine()->In8(port);
}
inline void Out8(uint16_t port, uint8_t value) {
  CurrentMachine()->Out8(port, value);
}
// A 16-bit OUT puts the low byte on port and the high byte on port + 1, in that order, in
// one bus access.
inline void Out16(uint16_t port, uint16_t value) {
  CurrentMachine()->Out16(port, value);
}
// Polls input status 1 (3DAh) until (status & mask) == value, as that loop of In8 would.
inline uint8_t WaitInputStatus(uint8_t mask, uint8_t value) {
  return CurrentMachine()->WaitInputStatus(mask, value);
}
inline uint16_t In16(uint16_t port) {
  Machine* machine = CurrentMachine();
  const uint8_t low = machine->In8(port);
  return static_cast<uint16_t>(low | machine->In8(static_cast<uint16_t>(port + 1)) << 8);
}

// Real-mode segment:offset to the 20-bit physical address.
constexpr uint32_t Linear(uint16_t segment, uint16_t offset) {
  return (static_cast<uint32_t>(segment) << 4) + offset;
}
constexpr uint16_t kVideoSegment = 0xA000;

// Byte and word access to the graphics window at A000:offset. A word is two byte accesses
// in address order, as the VGA sees a 16-bit transfer.
inline uint8_t VideoRead8(uint16_t offset) {
  return CurrentMachine()->ReadMemory8(Linear(kVideoSegment, offset));
}
inline void VideoWrite8(uint16_t offset, uint8_t value) {
  CurrentMachine()->WriteMemory8(Linear(kVideoSegment, offset), value);
}
inline void VideoWrite16(uint16_t offset, uint16_t value) {
  Machine* machine = CurrentMachine();
  machine->WriteMemory8(Linear(kVideoSegment, offset), static_cast<uint8_t>(value));
  machine->WriteMemory8(Linear(kVideoSegment, static_cast<uint16_t>(offset + 1)),
                        static_cast<uint8_t>(value >> 8));
}
// The accesses of a Mode-X pixel: the CPU work of the call, OUT DX,AX of value to port (the
// plane's map mask or read map), then the byte at A000:offset written or read; the same
// as Compute(work), Out16(port, value) and VideoWrite8 / VideoRead8 one after the other.
inline void ComputeOut16VideoWrite8(CpuWork work, uint16_t port, uint16_t value, uint16_t offset,
                                    uint8_t byte) {
  CurrentMachine()->ComputeOut16Write8(work, port, value, Linear(kVideoSegment, offset), byte);
}
// A row of Mode-X pixels in the video segment (Machine::ComputeOut16Write8Row).
inline void ComputeOut16VideoWrite8Row(CpuWork work, uint16_t port, uint8_t index, uint16_t offset,
                                       uint16_t x0, const uint8_t* values, uint32_t count,
                                       uint8_t transparent) {
  CurrentMachine()->ComputeOut16Write8Row(work, port, index, Linear(kVideoSegment, 0), offset, x0,
                                          values, count, transparent);
}
inline uint8_t ComputeOut16VideoRead8(CpuWork work, uint16_t port, uint16_t value,
                                      uint16_t offset) {
  return CurrentMachine()->ComputeOut16Read8(work, port, value, Linear(kVideoSegment, offset));
}
// Byte writes of values[0 .. count) to A000:offset, offset + 1, ... (the offset wraps at
// 64 KB), skipping the zero values when skip_zero: the same as a VideoWrite8 for each
// value written, in order.
inline void VideoWriteRun(uint16_t offset, const uint8_t* values, uint32_t count, bool skip_zero) {
  Machine* machine = CurrentMachine();
  while (count > 0) {
    const uint32_t room = 0x10000u - offset;
    const uint32_t run = count < room ? count : room;
    machine->WriteMemoryRun(Linear(kVideoSegment, offset), values, run, skip_zero);
    offset = static_cast<uint16_t>(offset + run);
    values += run;
    count -= run;
  }
}
// rep stosw at A000:offset.
inline void VideoFill16(uint16_t offset, uint16_t value, uint32_t word_count) {
  CurrentMachine()->FillMemory16(Linear(kVideoSegment, offset), value, word_count);
}

// rep movsb from A000:source to A000:dest, forwards; both offsets wrap at 64 KB as SI and
// DI do.
inline void VideoCopy8(uint16_t source, uint16_t dest, uint32_t byte_count) {
  Machine* machine = CurrentMachine();
  while (byte_count > 0) {
    // Up to the next wrap of either offset in one call.
    const uint32_t room = 0x10000u - (source > dest ? source : dest);
    const uint32_t run = byte_count < room ? byte_count : room;
    machine->CopyMemory8(Linear(kVideoSegment, source), Linear(kVideoSegment, dest), run);
    source = static_cast<uint16_t>(source + run);
    dest = static_cast<uint16_t>(dest + run);
    byte_count -= run;
  }
}

// The named pieces of the demo's own CPU work in its heavy loops (cost_profile.h). The
// arithmetic helpers that charge it may also run without a machine (in their own tests):
// then it costs nothing.
inline void Compute(CpuWork work, uint32_t count = 1) {
  if (Machine* machine = CurrentMachine()) machine->Compute(work, count);
}

inline InterruptHandler GetIntVec(uint8_t vector) {
  return CurrentMachine()->GetIntVec(vector);
}
inline void SetIntVec(uint8_t vector, InterruptHandler handler) {
  CurrentMachine()->SetIntVec(vector, handler);
}
inline void DisableInterrupts() {
  CurrentMachine()->DisableInterrupts();
}
inline void EnableInterrupts() {
  CurrentMachine()->EnableInterrupts();
}

// Observation: the demo reports its own boundaries. Costs no virtual time.
inline void Report(DemoEventKind kind, int index = 0, std::string_view name = {}, int value = 0) {
  Machine* machine = CurrentMachine();
  machine->Report(DemoEvent{kind, machine->now_ps(), index, name, value});
}
// Costs no virtual time; row.time_ps is set here. Skipped when nobody watches.
inline void ReportMusicRow(MusicRow row) {
  Machine* machine = CurrentMachine();
  if (machine->observers().empty()) return;
  row.time_ps = machine->now_ps();
  machine->ReportMusicRow(row);
}

}  // namespace pc
