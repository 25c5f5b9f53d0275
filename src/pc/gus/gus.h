// The virtual Gravis UltraSound: a register-level GF1 synthesiser at port base 0x220 with
// 1 MB of card memory, 32 voices, the hardware volume ramps and the mixer. It renders
// lazily: before any register access and at every flush it mixes up to the machine's now,
// so each write takes effect on the exact output sample it would have on the card.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "pc/gus/dram.h"
#include "pc/gus/voice.h"

namespace pc {

class Machine;

class Gus {
 public:
  static constexpr uint16_t kBasePort = 0x220;
  static constexpr int kVoiceCount = 32;
  // The GF1 services one voice every 16 clocks of 9,878,400 Hz.
  static constexpr int64_t kVoiceSlotRateHz = 617'400;
  // Blocks go to the observers about every 10 ms of virtual time.
  static constexpr int64_t kFlushIntervalPs = 10 * 1'000'000'000LL;

  explicit Gus(Machine& machine);
  ~Gus();
  Gus(const Gus&) = delete;
  Gus& operator=(const Gus&) = delete;

  // Registers to their power-on state; the flush clock started at the machine's now.
  void PowerOn();

  // Ports 2X0-2XF and 3X0-3XF of the base (0x220-0x22F, 0x320-0x32F).
  static constexpr bool HandlesPort(uint16_t port) {
    return (port >= kBasePort && port <= kBasePort + 0x0F) ||
           (port >= kBasePort + 0x100 && port <= kBasePort + 0x10F);
  }
  uint8_t In(uint16_t port);
  void Out(uint16_t port, uint8_t value);
  // The state the card is left in by writing count bytes to card memory from address one
  // byte at a time (DRAM address low, high, then the data port, for each byte): the bytes
  // in memory (when the chip runs), the address registers and the data latch at the last
  // byte, register 0x44 selected. For Machine::WriteCardMemoryInBulk.
  void WriteDramBlock(uint32_t address, const uint8_t* bytes, size_t count);
  // Whether no output frame can depend on the count bytes of card memory from address until
  // the next register write: every mixed voice rests (it neither moves nor ramps, so it
  // outputs a constant from the samples at its position) and none of the bytes it reads
  // lies there, or the chip is in reset. For Machine::WriteCardMemoryInBulk.
  bool OutputIgnoresMemory(uint32_t address, size_t count) const;

  // The machine's kAudioFlush event: mix up to now and hand the block to the observers.
  void OnFlushEvent();
  // Mixes up to now and hands what is pending to the observers (also at the end of a run).
  void Flush();

  // The output rate in force, 617,400 / active voices Hz.
  int output_rate_hz() const;

  // Inspection for tests and tools (no side effects, no mixing).
  int active_voices() const { return active_voices_; }
  const GusVoice& voice(int index) const { return voices_[static_cast<size_t>(index)]; }
  const GusDram& dram() const { return dram_; }
  uint8_t mix_control() const { return mix_control_; }
  uint8_t reset_register() const { return reset_; }
  // Output frames produced since power-on (mixed or not yet delivered).
  int64_t frames_produced() const { return segment_frames_before_ + next_frame_; }
  // The virtual time at which frames_ahead more frames (1 = the next one) will be due.
  int64_t FrameDuePs(int64_t frames_ahead) const {
    return FrameTimePs(next_frame_ + frames_ahead - 1);
  }

  // Mixes frame_count frames into out (interleaved L/R, or nullptr to advance the voices
  // only). Public for the benchmark; the device itself calls it from MixToNow.
  void RenderFrames(int16_t* out, int64_t frame_count);

 private:
  // ports.cpp
  uint8_t ReadData(bool high_port);
  void WriteData(bool high_port, uint8_t value);
  // registers.cpp
  static bool IsWideRegister(uint8_t reg);
  uint16_t ReadRegister(uint8_t reg);
  void WriteRegister(uint8_t reg, uint16_t value);
  void WriteVoiceRegister(GusVoice& voice, uint8_t reg, uint16_t value);
  uint16_t ReadVoiceRegister(const GusVoice& voice, uint8_t reg) const;
  uint8_t ReadIrqSource();
  uint8_t IrqStatus() const;
  // gus.cpp: time keeping and delivery.
  int64_t FrameTimePs(int64_t frame) const;
  void MixToNow();
  // MixToNow for the port accesses: most come before the next frame is due (ports.cpp).
  void MixIfDue();
  void Deliver();
  void SetActiveVoices(uint8_t value);
  bool chip_running() const { return (reset_ & 0x01) != 0; }
  bool output_on() const { return (reset_ & 0x03) == 0x03 && (mix_control_ & 0x02) == 0; }

  Machine& machine_;
  GusDram dram_;
  std::array<GusVoice, kVoiceCount> voices_{};

  uint8_t mix_control_ = 0x03;
  uint8_t voice_select_ = 0;
  uint8_t register_select_ = 0;
  uint8_t data_low_latch_ = 0;
  uint8_t reset_ = 0;
  uint8_t active_voices_register_ = 0xCD;
  int active_voices_ = 14;
  uint8_t dma_control_ = 0;
  uint8_t timer_control_ = 0;
  uint8_t sampling_control_ = 0;
  uint32_t dram_address_ = 0;

  // The current run of frames at one rate: frame k of it is due at epoch + k / rate.
  int64_t segment_epoch_ps_ = 0;
  int64_t next_frame_ = 0;             // the next frame of the segment to mix
  int64_t next_frame_ps_ = 0;          // when next_frame_ falls due
  int64_t segment_frames_before_ = 0;  // frames of earlier segments
  int64_t pending_first_frame_ = 0;    // segment frame index of pending_[0]
  std::vector<int16_t> pending_;       // mixed, not yet delivered (L/R interleaved)
  // The wide per-frame sums of all voices for one chunk, before saturation.
  static constexpr int64_t kMixChunkFrames = 256;
  std::array<int32_t, kMixChunkFrames * 2> mix_sum_{};
  // Voices that neither move nor ramp add a constant to every frame; their sum and which
  // voices they are hold until a port write or a voice coming to rest changes them.
  bool static_voices_stale_ = true;
  std::array<bool, kVoiceCount> voice_is_static_{};
  int32_t static_left_ = 0;
  int32_t static_right_ = 0;
  int64_t next_flush_ps_ = 0;
};

}  // namespace pc
