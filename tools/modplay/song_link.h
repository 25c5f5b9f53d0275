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

}  // namespace modplay
