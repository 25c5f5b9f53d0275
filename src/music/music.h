// The music player's public operations: start, stop and fade a module, read the sync word,
// and the loader they use. Playback runs in the timer interrupt on vector 8.
#pragma once
#include <cstdint>
#include <string_view>

#include "music/player_state.h"

namespace music {

// Resets the card, loads the module file `name` (at most 69 characters are used) and hooks
// the timer at about 1000 Hz. A module that fails to load leaves playback stopped.
void PlayModule(std::string_view name);
// Restores the timer, stops the voices and releases the pattern memory.
void StopModule();
// Lowers the master volume from 64 to 1 in 64 steps (about one second); the song plays on.
void FadeOutMusic();
// The last sync command: its parameter in the high byte, 8 in the low byte; 0 before any.
uint16_t GetSyncValue();

// Reads a module file, keeps its orders and patterns and uploads its samples to the card.
void LoadModule(const char* name);
// Releases the pattern memory.
void FreeModule();

}  // namespace music
