// The five show modules as the forge compiles them: deterministic, in the layout and length
// the show needs, every note inside the player's three octaves, every loop seamless, every
// order entry a pattern, all player effects but 7 and E used across the five, and each one
// read by libxmp with the same orders, patterns and rows, and the same length; played through
// the show's player and card they load in under a second, never clip and match in loudness
// over their stretches; each has its own tempo and a kit of several kicks and snares, and
// no two share a sample's bytes.
#include <gtest/gtest.h>
#include <xmp.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "forge/music/render_check.h"
#include "forge/music/song_compiler.h"
#include "forge/music/song_report.h"
#include "forge/music/song_timing.h"

namespace {

struct Song {
  forge::SongText text;
  forge::Module module;
  std::vector<uint8_t> bytes;
};

const std::vector<Song>& Songs() {
  static const std::vector<Song> songs = [] {
    std::vector<Song> out;
    for (int i = 1; i <= 5; ++i) {
      const std::string path =
          std::string(QUIRN_SOURCE_DIR) + "/tools/forge/songs/quirn0" + std::to_string(i) + ".song";
      Song song;
      std::string error;
      auto module = forge::CompileSongFile(path, &song.text, error);
      EXPECT_TRUE(module) << error;
      if (!module) return out;
      song.module = *module;
      song.bytes = forge::WriteModule(song.module, error);
      EXPECT_FALSE(song.bytes.empty()) << error;
      out.push_back(std::move(song));
    }
    return out;
  }();
  return songs;
}

TEST(SongsModulesTest, LayoutsAndLengthsAreWhatTheShowNeeds) {
  struct Case {
    const char* signature;
    int channels;
  };
  const Case kCases[] = {{"M.K.", 4}, {"6CHN", 6}, {"OCTA", 8}, {"", 4}, {"8CHN", 8}};
  ASSERT_EQ(Songs().size(), 5u);
  for (size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i + 1);
    const forge::Module& m = Songs()[i].module;
    EXPECT_EQ(m.signature, kCases[i].signature);
    EXPECT_EQ(m.channels, kCases[i].channels);
    // Each song is written for the stretch the show gives it, and does not repeat inside
    // the part of it that is heard (loading takes under a second of the stretch).
    const forge::SongText& text = Songs()[i].text;
    EXPECT_GT(text.stretch_s, 20.0);
    EXPECT_GE(forge::TimeSong(m).first_pass_s, text.stretch_s - 1.0);
    EXPECT_GE(forge::TimeSong(m).first_pass_s, text.plays_s);
  }
}

TEST(SongsModulesTest, CompilingAgainGivesTheSameBytes) {
  std::string error;
  const std::string path = std::string(QUIRN_SOURCE_DIR) + "/tools/forge/songs/quirn03.song";
  const auto again = forge::CompileSongFile(path, nullptr, error);
  ASSERT_TRUE(again) << error;
  ASSERT_GE(Songs().size(), 3u);
  EXPECT_EQ(forge::WriteModule(*again, error), Songs()[2].bytes);
}

TEST(SongsModulesTest, NotesOrdersAndLoopsAreSound) {
  const std::set<uint16_t> periods(forge::kNotePeriods.begin(), forge::kNotePeriods.end());
  for (const Song& song : Songs()) {
    const forge::Module& m = song.module;
    SCOPED_TRACE(m.title);
    for (uint8_t order : m.orders) EXPECT_LT(order, m.patterns.size());
    for (const forge::Pattern& p : m.patterns) {
      for (const forge::Cell& cell : p.cells) {
        if (cell.period != 0) {
          EXPECT_TRUE(periods.count(cell.period)) << cell.period;
        }
        if (cell.sample != 0) {
          ASSERT_LE(cell.sample, m.samples.size());
          EXPECT_FALSE(m.samples[cell.sample - 1u].data.empty());
        }
      }
    }
    for (const forge::ModuleSample& s : m.samples) {
      if (s.loop_length <= 2) continue;
      SCOPED_TRACE(s.name);
      // The card loops over (loop start - 1, loop start + length - 1].
      const size_t first = s.loop_start - 1, last = s.loop_start + s.loop_length - 1;
      ASSERT_LT(last, s.data.size());
      EXPECT_EQ(s.data[last], s.data[first]);
      int largest = 0;
      for (size_t i = first + 1; i <= last; ++i)
        largest = std::max(largest, std::abs(s.data[i] - s.data[i - 1]));
      EXPECT_LE(std::abs(s.data[first + 1] - s.data[last]), largest);
    }
  }
}

TEST(SongsModulesTest, AcrossTheFiveEveryPlayerEffectIsUsed) {
  std::set<int> used;
  for (const Song& song : Songs()) {
    for (uint8_t order : song.module.orders) {
      for (const forge::Cell& cell : song.module.patterns[order].cells) {
        if (cell.effect != 0 || cell.param != 0) used.insert(cell.effect);
      }
    }
  }
  for (int effect : {0, 1, 2, 3, 4, 5, 6, 8, 9, 0xA, 0xB, 0xC, 0xD, 0xF})
    EXPECT_TRUE(used.count(effect)) << std::hex << effect;
  EXPECT_FALSE(used.count(7));
  EXPECT_FALSE(used.count(0xE));
}

