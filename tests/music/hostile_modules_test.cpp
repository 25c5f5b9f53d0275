// The module loader and the player on hostile input: every file of the test module
// collection, and truncated, bit-flipped and length-lying variants made here from a few of
// them. Each is loaded by PlayModule and played with the card mixing; the loaded tables must
// be the ones the header describes, within their limits, every song tick must keep the
// sequencer inside its tables, and StopModule must give everything back.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "music/module_loader.h"
#include "music/music.h"
#include "music/tables.h"
#include "music_fixture.h"
#include "pc/access.h"
#include "pc/gus/gus.h"
#include "pc/heap.h"
#include "support/file_bytes.h"
#include "support/test_modules.h"

namespace music_test {
namespace {

namespace fs = std::filesystem;
using music::g_player;

const fs::path kMods = testing_support::TestModulesDir();
constexpr int64_t kMs = pc::kPsPerMs;

struct ManifestEntry {
  std::string file;
  std::string cls;  // supported, edge or negative
  std::string tag;
  int channels = 0;
  int song_length = 0;
};

std::vector<ManifestEntry> ReadManifest() {
  std::ifstream in(kMods / "MANIFEST.tsv");
  std::vector<ManifestEntry> entries;
  std::string line;
  std::getline(in, line);  // column names
  while (std::getline(in, line)) {
    std::vector<std::string> fields;
    std::stringstream row(line);
    for (std::string field; std::getline(row, field, '\t');) fields.push_back(field);
    if (fields.size() < 7) continue;
    entries.push_back({fields[0], fields[1], fields[4], std::atoi(fields[5].c_str()),
                       std::atoi(fields[6].c_str())});
  }
  return entries;
}

std::vector<uint8_t> ReadBytes(const fs::path& path) {
  return testing_support::ReadFileBytes(path.string());
}

// What the header says, read here independently of the loader. Bytes past the end of the
// file count as 0, as the loader's buffer holds them.
struct Expected {
  int channels = 4;
  int samples = 15;
  int song_length = 0;
  uint32_t pattern_bytes = 0;
  std::vector<uint32_t> sample_bytes;
  std::vector<size_t> sample_offsets;  // where each sample's bytes lie in the file
};

Expected ExpectedOf(const std::vector<uint8_t>& bytes) {
  auto at = [&](size_t i) -> uint8_t { return i < bytes.size() ? bytes[i] : 0; };
  Expected e;
  const std::string signature = {char(at(1080)), char(at(1081)), char(at(1082)), char(at(1083))};
  for (const auto& known : music::ModuleSignatures) {
    if (signature == known.text) {
      e.channels = known.channel_count;
      e.samples = 31;
    }
  }
  const size_t orders = e.samples == 31 ? 952 : 472;
  e.song_length = std::min<int>(at(orders - 2), 128);
  int highest = 0;
  for (size_t i = 0; i < 128; ++i)
    highest = std::max<int>(highest, std::min<int>(at(orders + i), 127));
  e.pattern_bytes = static_cast<uint32_t>(highest + 1) * 256 * e.channels;
  uint32_t next = 0;
  // Every sample's stored bytes follow the patterns, skipped or kept.
  size_t offset = (e.samples == 31 ? 1084 : 600) + size_t{e.pattern_bytes};
  for (int s = 0; s < e.samples; ++s) {
    const uint32_t words = at(20 + 30 * s + 22) << 8 | at(20 + 30 * s + 23);
    uint32_t kept = words > 2 ? std::min<uint32_t>(2 * words, 0xFFFE) : 0;
    kept = std::min(kept, music::kCardMemoryBytes - next);
    e.sample_bytes.push_back(kept);
    e.sample_offsets.push_back(offset);
    next += kept;
    offset += 2 * size_t{words};
  }
  return e;
}

// Checked at every song tick, inside the interrupt: the sequencer's position and every
// channel stay inside the tables they index.
std::vector<std::string>* g_faults = nullptr;
void CheckTick() {
  const music::PlayerState& p = g_player;
  auto fault = [](const std::string& what) {
    if (g_faults->size() < 8) g_faults->push_back(what);
  };
  if (p.RowPosition > p.PatternBytes) fault("row position past the pattern block");
  if (p.CurrentRow > music::kRowsPerPattern) fault("row beyond 64");
  if (p.PlayingOrder >= std::max<int>(p.SongLength, 1)) fault("order beyond the song length");
  if (p.Speed < 1 || p.Speed > 31) fault("speed outside 1..31");
  for (int c = 0; c < p.ChannelCount; ++c) {
    const music::ChannelState& ch = p.Channels[c];
    if (ch.Instrument > p.SampleCount) fault("instrument beyond the layout's samples");
    if (ch.Volume > 63) fault("volume above 63");
    if (ch.FinetuneRow >= music::kFinetuneRows) fault("finetune row beyond 15");
    if (ch.Period > music::kMaxTablePeriod) fault("period beyond the frequency table");
    if (ch.Frequency > music::FreqOfPeriod[music::kMinTablePeriod]) fault("frequency too high");
  }
}

// Takes the card's output so that the mixer runs over every voice the player starts.
class Listener : public pc::MachineObserver {
 public:
  void OnAudio(const pc::AudioBlock& block) override { frames += block.frame_count; }
  size_t frames = 0;
};

class HostileModulesTest : public MusicTest {
 protected:
  HostileModulesTest() {
    machine_->AddObserver(&listener_);
    g_faults = &faults_;
  }
  ~HostileModulesTest() override {
    machine_->RemoveObserver(&listener_);
    g_faults = nullptr;
  }

