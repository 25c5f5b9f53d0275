// Programmable interval timer, channel 0: the 1,193,182 Hz input divided by the programmed
// count raises IRQ 0 once per period (mode 3, square wave: the rising edge of OUT).
#pragma once

#include <cstdint>

namespace pc {

class Machine;

class Pit {
 public:
  static constexpr int64_t kInputHz = 1'193'182;
  static constexpr uint16_t kPortCounter0 = 0x40;
  static constexpr uint16_t kPortControl = 0x43;

  explicit Pit(Machine& machine) : machine_(machine) {}

  // Channel 0 in mode 3 with the given divisor (0 means 65,536), counting from now.
  void Start(uint32_t divisor);
  uint8_t In(uint16_t port);
  void Out(uint16_t port, uint8_t value);
  // The machine's kPitIrq0 event.
  void OnPeriodEnd();

  uint32_t divisor() const { return divisor_; }
  // The IRQ 0 period in picoseconds, rounded down.
  int64_t period_ps() const;

 private:
  void ScheduleNext();
  uint16_t CurrentCount() const;

  Machine& machine_;
  uint32_t divisor_ = 65536;
  int64_t base_ps_ = 0;       // when counting started with this divisor
  int64_t periods_done_ = 0;  // periods completed since base_ps_
  // Control word state for counter 0.
  uint8_t access_mode_ = 3;   // 1 low byte, 2 high byte, 3 low then high
  bool expect_high_ = false;  // the next data write is the high byte
  uint16_t pending_count_ = 0;
  bool latched_ = false;
  uint16_t latch_value_ = 0;
  bool read_high_next_ = false;
};

}  // namespace pc
