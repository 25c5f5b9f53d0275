// The loader's bulk card-memory upload on the instant machine against the byte-by-byte port
// writes (forced by a port trace): real modules give the same card memory, bus count, clock and the
// same mixed output, sample for sample.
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

namespace {

namespace fs = std::filesystem;

// Appends each block it receives in order, two values per frame, so comparing two captures checks
// both channels of every frame.
class Capture : public pc::MachineObserver {
 public:
  void OnAudio(const pc::AudioBlock& block) override {
    samples.insert(samples.end(), block.samples, block.samples + 2 * block.frame_count);
  }
  std::vector<int16_t> samples;
};

// What one run leaves to compare. The bus count and clock cover loading and starting the module;
// dram and samples also cover the second of playback after it.
struct Outcome {
  std::vector<uint8_t> dram;
  std::vector<int16_t> samples;
  uint64_t bus_accesses = 0;
  int64_t now_ps = 0;
};

Outcome Play(const fs::path& module, bool byte_by_byte) {
  // Under a DOS name of its own.
  const fs::path dir = fs::temp_directory_path() / ("quirn-bulk-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  fs::copy_file(module, dir / "SONG.MOD", fs::copy_options::overwrite_existing);
  pc::MachineConfig config;
  config.profile = pc::CostProfileId::kInstant;
  config.dos_directory = dir;
  pc::Machine machine(config);
  pc::ScopedCurrentMachine current(machine);
  std::vector<pc::PortAccess> trace;
  // The trace must be attached before PlayModule, since its presence is what forces the byte
  // writes. It comes off right after, so both runs play the following second untraced.
  if (byte_by_byte) machine.SetPortTrace(&trace);
  Capture capture;
  machine.AddObserver(&capture);
  // The player's state is global and outlives the machine, so without this the second run would
  // start from what the first one left.
  music::ResetPlayerState();
  music::PlayModule("SONG.MOD");
  if (byte_by_byte) machine.SetPortTrace(nullptr);
  Outcome outcome;
  outcome.bus_accesses = machine.bus_access_count();
  outcome.now_ps = machine.now_ps();
  machine.Delay(pc::kPsPerSecond);
  music::StopModule();
  // Flushed while the capture is still registered, so that any output the flush delivers is kept.
  machine.gus().Flush();
  machine.RemoveObserver(&capture);
  const uint8_t* dram = machine.gus().dram().data();
  // Copied because the pointer leads into the machine, which is destroyed on return.
  outcome.dram.assign(dram, dram + pc::GusDram::kSizeBytes);
  outcome.samples = std::move(capture.samples);
  fs::remove_all(dir);
  return outcome;
}

TEST(BulkUpload, SameCardAndSoundAsTheByteWrites) {
  const fs::path mods = fs::path(QUIRN_SOURCE_DIR) / "tests" / "data" / "mods";
  int compared = 0;
  int audible = 0;
  for (const auto& entry : fs::recursive_directory_iterator(mods)) {
    if (!entry.is_regular_file()) continue;
    SCOPED_TRACE(entry.path().string());
    const Outcome bulk = Play(entry.path(), false);
    const Outcome bytes = Play(entry.path(), true);
    EXPECT_EQ(bulk.bus_accesses, bytes.bus_accesses);
    EXPECT_EQ(bulk.now_ps, bytes.now_ps);
    // A plain == keeps a mismatch from printing the whole card memory.
    EXPECT_TRUE(bulk.dram == bytes.dram);
    ASSERT_EQ(bulk.samples.size(), bytes.samples.size());
    EXPECT_TRUE(bulk.samples == bytes.samples);
    ++compared;
    if (std::any_of(bulk.samples.begin(), bulk.samples.end(), [](int16_t v) { return v != 0; })) {
      ++audible;
    }
  }
  // These floors keep an empty folder, or runs that agree only in being silent, from passing.
  EXPECT_GE(compared, 5);
  EXPECT_GE(audible, 4);
}

}  // namespace
