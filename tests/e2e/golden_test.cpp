// Golden references: digests of the show's picture and sound one second into every part and
// on the closing screen, and of the first song ticks of each of the five modules, against
// the table checked in as tests/data/golden.tsv. The determinism tests compare runs with
// each other; this holds them to what the show was when the table was made, so a change that
// alters every run alike is seen. A change meant to alter the output regenerates the table:
//   QUIRN_UPDATE_GOLDEN=1 build-test/e2e_tests --gtest_filter='Golden.*'
// and its commit says why.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "driver/demo_driver.h"
#include "music/music.h"
#include "music/player_state.h"
#include "pc/machine.h"
#include "pc/observer.h"

namespace {

namespace fs = std::filesystem;

constexpr int64_t kIntoPartPs = pc::kPsPerSecond;       // each part's sample point
constexpr int64_t kSoundWindowPs = 100 * pc::kPsPerMs;  // the sound digested from there
constexpr int64_t kClosingPs = 500 * pc::kPsPerMs;      // after the last part's end
constexpr uint32_t kModuleTicks = 300;                  // song ticks digested per module

const fs::path kTable = fs::path(QUIRN_SOURCE_DIR) / "tests" / "data" / "golden.tsv";

// 64-bit FNV-1a.
class Digest {
 public:
  void Add(uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
      hash_ = (hash_ ^ ((value >> (8 * i)) & 0xFF)) * 0x100000001B3ull;
    }
  }
  uint64_t value() const { return hash_; }

 private:
  uint64_t hash_ = 0xCBF29CE484222325ull;
};

// One row of the table: what, where (a part's name or a module's file) and when.
struct Reference {
  std::string kind;  // "frame", "sound" or "ticks"
  std::string where;
  int64_t time_ps = 0;
  uint64_t digest = 0;
};

std::string Key(const Reference& r) {
  return r.kind + " " + r.where;
}

// Takes, one second into each part and half a second after the last one ends, the frame on
// screen and the next 100 ms of the card's output.
class ShowSampler : public pc::MachineObserver {
 public:
  void OnDemoEvent(const pc::DemoEvent& event) override {
    if (event.kind == pc::DemoEventKind::kPartStart) {
      Add(std::string(event.name), event.time_ps + kIntoPartPs);
    } else if (event.kind == pc::DemoEventKind::kPartEnd && event.index == 14) {
      Add("closing screen", event.time_ps + kClosingPs);
    }
  }
  bool WantsFrame(int64_t, int64_t end_ps) override {
    return next_frame_ < points_.size() && end_ps >= points_[next_frame_].time_ps;
  }
  void OnFrame(const pc::Frame& frame) override {
    Digest digest;
    digest.Add(static_cast<uint64_t>(frame.width), 2);
    digest.Add(static_cast<uint64_t>(frame.height), 2);
    for (uint32_t pixel : frame.pixels) digest.Add(pixel, 3);
    references.push_back(
        {"frame", points_[next_frame_].where, points_[next_frame_].time_ps, digest.value()});
    ++next_frame_;
  }
  void OnAudio(const pc::AudioBlock& block) override {
    for (size_t i = 0; i < block.frame_count; ++i) {
      const int64_t time_ps =
          block.start_ps + static_cast<int64_t>(i) * pc::kPsPerSecond / block.rate_hz;
      for (Point& point : points_) {
        if (time_ps < point.time_ps || time_ps >= point.time_ps + kSoundWindowPs) continue;
        point.sound.Add(static_cast<uint16_t>(block.samples[2 * i]), 2);
        point.sound.Add(static_cast<uint16_t>(block.samples[2 * i + 1]), 2);
      }
    }
  }
  void Finish() {
    for (const Point& point : points_) {
      references.push_back({"sound", point.where, point.time_ps, point.sound.value()});
    }
  }
  std::vector<Reference> references;

 private:
  struct Point {
    std::string where;
    int64_t time_ps = 0;
    Digest sound;
  };
  void Add(std::string where, int64_t time_ps) {
    points_.push_back({std::move(where), time_ps, {}});
  }

  std::vector<Point> points_;
  size_t next_frame_ = 0;
};

std::vector<Reference> ShowReferences() {
  pc::MachineConfig config;
  config.executable_path = QUIRN_BINARY;
  config.dos_directory = QUIRN_BUILD_DIR;
  pc::Machine machine(config);
  ShowSampler sampler;
  machine.AddObserver(&sampler);
  EXPECT_EQ(driver::RunProgram(machine), 0);
  sampler.Finish();
  return sampler.references;
}

