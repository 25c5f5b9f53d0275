// quirn-modplay's only contact with the player. The tick log is taken through the player's
// own hooks, inside the timer interrupt, right after each song tick and each voice pass, so
// every line holds exactly the state of its tick and the frequencies the card then got.
#include "song_link.h"

#include <cinttypes>
#include <cstdio>

#include "music/module_loader.h"
#include "music/music.h"
#include "music/sequencer.h"
#include "pc/machine.h"
#include "pc/pit.h"

namespace modplay {
namespace {

// The state shared by the two hooks. OnSongTick begins a line in pending, OnVoiceUpdate adds the
// frequencies and moves it to done, and TakeTickLines empties done.
struct TickLog {
  bool active = false;
  int64_t start_ps = 0;
  std::string pending;  // the newest tick, waiting for its voice pass
  std::vector<std::string> done;
};
TickLog g_log;

int PlayedRow() {
  const music::PlayerState& p = music::g_player;
  const uint32_t row_bytes = 4u * p.ChannelCount;
  // No channels would mean a division by zero below. With 4 channels a row takes 16 bytes, so
  // position 48 gives row 2, and position 0 wraps to the pattern's last row instead of going
  // negative.
  if (row_bytes == 0) return 0;
  // The row position points at the row after the one the last row tick read.
  return static_cast<int>((p.RowPosition / row_bytes + music::kRowsPerPattern - 1) %
                          music::kRowsPerPattern);
}

// TickIncrement is a 32-bit binary fraction of a tick per timer interrupt: 0x80000000 means a tick
// every second interrupt.
double TicksPerSecond() {
  const double interrupts_per_second =
      static_cast<double>(pc::Pit::kInputHz) / static_cast<double>(music::kPitDivisor);
  return static_cast<double>(music::g_player.TickIncrement) / 4294967296.0 * interrupts_per_second;
}

void OnSongTick() {
  const music::PlayerState& p = music::g_player;
  // A line still pending had no voice pass before this tick; it is kept, without frequency
  // columns.
  if (!g_log.pending.empty()) g_log.done.push_back(std::move(g_log.pending));
  char head[128];
  const int64_t time_ps = pc::CurrentMachine()->now_ps() - g_log.start_ps;
  // The tick column counts up while the player counts down: speed 6 with countdown 4 logs tick 2.
  std::snprintf(head, sizeof head, "%.6f\t%d\t%d\t%d\t%d\t%.3f", pc::PsToSeconds(time_ps),
                p.PlayingOrder, PlayedRow(), p.Speed - p.TickCountdown, p.Speed, TicksPerSecond());
  g_log.pending = head;
  for (int c = 0; c < ChannelCount(); ++c) {
    const music::ChannelState& channel = p.Channels[c];
    g_log.pending += "\t" + std::to_string(channel.Period) + "\t" + std::to_string(channel.Volume) +
                     "\t" + std::to_string(channel.Instrument);
  }
}

void OnVoiceUpdate() {
  // Only the first voice pass after a tick completes its line; later passes find nothing pending.
  if (g_log.pending.empty()) return;
  for (int c = 0; c < ChannelCount(); ++c) {
    g_log.pending += "\t" + std::to_string(music::g_player.Channels[c].Frequency);
  }
  g_log.done.push_back(std::move(g_log.pending));
  // A moved-from string has no guaranteed content, and both hooks test for emptiness.
  g_log.pending.clear();
}

}  // namespace

bool StartSong(std::string_view dos_name) {
  music::PlayModule(dos_name);
  return music::g_player.ModuleLoaded;
}

SongPosition CurrentPosition() {
  const music::PlayerState& p = music::g_player;
  return SongPosition{p.PlayingOrder, PlayedRow(), static_cast<long>(p.SongTicks), p.Speed};
}

void StartTickLog() {
  // The log is reset before the hooks are set, so no old lines or old start time can mix with the
  // new ticks.
  g_log = TickLog{};
  g_log.active = true;
  g_log.start_ps = pc::CurrentMachine()->now_ps();
  music::g_player.song_tick_hook = OnSongTick;
  music::g_player.voice_update_hook = OnVoiceUpdate;
}

// Hands over the lines finished since the last call. A tick still waiting for its voice pass stays
// behind for a later call.
std::vector<std::string> TakeTickLines() {
  std::vector<std::string> lines = std::move(g_log.done);
  g_log.done.clear();
  return lines;
}

// The columns must follow the order in which the hooks append: period, volume and instrument
// channel by channel, then the frequencies of all channels together.
std::string TickLogHeader() {
  std::string header = "time_s\torder\trow\ttick\tspeed\tticks_per_second";
  for (int c = 0; c < ChannelCount(); ++c) {
    const std::string n = std::to_string(c);
    header += "\tperiod" + n + "\tvolume" + n + "\tinstrument" + n;
  }
  for (int c = 0; c < ChannelCount(); ++c) header += "\tfrequency" + std::to_string(c);
  return header;
}

void FadeOutSong() {
  music::FadeOutMusic();
}

void StopSong() {
  // The hooks go first so that stopping the module cannot add lines. The caller takes the
  // remaining lines after this call.
  music::g_player.song_tick_hook = nullptr;
  music::g_player.voice_update_hook = nullptr;
  // A tick whose voice pass never came still belongs in the log.
  if (!g_log.pending.empty()) g_log.done.push_back(std::move(g_log.pending));
  g_log.pending.clear();
  music::StopModule();
}

// The capped count bounds the loops over Channels. Offsets into the pattern data use the player's
// own count instead, since a row there holds every channel.
int ChannelCount() {
  return std::min<int>(music::g_player.ChannelCount, music::kMaxChannels);
}

PlayerView CurrentView() {
  const music::PlayerState& p = music::g_player;
  PlayerView view;
  view.position = CurrentPosition();
  view.song_length = p.SongLength;
  // The mask works as a modulo only while kOrderListSize is a power of two.
  view.pattern = p.OrderList[p.PlayingOrder & (music::kOrderListSize - 1)];
  view.ticks_per_second = TicksPerSecond();
  view.channels = ChannelCount();
  const size_t row_bytes = 4u * static_cast<size_t>(p.ChannelCount);
  // With 4 channels and 64 rows, pattern 2 starts at byte 2048.
  const size_t pattern_at = static_cast<size_t>(view.pattern) * music::kRowsPerPattern * row_bytes;
  view.cells.resize(static_cast<size_t>(music::kRowsPerPattern * view.channels));
  for (int row = 0; row < music::kRowsPerPattern; ++row) {
    for (int c = 0; c < view.channels; ++c) {
      const size_t at = pattern_at + static_cast<size_t>(row) * row_bytes + 4u * c;
      // Cells beyond the loaded data keep the default value that resize gave them.
      if (p.PatternData == nullptr || at + 4 > p.PatternBytes) continue;
      const music::Cell cell = music::DecodeCell(p.PatternData + at);
      view.cells[static_cast<size_t>(row * view.channels + c)] =
          CellView{cell.period, cell.sample, cell.effect, cell.param};
    }
  }
  for (int c = 0; c < view.channels; ++c) {
    const music::ChannelState& channel = p.Channels[c];
    // Instruments count from 1, with 0 for none, hence the subtraction before indexing Samples.
    const bool sounding = channel.Instrument != 0 && channel.Period != 0 &&
                          p.Samples[(channel.Instrument - 1) % music::kMaxSamples].Length > 2;
    // Tick volume 48 at master volume 32 shows as 24; a master volume above 64 counts as 64.
    view.levels.push_back(sounding ? channel.TickVolume * std::min<int>(p.MasterVolume, 64) / 64
                                   : 0);
  }
  return view;
}

void JumpToOrder(int order) {
  music::PlayerState& p = music::g_player;
  if (p.SongLength == 0) return;
  // Wraps both ways: in a song of 10 orders, -1 becomes 9 and 10 becomes 0. The second modulo is
  // needed because % keeps the sign of a negative order.
  p.NextOrder = static_cast<uint16_t>(((order % p.SongLength) + p.SongLength) % p.SongLength);
  p.BreakRow = 0;
  p.CurrentRow = music::kRowsPerPattern;  // the next row tick starts the new order
}

}  // namespace modplay
