// The module loader on tiny module files: layouts and signatures, pattern counts, sample
// placement in card memory, loop clamping, and the failure and out-of-range paths.
#include "music/module_loader.h"

#include <sstream>

#include "music/music.h"
#include "music/tables.h"
#include "music_fixture.h"
#include "pc/heap.h"
#include "support/test_modules.h"

namespace music_test {
namespace {

using music::g_player;

class ModuleLoaderTest : public MusicTest {
 protected:
  void Load(const TestModule& module) {
    Write("song.mod", module);
    trace_.clear();
    machine_->SetPortTrace(&trace_);
    music::LoadModule("song.mod");
    machine_->SetPortTrace(nullptr);
  }
  std::vector<pc::PortAccess> trace_;
};

TEST_F(ModuleLoaderTest, SignatureSelectsLayoutAndChannels) {
  struct Case {
    const char* signature;
    int channels;
    int samples;
  };
  const Case kCases[] = {
      {"M.K.", 4, 31}, {"FLT4", 4, 31}, {"6CHN", 6, 31}, {"8CHN", 8, 31},
      {"OCTA", 8, 31}, {"m.k.", 4, 15}, {"CD81", 4, 15}, {"8chn", 4, 15},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.signature);
    EXPECT_EQ(music::ChannelCountOfSignature(reinterpret_cast<const uint8_t*>(c.signature)),
              c.samples == 31 ? c.channels : 0);
  }
  // Full loads of the three 31-sample widths and the 15-sample layout: the first cell of
  // pattern 0 is read from where the layout puts it.
  const Case kLoads[] = {{"M.K.", 4, 31}, {"6CHN", 6, 31}, {"OCTA", 8, 31}, {"", 4, 15}};
  for (const Case& c : kLoads) {
    SCOPED_TRACE(c.signature);
    TestModule module;
    module.signature = c.signature;
    module.channels = c.channels;
    module.SetPatternCount(1);
    module.SetCell(0, 0, 0, 1, 428, 0xC, 0x20);
    module.SetCell(0, 63, c.channels - 1, 2, 113, 0xF, 0x06);
    module.song_length = 1;
    Load(module);
    EXPECT_TRUE(g_player.ModuleLoaded);
    EXPECT_EQ(g_player.ChannelCount, c.channels);
    EXPECT_EQ(g_player.SampleCount, c.samples);
    ASSERT_EQ(g_player.PatternBytes, 256u * c.channels);
    const music::Cell first = music::DecodeCell(g_player.PatternData);
    EXPECT_EQ(first.sample, 1);
    EXPECT_EQ(first.period, 428);
    EXPECT_EQ(first.effect, 0xC);
    EXPECT_EQ(first.param, 0x20);
    const music::Cell last = music::DecodeCell(g_player.PatternData + g_player.PatternBytes - 4);
    EXPECT_EQ(last.sample, 2);
    EXPECT_EQ(last.period, 113);
    EXPECT_EQ(last.effect, 0xF);
    music::FreeModule();
  }
}

TEST_F(ModuleLoaderTest, PatternCountIsHighestOrderPlusOneWhateverTheSongLength) {
  TestModule module;
  module.orders[0] = 0;
  module.orders[1] = 1;
  module.orders[2] = 5;
  module.song_length = 2;
  module.SetPatternCount(6);
  module.samples[0].data = Ramp(64);
  module.SetCell(5, 0, 0, 0, 0, 0xC, 0x11);
  Load(module);
  EXPECT_EQ(g_player.SongLength, 2);
  EXPECT_EQ(g_player.PatternBytes, 6u * 1024);
  EXPECT_EQ(music::DecodeCell(g_player.PatternData + 5 * 1024).param, 0x11);
  // The sample is read after all six patterns.
  const auto dram = DecodeDram(trace_);
  EXPECT_EQ(dram.at(0), Ramp(64)[0]);
  EXPECT_EQ(dram.at(63), Ramp(64)[63]);
}

TEST_F(ModuleLoaderTest, SamplesLieBackToBackAndTinyOnesAreSkipped) {
  TestModule module;
  module.samples[0].data = Ramp(100, 1);
  module.samples[1].data = Ramp(4, 50);  // two words: treated as empty, bytes skipped
  module.samples[2].data = {};           // length 0
  module.samples[3].data = Ramp(30, 9);
  g_player.Samples[1].DramStart = 0x5555;
  g_player.Samples[2].DramStart = 0x6666;
  Load(module);
  EXPECT_EQ(g_player.Samples[0].DramStart, 0u);
  EXPECT_EQ(g_player.Samples[0].Length, 100);
  EXPECT_EQ(g_player.Samples[1].Length, 0);
  EXPECT_EQ(g_player.Samples[1].DramStart, 0x5555u);
  EXPECT_EQ(g_player.Samples[2].Length, 0);
  EXPECT_EQ(g_player.Samples[2].DramStart, 0x6666u);
  EXPECT_EQ(g_player.Samples[3].DramStart, 100u);
  EXPECT_EQ(g_player.Samples[3].Length, 30);
  const auto dram = DecodeDram(trace_);
  ASSERT_EQ(dram.size(), 130u);
  for (int i = 0; i < 30; ++i) EXPECT_EQ(dram.at(100 + i), Ramp(30, 9)[i]) << i;
}

TEST_F(ModuleLoaderTest, SecondLoadStartsAgainAtCardAddressZero) {
  TestModule module;
  module.samples[0].data = Ramp(200);
  module.samples[1].data = Ramp(50);
  Load(module);
  EXPECT_EQ(g_player.Samples[1].DramStart, 200u);
  music::FreeModule();
  TestModule second;
  second.samples[0].data = {};
  second.samples[1].data = Ramp(50, 3);
  Load(second);
  EXPECT_EQ(g_player.Samples[1].DramStart, 0u);
}

TEST_F(ModuleLoaderTest, LoopValuesAreConvertedAndClamped) {
  struct Case {
    bool fifteen;
    int bytes;
    uint16_t loop_start;  // file units
    uint16_t loop_length;
    uint16_t want_start;  // bytes
    uint16_t want_length;
  };
  const Case kCases[] = {
      {false, 3000, 500, 1500, 1000, 2000},  // reaches past the end: cut at the end
      {false, 3000, 100, 200, 200, 400},     // words become bytes
      {false, 3000, 2000, 10, 0, 0},         // starts beyond the end: no loop
      {false, 3000, 1500, 10, 0, 0},         // starts exactly at the end: no loop either
      {false, 3000, 1499, 10, 2998, 2},      // starts on the last word: cut to it
      {true, 3000, 3000, 10, 0, 0},          // 15 samples, exactly at the end
      {true, 3000, 1000, 3000, 1000, 2000},  // 15-sample loops are bytes
      {true, 3000, 100, 200, 100, 200},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.loop_start);
    TestModule module;
    if (c.fifteen) module.signature.clear();
    module.samples[0].data = Ramp(c.bytes);
    module.samples[0].loop_start = c.loop_start;
    module.samples[0].loop_length = c.loop_length;
    Load(module);
    EXPECT_EQ(g_player.Samples[0].LoopStart, c.want_start);
    EXPECT_EQ(g_player.Samples[0].LoopLength, c.want_length);
    music::FreeModule();
  }
}

