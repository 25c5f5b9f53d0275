// The virtual PC: one clock, the event queue, the port bus and the video memory window,
// and the devices and services behind them.
//
// Event loop. Time advances only by the cost of each bus access or service call, by busy
// delays and by idle skipping. Every access is a safe point: after the access the clock
// advances by its cost, then every scheduled event that has come due runs at its own due
// time, in order (the PIT raising IRQ 0, the VGA finishing a frame, a scripted key), and a
// pending interrupt is delivered when the CPU's interrupt flag allows it. A handler is
// never entered twice at once: delivery clears the interrupt flag, as the CPU does, and the
// return from the handler sets it again. Everything runs on the one thread that calls into
// the machine; nothing here reads host time, sleeps or locks.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "pc/cost_profile.h"
#include "pc/observer.h"
#include "pc/time.h"
#include "pc/vga/vga.h"

namespace pc {

class Pit;
class Pic;
class Keyboard;
class Bios;
class Dos;
class Crt;
class Heap;
class Gus;

using InterruptHandler = void (*)();

// Fixed event slots: the machine keeps at most one pending event per slot.
enum class EventSlot { kPitIrq0, kVgaFrameEnd, kScriptedKey, kAudioFlush, kCount };

// One port access, for tests that check the order in which code programs the hardware.
struct PortAccess {
  uint16_t port = 0;
  uint8_t value = 0;
  bool is_write = false;
  int64_t time_ps = 0;
};

struct MachineConfig {
  CostProfileId profile = CostProfileId::k486;
  int time_of_day_s = 12 * 3600;              // DOS time of day at power-on
  std::filesystem::path dos_directory = ".";  // where the program's files are opened
  std::filesystem::path executable_path;      // the file that "QUIRN.EXE" opens
  // Files the DOS opens from memory instead of from the disk, by DOS name (any case;
  // "QUIRN.EXE" too). The bytes are read as they are at each open and must outlive the
  // handles: for the fuzz targets, which give the program a different file per input.
  struct MemoryFile {
    std::string name;
    const std::vector<uint8_t>* bytes = nullptr;
  };
  std::vector<MemoryFile> memory_files;
};

// Thrown by the DOS terminate service, and at a stop request, to unwind the program's stack
// back to the entry-point runner; never used for error reporting. It is only ever thrown
// from the foreground, never through the event loop or an interrupt handler.
struct ProgramExit {
  int exit_code = 0;
};

class Machine {
 public:
  explicit Machine(const MachineConfig& config);
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  // The clock.
  int64_t now_ps() const { return now_ps_; }
  const CostProfile& cost() const { return *cost_; }
  const MachineConfig& config() const { return config_; }

