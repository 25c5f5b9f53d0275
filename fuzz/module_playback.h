// One module_fuzz input's playback, step by step: shared by the fuzz target and the test
// that holds its mixed output to the player's normal output (tests/music).
#pragma once

#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "music/music.h"
#include "music/player_state.h"
#include "pc/gus/gus.h"
#include "pc/machine.h"
#include "pc/observer.h"

namespace fuzz {

// Two seconds of the sequencer, the first quarter second heard.
constexpr int64_t kModulePlayPs = 2 * pc::kPsPerSecond;
constexpr int64_t kModuleHeardPs = pc::kPsPerSecond / 4;
// The DOS name the module is opened under.
constexpr const char* kModuleName = "FUZZ.MOD";

// A machine reused input after input must be replaced before its clock (picoseconds in a
// signed 64-bit count, 106 days) runs out: once it has passed a quarter of its range (about
// 27 days, 1.15 million inputs of two seconds), while each input moves it on by only a little
// more than two seconds (checked in tests/music/fuzz_playback_test.cpp).
constexpr int64_t kLastClockPs = std::numeric_limits<int64_t>::max() / 4;
inline bool ClockNearItsEnd(const pc::Machine& machine) {
  return machine.now_ps() > kLastClockPs;
}

// The instant machine whose DOS opens module, from memory, as kModuleName; its folder is
// an empty one of the caller's.
inline pc::MachineConfig ModuleMachineConfig(const std::vector<uint8_t>* module,
                                             const std::filesystem::path& empty_folder) {
  pc::MachineConfig config;
  config.profile = pc::CostProfileId::kInstant;
  config.dos_directory = empty_folder;
  config.memory_files.push_back({kModuleName, module});
  return config;
}

// The sound card as at power-on and the player reset (the machine is reused for every
// input; only its clock goes on), then PlayModule and the heard quarter second: the card
// mixes its output into blocks for listener.
inline void StartAndHear(pc::Machine& machine, pc::MachineObserver& listener) {
  machine.gus().PowerOn();
  machine.AddObserver(&listener);
  music::ResetPlayerState();
  music::PlayModule(kModuleName);
  machine.Delay(kModuleHeardPs);
  machine.gus().Flush();
  machine.RemoveObserver(&listener);
}

// The rest of the two seconds with nobody listening: the voices advance exactly as heard
// ones (the same state, without the output), at a fraction of the cost.
inline void PlayUnheard(pc::Machine& machine) {
  machine.Delay(kModulePlayPs - kModuleHeardPs);
}

}  // namespace fuzz
