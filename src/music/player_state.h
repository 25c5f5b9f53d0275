// The music player's whole state: the loaded module, the sequencer's song position, the eight
// channel records and the control variables, held in one instance `g_player` that both the
// foreground and the timer interrupt share.
#pragma once
#include <array>
#include <cstdint>

#include "pc/machine.h"

namespace music {

constexpr int kMaxChannels = 8;
constexpr int kMaxSamples = 31;
constexpr int kOrderListSize = 128;
constexpr int kRowsPerPattern = 64;
constexpr int kFileNameSize = 70;

// What the next voice passes must do with a channel's voice.
enum class VoiceActionKind : uint8_t { None, NewInstrument, NewNote };

// One loaded sample: where it lies in card memory and how it loops (all in bytes).
struct SampleInfo {
  uint32_t DramStart = 0;  // 20-bit card address, kept in a 24-bit counter
  uint16_t Length = 0;
  uint8_t Finetune = 0;
  uint8_t Volume = 0;
  uint16_t LoopStart = 0;
  uint16_t LoopLength = 0;
};

// One sequencer channel; channel c always plays on card voice c.
struct ChannelState {
  uint32_t DramStart = 0;
  uint16_t Frequency = 0;
  uint16_t Volume = 0;
  uint16_t TickVolume = 0;
  uint16_t FinetuneRow = 0;
  uint16_t LoopStart = 0;
  uint16_t LoopLength = 0;
  uint16_t EndOffset = 0;
  uint16_t Period = 0;
  uint8_t EffectCommand = 0;
  uint8_t EffectParam = 0;
  uint8_t VibratoPos = 0;
  uint8_t VibratoDepth = 0;
  uint8_t VibratoRate = 0;
  uint16_t TargetPeriod = 0;
  uint8_t PortaSpeed = 0;
  uint8_t Instrument = 0;
  uint8_t PrevInstrument = 0;
  std::array<uint16_t, 3> ArpPeriods{};
  uint8_t ArpStep = 0;
  VoiceActionKind VoiceAction = VoiceActionKind::None;
  uint8_t VoiceMode = 0;
  uint16_t StartOffset = 0;
};

struct PlayerState {
  // Loaded module.
  uint16_t ChannelCount = 4;
  uint8_t SampleCount = 31;  // 31- or 15-sample layout
  uint8_t SongLength = 0;
  uint8_t RestartPosition = 0;
  std::array<uint8_t, kOrderListSize> OrderList{};
  uint8_t* PatternData = nullptr;
  uint32_t PatternBytes = 0;  // size of PatternData, for bounded cell reads
  std::array<SampleInfo, kMaxSamples> Samples{};

  // Sequencer.
  uint32_t TickIncrement = 0;
  uint32_t TickPhase = 0;
  uint16_t SinceTick = 0;
  uint16_t Speed = 6;
  uint16_t TickCountdown = 0;
  uint16_t CurrentRow = 0;
  uint16_t NextOrder = 0;
  uint8_t BreakRow = 0;
  uint16_t MasterVolume = 64;
  uint32_t RowPosition = 0;  // byte offset of the next row's first cell in PatternData
  uint8_t CurrentPattern = 0;
  uint16_t PlayingOrder = 0;  // order entry whose pattern is playing
  std::array<ChannelState, kMaxChannels> Channels{};

  // Control.
  uint16_t SyncWord = 0;
  std::array<char, kFileNameSize> FileName{};
  pc::InterruptHandler SavedTimerVector = nullptr;
  bool TimerHooked = false;
  bool ModuleLoaded = false;

  // Counters for observers (tools, tests): song ticks and voice update passes since the
  // timer was hooked, and hooks called right after each of them (inside the interrupt).
  uint32_t SongTicks = 0;
  uint32_t VoiceUpdates = 0;
  void (*song_tick_hook)() = nullptr;
  void (*voice_update_hook)() = nullptr;
};

extern PlayerState g_player;

// Puts the player back to its program-start state (for tests and tools); frees nothing.
void ResetPlayerState();

}  // namespace music
