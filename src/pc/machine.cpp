// The machine's bus dispatch, event loop and interrupt delivery.
#include "pc/machine.h"

#include <algorithm>

#include "pc/bios/bios.h"
#include "pc/crt.h"
#include "pc/dos.h"
#include "pc/gus/gus.h"
#include "pc/heap.h"
#include "pc/keyboard.h"
#include "pc/pic.h"
#include "pc/pit.h"

namespace pc {
namespace {

constexpr uint16_t kPortInputStatus1 = 0x3DA;

constexpr bool IsVgaPort(uint16_t port) {
  return port >= 0x3B0 && port <= 0x3DF;
}

}  // namespace

Machine::Machine(const MachineConfig& config)
    : config_(config),
      cost_(&GetCostProfile(CostProfileId::kInstant)),
      vga_(*this),
      pit_(std::make_unique<Pit>(*this)),
      pic_(std::make_unique<Pic>()),
      keyboard_(std::make_unique<Keyboard>()),
      bios_(std::make_unique<Bios>(*this)),
      dos_(std::make_unique<Dos>(*this)),
      crt_(std::make_unique<Crt>(*this)),
      heap_(std::make_unique<Heap>()),
      gus_(std::make_unique<Gus>(*this)) {
  due_ps_.fill(INT64_MAX);
  // Power-on self test at no cost, so the program starts at time 0 on every profile.
  ScopedCurrentMachine current(*this);
  vga_.PowerOn();
  gus_->PowerOn();
  bios_->PowerOn();
  crt_->Init();
  cost_ = &GetCostProfile(config.profile);
}

Machine::~Machine() {
  if (CurrentMachine() == this) SetCurrentMachine(nullptr);
}

uint8_t Machine::In8(uint16_t port) {
  uint8_t value = 0xFF;
  if (port_trace_ != nullptr) {
    value = In8Untraced(port);
    port_trace_->push_back(PortAccess{port, value, false, now_ps_});
    return value;
  }
  return In8Untraced(port);
}

uint8_t Machine::In8Untraced(uint16_t port) {
  uint8_t value = 0xFF;
  if (IsVgaPort(port)) {
    value = vga_.In(port);
    if (port == kPortInputStatus1) {
      // A poll that reads the same status twice in a row waits for a change: jump to the
      // next change, or to the next due event if that comes first.
      if (last_was_status_read_ && value == last_status_value_) {
        const int64_t change_ps = std::min(vga_.NextInputStatusChange(now_ps_), next_due_ps_);
        if (change_ps > now_ps_) now_ps_ = change_ps;
      }
      last_was_status_read_ = true;
      last_status_value_ = value;
      Advance(cost_->vga_in_ps);
      return value;
    }
    last_was_status_read_ = false;
    Advance(cost_->vga_in_ps);
    return value;
  }
  last_was_status_read_ = false;
  if (Gus::HandlesPort(port)) {
    value = gus_->In(port);
  } else if (port >= Pit::kPortCounter0 && port <= Pit::kPortControl) {
    value = pit_->In(port);
  } else if (port == Pic::kPortCommand || port == Pic::kPortMask) {
    value = pic_->In(port);
  }
  Advance(cost_->isa_in_ps);
  return value;
}

uint8_t Machine::WaitInputStatus(uint8_t mask, uint8_t value) {
  for (;;) {
    // After a status read, with no interrupt waiting and nothing traced, the VGA follows the
    // loop through every pair of reads that ends before the next due event.
    if (last_was_status_read_ && !pending_delivery_ && port_trace_ == nullptr) {
      const Vga::StatusPolls polls = vga_.FollowStatusPolls(now_ps_, last_status_value_, mask,
                                                            value, cost_->vga_in_ps, next_due_ps_);
      now_ps_ = polls.now_ps;
      bus_access_count_ += polls.reads;
      last_status_value_ = polls.status;
      if (polls.matched) return polls.status;
    }
    const uint8_t status = In8(kPortInputStatus1);
    if ((status & mask) == value) return status;
  }
}

bool Machine::WriteCardMemoryInBulk(uint32_t address, const uint8_t* bytes, size_t count) {
  if (port_trace_ != nullptr) return false;
  // Each byte: register select, the low address as one 16-bit write, select, high address,
  // data: five accesses. The three data-port writes mix the frames due first; the last of
  // them comes after the two selects and the 16-bit write.
  constexpr uint64_t kWritesPerByte = 5;
  const int64_t byte_ps = 4 * cost_->isa_out8_ps + cost_->isa_out16_ps;
  const int64_t last_mix_offset_ps = 3 * cost_->isa_out8_ps + cost_->isa_out16_ps;
  size_t done = 0;
  while (done < count) {
    // The bytes before the first one during which an event falls due or a data write finds a
    // frame due: nothing is run inside them, so they go in one block, the clock and the bus
    // count moving on as their accesses would move them. Frames falling due inside the block
    // are mixed after it, from the new bytes: the same output where no frame depends on them,
    // so only then may the block run past a frame.
    const uint32_t at = address + static_cast<uint32_t>(done);
    size_t run = count - done;
    if (pending_delivery_) {
      run = 0;
    } else if (byte_ps > 0) {
      const auto fitting = [&](int64_t limit_ps, int64_t last_offset_ps) -> size_t {
        // Byte k (from 0) is clear of the limit when now + k * byte_ps + last_offset_ps
        // < limit_ps.
        if (limit_ps == INT64_MAX) return count - done;
        const int64_t room_ps = limit_ps - now_ps_ - last_offset_ps;
        if (room_ps <= 0) return 0;
        return static_cast<size_t>(
            std::min<int64_t>((room_ps - 1) / byte_ps + 1, static_cast<int64_t>(count - done)));
      };
      run = fitting(next_due_ps_, byte_ps);
      if (run > 0 && !gus_->OutputIgnoresMemory(at, run)) {
        run = std::min(run, fitting(gus_->FrameDuePs(1), last_mix_offset_ps));
      }
    } else if (now_ps_ >= next_due_ps_ ||
               (now_ps_ >= gus_->FrameDuePs(1) && !gus_->OutputIgnoresMemory(at, run))) {
      run = 0;
    }
    if (run > 0) {
      last_was_status_read_ = false;
      gus_->WriteDramBlock(at, bytes + done, run);
      now_ps_ += static_cast<int64_t>(run) * byte_ps;
      bus_access_count_ += kWritesPerByte * run;
      done += run;
      continue;
    }
    // The byte inside which something happens: its five accesses, one at a time.
    constexpr uint16_t kRegisterSelect = Gus::kBasePort + 0x103;
    constexpr uint16_t kDataLow = Gus::kBasePort + 0x104;
    constexpr uint16_t kDataHigh = Gus::kBasePort + 0x105;
    constexpr uint16_t kDramData = Gus::kBasePort + 0x107;
    Out8(kRegisterSelect, 0x43);
    Out16(kDataLow, static_cast<uint16_t>(at & 0xFFFF));
    Out8(kRegisterSelect, 0x44);
    Out8(kDataHigh, static_cast<uint8_t>((at >> 16) & 0x0F));
    Out8(kDramData, bytes[done]);
    ++done;
  }
  return true;
}

void Machine::OutOther(uint16_t port, uint8_t value) {
  if (Gus::HandlesPort(port)) {
    gus_->Out(port, value);
  } else if (port >= Pit::kPortCounter0 && port <= Pit::kPortControl) {
    pit_->Out(port, value);
  } else if (port == Pic::kPortCommand || port == Pic::kPortMask) {
    pic_->Out(port, value);
    // An end-of-interrupt may let a waiting request through, but not before now.
    unblocked_ps_ = now_ps_;
    pending_delivery_ = pic_->Deliverable() >= 0;
  }
}

void Machine::FillMemory16(uint32_t address, uint16_t value, uint32_t count) {
  const uint8_t low = static_cast<uint8_t>(value);
  const uint8_t high = static_cast<uint8_t>(value >> 8);
  for (uint32_t i = 0; i < count; ++i) {
    // A word store is two byte cycles on the VGA's 8-bit path but one bus access.
    last_was_status_read_ = false;
    const uint32_t at = address + 2 * i;
    if (IsVideoMemory(at)) vga_.WriteMemory(at, low);
    if (IsVideoMemory(at + 1)) vga_.WriteMemory(at + 1, high);
    Advance(cost_->video_write16_ps);
  }
}

uint32_t Machine::QuietCopyElements(uint32_t count, int64_t read_ps, int64_t write_ps) const {
  // Element k reads at t0 + k(r+w), writes at t0 + k(r+w) + r and ends at t0 + (k+1)(r+w).
  // It needs no safe-point work if no event is due by its end, no interrupt is waiting and
  // the beam has not reached an undrawn line by its write.
  if (pending_delivery_) return 0;
  const int64_t t0 = now_ps_;
  const int64_t due_ps = next_due_ps_;
  const int64_t catch_up_ps = vga_.catch_up_due_ps();
  if (t0 >= due_ps || t0 >= catch_up_ps) return 0;
  const int64_t element_ps = read_ps + write_ps;
  if (element_ps <= 0) return count;
  // Most runs (a row of a rectangle or a bitmap) end well before the next event and the
  // beam: all of them, found without dividing.
  const int64_t all_ps = element_ps * count;
  if (t0 + all_ps < due_ps && t0 + all_ps - write_ps < catch_up_ps) return count;
  const int64_t by_events = (due_ps - t0 - 1) / element_ps;
  const int64_t write_room = catch_up_ps - t0 - 1 - read_ps;
  const int64_t by_beam = write_room < 0 ? 0 : write_room / element_ps + 1;
  return static_cast<uint32_t>(std::min<int64_t>({count, by_events, by_beam}));
}

void Machine::WriteMemoryRun(uint32_t address, const uint8_t* values, uint32_t count,
                             bool skip_zero) {
  const int64_t write_ps = cost_->video_write8_ps;
  const bool in_video_memory =
      count > 0 && IsVideoMemory(address) && IsVideoMemory(address + count - 1);
  uint32_t done = 0;
  while (done < count) {
    // Up to that many writes need no event, no interrupt and no beam catch-up: the same
    // stores in the same order, the same time charged.
    const uint32_t quiet = in_video_memory ? QuietCopyElements(count - done, 0, write_ps) : 0;
    if (quiet > 0) {
      uint32_t writes = 0;
      done += vga_.StoreRun(address + done, values + done, count - done, skip_zero, quiet, writes);
      if (writes > 0) {
        last_was_status_read_ = false;
        now_ps_ += write_ps * writes;
        bus_access_count_ += writes;
      }
      continue;
    }
    if (!skip_zero || values[done] != 0) WriteMemory8(address + done, values[done]);
    ++done;
  }
}

void Machine::ComputeOut16Write8Row(CpuWork work, uint16_t port, uint8_t index, uint32_t segment,
                                    uint16_t offset, uint16_t x0, const uint8_t* values,
                                    uint32_t count, uint8_t transparent) {
  const int64_t compute_ps = cost_->cpu_ps[static_cast<size_t>(work)];
  const int64_t out_ps = cost_->vga_out16_ps;
  const int64_t write_ps = cost_->video_write8_ps;
  const int64_t pixel_ps = compute_ps + out_ps + write_ps;
  // The map mask's pixels of Mode X, while the planes take a plain store.
  const bool through_map_mask =
      port == vga::kPortSeqIndex && (index & (vga::kSeqCount - 1)) == vga::kSeqMapMask;
  uint32_t i = 0;
  while (i < count) {
    if (through_map_mask && port_trace_ == nullptr && vga_.CanPutPixelRun(segment)) {
      // The pixels written before the next safe point with work to do and before the beam
      // reaches an undrawn line (by each pixel's memory write, its latest access) go as one
      // block: the same stores in the same order, the same time charged.
      const uint32_t quiet = QuietCopyElements(count - i, compute_ps + out_ps, write_ps);
      if (quiet > 0) {
        uint32_t writes = 0;
        i += vga_.PutPixelRun(offset, static_cast<uint16_t>(x0 + i), values + i, count - i,
                              transparent, quiet, writes);
        if (writes > 0) {
          last_was_status_read_ = false;
          now_ps_ += pixel_ps * writes;
          bus_access_count_ += 3 * uint64_t{writes};
        }
        continue;
      }
    }
    // Anything else, and a pixel that reaches an event, an interrupt or the beam: the pixel
    // call itself.
    const uint8_t byte = values[i];
    const uint16_t x = static_cast<uint16_t>(x0 + i);
    ++i;
    if (byte == transparent) continue;
    ComputeOut16Write8(work, port, static_cast<uint16_t>((1 << (x & 3)) << 8 | index),
                       segment + static_cast<uint16_t>(offset + (x >> 2)), byte);
  }
}

void Machine::CopyMemory8(uint32_t source, uint32_t dest, uint32_t count) {
  const int64_t read_ps = cost_->video_read8_ps;
  const int64_t write_ps = cost_->video_copy_write_ps;
  const bool in_video_memory = IsVideoMemory(source) && IsVideoMemory(dest) &&
                               IsVideoMemory(source + count - 1) && IsVideoMemory(dest + count - 1);
  uint32_t done = 0;
  while (done < count) {
    // The elements before the next safe point that has work to do go as one block: the same
    // reads and writes in the same order, the same time charged.
    const uint32_t quiet = in_video_memory ? QuietCopyElements(count - done, read_ps, write_ps) : 0;
    if (quiet > 0) {
      vga_.CopyMemory(source + done, dest + done, quiet);
      last_was_status_read_ = false;
      now_ps_ += (read_ps + write_ps) * quiet;
      bus_access_count_ += 2 * uint64_t{quiet};
      done += quiet;
      continue;
    }
    // This element reaches an event, an interrupt or the beam: the ordinary accesses.
    const uint8_t value = ReadMemory8(source + done);
    CopyWriteMemory8(dest + done, value);
    ++done;
  }
}

void Machine::ServiceCall() {
  last_was_status_read_ = false;
  Advance(cost_->service_ps);
}

void Machine::Delay(int64_t duration_ps) {
  last_was_status_read_ = false;
  const int64_t target_ps = now_ps_ + std::max<int64_t>(0, duration_ps);
  // Events run at their own due times on the way; an interrupt handler that runs during
  // the delay spends time of the delay, unless it runs past its end.
  while (next_due_ps_ <= target_ps) {
    now_ps_ = std::max(now_ps_, next_due_ps_);
    RunDueEvents();
  }
  now_ps_ = std::max(now_ps_, target_ps);
  ++bus_access_count_;
  if (pending_delivery_) RunDueEvents();
}

void Machine::EnableInterrupts() {
  if (!interrupt_flag_) unblocked_ps_ = now_ps_;
  interrupt_flag_ = true;
  pending_delivery_ = pic_->Deliverable() >= 0;
  if (pending_delivery_) RunDueEvents();
}

void Machine::Schedule(EventSlot slot, int64_t due_ps) {
  due_ps_[static_cast<size_t>(slot)] = due_ps;
  RecomputeNextDue();
}

void Machine::Cancel(EventSlot slot) {
  Schedule(slot, INT64_MAX);
}

void Machine::RecomputeNextDue() {
  next_due_ps_ = *std::min_element(due_ps_.begin(), due_ps_.end());
}

void Machine::ScheduleKey(int64_t at_ps, uint8_t ascii, uint8_t scan) {
  ScriptedKey key{at_ps, ascii, scan};
  auto position = std::upper_bound(
      scripted_keys_.begin() + static_cast<std::ptrdiff_t>(next_scripted_key_),
      scripted_keys_.end(), key,
      [](const ScriptedKey& a, const ScriptedKey& b) { return a.at_ps < b.at_ps; });
  scripted_keys_.insert(position, key);
  Schedule(EventSlot::kScriptedKey, scripted_keys_[next_scripted_key_].at_ps);
}

void Machine::FireScriptedKeys() {
  while (next_scripted_key_ < scripted_keys_.size() &&
         scripted_keys_[next_scripted_key_].at_ps <= now_ps_) {
    const ScriptedKey& key = scripted_keys_[next_scripted_key_++];
    keyboard_->Push(key.ascii, key.scan);
  }
  Schedule(EventSlot::kScriptedKey, next_scripted_key_ < scripted_keys_.size()
                                        ? scripted_keys_[next_scripted_key_].at_ps
                                        : INT64_MAX);
}

void Machine::RunEvent(EventSlot slot) {
  switch (slot) {
    case EventSlot::kPitIrq0:
      pit_->OnPeriodEnd();
      irq_request_ps_ = now_ps_;
      pending_delivery_ = true;
      break;
    case EventSlot::kVgaFrameEnd:
      vga_.OnFrameEnd();
      break;
    case EventSlot::kScriptedKey:
      FireScriptedKeys();
      break;
    case EventSlot::kAudioFlush:
      gus_->OnFlushEvent();
      break;
    case EventSlot::kCount:
      break;
  }
}

void Machine::RunDeviceEvents() {
  while (next_due_ps_ <= now_ps_) {
    const auto slot =
        static_cast<EventSlot>(std::min_element(due_ps_.begin(), due_ps_.end()) - due_ps_.begin());
    const int64_t resume_ps = now_ps_;
    // The hardware event happens at its own due time, whatever access noticed it.
    now_ps_ = due_ps_[static_cast<size_t>(slot)];
    last_event_ps_ = std::max(last_event_ps_, now_ps_);
    due_ps_[static_cast<size_t>(slot)] = INT64_MAX;
    RecomputeNextDue();
    RunEvent(slot);
    now_ps_ = std::max(now_ps_, resume_ps);
  }
}

void Machine::RunDueEvents() {
  RunDeviceEvents();
  // Inside a handler (or an event) the CPU takes no further interrupt until it returns.
  if (running_events_) return;
  running_events_ = true;
  while (pending_delivery_) {
    DeliverInterrupts();
    RunDeviceEvents();
  }
  running_events_ = false;
  // Back in the foreground with every due event and handler finished: the one place a
  // stop request ends the program, so nothing is left mid-event or mid-handler.
  if (stop_requested_ && in_interrupt_ == 0) [[unlikely]] {
    throw ProgramExit{stop_exit_code_};
  }
}

void Machine::RequestStop(int exit_code) {
  if (!stop_requested_) stop_exit_code_ = exit_code;
  stop_requested_ = true;
  // The next access goes through RunDueEvents, which honours the request there.
  pending_delivery_ = true;
}

void Machine::DeliverInterrupts() {
  pending_delivery_ = false;
  if (!interrupt_flag_) return;
  const int irq = pic_->Deliverable();
  if (irq < 0) return;
  pic_->Acknowledge(irq);
  const InterruptHandler handler = vectors_[8 + irq];
  // The handler starts when the request was raised, or when the CPU could first take it,
  // so its timing does not depend on which access noticed it; never before a device event
  // that has already run, so no device sees time go back.
  const int64_t resume_ps = now_ps_;
  now_ps_ = std::min(resume_ps, std::max({irq_request_ps_, unblocked_ps_, last_event_ps_}));
  interrupt_flag_ = false;
  ++in_interrupt_;
  if (handler != nullptr) {
    handler();
  } else {
    pic_->Out(Pic::kPortCommand, Pic::kEndOfInterrupt);  // an empty vector: IRET at once
  }
  --in_interrupt_;
  interrupt_flag_ = true;  // IRET restores the flags
  now_ps_ = std::max(now_ps_, resume_ps);
  unblocked_ps_ = now_ps_;
  pending_delivery_ = pic_->Deliverable() >= 0;
}

void Machine::RemoveObserver(MachineObserver* observer) {
  observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

void Machine::Report(DemoEvent event) {
  for (MachineObserver* observer : observers_) observer->OnDemoEvent(event);
}

void Machine::ReportMusicRow(const MusicRow& row) {
  for (MachineObserver* observer : observers_) observer->OnMusicRow(row);
}

}  // namespace pc