TEST_F(ModuleLoaderTest, FifteenSampleLoadKeepsLaterEntries) {
  g_player.Samples[20].DramStart = 1234;
  g_player.Samples[20].Length = 99;
  TestModule module;
  module.signature.clear();
  module.samples[14].data = Ramp(20);
  module.samples[14].finetune = 7;
  module.samples[14].volume = 40;
  Load(module);
  EXPECT_EQ(g_player.SampleCount, 15);
  EXPECT_EQ(g_player.Samples[14].Finetune, 7);
  EXPECT_EQ(g_player.Samples[14].Volume, 40);
  EXPECT_EQ(g_player.Samples[20].DramStart, 1234u);
  EXPECT_EQ(g_player.Samples[20].Length, 99);
}

TEST_F(ModuleLoaderTest, OutOfRangeInputsStayInsideBuffers) {
  TestModule module;
  module.orders[3] = 200;    // clamped to 127: the pattern block holds 128 patterns
  module.song_length = 200;  // clamped to the 128 entries of the order list
  module.SetPatternCount(128);
  module.samples[0].words_override = 40000;  // 80,000 stored bytes, 65,534 kept
  module.samples[0].data = Ramp(80000);
  module.samples[1].data = Ramp(10, 5);
  Load(module);
  EXPECT_EQ(g_player.OrderList[3], 127);
  EXPECT_EQ(g_player.SongLength, 128);
  EXPECT_EQ(g_player.PatternBytes, 128u * 1024);
  EXPECT_EQ(g_player.Samples[0].Length, 0xFFFE);
  // All 80,000 bytes were consumed, so the next sample is read from its own bytes.
  EXPECT_EQ(g_player.Samples[1].DramStart, 0xFFFEu);
  const auto dram = DecodeDram(trace_);
  EXPECT_EQ(dram.at(0xFFFE), Ramp(10, 5)[0]);
}

TEST_F(ModuleLoaderTest, MissingFileChangesNothing) {
  g_player.Samples[0].Length = 77;
  g_player.SongLength = 9;
  trace_.clear();
  machine_->SetPortTrace(&trace_);
  music::LoadModule("absent.mod");
  machine_->SetPortTrace(nullptr);
  EXPECT_FALSE(g_player.ModuleLoaded);
  EXPECT_EQ(g_player.PatternData, nullptr);
  EXPECT_EQ(g_player.Samples[0].Length, 77);
  EXPECT_EQ(g_player.SongLength, 9);
  EXPECT_TRUE(trace_.empty());
}

