// The seam between quirn-modplay and the show's music player: start, watch, fade and stop
// one module on the current machine. Only song_link.cpp includes the player.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace modplay {

struct SongPosition {
  int order = 0;
  int row = 0;
  long song_ticks = 0;  // song ticks since the start: changes once per tick
  int speed = 6;        // song ticks per row
};

// PlayModule on the DOS name; false when the player did not load it.
bool StartSong(std::string_view dos_name);
SongPosition CurrentPosition();
// From now on, every song tick makes one line of the ticks file: "time_s order row tick
// speed ticks_per_second", then "period volume instrument" per channel, then the frequency
// each voice was given by the voice pass that followed the tick (tab-separated).
void StartTickLog();
// The lines completed since the last call.
std::vector<std::string> TakeTickLines();
// The ticks file's header line for the module's channels.
std::string TickLogHeader();
void FadeOutSong();  // FadeOutMusic: takes its own virtual second
void StopSong();     // StopModule
int ChannelCount();

// One pattern cell as the tracker view shows it.
struct CellView {
  int period = 0;  // 0: no note
  int sample = 0;  // 0: none
  int effect = 0;
  int param = 0;
};

// What the tracker view shows of the player: the song position, the playing pattern's rows
// and each channel's loudness (volume times master volume, 0..64, 0 while the channel is
// silent).
struct PlayerView {
  SongPosition position;
  int song_length = 0;
  int pattern = 0;
  double ticks_per_second = 0;
  int channels = 0;
  std::vector<CellView> cells;  // 64 rows of `channels` cells
  std::vector<int> levels;      // per channel
};
PlayerView CurrentView();

// The song goes on at the start of order (wrapped into the song) at the next row.
void JumpToOrder(int order);

}  // namespace modplay