  // Loads and plays bytes as a module; every finding goes to the test's failures with name.
  void PlayAndCheck(const std::string& name, const std::vector<uint8_t>& bytes, int64_t play_ps) {
    SCOPED_TRACE(name);
    WriteFile("song.mod", bytes);
    faults_.clear();
    const size_t blocks_before = machine_->heap().block_count();
    const pc::InterruptHandler timer_before = pc::GetIntVec(8);
    music::PlayModule("song.mod");
    // Any file that opens loads: short reads are not detected, they leave zeros.
    ASSERT_TRUE(g_player.ModuleLoaded);
    ASSERT_TRUE(g_player.TimerHooked);
    const Expected e = ExpectedOf(bytes);
    EXPECT_EQ(g_player.ChannelCount, e.channels);
    EXPECT_EQ(g_player.SampleCount, e.samples);
    EXPECT_EQ(g_player.SongLength, e.song_length);
    EXPECT_EQ(g_player.PatternBytes, e.pattern_bytes);
    uint32_t next_address = 0;
    for (int s = 0; s < e.samples; ++s) {
      const music::SampleInfo& info = g_player.Samples[s];
      EXPECT_EQ(info.Length, e.sample_bytes[s]) << "sample " << s + 1;
      if (info.Length == 0) continue;
      EXPECT_EQ(info.DramStart, next_address) << "sample " << s + 1;
      EXPECT_LE(info.DramStart + info.Length, music::kCardMemoryBytes) << "sample " << s + 1;
      EXPECT_LE(info.LoopStart + info.LoopLength, info.Length) << "sample " << s + 1;
      // Card memory holds the sample's own bytes, and zeros where the file ended.
      size_t wrong = 0;
      for (uint32_t i = 0; i < info.Length; ++i) {
        const size_t at = e.sample_offsets[s] + i;
        const uint8_t expected = at < bytes.size() ? bytes[at] : 0;
        wrong += machine_->gus().dram().Read(info.DramStart + i) != expected;
      }
      EXPECT_EQ(wrong, 0u) << "sample " << s + 1 << " in card memory";
      next_address += info.Length;
    }
    g_player.song_tick_hook = CheckTick;
    const uint32_t ticks_before = g_player.SongTicks;
    machine_->Delay(play_ps);
    g_player.song_tick_hook = nullptr;
    EXPECT_GT(g_player.SongTicks, ticks_before) << "the song did not run";
    EXPECT_TRUE(faults_.empty()) << faults_.front();
    music::StopModule();
    EXPECT_FALSE(g_player.TimerHooked);
    EXPECT_EQ(pc::GetIntVec(8), timer_before);
    EXPECT_EQ(machine_->heap().block_count(), blocks_before) << "heap blocks kept";
  }

