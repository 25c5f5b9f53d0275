// module_fuzz's playback (fuzz/module_playback.h: one machine reused for every input, the
// module in memory, a quarter second heard and the rest unheard) against the player's
// normal path (a fresh machine, the module on disk, heard all along), on every module in
// tests/data/mods: the heard quarter second is the same, sample for sample, and so is what
// the card mixes once it is heard again after the unheard stretch.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "../../fuzz/module_playback.h"
#include "music/music.h"
#include "music/player_state.h"
#include "pc/gus/gus.h"
#include "pc/machine.h"
#include "pc/observer.h"
#include "support/file_bytes.h"

namespace {

namespace fs = std::filesystem;

constexpr int64_t kAfterPs = pc::kPsPerSecond / 2;  // heard again after the two seconds

class Capture : public pc::MachineObserver {
 public:
  void OnAudio(const pc::AudioBlock& block) override {
    samples.insert(samples.end(), block.samples, block.samples + 2 * block.frame_count);
  }
  std::vector<int16_t> samples;
};

// The normal path: heard from the start for the fuzz playback's two seconds and then some.
std::vector<int16_t> PlayNormally(const fs::path& module, const fs::path& folder) {
  fs::copy_file(module, folder / "SONG.MOD", fs::copy_options::overwrite_existing);
  pc::MachineConfig config;
  config.profile = pc::CostProfileId::kInstant;
  config.dos_directory = folder;
  pc::Machine machine(config);
  pc::ScopedCurrentMachine current(machine);
  Capture capture;
  machine.AddObserver(&capture);
  music::ResetPlayerState();
  music::PlayModule("SONG.MOD");
  machine.Delay(fuzz::kModulePlayPs + kAfterPs);
  machine.gus().Flush();
  music::StopModule();
  machine.RemoveObserver(&capture);
  fs::remove(folder / "SONG.MOD");
  return std::move(capture.samples);
}

TEST(FuzzPlayback, MixesWhatThePlayerMixes) {
  const fs::path mods = fs::path(QUIRN_SOURCE_DIR) / "tests" / "data" / "mods";
  const fs::path folder =
      fs::temp_directory_path() / ("quirn-fuzz-playback-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  // One machine for every module, as in the fuzz target.
  std::vector<uint8_t> module;
  const fs::path empty = folder / "empty";
  fs::create_directories(empty);
  pc::Machine reused(fuzz::ModuleMachineConfig(&module, empty));
  int compared = 0;
  int audible = 0;
  std::vector<fs::path> paths;
  for (const auto& entry : fs::recursive_directory_iterator(mods)) {
    if (entry.is_regular_file()) paths.push_back(entry.path());
  }
  std::sort(paths.begin(), paths.end());
  for (const fs::path& path : paths) {
    SCOPED_TRACE(path.string());
    const std::vector<int16_t> normal = PlayNormally(path, folder);

    module = testing_support::ReadFileBytes(path.string());
    pc::ScopedCurrentMachine current(reused);
    Capture heard;
    const int64_t start_ps = reused.now_ps();
    fuzz::StartAndHear(reused, heard);
    fuzz::PlayUnheard(reused);
    // One input moves the reused machine's clock on by its two seconds and little more,
    // which is what the fuzz target's renewal of the machine counts on.
    EXPECT_GE(reused.now_ps() - start_ps, fuzz::kModulePlayPs);
    EXPECT_LT(reused.now_ps() - start_ps, fuzz::kModulePlayPs + pc::kPsPerSecond / 10);
    EXPECT_FALSE(fuzz::ClockNearItsEnd(reused));
    Capture after;
    reused.AddObserver(&after);
    reused.Delay(kAfterPs);
    reused.gus().Flush();
    reused.RemoveObserver(&after);
    music::StopModule();

    const size_t after_start = normal.size() - after.samples.size();
    ASSERT_GE(normal.size(), heard.samples.size() + after.samples.size());
    EXPECT_GT(heard.samples.size(), 0u);
    EXPECT_GT(after.samples.size(), 0u);
    EXPECT_TRUE(std::equal(heard.samples.begin(), heard.samples.end(), normal.begin()))
        << "the heard quarter second differs";
    EXPECT_TRUE(
        std::equal(after.samples.begin(), after.samples.end(), normal.begin() + after_start))
        << "the card differs after the unheard stretch";
    ++compared;
    if (std::any_of(after.samples.begin(), after.samples.end(), [](int16_t v) { return v != 0; })) {
      ++audible;
    }
  }
  EXPECT_GE(compared, 5);
  EXPECT_GE(audible, 4);
  fs::remove_all(folder);
}

}  // namespace