// The sequencer's state at each of a module's first song ticks: order, row position, speed
// and every channel's period, volume, instrument and the frequency the card got.
Digest g_ticks;
void DigestSongTick() {
  const music::PlayerState& p = music::g_player;
  if (p.SongTicks > kModuleTicks) return;
  g_ticks.Add(p.PlayingOrder, 2);
  g_ticks.Add(p.RowPosition, 4);
  g_ticks.Add(p.Speed, 2);
  for (int c = 0; c < p.ChannelCount; ++c) {
    const music::ChannelState& channel = p.Channels[c];
    g_ticks.Add(channel.Period, 2);
    g_ticks.Add(channel.Volume, 2);
    g_ticks.Add(channel.Instrument, 1);
    g_ticks.Add(channel.Frequency, 2);
  }
}

Reference ModuleReference(const std::string& file) {
  pc::MachineConfig config;
  config.dos_directory = QUIRN_BUILD_DIR;
  pc::Machine machine(config);
  pc::ScopedCurrentMachine current(machine);
  music::ResetPlayerState();
  g_ticks = Digest{};
  music::PlayModule(file);
  EXPECT_TRUE(music::g_player.ModuleLoaded) << file;
  music::g_player.song_tick_hook = DigestSongTick;
  const int64_t started_ps = machine.now_ps();
  while (music::g_player.ModuleLoaded && music::g_player.SongTicks <= kModuleTicks &&
         machine.now_ps() - started_ps < 60 * pc::kPsPerSecond) {
    machine.Delay(10 * pc::kPsPerMs);
  }
  music::g_player.song_tick_hook = nullptr;
  music::StopModule();
  return {"ticks", file, 0, g_ticks.value()};
}

std::vector<Reference> AllReferences() {
  std::vector<Reference> all = ShowReferences();
  for (int n = 1; n <= 5; ++n)
    all.push_back(ModuleReference("quirn0" + std::to_string(n) + ".dat"));
  return all;
}

std::vector<Reference> ReadTable() {
  std::vector<Reference> table;
  std::ifstream in(kTable);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> fields;
    std::stringstream row(line);
    for (std::string field; std::getline(row, field, '\t');) fields.push_back(field);
    if (fields.size() != 4) {
      ADD_FAILURE() << "bad row in " << kTable << ": " << line;
      continue;
    }
    table.push_back(
        {fields[0], fields[1], std::stoll(fields[2]), std::stoull(fields[3], nullptr, 16)});
  }
  return table;
}

bool WriteTable(const std::vector<Reference>& references) {
  const fs::path temporary = kTable.string() + ".new";
  {
    std::ofstream out(temporary);
    out << "# kind\twhere\tvirtual time (ps)\tdigest (FNV-1a 64)\n"
        << "# Regenerate: QUIRN_UPDATE_GOLDEN=1 build-test/e2e_tests --gtest_filter='Golden.*'\n";
    for (const Reference& r : references) {
      char digest[17];
      std::snprintf(digest, sizeof digest, "%016" PRIx64, r.digest);
      out << r.kind << '\t' << r.where << '\t' << r.time_ps << '\t' << digest << '\n';
    }
    out.flush();
    if (!out) return false;
  }
  std::error_code error;
  fs::rename(temporary, kTable, error);
  return !error;
}

TEST(Golden, TheShowAndItsModulesAreWhatTheTableRecords) {
  const std::vector<Reference> now = AllReferences();
  // 14 parts and the closing screen, a frame and a sound each; five modules.
  ASSERT_EQ(now.size(), 2u * 15u + 5u);
  if (std::getenv("QUIRN_UPDATE_GOLDEN") != nullptr) {
    ASSERT_TRUE(WriteTable(now)) << "cannot write " << kTable;
    std::printf("wrote %zu references to %s\n", now.size(), kTable.c_str());
    return;
  }
  ASSERT_TRUE(fs::exists(kTable)) << "missing " << kTable;
  std::map<std::string, Reference> recorded;
  for (const Reference& r : ReadTable()) recorded[Key(r)] = r;
  ASSERT_EQ(recorded.size(), now.size()) << "the table names other references";
  for (const Reference& r : now) {
    SCOPED_TRACE(Key(r));
    const auto found = recorded.find(Key(r));
    ASSERT_NE(found, recorded.end()) << "not in the table";
    EXPECT_EQ(found->second.time_ps, r.time_ps) << "taken at another virtual time";
    EXPECT_EQ(found->second.digest, r.digest) << "different output";
  }
}

}  // namespace