TEST(SongsModulesTest, LibxmpReadsTheSameSong) {
  for (const Song& song : Songs()) {
    const forge::Module& m = song.module;
    SCOPED_TRACE(m.title);
    // This libxmp does not know the "OCTA" signature; "8CHN" names the same layout of 31
    // samples and 8 channels, so libxmp reads a copy that carries it instead.
    std::vector<uint8_t> bytes = song.bytes;
    if (m.signature == "OCTA") std::copy_n("8CHN", 4, bytes.begin() + 1080);
    xmp_context context = xmp_create_context();
    ASSERT_EQ(xmp_load_module_from_memory(context, bytes.data(), static_cast<long>(bytes.size())),
              0);
    xmp_module_info info;
    xmp_get_module_info(context, &info);
    EXPECT_EQ(info.mod->chn, m.channels);
    ASSERT_EQ(info.mod->len, static_cast<int>(m.orders.size()));
    for (size_t i = 0; i < m.orders.size(); ++i) EXPECT_EQ(info.mod->xxo[i], m.orders[i]);
    EXPECT_EQ(info.mod->pat, static_cast<int>(m.patterns.size()));
    int rows = 0;
    for (int p = 0; p < info.mod->pat; ++p) rows += info.mod->xxp[p]->rows;
    EXPECT_EQ(rows, static_cast<int>(m.patterns.size()) * forge::kRowsPerPattern);
    // libxmp's own walk of the song agrees with ours on its length (its ticks are exact,
    // the player's timer runs 0.015 % fast). It reads the 15-sample layout as the first
    // Soundtracker did, with that tracker's own effects and timing, so only the 31-sample
    // layouts compare.
    if (!m.signature.empty()) {
      const double ours_ms = forge::TimeSong(m).first_pass_s * 1000;
      EXPECT_NEAR(info.seq_data[0].duration, ours_ms, ours_ms * 0.005);
    }
    ASSERT_EQ(xmp_start_player(context, 44100, 0), 0);
    for (int frame = 0; frame < 200; ++frame) ASSERT_EQ(xmp_play_frame(context), 0);
    xmp_end_player(context);
    xmp_release_module(context);
    xmp_free_context(context);
  }
}

TEST(SongsModulesTest, ThroughTheCardTheyLoadFastNeverClipAndMatchInLoudness) {
  const std::filesystem::path dir = std::filesystem::path(testing::TempDir()) / "songs_render";
  std::filesystem::create_directories(dir);
  std::vector<double> loudness;
  for (const Song& song : Songs()) {
    SCOPED_TRACE(song.module.title);
    {
      std::ofstream out(dir / "song.dat", std::ios::binary);
      out.write(reinterpret_cast<const char*>(song.bytes.data()),
                static_cast<long>(song.bytes.size()));
    }
    // Measured over what the show plays of it: its stretch after loading.
    const forge::CardRender render = forge::RenderModule(dir, "song.dat", song.text.stretch_s);
    EXPECT_LT(render.load_s, 1.0);
    const forge::Loudness level =
        forge::MeasureLoudness(forge::FirstSeconds(render, song.text.stretch_s - render.load_s));
    EXPECT_LT(level.peak_dbfs, -0.3);
    EXPECT_GT(level.lufs, -30.0);  // it plays at all
    loudness.push_back(level.lufs);
  }
  ASSERT_FALSE(loudness.empty());
  const auto [quietest, loudest] = std::minmax_element(loudness.begin(), loudness.end());
  EXPECT_LE(*loudest - *quietest, 3.0);
}

TEST(SongsModulesTest, EachHasItsOwnTempoAndAKitOfSeveralDrums) {
  std::set<int> tempos;
  for (const Song& song : Songs()) {
    SCOPED_TRACE(song.module.title);
    int kicks = 0, snares = 0;
    for (const forge::SampleDecl& decl : song.text.samples) {
      kicks += decl.recipe.kind == "kick";
      snares += decl.recipe.kind == "snare" || decl.recipe.kind == "clap";
    }
    EXPECT_GE(kicks, 2);
    EXPECT_GE(snares, 2);
    // The tempo each sets in its first pattern.
    int tempo = 125;
    for (const forge::Cell& cell : song.module.patterns[song.module.orders[0]].cells) {
      if (cell.effect == 0xF && cell.param >= 32) tempo = cell.param;
    }
    tempos.insert(tempo);
  }
  EXPECT_EQ(tempos.size(), Songs().size());
}

TEST(SongsModulesTest, NoTwoModulesShareASample) {
  std::vector<forge::SampleBytes> samples;
  for (size_t i = 0; i < Songs().size(); ++i) {
    const forge::Module& m = Songs()[i].module;
    for (size_t s = 0; s < m.samples.size(); ++s) {
      if (!m.samples[s].data.empty())
        samples.push_back({"quirn0" + std::to_string(i + 1), int(s) + 1, &m.samples[s].data});
    }
  }
  EXPECT_GT(samples.size(), 50u);
  for (const std::string& pair : forge::SharedSamples(samples)) ADD_FAILURE() << pair;
}

}  // namespace
