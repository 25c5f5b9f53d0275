// The GF1's I/O ports: mix control (2X0), IRQ status (2X6), voice and register select
// (3X2, 3X3), the data ports (3X4 low byte / 16-bit, 3X5 high byte or 8-bit) with the
// low-byte latch, and the DRAM byte port (3X7).
#include "pc/gus/gus.h"

#include "pc/machine.h"

namespace pc {

namespace {

constexpr uint16_t kMixControl = Gus::kBasePort + 0x000;
constexpr uint16_t kIrqStatus = Gus::kBasePort + 0x006;
constexpr uint16_t kVoiceSelect = Gus::kBasePort + 0x102;
constexpr uint16_t kRegisterSelect = Gus::kBasePort + 0x103;
constexpr uint16_t kDataLow = Gus::kBasePort + 0x104;
constexpr uint16_t kDataHigh = Gus::kBasePort + 0x105;
constexpr uint16_t kDramData = Gus::kBasePort + 0x107;

}  // namespace

inline void Gus::MixIfDue() {
  if (machine_.now_ps() >= next_frame_ps_) MixToNow();
}

uint8_t Gus::In(uint16_t port) {
  // The select ports and card memory read back what was written: nothing the voices do
  // changes them, so the frames due need not be mixed first.
  switch (port) {
    case kVoiceSelect:
      return voice_select_;
    case kRegisterSelect:
      return register_select_;
    case kDramData:
      return chip_running() ? dram_.Read(dram_address_) : 0xFF;
    default:
      break;
  }
  MixIfDue();
  switch (port) {
    case kIrqStatus:
      return IrqStatus();
    case kDataLow:
      return ReadData(false);
    case kDataHigh:
      return ReadData(true);
    default:
      return 0xFF;  // mix control is write-only; timers, MIDI and the rest float
  }
}

void Gus::Out(uint16_t port, uint8_t value) {
  // Selecting a voice or a register and latching a low byte change nothing the mixer reads:
  // the frames due before them are mixed at the next access that matters, with the same
  // result, so the voices run in longer spans.
  switch (port) {
    case kVoiceSelect:
      voice_select_ = value & 0x1F;
      return;
    case kRegisterSelect:
      register_select_ = value;
      return;
    case kDataLow:
      data_low_latch_ = value;  // written with the high byte at 3X5
      return;
    default:
      break;
  }
  MixIfDue();
  // Any other write may change what a resting voice outputs (its registers, its sample data).
  static_voices_stale_ = true;
  switch (port) {
    case kMixControl:
      mix_control_ = value;
      break;
    case kDataHigh:
      WriteData(true, value);
      break;
    case kDramData:
      if (chip_running()) dram_.Write(dram_address_, value);
      break;
    default:
      break;
  }
}

void Gus::WriteDramBlock(uint32_t address, const uint8_t* bytes, size_t count) {
  if (count == 0) return;
  MixToNow();
  static_voices_stale_ = true;
  if (chip_running()) dram_.WriteBlock(address, bytes, count);
  const uint32_t last = static_cast<uint32_t>(address + count - 1);
  data_low_latch_ = static_cast<uint8_t>(last);
  dram_address_ = last & 0xFFFFF;
  register_select_ = 0x44;
}

bool Gus::OutputIgnoresMemory(uint32_t address, size_t count) const {
  if (!chip_running()) return true;
  if (count >= GusDram::kSizeBytes) return false;
  const auto written = [&](uint32_t byte) {
    return ((byte - address) & GusDram::kAddressMask) < count;
  };
  for (int v = 0; v < active_voices_; ++v) {
    const GusVoice& voice = voices_[static_cast<size_t>(v)];
    if (voice.moving || voice.ramping) return false;
    // The two samples around the position, each a low and a high byte, as the mixer fetches
    // them (a byte in the padding past the end is never written; it counts as its wrap).
    const uint32_t first = static_cast<uint32_t>(voice.position) >> 9;
    for (const uint32_t sample : {first, (first + 1) & GusDram::kAddressMask}) {
      const uint32_t byte =
          (sample & voice.bank_mask) | ((sample & voice.word_mask) << voice.word_shift);
      if (written(byte) || written(byte + voice.high_byte_offset)) return false;
    }
  }
  return true;
}

uint8_t Gus::ReadData(bool high_port) {
  const uint8_t reg = register_select_;
  if (IsWideRegister(reg)) {
    const uint16_t value = ReadRegister(reg);
    return static_cast<uint8_t>(high_port ? value >> 8 : value);
  }
  // An 8-bit register is read through 3X5; only that read has the register's side effects
  // (the interrupt source and DMA control acknowledge).
  if (!high_port) return 0;
  return static_cast<uint8_t>(ReadRegister(reg));
}

void Gus::WriteData(bool high_port, uint8_t value) {
  const uint8_t reg = register_select_;
  if (!high_port) {
    // 3X4: the low byte is latched and written with the high byte at 3X5.
    data_low_latch_ = value;
    return;
  }
  if (IsWideRegister(reg)) {
    WriteRegister(reg, static_cast<uint16_t>(value << 8 | data_low_latch_));
  } else {
    WriteRegister(reg, value);
  }
}

}  // namespace pc