  // The bus. Ports 0x3B0-0x3DF go to the VGA; A0000-BFFFF is the VGA's memory window.
  uint8_t In8(uint16_t port);
  // Inline, like Out16: the map mask and DAC writes of the drawing loops.
  void Out8(uint16_t port, uint8_t value) {
    if (port_trace_ != nullptr) [[unlikely]] {
      port_trace_->push_back(PortAccess{port, value, true, now_ps_});
    }
    last_was_status_read_ = false;
    if (port >= 0x3B0 && port <= 0x3DF) [[likely]] {
      vga_.Out(port, value);
      Advance(cost_->vga_out8_ps);
      return;
    }
    OutOther(port, value);
    Advance(cost_->isa_out8_ps);
  }
  // OUT DX,AX: the low byte to port, then the high byte to port + 1, one access.
  // Inline: the index/data pairs of the VGA are the demo's most frequent port writes.
  void Out16(uint16_t port, uint16_t value) {
    const uint8_t low = static_cast<uint8_t>(value);
    const uint8_t high = static_cast<uint8_t>(value >> 8);
    const uint16_t next = static_cast<uint16_t>(port + 1);
    if (port_trace_ != nullptr) [[unlikely]] {
      port_trace_->push_back(PortAccess{port, low, true, now_ps_});
      port_trace_->push_back(PortAccess{next, high, true, now_ps_});
    }
    last_was_status_read_ = false;
    // One instruction and one bus cycle: the low byte reaches port, the high byte port + 1.
    if (IsVgaPortPair(port)) [[likely]] {
      vga_.OutPair(port, low, high);
      Advance(cost_->vga_out16_ps);
      return;
    }
    OutOther(port, low);
    OutOther(next, high);
    Advance(cost_->isa_out16_ps);
  }
  // Reads input status 1 (3DAh) until (status & mask) == value and returns the last status
  // read: exactly the loop `do status = In8(0x3DA); while ((status & mask) != value);`, the
  // same reads at the same times and costs, the same events and handlers on the way and the
  // same port trace. Without a trace, the reads between two changes of the status that the
  // loop only counts (a change of bits outside mask, and its idle skip) are charged as a
  // pair each without going through the bus one by one.
  uint8_t WaitInputStatus(uint8_t mask, uint8_t value);
  uint8_t ReadMemory8(uint32_t address) {
    last_was_status_read_ = false;
    if (!IsVideoMemory(address)) {
      Advance(0);
      return 0xFF;
    }
    const uint8_t value = vga_.ReadMemory(address);
    Advance(cost_->video_read8_ps);
    return value;
  }
  void WriteMemory8(uint32_t address, uint8_t value) {
    WriteMemory8Costing(address, value, cost_->video_write8_ps);
  }
  // Byte writes of values[i] to address + i for i = 0 .. count - 1, in order, each one
  // access exactly as WriteMemory8 would make it; with skip_zero a zero value is no write
  // and no access (a transparent pixel). The writes before the next safe point with work to
  // do go as one block.
  void WriteMemoryRun(uint32_t address, const uint8_t* values, uint32_t count, bool skip_zero);
  // rep stosw over video memory: each element is one access at its own cost.
  void FillMemory16(uint32_t address, uint16_t value, uint32_t count);
  // rep movsb, forwards: each element is a read of source + i then a write of that byte to
  // dest + i, two accesses at their own costs, exactly as count separate accesses would be.
  void CopyMemory8(uint32_t source, uint32_t dest, uint32_t count);
  // The write half of one such element, after its ReadMemory8: costs the profile's copy
  // write, which the card cannot post behind the read.
  void CopyWriteMemory8(uint32_t address, uint8_t value) {
    WriteMemory8Costing(address, value, cost_->video_copy_write_ps);
  }

