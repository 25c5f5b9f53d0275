// A machine with the virtual GF1 and an observer that keeps every audio block, plus the
// card-programming helpers the GF1 device tests share (all through the machine's ports).
#pragma once

#include <cstdint>
#include <vector>

#include "pc/access.h"
#include "pc/gus/gus.h"
#include "pc/machine.h"
#include "pc/observer.h"

namespace pc::gus_test {

struct BlockInfo {
  int rate_hz = 0;
  int64_t start_ps = 0;
  size_t frame_count = 0;
};

class AudioRecorder : public MachineObserver {
 public:
  void OnAudio(const AudioBlock& block) override {
    blocks.push_back(BlockInfo{block.rate_hz, block.start_ps, block.frame_count});
    samples.insert(samples.end(), block.samples, block.samples + block.frame_count * 2);
  }
  size_t frame_count() const { return samples.size() / 2; }
  int16_t left(size_t frame) const { return samples[frame * 2]; }
  int16_t right(size_t frame) const { return samples[frame * 2 + 1]; }

  std::vector<BlockInfo> blocks;
  std::vector<int16_t> samples;
};

inline MachineConfig InstantConfig(CostProfileId profile = CostProfileId::kInstant) {
  MachineConfig config;
  config.profile = profile;
  return config;
}

class GusRig {
 public:
  explicit GusRig(bool listen = true, CostProfileId profile = CostProfileId::kInstant)
      : machine_(InstantConfig(profile)), current_(machine_) {
    if (listen) machine_.AddObserver(&audio);
  }

  Machine& machine() { return machine_; }
  Gus& gus() { return machine_.gus(); }

  // Out of reset with the converter on, n active voices, line output on.
  void Start(int voices = 14) {
    Reg8(0x4C, 0);
    Reg8(0x4C, 1);
    Reg8(0x0E, static_cast<uint8_t>(0xC0 | (voices - 1)));
    Reg8(0x4C, 7);
    Out8(0x220, 1);
  }

  void Select(int voice) { Out8(0x322, static_cast<uint8_t>(voice)); }
  void Reg8(uint8_t reg, uint8_t value) {
    Out8(0x323, reg);
    Out8(0x325, value);
  }
  void Reg16(uint8_t reg, uint16_t value) {
    Out8(0x323, reg);
    Out16(0x324, value);
  }
  uint8_t Read8(uint8_t reg) {
    Out8(0x323, reg);
    return In8(0x325);
  }
  uint16_t Read16(uint8_t reg) {
    Out8(0x323, reg);
    return In16(0x324);
  }

  // An address pair (high register first) with a 9-bit fraction.
  void SetAddress(uint8_t high_reg, uint32_t address, uint16_t fraction = 0) {
    Reg16(high_reg, static_cast<uint16_t>((address >> 7) & 0x1FFF));
    Reg16(static_cast<uint8_t>(high_reg + 1),
          static_cast<uint16_t>((address & 0x7F) << 9 | (fraction & 0x1FF)));
  }
  // The current position as address << 9 | fraction.
  uint32_t Position() {
    const uint32_t high = Read16(0x8A);
    const uint32_t low = Read16(0x8B);
    return (high & 0x1FFF) << 16 | low;
  }

  void Poke(uint32_t address, uint8_t value) {
    Reg16(0x43, static_cast<uint16_t>(address & 0xFFFF));
    Reg8(0x44, static_cast<uint8_t>(address >> 16));
    Out8(0x327, value);
  }
  uint8_t Peek(uint32_t address) {
    Reg16(0x43, static_cast<uint16_t>(address & 0xFFFF));
    Reg8(0x44, static_cast<uint8_t>(address >> 16));
    return In8(0x327);
  }

  // Lets exactly `frames` more output frames happen, then brings the output up to date.
  void RunFrames(int64_t frames) {
    if (frames <= 0) return;
    const int64_t due_ps = gus().FrameDuePs(frames);
    if (due_ps > machine_.now_ps()) machine_.Delay(due_ps - machine_.now_ps());
    gus().Flush();
  }
  void RunPs(int64_t duration_ps) {
    machine_.Delay(duration_ps);
    gus().Flush();
  }

  AudioRecorder audio;

 private:
  Machine machine_;
  ScopedCurrentMachine current_;
};

}  // namespace pc::gus_test
