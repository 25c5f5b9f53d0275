// RampDownPass fades voices that are about to restart down to the silence level; one
// interrupt later VoiceUpdatePass repositions them, switches samples, writes every volume
// and frequency, and finally starts all new notes together. Channel c drives voice c.
#include "music/voice_passes.h"

#include <algorithm>

#include "music/card.h"
#include "music/music.h"
#include "music/tables.h"

namespace music {

namespace {

bool NeedsRestart(const ChannelState& channel) {
  switch (channel.VoiceAction) {
    case VoiceActionKind::NewNote:
      return true;
    case VoiceActionKind::NewInstrument:
      return channel.Instrument != channel.PrevInstrument;
    case VoiceActionKind::None:
      return channel.StartOffset != 0;
  }
  return false;
}

// A channel without a sample, or whose sample has no data, must not sound.
bool SampleEmpty(const ChannelState& channel) {
  return channel.Instrument == 0 || g_player.Samples[channel.Instrument - 1].Length == 0;
}

int ActiveChannels() {
  return std::min<int>(g_player.ChannelCount, kMaxChannels);
}

void PrepareNote(ChannelState& channel) {
  channel.TickVolume = 0;
  StopVoice();
  IoDelay();
  SetVoicePosition(channel.DramStart + channel.StartOffset);
  IoDelay();
  if (channel.Instrument != channel.PrevInstrument) {
    SetVoiceEnd(channel.DramStart + channel.EndOffset);
    SetVoiceLoopStart(channel.DramStart + channel.LoopStart);
    StopVoice();
  }
}

// A sample change without a note: the new sample goes on from where the old one had got.
void ChangeSample(ChannelState& channel) {
  channel.TickVolume = 0;
  StopVoice();
  IoDelay();
  uint16_t rel = 0;
  if (channel.PrevInstrument != 0) {
    const uint32_t previous_start = g_player.Samples[channel.PrevInstrument - 1].DramStart;
    rel = static_cast<uint16_t>(ReadVoicePosition() - (previous_start & 0xFFFF));
    if (rel >= channel.EndOffset) rel = static_cast<uint16_t>(channel.EndOffset - 1);
  }
  if (channel.StartOffset == 0) channel.StartOffset = rel;
  SetVoicePosition(channel.DramStart + channel.StartOffset);
  IoDelay();
  SetVoiceEnd(channel.DramStart + channel.EndOffset);
  SetVoiceLoopStart(channel.DramStart + channel.LoopStart);
  StopVoice();
  if (SampleEmpty(channel)) return;
  StartVoice(channel.VoiceMode);
  IoDelay();
}

void UpdateVolume(const ChannelState& channel) {
  const uint16_t v = VolumeTable[std::min(channel.Volume * g_player.MasterVolume / 64, 63)];
  if (channel.Volume == channel.TickVolume) {
    // A steady volume is rewritten directly (picking up a new master volume), but only once
    // the ramp to it has finished.
    if (VolumeRampStopped()) {
      SetVoiceVolume(v);
      IoDelay();
    }
  } else {
    RampVoiceVolume(static_cast<uint8_t>(v >> 8));
  }
}

}  // namespace

void RampDownPass() {
  for (int c = 0; c < ActiveChannels(); ++c) {
    const ChannelState& channel = g_player.Channels[c];
    SelectVoice(c);
    if (!NeedsRestart(channel)) continue;
    WriteRegister8(kGf1RampControl, kRampStop);
    if (ReadRegister8(kGf1ReadVolume) == kSilenceLevel) continue;
    RampVoiceVolume(kSilenceLevel);
  }
}

void VoiceUpdatePass() {
  PlayerState& p = g_player;
  p.SinceTick = 1;
  for (int c = 0; c < ActiveChannels(); ++c) {
    ChannelState& channel = p.Channels[c];
    SelectVoice(c);
    switch (channel.VoiceAction) {
      case VoiceActionKind::NewNote:
        PrepareNote(channel);
        break;
      case VoiceActionKind::NewInstrument:
        if (channel.Instrument != channel.PrevInstrument) ChangeSample(channel);
        break;
      case VoiceActionKind::None:
        if (channel.StartOffset != 0) {
          channel.TickVolume = 0;
          SetVoicePosition(channel.DramStart + channel.StartOffset);
          IoDelay();
        }
        break;
    }
    UpdateVolume(channel);
    SetVoiceFrequency(channel.Frequency);
    p.SinceTick = static_cast<uint16_t>(p.SinceTick * 2);
  }
  for (int c = 0; c < ActiveChannels(); ++c) {
    ChannelState& channel = p.Channels[c];
    SelectVoice(c);
    if (channel.VoiceAction == VoiceActionKind::NewNote && !SampleEmpty(channel)) {
      StartVoice(channel.VoiceMode);
      IoDelay();
    }
    channel.VoiceAction = VoiceActionKind::None;
    channel.StartOffset = 0;
  }
}

}  // namespace music
