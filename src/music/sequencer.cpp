// The timer interrupt and the row sequencer. The sequencer only computes each channel's
// pitch, volume and pending voice action; the voice passes four and five interrupts after
// a song tick are the only code that touches the card while the song plays.
#include "music/sequencer.h"

#include <algorithm>

#include "music/card.h"
#include "music/effects.h"
#include "music/module_loader.h"
#include "music/music.h"
#include "music/tables.h"
#include "music/voice_passes.h"
#include "pc/access.h"

namespace music {

void StartTimer() {
  pc::DisableInterrupts();
  g_player.SavedTimerVector = pc::GetIntVec(kTimerVector);
  pc::SetIntVec(kTimerVector, TimerInterrupt);
  g_player.TimerHooked = true;
  // Channel 0, low byte then high byte, square-wave mode.
  pc::Out8(0x43, 0x36);
  pc::Out8(0x40, kPitDivisor & 0xFF);
  pc::Out8(0x40, kPitDivisor >> 8);
  g_player.TickIncrement = kDefaultTickIncrement;
  g_player.TickPhase = 0;
  // No voice pass may run before the first song tick.
  g_player.SinceTick = 20;
  g_player.SongTicks = 0;
  g_player.VoiceUpdates = 0;
  SetMixControl(1);
  pc::EnableInterrupts();
}

void StopTimer() {
  pc::DisableInterrupts();
  SetMixControl(3);
  // Divisor 65,536: the standard 18.2 interrupts per second.
  pc::Out8(0x43, 0x36);
  pc::Out8(0x40, 0);
  pc::Out8(0x40, 0);
  pc::SetIntVec(kTimerVector, g_player.SavedTimerVector);
  g_player.TimerHooked = false;
  pc::EnableInterrupts();
  StopVoices(kCardVoices);
}

void ResetSequencer() {
  for (ChannelState& channel : g_player.Channels) {
    channel.Frequency = 0;
    channel.Volume = 0;
  }
  g_player.CurrentRow = 64;
  g_player.NextOrder = 0;
  g_player.Speed = 6;
  g_player.TickCountdown = 1;
}

void TimerInterrupt() {
  pc::Out8(0x20, 0x20);
  pc::EnableInterrupts();
  PlayerState& p = g_player;
  ++p.SinceTick;
  const uint32_t before = p.TickPhase;
  p.TickPhase += p.TickIncrement;
  if (p.TickPhase < before) {
    p.SinceTick = 0;
    if (--p.TickCountdown == 0) {
      RowTick();
    } else {
      EffectTick();
    }
    ++p.SongTicks;
    if (p.song_tick_hook != nullptr) p.song_tick_hook();
  } else if (p.SinceTick == 4) {
    RampDownPass();
  } else if (p.SinceTick == 5) {
    VoiceUpdatePass();
    ++p.VoiceUpdates;
    if (p.voice_update_hook != nullptr) p.voice_update_hook();
  }
}

namespace {

void StartNextPattern() {
  PlayerState& p = g_player;
  if (p.NextOrder >= p.SongLength) p.NextOrder = 0;
  p.PlayingOrder = p.NextOrder;
  p.CurrentPattern = p.OrderList[p.NextOrder & (kOrderListSize - 1)];
  p.CurrentRow = p.BreakRow;
  p.BreakRow = 0;
  p.RowPosition = ((p.CurrentPattern * kRowsPerPattern + p.CurrentRow) * p.ChannelCount) * 4;
  ++p.NextOrder;
}

// Takes the cell's sample into the channel; numbers beyond the layout's samples are ignored.
void TakeSample(ChannelState& channel, uint8_t s) {
  channel.PrevInstrument = channel.Instrument;
  channel.Instrument = s;
  const SampleInfo& info = g_player.Samples[s - 1];
  channel.Volume = std::min<uint16_t>(info.Volume, 63);
  channel.VoiceAction = VoiceActionKind::NewInstrument;
  channel.DramStart = info.DramStart;
  channel.FinetuneRow = std::min<uint8_t>(info.Finetune, kFinetuneRows - 1);
  channel.VoiceMode = kVoiceOnce;
  channel.EndOffset = static_cast<uint16_t>(info.Length - 1);
  channel.LoopStart = info.LoopStart == 0 ? 0 : static_cast<uint16_t>(info.LoopStart - 1);
  channel.LoopLength = info.LoopLength;
  if (channel.LoopLength > 2) {
    channel.VoiceMode = kVoiceLoop;
    channel.EndOffset = static_cast<uint16_t>(channel.LoopStart + channel.LoopLength);
  }
}

// Tells the observers which row plays; reads the player's state only.
void ReportRow(int channel_count) {
  const PlayerState& p = g_player;
  pc::MusicRow row;
  row.order = p.PlayingOrder;
  row.song_length = p.SongLength;
  row.pattern = p.CurrentPattern;
  row.row = p.CurrentRow;
  row.speed = p.Speed;
  // Song ticks per second are the interrupt rate times TickIncrement / 2^32; the tempo is
  // 5/2 of that.
  constexpr uint64_t kInterruptRateMilliHz = 1193182ull * 1000 / kPitDivisor;
  row.tempo_bpm = static_cast<int>(
      ((uint64_t{p.TickIncrement} * kInterruptRateMilliHz * 5 / 2000) + (1ull << 31)) >> 32);
  row.channel_count = std::min(channel_count, pc::kMusicRowChannels);
  const uint32_t pattern_start = uint32_t{p.CurrentPattern} * kRowsPerPattern * p.ChannelCount * 4;
  const uint32_t pattern_bytes = uint32_t{kRowsPerPattern} * p.ChannelCount * 4;
  if (p.PatternData != nullptr && pattern_start + pattern_bytes <= p.PatternBytes) {
    row.pattern_cells = p.PatternData + pattern_start;
  }
  for (int c = 0; c < row.channel_count; ++c) {
    const ChannelState& channel = p.Channels[c];
    row.volume[c] = channel.Frequency == 0 ? 0 : channel.Volume * p.MasterVolume / 64;
    row.note_started[c] = channel.VoiceAction == VoiceActionKind::NewNote;
  }
  pc::ReportMusicRow(row);
}

}  // namespace

void RowTick() {
  PlayerState& p = g_player;
  p.TickCountdown = p.Speed;
  if (p.CurrentRow >= kRowsPerPattern) StartNextPattern();
  const int channel_count = std::min<int>(p.ChannelCount, kMaxChannels);
  for (int c = 0; c < channel_count; ++c) {
    ChannelState& channel = p.Channels[c];
    Cell cell{};
    if (p.RowPosition + 4 <= p.PatternBytes) cell = DecodeCell(p.PatternData + p.RowPosition);
    channel.TickVolume = channel.Volume;
    if (cell.sample != 0 && cell.sample <= p.SampleCount) TakeSample(channel, cell.sample);
    if (cell.period != 0) {
      const int raw = std::min<int>(cell.period, kMaxNotePeriod);
      channel.TargetPeriod = PeriodTable[channel.FinetuneRow][NoteOfPeriod[raw]];
      if (cell.effect != 3 && cell.effect != 5) {
        channel.VoiceAction = VoiceActionKind::NewNote;
        channel.VibratoPos = 0;
        channel.Period = channel.TargetPeriod;
        channel.Frequency = FreqOfPeriod[channel.Period];
      }
    }
    channel.ArpStep = 0;
    channel.EffectCommand = cell.effect;
    channel.EffectParam = cell.param;
    const uint8_t sub = cell.param >> 4;
    if (cell.effect >= 7 && !(cell.effect == 14 && (sub == 12 || sub == 13))) {
      // Drops the pitch offset a preceding arpeggio or vibrato left in Frequency.
      channel.Frequency = FreqOfPeriod[std::min<int>(channel.Period, kMaxTablePeriod)];
    }
    RowEffect(channel);
    p.RowPosition += 4;
  }
  ReportRow(channel_count);
  ++p.CurrentRow;
}

void EffectTick() {
  PlayerState& p = g_player;
  const int channel_count = std::min<int>(p.ChannelCount, kMaxChannels);
  for (int c = 0; c < channel_count; ++c) {
    ChannelState& channel = p.Channels[c];
    channel.TickVolume = channel.Volume;
    TickEffect(channel);
  }
}

}  // namespace music
