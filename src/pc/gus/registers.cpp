// GF1 register file: the voice registers 0x00-0x0F of the selected voice (read back as
// 0x80 | reg), the global registers (DMA, DRAM address, timers, sampling, reset) and the
// interrupt source register.
#include "pc/gus/gus.h"

namespace pc {

namespace {

// High word: address bits 19..7 in bits 12..0 (position bits 28..16).
int32_t WithHigh(int32_t address, uint16_t value) {
  // The top three bits of value are dropped, so the result stays within 29 bits and is never
  // negative; position >> 9 then gives at most 0xFFFFF. With address 0xABCD, a value of 0x2001
  // yields 0x1ABCD.
  return (address & 0xFFFF) | (static_cast<int32_t>(value & 0x1FFF) << 16);
}
// Low word: address bits 6..0 in bits 15..9, the fraction in bits 8..0.
int32_t WithLow(int32_t address, uint16_t value, uint16_t keep_mask) {
  // Bits outside keep_mask are stored as zero, not kept from the old address: with kBoundLowMask a
  // written 0x123F becomes 0x1220, and that is what reads back.
  return (address & ~0xFFFF) | (value & keep_mask);
}
uint16_t HighOf(int32_t address) {
  return static_cast<uint16_t>((address >> 16) & 0x1FFF);
}
uint16_t LowOf(int32_t address) {
  return static_cast<uint16_t>(address & 0xFFFF);
}

// Loop and end addresses keep only a 4-bit fraction (low word bits 8..5).
constexpr uint16_t kBoundLowMask = 0xFFE0;

}  // namespace

bool Gus::IsWideRegister(uint8_t reg) {
  // Dropping bit 7 gives a voice register and its read-back number the same width, so 0x0A and
  // 0x8A are both wide. ReadData and WriteData rely on this to decide whether the 3X4 byte takes
  // part in the access.
  switch (reg & 0x7F) {
    case 0x01:
    case 0x02:
    case 0x03:
    case 0x04:
    case 0x05:
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x42:
    case 0x43:
    case 0x46:
    case 0x47:
    case 0x48:
      return true;
    default:
      return false;
  }
}

void Gus::WriteRegister(uint8_t reg, uint16_t value) {
  // The global registers lie past this branch, so a write to 0x4C still gets through while the
  // chip is not running. Numbers from 0x80 up match no case below, so writing to a read-back
  // number changes nothing.
  if (reg <= 0x0D) {
    // In reset the chip ignores the voice registers.
    if (!chip_running()) return;
    WriteVoiceRegister(voices_[voice_select_], reg, value);
    return;
  }
  const uint8_t byte = static_cast<uint8_t>(value);
  switch (reg) {
    case 0x0E:
      SetActiveVoices(byte);
      break;
    case 0x41:
      dma_control_ = byte;
      break;
    case 0x43:
      // This replaces bits 15..0 and 0x44 replaces bits 19..16, each keeping the other's part, so
      // they may come in either order: 0x2345 here and 0x01 there give 0x12345.
      dram_address_ = (dram_address_ & 0xF0000) | value;
      break;
    case 0x44:
      dram_address_ = (dram_address_ & 0x0FFFF) | (static_cast<uint32_t>(byte & 0x0F) << 16);
      break;
    case 0x45:
      timer_control_ = byte;
      break;
    case 0x49:
      sampling_control_ = byte;
      break;
    case 0x4C:
      reset_ = byte & 0x07;
      break;
    default:
      break;  // DMA address, timer counts, joystick trim: not modelled
  }
}

void Gus::WriteVoiceRegister(GusVoice& voice, uint8_t reg, uint16_t value) {
  const uint8_t byte = static_cast<uint8_t>(value);
  switch (reg) {
    case 0x00: {
      // The interrupt pending bit belongs to the chip; it survives while enabled.
      const uint8_t pending = (byte & kGusIrqEnable) != 0 ? voice.control & kGusIrqPending : 0;
      // Bit 7 of the written byte is masked off, so software cannot raise the pending flag itself.
      // The update call gets only the voice, so the new control must be stored first.
      voice.control = static_cast<uint8_t>((byte & 0x7F) | pending);
      GusVoiceUpdateControl(voice);
      break;
    }
    case 0x01:
      voice.frequency = value;
      // Positions have nine fraction bits, so a frequency of 0x0400 gives a step of 512, one
      // address per frame. Bit 0 is lost from the step, but frequency keeps it for read-back.
      voice.step = value >> 1;  // bits 15..10 integer, 9..1 fraction: FC / 1024 samples
      break;
    case 0x02:
      voice.loop_start = WithHigh(voice.loop_start, value);
      break;
    case 0x03:
      voice.loop_start = WithLow(voice.loop_start, value, kBoundLowMask);
      break;
    case 0x04:
      voice.loop_end = WithHigh(voice.loop_end, value);
      break;
    case 0x05:
      voice.loop_end = WithLow(voice.loop_end, value, kBoundLowMask);
      break;
    case 0x06:
      voice.ramp_rate = byte;
      GusVoiceUpdateRampRate(voice);
      break;
    case 0x07:
      voice.ramp_start = byte;
      break;
    case 0x08:
      voice.ramp_end = byte;
      break;
    case 0x09:
      // Volume is held in 12 bits, 0..4095; the low four bits written are lost and read back as
      // zero.
      voice.volume = value >> 4;
      break;
    case 0x0A:
      voice.position = WithHigh(voice.position, value);
      break;
    case 0x0B:
      voice.position = WithLow(voice.position, value, 0xFFFF);
      break;
    case 0x0C:
      voice.pan = byte & 0x0F;
      GusVoiceUpdatePan(voice);
      break;
    case 0x0D: {
      const uint8_t pending = (byte & kGusIrqEnable) != 0 ? voice.ramp_control & kGusIrqPending : 0;
      voice.ramp_control = static_cast<uint8_t>((byte & 0x7F) | pending);
      voice.ramping = (voice.ramp_control & (kGusStopped | kGusStop)) == 0;
      // Every write to this register restarts the countdown with a full period, even when the
      // control value is unchanged.
      voice.ramp_countdown = voice.ramp_period_frames;
      break;
    }
    default:
      break;
  }
}

uint16_t Gus::ReadVoiceRegister(const GusVoice& voice, uint8_t reg) const {
  switch (reg) {
    case 0x00:
      return voice.control;
    case 0x01:
      return voice.frequency;
    case 0x02:
      return HighOf(voice.loop_start);
    case 0x03:
      return LowOf(voice.loop_start);
    case 0x04:
      return HighOf(voice.loop_end);
    case 0x05:
      return LowOf(voice.loop_end);
    case 0x06:
      return voice.ramp_rate;
    case 0x07:
      return voice.ramp_start;
    case 0x08:
      return voice.ramp_end;
    case 0x09:
      return static_cast<uint16_t>(voice.volume << 4);
    case 0x0A:
      return HighOf(voice.position);
    case 0x0B:
      return LowOf(voice.position);
    case 0x0C:
      return voice.pan;
    case 0x0D:
      return voice.ramp_control;
    default:
      return 0;
  }
}

uint16_t Gus::ReadRegister(uint8_t reg) {
  if (reg >= 0x80 && reg <= 0x8D) return ReadVoiceRegister(voices_[voice_select_], reg & 0x7F);
  switch (reg) {
    case 0x8E:
      return active_voices_register_;
    case 0x8F:
      return ReadIrqSource();
    case 0x41:
      // Reading acknowledges the DMA terminal-count interrupt (bit 6); DMA never runs here.
      return dma_control_ & 0xBF;
    case 0x43:
      return static_cast<uint16_t>(dram_address_ & 0xFFFF);
    case 0x44:
      return static_cast<uint16_t>(dram_address_ >> 16);
    case 0x45:
      return timer_control_;
    case 0x49:
      return sampling_control_;
    case 0x4C:
      return reset_;
    default:
      return 0;
  }
}

uint8_t Gus::ReadIrqSource() {
  // The lowest-numbered voice with something pending is reported, one voice per call, and both its
  // flags are cleared together. Draining several voices therefore takes repeated reads, until 0xE0
  // comes back.
  for (int v = 0; v < kVoiceCount; ++v) {
    GusVoice& voice = voices_[static_cast<size_t>(v)];
    const bool wave = (voice.control & kGusIrqPending) != 0;
    const bool ramp = (voice.ramp_control & kGusIrqPending) != 0;
    if (!wave && !ramp) continue;
    voice.control &= static_cast<uint8_t>(~kGusIrqPending);
    voice.ramp_control &= static_cast<uint8_t>(~kGusIrqPending);
    // The source bits are active low: for voice 3, a wave interrupt alone gives 0x63, a ramp alone
    // 0xA3, both 0x23.
    return static_cast<uint8_t>(v | 0x20 | (wave ? 0 : 0x80) | (ramp ? 0 : 0x40));
  }
  // Both source bits set means nothing is pending; a reported voice has at least one of them
  // clear, so the two cannot be confused.
  return 0xE0;
}

uint8_t Gus::IrqStatus() const {
  // Flags are gathered across all voices without acknowledging them, so a bit stays set until
  // ReadIrqSource, or a control write without the enable bit, has cleared the last voice behind
  // it. Here the bits are active high, unlike in the source register.
  uint8_t status = 0;
  for (const GusVoice& voice : voices_) {
    if ((voice.control & kGusIrqPending) != 0) status |= 0x20;
    if ((voice.ramp_control & kGusIrqPending) != 0) status |= 0x40;
  }
  return status;
}

}  // namespace pc