  // A service call (BIOS, DOS, console): costs its profile time and is a safe point.
  void ServiceCall();
  // count executions of a named piece of the demo's CPU work: costs their profile time and
  // is one safe point.
  void Compute(CpuWork work, uint32_t count = 1) {
    last_was_status_read_ = false;
    Advance(cost_->cpu_ps[static_cast<size_t>(work)] * count);
  }
  // The accesses of a Mode-X pixel: one execution of work, OUT DX,AX of value to port (the
  // plane's map mask or read map), then a byte write of video memory (or a read, which is
  // returned). Exactly those three accesses in that order; when no event can come due
  // within them, no interrupt waits and no trace is kept, the clock is checked once for
  // the three instead of after each.
  void ComputeOut16Write8(CpuWork work, uint16_t port, uint16_t value, uint32_t address,
                          uint8_t byte) {
    const int64_t compute_ps = cost_->cpu_ps[static_cast<size_t>(work)];
    const int64_t out_ps = cost_->vga_out16_ps;
    const int64_t write_ps = cost_->video_write8_ps;
    if (IsQuiet(compute_ps + out_ps + write_ps) && IsVgaPortPair(port) && IsVideoMemory(address))
        [[likely]] {
      last_was_status_read_ = false;
      now_ps_ += compute_ps;
      vga_.OutPair(port, static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8));
      now_ps_ += out_ps;
      vga_.WriteMemory(address, byte);
      now_ps_ += write_ps;
      bus_access_count_ += 3;
      return;
    }
    Compute(work);
    Out16(port, value);
    WriteMemory8(address, byte);
  }
  // A row of Mode-X pixels: for i = 0 .. count - 1, unless values[i] is transparent, exactly
  // ComputeOut16Write8(work, port, index | (1 << (x & 3)) << 8, segment + uint16(offset +
  // (x >> 2)), values[i]) with x = uint16(x0 + i), one after the other. A transparent pixel
  // makes no access and costs nothing.
  void ComputeOut16Write8Row(CpuWork work, uint16_t port, uint8_t index, uint32_t segment,
                             uint16_t offset, uint16_t x0, const uint8_t* values, uint32_t count,
                             uint8_t transparent);
  uint8_t ComputeOut16Read8(CpuWork work, uint16_t port, uint16_t value, uint32_t address) {
    const int64_t compute_ps = cost_->cpu_ps[static_cast<size_t>(work)];
    const int64_t out_ps = cost_->vga_out16_ps;
    const int64_t read_ps = cost_->video_read8_ps;
    if (IsQuiet(compute_ps + out_ps + read_ps) && IsVgaPortPair(port) && IsVideoMemory(address))
        [[likely]] {
      last_was_status_read_ = false;
      now_ps_ += compute_ps;
      vga_.OutPair(port, static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8));
      now_ps_ += out_ps;
      const uint8_t byte = vga_.ReadMemory(address);
      now_ps_ += read_ps;
      bus_access_count_ += 3;
      return byte;
    }
    Compute(work);
    Out16(port, value);
    return ReadMemory8(address);
  }

  // Busy delay: the clock runs for exactly duration_ps, events firing on the way.
  void Delay(int64_t duration_ps);

  // Interrupts.
  InterruptHandler GetIntVec(uint8_t vector) const { return vectors_[vector]; }
  void SetIntVec(uint8_t vector, InterruptHandler handler) { vectors_[vector] = handler; }
  void DisableInterrupts() { interrupt_flag_ = false; }
  void EnableInterrupts();
  bool interrupt_flag() const { return interrupt_flag_; }
  bool in_interrupt() const { return in_interrupt_ > 0; }

  // Ends the program as the DOS terminate service would, at the next safe point outside the
  // event loop and any interrupt handler: the event or handler running now finishes, then
  // the foreground's next bus access, service or delay unwinds the program with
  // ProgramExit{exit_code}. For hosts and their observers (a time limit, a closed window, a
  // signal); the first request's exit code counts.
  void RequestStop(int exit_code);
  bool stop_requested() const { return stop_requested_; }

  // Scheduling, for the devices.
  void Schedule(EventSlot slot, int64_t due_ps);
  void Cancel(EventSlot slot);

  // Scripted key presses (ASCII and scan code) at virtual times.
  void ScheduleKey(int64_t at_ps, uint8_t ascii, uint8_t scan);

  // Observation.
  void AddObserver(MachineObserver* observer) {
    observers_.push_back(observer);
    vga_.OnObserverAdded();
  }
  void RemoveObserver(MachineObserver* observer);
  const std::vector<MachineObserver*>& observers() const { return observers_; }
  void Report(DemoEvent event);
  void ReportMusicRow(const MusicRow& row);

  // The devices and services.
  Vga& vga() { return vga_; }
  Pit& pit() { return *pit_; }
  Pic& pic() { return *pic_; }
  Keyboard& keyboard() { return *keyboard_; }
  Bios& bios() { return *bios_; }
  Dos& dos() { return *dos_; }
  Crt& crt() { return *crt_; }
  Heap& heap() { return *heap_; }
  Gus& gus() { return *gus_; }

  // Records every port access into trace (nullptr stops recording).
  void SetPortTrace(std::vector<PortAccess>* trace) { port_trace_ = trace; }
  // Writes count bytes into the sound card's memory from address exactly as count rounds of
  // five port writes would (register select, DRAM address low as a 16-bit pair, select,
  // high, data): the bytes during which no event falls due and no frame is mixed go in
  // blocks, the clock and the bus count moving on by their accesses' cost; a byte inside
  // which an event or a frame falls makes its five accesses one at a time. The card's
  // state, the clock, the bus count, the events and the frames are what the byte writes
  // leave. False (and nothing done) while a port trace is kept.
  bool WriteCardMemoryInBulk(uint32_t address, const uint8_t* bytes, size_t count);

  // Counts for tests and benchmarks.
  uint64_t bus_access_count() const { return bus_access_count_; }

 private:
  struct ScriptedKey {
    int64_t at_ps;
    uint8_t ascii;
    uint8_t scan;
  };

  // Accesses costing cost_ps in all, from now, that need no safe-point work: no event comes
  // due by their end (so none by the end of any of them), no interrupt waits, no trace.
  bool IsQuiet(int64_t cost_ps) const {
    return now_ps_ + cost_ps < next_due_ps_ && !pending_delivery_ && port_trace_ == nullptr;
  }
  // The 16-bit port writes that Out16 sends to the VGA, and the video memory window.
  static constexpr bool IsVgaPortPair(uint16_t port) { return port >= 0x3B0 && port < 0x3DF; }
  static constexpr bool IsVideoMemory(uint32_t address) {
    return address >= 0xA0000 && address <= 0xBFFFF;
  }
  void Advance(int64_t cost_ps) {
    now_ps_ += cost_ps;
    ++bus_access_count_;
    if (now_ps_ >= next_due_ps_ || pending_delivery_) RunDueEvents();
  }
  uint8_t In8Untraced(uint16_t port);
  // The ports outside the VGA, kept out of line so the VGA path stays short; the caller
  // charges the access.
  [[gnu::noinline]] void OutOther(uint16_t port, uint8_t value);
  // Inline with Compute: together with the port writes, the demo's most frequent accesses.
  void WriteMemory8Costing(uint32_t address, uint8_t value, int64_t cost_ps) {
    last_was_status_read_ = false;
    if (!IsVideoMemory(address)) {
      Advance(0);
      return;
    }
    vga_.WriteMemory(address, value);
    Advance(cost_ps);
  }
  uint32_t QuietCopyElements(uint32_t count, int64_t read_ps, int64_t write_ps) const;
  void RunDueEvents();
  void RunDeviceEvents();
  void RunEvent(EventSlot slot);
  void DeliverInterrupts();
  void RecomputeNextDue();
  void FireScriptedKeys();

  MachineConfig config_;
  const CostProfile* cost_ = nullptr;
  int64_t now_ps_ = 0;
  int64_t next_due_ps_ = INT64_MAX;
  std::array<int64_t, static_cast<size_t>(EventSlot::kCount)> due_ps_{};
  bool running_events_ = false;
  bool pending_delivery_ = false;  // also set by a stop request, so the next access looks
  bool stop_requested_ = false;
  int stop_exit_code_ = 0;
  int64_t irq_request_ps_ = 0;  // when the newest IRQ request was raised
  int64_t last_event_ps_ = 0;   // the due time of the newest device event that has run
  int64_t unblocked_ps_ = 0;    // when the CPU last became able to take an interrupt

  std::array<InterruptHandler, 256> vectors_{};
  bool interrupt_flag_ = true;
  int in_interrupt_ = 0;

  // Idle skipping of input-status polls: the last access and what it read.
  bool last_was_status_read_ = false;
  uint8_t last_status_value_ = 0;

  std::vector<ScriptedKey> scripted_keys_;  // sorted by time
  size_t next_scripted_key_ = 0;

  std::vector<MachineObserver*> observers_;
  uint64_t bus_access_count_ = 0;
  std::vector<PortAccess>* port_trace_ = nullptr;

  Vga vga_;
  std::unique_ptr<Pit> pit_;
  std::unique_ptr<Pic> pic_;
  std::unique_ptr<Keyboard> keyboard_;
  std::unique_ptr<Bios> bios_;
  std::unique_ptr<Dos> dos_;
  std::unique_ptr<Crt> crt_;
  std::unique_ptr<Heap> heap_;
  std::unique_ptr<Gus> gus_;
};

// The machine that the demo-facing free functions (pc/access.h) forward to. Inline, since
// every port and memory access of the demo's code looks it up.
namespace detail {
inline Machine* g_current_machine = nullptr;
}  // namespace detail
inline Machine* CurrentMachine() {
  return detail::g_current_machine;
}
inline void SetCurrentMachine(Machine* machine) {
  detail::g_current_machine = machine;
}

class ScopedCurrentMachine {
 public:
  explicit ScopedCurrentMachine(Machine& machine) : previous_(CurrentMachine()) {
    SetCurrentMachine(&machine);
  }
  ~ScopedCurrentMachine() { SetCurrentMachine(previous_); }
  ScopedCurrentMachine(const ScopedCurrentMachine&) = delete;
  ScopedCurrentMachine& operator=(const ScopedCurrentMachine&) = delete;

 private:
  Machine* previous_;
};

}  // namespace pc

// The VGA's inline paths that need the machine's clock (the video memory write above).
#include "pc/vga/beam.h"  // IWYU pragma: export