TEST_F(ModuleLoaderTest, ShortFileLoadsWhatIsThere) {
  TestModule module;
  module.samples[0].data = Ramp(1000);
  std::vector<uint8_t> bytes = module.Bytes();
  bytes.resize(bytes.size() - 600);
  WriteFile("short.mod", bytes);
  music::LoadModule("short.mod");
  EXPECT_TRUE(g_player.ModuleLoaded);
  EXPECT_EQ(g_player.Samples[0].Length, 1000);
}

TEST_F(ModuleLoaderTest, PansFollowTheChannelCount) {
  struct Case {
    const char* signature;
    std::vector<int> pans;
  };
  const Case kCases[] = {
      {"M.K.", {5, 10, 10, 5}},
      {"6CHN", {5, 5, 10, 10, 10, 5}},
      {"8CHN", {5, 5, 10, 10, 10, 10, 5, 5}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.signature);
    TestModule module;
    module.signature = c.signature;
    module.channels = static_cast<int>(c.pans.size());
    module.SetPatternCount(1);
    Load(module);
    std::vector<int> pans(c.pans.size(), -1);
    for (const CardWrite& w : DecodeCardWrites(trace_)) {
      if (w.reg == 0x0C) pans.at(w.voice) = w.value;
    }
    EXPECT_EQ(pans, c.pans);
    music::FreeModule();
  }
}

// Modules written by others: the signature decides the layout as documented, and loading
// and playing two seconds of each (including damaged files and non-modules) stays inside
// its buffers and gives back its memory.
TEST_F(ModuleLoaderTest, RealModuleFiles) {
  const std::filesystem::path mods = testing_support::TestModulesDir();
  std::ifstream manifest(mods / "MANIFEST.tsv");
  ASSERT_TRUE(testing_support::HaveTestModules());
  ASSERT_TRUE(manifest);
  std::string line;
  std::getline(manifest, line);
  int played = 0;
  while (std::getline(manifest, line)) {
    std::vector<std::string> fields;
    std::stringstream row(line);
    for (std::string field; std::getline(row, field, '\t');) fields.push_back(field);
    ASSERT_GE(fields.size(), 6u);
    SCOPED_TRACE(fields[0]);
    std::error_code error;
    std::filesystem::copy_file(mods / fields[0], dir_ / "song.mod",
                               std::filesystem::copy_options::overwrite_existing, error);
    ASSERT_FALSE(error) << error.message();
    music::PlayModule("song.mod");
    ASSERT_TRUE(g_player.ModuleLoaded);
    const std::string& tag = fields[4];
    const bool known =
        tag == "M.K." || tag == "FLT4" || tag == "6CHN" || tag == "8CHN" || tag == "OCTA";
    EXPECT_EQ(g_player.SampleCount, known ? 31 : 15);
    EXPECT_EQ(g_player.ChannelCount, known ? std::stoi(fields[5]) : 4);
    machine_->Delay(2'000'000'000'000);
    EXPECT_GE(g_player.SongTicks, 20u);  // 12 song ticks per second at the slowest
    music::StopModule();
    EXPECT_EQ(machine_->heap().block_count(), 0u);
    ++played;
  }
  EXPECT_EQ(played, 54);  // every row of the manifest
}

// Damaged files: a small module with random bytes overwritten (header, cells and sample
// records alike) or cut short loads and plays without leaving its buffers (run under the
// sanitizer build to see it) and gives its memory back.
TEST_F(ModuleLoaderTest, DamagedFilesPlaySafely) {
  TestModule module;
  module.SetPatternCount(2);
  module.orders[1] = 1;
  module.song_length = 2;
  for (int s = 0; s < 31; ++s) module.samples[s].data = Ramp(64 + 2 * s, s);
  for (int row = 0; row < 64; ++row) {
    for (int c = 0; c < 4; ++c) module.SetCell(row % 2, row, c, 1 + row % 31, 428, row % 16, row);
  }
  const std::vector<uint8_t> clean = module.Bytes();
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245 + 12345;
    return seed >> 8;
  };
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE(round);
    std::vector<uint8_t> bytes = clean;
    const int edits = 1 + static_cast<int>(next() % 64);
    for (int e = 0; e < edits; ++e) bytes[next() % bytes.size()] = static_cast<uint8_t>(next());
    if (round % 3 == 0) bytes.resize(next() % bytes.size());
    if (round % 5 == 0 && bytes.size() > 1084) {
      // Keep a valid signature so the 31-sample path sees the damage too.
      std::copy_n("M.K.", 4, bytes.begin() + 1080);
    }
    WriteFile("song.mod", bytes);
    music::PlayModule("song.mod");
    machine_->Delay(300'000'000'000);
    music::StopModule();
    EXPECT_EQ(machine_->heap().block_count(), 0u);
  }
}

}  // namespace
}  // namespace music_test
