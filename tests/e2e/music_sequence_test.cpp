// The show's music sequence on the virtual PC: five modules, each started by PlayModule
// after StopModule ended the one before, then the closing fade-out and stop. Each module is
// heard from its start, the card is silent while the next one loads, and the fade-out
// falls to silence. Real modules from the test data stand in for the show's own five.
#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>

#include <filesystem>
#include <string>
#include <vector>

#include "music/music.h"
#include "pc/gus/gus.h"
#include "pc/machine.h"
#include "pc/observer.h"
#include "pc/services.h"
#include "support/test_modules.h"

namespace fs = std::filesystem;

namespace {

constexpr int64_t kMs = pc::kPsPerMs;

// The output's swing (largest minus smallest left sample) per 10 ms of virtual time.
class SwingMeter : public pc::MachineObserver {
 public:
  void OnAudio(const pc::AudioBlock& block) override {
    for (size_t f = 0; f < block.frame_count; ++f) {
      const int64_t t_ps = block.start_ps + pc::PeriodsToPs(static_cast<int64_t>(f), block.rate_hz);
      const size_t slot = static_cast<size_t>(t_ps / (10 * kMs));
      if (slot >= low.size()) {
        low.resize(slot + 1, 32767);
        high.resize(slot + 1, -32768);
      }
      low[slot] = std::min<int>(low[slot], block.samples[2 * f]);
      high[slot] = std::max<int>(high[slot], block.samples[2 * f]);
    }
  }
  void OnDemoEvent(const pc::DemoEvent& event) override {
    if (event.kind == pc::DemoEventKind::kModuleStart) {
      starts.push_back({std::string(event.name), event.index, event.value});
    }
  }
  int Swing(int64_t from_ps, int64_t to_ps) const {
    int swing = 0;
    for (size_t s = static_cast<size_t>(from_ps / (10 * kMs));
         s < std::min(low.size(), static_cast<size_t>(to_ps / (10 * kMs))); ++s) {
      swing = std::max(swing, high[s] - low[s]);
    }
    return swing;
  }
  std::vector<int> low, high;
  struct ModuleStart {
    std::string name;
    int index = 0;
    int value = 0;
  };
  std::vector<ModuleStart> starts;
};

TEST(MusicSequence, EachModuleIsHeardAndTheFadeEndsInSilence) {
  const fs::path mods = testing_support::TestModulesDir() / "libxmp/data/m";
  ASSERT_TRUE(testing_support::HaveTestModules());
  const char* kModules[] = {"blue damage.mod", "bonus.ft", "zob-the-zob.mod", "ponylips.mod",
                            "super_ski_2.mod"};
  const fs::path dir = fs::temp_directory_path() / ("quirn-music-" + std::to_string(getpid()));
  fs::create_directories(dir);
  for (int k = 0; k < 5; ++k) {
    fs::copy_file(mods / kModules[k], dir / ("quirn0" + std::to_string(k + 1) + ".dat"),
                  fs::copy_options::overwrite_existing);
  }
  pc::MachineConfig config;
  config.dos_directory = dir;
  pc::Machine machine(config);
  pc::ScopedCurrentMachine current(machine);
  SwingMeter meter;
  machine.AddObserver(&meter);
  music::ResetPlayerState();

  struct Span {
    int64_t play_ps, loaded_ps, end_ps;
  };
  std::vector<Span> spans;
  for (int k = 1; k <= 5; ++k) {
    if (k > 1) music::StopModule();
    const int64_t play_ps = machine.now_ps();
    music::PlayModule("quirn0" + std::to_string(k) + ".dat");
    const int64_t loaded_ps = machine.now_ps();
    pc::Delay(2500);
    spans.push_back({play_ps, loaded_ps, machine.now_ps()});
  }
  const int64_t fade_ps = machine.now_ps();
  music::FadeOutMusic();
  const int64_t faded_ps = machine.now_ps();
  pc::Delay(1000);
  music::StopModule();
  const int64_t stopped_ps = machine.now_ps();
  pc::Delay(200);
  machine.gus().Flush();
  machine.RemoveObserver(&meter);

  ASSERT_EQ(meter.starts.size(), 5u);
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ(meter.starts[k].name, "quirn0" + std::to_string(k + 1) + ".dat");
    EXPECT_EQ(meter.starts[k].value, k == 4 ? 15 : 31) << "layout of module " << k + 1;
    EXPECT_EQ(meter.starts[k].index, k == 1 ? 6 : 4) << "channels of module " << k + 1;
    // Silent from the stop of the previous module until this one has loaded.
    EXPECT_EQ(meter.Swing(spans[k].play_ps + 10 * kMs, spans[k].loaded_ps - 10 * kMs), 0) << k;
    // Heard once loaded (silence would be a swing of 0; a quiet opening is still well above).
    EXPECT_GT(meter.Swing(spans[k].loaded_ps + 100 * kMs, spans[k].end_ps), 150) << k;
  }
  const int before_fade = meter.Swing(fade_ps - 500 * kMs, fade_ps);

  EXPECT_GT(before_fade, 1000);
  // Once faded the song plays on at the lowest master volume, all but silent; after the
  // stop there is nothing.
  EXPECT_LT(meter.Swing(faded_ps + 10 * kMs, stopped_ps), before_fade / 50);
  EXPECT_EQ(meter.Swing(stopped_ps + 20 * kMs, stopped_ps + 200 * kMs), 0);
  fs::remove_all(dir);
}

}  // namespace
