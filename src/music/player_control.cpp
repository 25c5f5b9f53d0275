// The player's public operations: PlayModule, StopModule, FadeOutMusic, GetSyncValue, and
// the single player state they and the timer interrupt share.
#include <algorithm>
#include <string>

#include "music/card.h"
#include "music/music.h"
#include "music/sequencer.h"
#include "pc/access.h"
#include "pc/services.h"

namespace music {

PlayerState g_player;

void ResetPlayerState() {
  g_player = PlayerState{};
}

namespace {

// One fade step of virtual time: 64 steps take one second.
constexpr int64_t kFadeStepPs = 1'000'000'000'000 / 64;

}  // namespace

void PlayModule(std::string_view name) {
  PlayerState& p = g_player;
  p.FileName.fill(0);
  std::copy_n(name.begin(), std::min<size_t>(name.size(), kFileNameSize - 1), p.FileName.begin());
  // Nothing of the previous module's voices may leak into this one: its first note always
  // writes the new sample's loop and end addresses, and no stale restart or break is left.
  for (ChannelState& channel : p.Channels) {
    channel.Instrument = 0;
    channel.PrevInstrument = 0;
    channel.VoiceAction = VoiceActionKind::None;
    channel.StartOffset = 0;
  }
  p.BreakRow = 0;
  InitSoundCard();
  ResetSequencer();
  LoadModule(p.FileName.data());
  // A module that did not load leaves playback stopped.
  if (p.ModuleLoaded) StartTimer();
  pc::Report(pc::DemoEventKind::kModuleStart, p.ModuleLoaded ? p.ChannelCount : 0,
             std::string_view(p.FileName.data()), p.ModuleLoaded ? p.SampleCount : 0);
}

void StopModule() {
  if (g_player.TimerHooked) StopTimer();
  FreeModule();
}

void FadeOutMusic() {
  for (int v = 64; v >= 1; --v) {
    g_player.MasterVolume = static_cast<uint16_t>(v);
    pc::BusyWait(kFadeStepPs);
  }
}

uint16_t GetSyncValue() {
  return g_player.SyncWord;
}

}  // namespace music
