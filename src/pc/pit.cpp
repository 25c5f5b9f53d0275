// PIT channel 0: programming through ports 0x43/0x40 and the IRQ 0 schedule. Periods are
// counted from the moment the count was loaded, so any divisor keeps its exact rate over
// hours of virtual time.
#include "pc/pit.h"

#include "pc/machine.h"
#include "pc/pic.h"

namespace pc {

int64_t Pit::period_ps() const {
  return PeriodsToPs(divisor_, kInputHz);
}

void Pit::Start(uint32_t divisor) {
  divisor_ = divisor == 0 ? 65536 : divisor;
  base_ps_ = machine_.now_ps();
  periods_done_ = 0;
  ScheduleNext();
}

void Pit::ScheduleNext() {
  machine_.Schedule(EventSlot::kPitIrq0,
                    base_ps_ + PeriodsToPs((periods_done_ + 1) * divisor_, kInputHz));
}

void Pit::OnPeriodEnd() {
  ++periods_done_;
  machine_.pic().Raise(0);
  ScheduleNext();
}

uint16_t Pit::CurrentCount() const {
  // Clocks into the current period; mode 3 counts down by two twice per period, which a
  // reader sees as the count falling from the divisor towards zero.
  const int64_t elapsed_ps = machine_.now_ps() - base_ps_;
  const int64_t clocks =
      static_cast<int64_t>(static_cast<__int128>(elapsed_ps) * kInputHz / kPsPerSecond);
  const int64_t into_period = clocks % divisor_;
  return static_cast<uint16_t>(divisor_ - into_period);
}

uint8_t Pit::In(uint16_t port) {
  if (port != kPortCounter0) return 0xFF;
  const uint16_t value = latched_ ? latch_value_ : CurrentCount();
  uint8_t result = 0;
  if (access_mode_ == 1) {
    result = static_cast<uint8_t>(value);
    latched_ = false;
  } else if (access_mode_ == 2) {
    result = static_cast<uint8_t>(value >> 8);
    latched_ = false;
  } else {
    result = read_high_next_ ? static_cast<uint8_t>(value >> 8) : static_cast<uint8_t>(value);
    if (read_high_next_) latched_ = false;
    read_high_next_ = !read_high_next_;
  }
  return result;
}

void Pit::Out(uint16_t port, uint8_t value) {
  if (port == kPortControl) {
    if ((value >> 6) != 0) return;  // only counter 0 is wired to anything here
    const uint8_t access = (value >> 4) & 3;
    if (access == 0) {  // counter latch command
      latched_ = true;
      latch_value_ = CurrentCount();
      read_high_next_ = false;
      return;
    }
    access_mode_ = access;
    expect_high_ = access == 2;
    read_high_next_ = false;
    return;
  }
  if (port != kPortCounter0) return;
  if (access_mode_ == 1) {
    Start(value);
  } else if (access_mode_ == 2) {
    Start(static_cast<uint32_t>(value) << 8);
  } else if (!expect_high_) {
    pending_count_ = value;
    expect_high_ = true;
  } else {
    expect_high_ = false;
    // The new count is loaded, and the period restarts, once both bytes have arrived.
    Start(static_cast<uint32_t>(pending_count_ | value << 8));
  }
}

}  // namespace pc
