// One GF1 voice: its registers as the chip holds them, the values the mixer derives from
// them at register writes, and the rare paths of its per-frame steps (the mixer runs the
// common paths inline).
#pragma once

#include <cstdint>

namespace pc {

// Positions are 20-bit sample addresses with a 9-bit fraction: address << 9 | fraction.
constexpr int32_t kGusPositionMask = (1 << 29) - 1;

// Voice control (0x00) and ramp control (0x0D) bits.
constexpr uint8_t kGusStopped = 0x01;
constexpr uint8_t kGusStop = 0x02;
constexpr uint8_t kGusData16 = 0x04;    // voice control
constexpr uint8_t kGusRollover = 0x04;  // ramp control
constexpr uint8_t kGusLoop = 0x08;
constexpr uint8_t kGusBidirectional = 0x10;
constexpr uint8_t kGusIrqEnable = 0x20;
constexpr uint8_t kGusDecreasing = 0x40;
constexpr uint8_t kGusIrqPending = 0x80;

struct GusVoice {
  // Registers.
  uint8_t control = kGusStopped | kGusStop;
  uint16_t frequency = 0;
  int32_t loop_start = 0;  // 4-bit fraction kept (low 5 position bits zero)
  int32_t loop_end = 0;
  int32_t position = 0;
  uint8_t ramp_rate = 0;
  uint8_t ramp_start = 0;
  uint8_t ramp_end = 0;
  int32_t volume = 0;  // 12 bits: exponent 11..8, mantissa 7..0
  uint8_t pan = 7;
  uint8_t ramp_control = kGusStopped | kGusStop;

  // Derived at register writes.
  int32_t step = 0;       // position units per frame (frequency >> 1)
  bool moving = false;    // neither stopped nor stop set
  bool ramping = false;   // ramp neither stopped nor stop set
  int32_t ramp_step = 0;  // 12-bit volume units per ramp update
  int32_t ramp_period_frames = 1;
  int32_t ramp_countdown = 1;
  int32_t left_attenuation = 0;  // subtracted from the volume for each side
  int32_t right_attenuation = 0;
  // Sample fetch: byte = (a & bank_mask) | ((a & word_mask) << word_shift); the sample is
  // (byte[0] & low_byte_mask) | byte[high_byte_offset] << 8, so 8-bit data lands in the
  // high byte and 16-bit data reads two bytes, without a branch in the mixer.
  uint32_t bank_mask = 0;
  uint32_t word_mask = 0xFFFFF;
  uint32_t word_shift = 0;
  uint8_t low_byte_mask = 0;
  uint32_t high_byte_offset = 0;
};

// Recomputes the derived fields after a register write.
void GusVoiceUpdateControl(GusVoice& voice);
void GusVoiceUpdatePan(GusVoice& voice);
void GusVoiceUpdateRampRate(GusVoice& voice);

// The rare paths of the per-frame steps: crossing a boundary and reaching a ramp limit.
void GusVoicePastEnd(GusVoice& voice, int32_t next);
void GusVoicePastStart(GusVoice& voice, int32_t next);
void GusRampAtLimit(GusVoice& voice);

}  // namespace pc