  Listener listener_;
  std::vector<std::string> faults_;
};

TEST_F(HostileModulesTest, EveryCollectedFileLoadsAsItsHeaderSaysAndPlaysWithinBounds) {
  const std::vector<ManifestEntry> manifest = ReadManifest();
  ASSERT_TRUE(testing_support::HaveTestModules());
  ASSERT_FALSE(manifest.empty());
  size_t played = 0;
  for (const ManifestEntry& entry : manifest) {
    const std::vector<uint8_t> bytes = ReadBytes(kMods / entry.file);
    ASSERT_FALSE(bytes.empty() && entry.cls != "negative") << entry.file;
    PlayAndCheck(entry.file + " (" + entry.cls + ")", bytes, 600 * kMs);
    // The manifest, written by another reader, agrees on the signatures the player knows.
    const bool known = std::any_of(music::ModuleSignatures.begin(), music::ModuleSignatures.end(),
                                   [&](const auto& s) { return entry.tag == s.text; });
    if (entry.cls == "supported" && known) {
      EXPECT_EQ(g_player.ChannelCount, entry.channels) << entry.file;
      EXPECT_EQ(g_player.SongLength, std::min(entry.song_length, 128)) << entry.file;
    }
    if (entry.cls == "supported" && entry.tag.rfind("(none", 0) == 0) {
      EXPECT_EQ(g_player.SampleCount, 15) << entry.file;
    }
    ++played;
  }
  EXPECT_EQ(played, manifest.size());
  EXPECT_GT(listener_.frames, 0u);
}

// The rest of the collection's folder (libxmp's traces, the notes) is no module at all.
TEST_F(HostileModulesTest, EveryOtherFileOfTheCollectionPlaysAsWhatItsBytesSay) {
  const std::vector<ManifestEntry> manifest = ReadManifest();
  ASSERT_TRUE(testing_support::HaveTestModules());
  ASSERT_FALSE(manifest.empty());
  int played = 0;
  for (const auto& item : fs::recursive_directory_iterator(kMods)) {
    if (!item.is_regular_file()) continue;
    const std::string name = fs::relative(item.path(), kMods).string();
    if (std::any_of(manifest.begin(), manifest.end(),
                    [&](const ManifestEntry& e) { return e.file == name; })) {
      continue;
    }
    PlayAndCheck(name, ReadBytes(item.path()), 200 * kMs);
    ++played;
  }
  EXPECT_GT(played, 0);
}

// The small files the variants are made from: one of each layout and channel count.
const char* const kBases[] = {
    "libxmp/openmpt-mod/PTInstrVolume.mod",            // M.K.
    "libxmp/data/m/zob-the-zob.mod",                   // FLT4
    "libxmp/data/m/bonus.ft",                          // 6CHN
    "libxmp/data/m/super_ski_2.mod",                   // 15 samples
    "libxmp/data/f/load_mod_shift_base_finetune.mod",  // 2CHN: read as 15 samples
};

std::vector<uint8_t> BaseBytes(const char* name) {
  return fs::exists(kMods / name) ? ReadBytes(kMods / name) : std::vector<uint8_t>{};
}

TEST_F(HostileModulesTest, TruncatedFilesPlayWhatTheyHold) {
  for (const char* base : kBases) {
    const std::vector<uint8_t> bytes = BaseBytes(base);
    ASSERT_FALSE(bytes.empty()) << "missing test module " << base;
    const Expected e = ExpectedOf(bytes);
    const size_t header = e.samples == 31 ? 1084 : 600;
    const size_t kCuts[] = {0,
                            1,
                            20,
                            599,
                            600,
                            601,
                            1080,
                            1083,
                            1084,
                            1085,
                            header + e.pattern_bytes / 2,
                            header + e.pattern_bytes,
                            bytes.size() / 2,
                            bytes.size() - 1};
    for (size_t cut : kCuts) {
      if (cut > bytes.size()) continue;
      const std::vector<uint8_t> truncated(bytes.begin(), bytes.begin() + static_cast<long>(cut));
      PlayAndCheck(std::string(base) + " cut at " + std::to_string(cut), truncated, 300 * kMs);
    }
  }
}

TEST_F(HostileModulesTest, BitFlippedFilesStayInBounds) {
  for (size_t b = 0; b < std::size(kBases); ++b) {
    const std::vector<uint8_t> bytes = BaseBytes(kBases[b]);
    ASSERT_FALSE(bytes.empty()) << "missing test module " << kBases[b];
    std::mt19937 random(static_cast<uint32_t>(1234 + b));
    for (int k = 0; k < 24; ++k) {
      std::vector<uint8_t> flipped = bytes;
      // Half the variants hit the header only, where every byte steers the loader.
      const size_t span = k % 2 == 0 ? std::min<size_t>(bytes.size(), 1084) : bytes.size();
      const int flips = 1 + k % 8;
      for (int f = 0; f < flips; ++f) {
        flipped[random() % span] ^= static_cast<uint8_t>(1u << (random() % 8));
      }
      PlayAndCheck(std::string(kBases[b]) + " flip " + std::to_string(k), flipped, 300 * kMs);
    }
  }
}

// One big-endian word of every sample record, at offset within the record.
void SetWords(std::vector<uint8_t>& bytes, size_t records, size_t offset, uint16_t value) {
  for (size_t s = 0; s < records; ++s) {
    bytes[20 + 30 * s + offset] = static_cast<uint8_t>(value >> 8);
    bytes[20 + 30 * s + offset + 1] = static_cast<uint8_t>(value);
  }
}

// Headers that promise more than the file holds or than the tables allow.
TEST_F(HostileModulesTest, LyingLengthsAreClampedToTheirLimits) {
  struct Case {
    const char* name;
    void (*lie)(std::vector<uint8_t>& bytes, size_t records, size_t orders);
  };
  using Bytes = std::vector<uint8_t>;
  const Case kCases[] = {
      {"every sample 65535 words", [](Bytes& b, size_t r, size_t) { SetWords(b, r, 22, 0xFFFF); }},
      {"every sample 32768 words", [](Bytes& b, size_t r, size_t) { SetWords(b, r, 22, 0x8000); }},
      {"samples of 1 and 2 words", [](Bytes& b, size_t r, size_t) { SetWords(b, r, 22, 1); }},
      {"loops far past the end",
       [](Bytes& b, size_t r, size_t) {
         SetWords(b, r, 26, 0xFFFF);
         SetWords(b, r, 28, 0xFFFF);
       }},
      {"loops from 0 of 65535 words",
       [](Bytes& b, size_t r, size_t) {
         SetWords(b, r, 26, 0);
         SetWords(b, r, 28, 0xFFFF);
       }},
      {"long samples with long loops",
       [](Bytes& b, size_t r, size_t) {
         SetWords(b, r, 22, 0xFFFF);
         SetWords(b, r, 26, 0x7FFF);
         SetWords(b, r, 28, 0xFFFF);
       }},
      {"finetune and volume 255", [](Bytes& b, size_t r, size_t) { SetWords(b, r, 24, 0xFFFF); }},
      {"song length 255, orders 255",
       [](Bytes& b, size_t, size_t o) {
         b[o - 2] = 0xFF;
         std::fill_n(b.begin() + static_cast<long>(o), 128, 0xFF);
       }},
      {"song length 0", [](Bytes& b, size_t, size_t o) { b[o - 2] = 0; }},
      {"restart beyond the song", [](Bytes& b, size_t, size_t o) { b[o - 1] = 0xFE; }},
      {"eight channels claimed",
       [](Bytes& b, size_t r, size_t) {
         if (r == 31) std::copy_n("8CHN", 4, b.begin() + 1080);
       }},
  };
  // One of each layout; the 2 KB file is its header and one pattern, so every lie about
  // sample lengths there is also a lie about the file's size.
  const char* const kLiars[] = {kBases[0], kBases[2], kBases[3]};
  for (const char* base : kLiars) {
    const std::vector<uint8_t> bytes = BaseBytes(base);
    ASSERT_FALSE(bytes.empty()) << "missing test module " << base;
    const Expected e = ExpectedOf(bytes);
    const size_t orders = e.samples == 31 ? 952 : 472;
    for (const Case& c : kCases) {
      std::vector<uint8_t> lied = bytes;
      c.lie(lied, static_cast<size_t>(e.samples), orders);
      PlayAndCheck(std::string(base) + ": " + c.name, lied, 300 * kMs);
    }
  }
}

// Samples that fill card memory to its last byte, played at the highest pitch, looped to
// the top of memory and started near their end: the card's mixer must wrap its reads
// within its 1 MB, and the player's addresses must stay below it.
TEST_F(HostileModulesTest, SamplesAtTheTopOfCardMemoryPlayToTheirEnd) {
  TestModule module;
  for (int s = 0; s < 16; ++s) module.samples[s].words_override = 32767;
  // 16 x 65,534 bytes leave 32 bytes of card memory for sample 17.
  module.samples[16].words_override = 1000;
  module.samples[16].loop_length = 16;
  module.samples[15].loop_start = 100;
  module.samples[15].loop_length = 32667;
  module.SetCell(0, 0, 0, 17, 113, 0, 0);
  module.SetCell(0, 0, 1, 16, 113, 9, 0xFF);
  module.SetCell(0, 0, 2, 16, 113, 0, 0);
  module.SetCell(0, 0, 3, 17, 113, 0, 0);
  module.SetCell(0, 8, 0, 16, 0, 0, 0);  // a sample change without a note
  module.SetCell(0, 16, 1, 17, 0, 9, 0x01);
  PlayAndCheck("top of card memory", module.Bytes(), 1500 * kMs);
  EXPECT_EQ(g_player.Samples[16].DramStart + g_player.Samples[16].Length, music::kCardMemoryBytes);
}

}  // namespace
}  // namespace music_test
