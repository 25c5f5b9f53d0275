// The sound-card primitives: every access is a register select on 0x323 followed by its
// data on 0x324 (16-bit) or 0x325 (8-bit), so select and data always travel together.
#include "music/card.h"

#include "music/tables.h"
#include "pc/access.h"

namespace music {

void WriteRegister8(uint8_t reg, uint8_t value) {
  pc::Out8(kGusRegisterSelect, reg);
  pc::Out8(kGusData8, value);
}

void WriteRegister16(uint8_t reg, uint16_t value) {
  pc::Out8(kGusRegisterSelect, reg);
  pc::Out16(kGusData16, value);
}

uint8_t ReadRegister8(uint8_t reg) {
  pc::Out8(kGusRegisterSelect, reg);
  return pc::In8(kGusData8);
}

uint16_t ReadRegister16(uint8_t reg) {
  pc::Out8(kGusRegisterSelect, reg);
  return pc::In16(kGusData16);
}

void IoDelay() {
  // The GF1 needs a few microseconds between some writes; six bus reads provide them.
  for (int i = 0; i < 6; ++i) pc::In8(kGusMixControl);
}

void SetMixControl(uint8_t value) {
  pc::Out8(kGusMixControl, value);
}

void WriteDramByte(uint32_t address, uint8_t value) {
  WriteRegister16(kGf1DramLow, static_cast<uint16_t>(address & 0xFFFF));
  WriteRegister8(kGf1DramHigh, static_cast<uint8_t>((address >> 16) & 0x0F));
  pc::Out8(kGusDramData, value);
}

void SelectVoice(int v) {
  pc::Out8(kGusVoiceSelect, static_cast<uint8_t>(v));
}

void StopVoice() {
  WriteRegister8(kGf1VoiceControl, kVoiceStop);
}

void StartVoice(uint8_t mode) {
  WriteRegister8(kGf1VoiceControl, mode);
}

namespace {
void WriteAddressPair(uint8_t high_reg, uint8_t low_reg, uint32_t address) {
  WriteRegister16(high_reg, AddressHigh(address));
  WriteRegister16(low_reg, AddressLow(address));
}
}  // namespace

void SetVoicePosition(uint32_t address) {
  WriteAddressPair(kGf1PositionHigh, kGf1PositionLow, address);
}

void SetVoiceEnd(uint32_t address) {
  WriteAddressPair(kGf1EndHigh, kGf1EndLow, address);
}

void SetVoiceLoopStart(uint32_t address) {
  WriteAddressPair(kGf1LoopStartHigh, kGf1LoopStartLow, address);
}

uint16_t ReadVoicePosition() {
  const uint16_t high = ReadRegister16(kGf1ReadPositionHigh);
  const uint16_t low = ReadRegister16(kGf1ReadPositionLow);
  return AddressFromPair(high, low);
}

void SetVoiceFrequency(uint16_t value) {
  WriteRegister16(kGf1Frequency, value);
}

void SetVoiceVolume(uint16_t value) {
  WriteRegister16(kGf1Volume, value);
}

bool VolumeRampStopped() {
  return (ReadRegister8(kGf1ReadRampControl) & 1) != 0;
}

void RampVoiceVolume(uint8_t target) {
  WriteRegister8(kGf1RampControl, kRampStop);
  const uint8_t current = ReadRegister8(kGf1ReadVolume);
  // The ramp runs from the start bound to the end bound; the direction bit picks which is
  // which, and writing the ramp control last starts it.
  if (current < target) {
    WriteRegister8(kGf1RampStart, current);
    WriteRegister8(kGf1RampEnd, target);
    WriteRegister8(kGf1RampControl, kRampUp);
  } else {
    WriteRegister8(kGf1RampStart, target);
    WriteRegister8(kGf1RampEnd, current);
    WriteRegister8(kGf1RampControl, kRampDown);
  }
}

void SetVoicePan(uint8_t pan) {
  WriteRegister8(kGf1Pan, pan);
}

void StopVoices(int n) {
  for (int v = n - 1; v >= 0; --v) {
    SelectVoice(v);
    WriteRegister8(kGf1VoiceControl, kVoiceStop);
    WriteRegister8(kGf1RampControl, kRampStop);
  }
}

void InitSoundCard() {
  // FreqOfPeriod is constant data, built at compile time.
  WriteRegister8(kGf1Reset, 0);
  IoDelay();
  WriteRegister8(kGf1Reset, 1);
  IoDelay();
  WriteRegister8(kGf1DmaControl, 0);
  WriteRegister8(kGf1TimerControl, 0);
  WriteRegister8(kGf1SamplingControl, 0);
  WriteRegister8(kGf1ActiveVoices, static_cast<uint8_t>(0xC0 + kCardVoices - 1));
  // Reading the status registers clears whatever interrupt the card had pending.
  pc::In8(kGusIrqStatus);
  ReadRegister8(kGf1DmaControl);
  ReadRegister8(kGf1SamplingControl);
  ReadRegister8(kGf1ReadIrqSource);
  StopVoices(32);
  ReadRegister8(kGf1DmaControl);
  ReadRegister8(kGf1SamplingControl);
  ReadRegister8(kGf1ReadIrqSource);
  // Run, output converter on, card interrupts enabled (no handler is installed for them).
  WriteRegister8(kGf1Reset, 7);
  for (int v = 0; v < kCardVoices; ++v) {
    SelectVoice(v);
    WriteRegister8(kGf1RampRate, 0x3F);
    WriteRegister16(kGf1Volume, VolumeTable[0]);
  }
}

}  // namespace music
