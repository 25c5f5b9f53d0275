// The player's only contact with the sound card (a GF1 at port base 0x220): reset and
// initialisation, card-memory writes, and the per-voice primitives the voice passes use.
#pragma once
#include <cstdint>

namespace music {

// Ports of the card at base 0x220.
constexpr uint16_t kGusMixControl = 0x220;
constexpr uint16_t kGusIrqStatus = 0x226;
constexpr uint16_t kGusVoiceSelect = 0x322;
constexpr uint16_t kGusRegisterSelect = 0x323;
constexpr uint16_t kGusData16 = 0x324;
constexpr uint16_t kGusData8 = 0x325;
constexpr uint16_t kGusDramData = 0x327;

// Registers (reads of voice registers are the write number + 0x80).
constexpr uint8_t kGf1VoiceControl = 0x00;
constexpr uint8_t kGf1Frequency = 0x01;
constexpr uint8_t kGf1LoopStartHigh = 0x02;
constexpr uint8_t kGf1LoopStartLow = 0x03;
constexpr uint8_t kGf1EndHigh = 0x04;
constexpr uint8_t kGf1EndLow = 0x05;
constexpr uint8_t kGf1RampRate = 0x06;
constexpr uint8_t kGf1RampStart = 0x07;
constexpr uint8_t kGf1RampEnd = 0x08;
constexpr uint8_t kGf1Volume = 0x09;
constexpr uint8_t kGf1PositionHigh = 0x0A;
constexpr uint8_t kGf1PositionLow = 0x0B;
constexpr uint8_t kGf1Pan = 0x0C;
constexpr uint8_t kGf1RampControl = 0x0D;
constexpr uint8_t kGf1ActiveVoices = 0x0E;
constexpr uint8_t kGf1DmaControl = 0x41;
constexpr uint8_t kGf1DramLow = 0x43;
constexpr uint8_t kGf1DramHigh = 0x44;
constexpr uint8_t kGf1TimerControl = 0x45;
constexpr uint8_t kGf1SamplingControl = 0x49;
constexpr uint8_t kGf1Reset = 0x4C;
constexpr uint8_t kGf1ReadVolume = 0x89;
constexpr uint8_t kGf1ReadPositionHigh = 0x8A;
constexpr uint8_t kGf1ReadPositionLow = 0x8B;
constexpr uint8_t kGf1ReadRampControl = 0x8D;
constexpr uint8_t kGf1ReadIrqSource = 0x8F;

constexpr uint8_t kVoiceStop = 3;
constexpr uint8_t kVoiceOnce = 0;
constexpr uint8_t kVoiceLoop = 8;
constexpr uint8_t kRampStop = 3;
constexpr uint8_t kRampUp = 0x00;
constexpr uint8_t kRampDown = 0x40;
constexpr int kCardVoices = 20;

// The two 16-bit register values of a 20-bit card address.
constexpr uint16_t AddressHigh(uint32_t address) {
  return static_cast<uint16_t>((address >> 7) & 0x1FFF);
}
constexpr uint16_t AddressLow(uint32_t address) {
  return static_cast<uint16_t>((address & 0x7F) << 9);
}
// Bits 15..0 of the address a register pair holds.
constexpr uint16_t AddressFromPair(uint16_t high, uint16_t low) {
  return static_cast<uint16_t>((high << 7) | ((low >> 9) & 0x7F));
}

void InitSoundCard();
void WriteDramByte(uint32_t address, uint8_t value);
void IoDelay();
void SetMixControl(uint8_t value);
void StopVoices(int n);

void SelectVoice(int v);
void StopVoice();
void StartVoice(uint8_t mode);
void SetVoicePosition(uint32_t address);
void SetVoiceEnd(uint32_t address);
void SetVoiceLoopStart(uint32_t address);
uint16_t ReadVoicePosition();
void SetVoiceFrequency(uint16_t value);
void SetVoiceVolume(uint16_t value);
bool VolumeRampStopped();
void RampVoiceVolume(uint8_t target);
void SetVoicePan(uint8_t pan);

// Register-level access: select register, then its 8- or 16-bit data.
void WriteRegister8(uint8_t reg, uint8_t value);
void WriteRegister16(uint8_t reg, uint16_t value);
uint8_t ReadRegister8(uint8_t reg);
uint16_t ReadRegister16(uint8_t reg);

}  // namespace music
