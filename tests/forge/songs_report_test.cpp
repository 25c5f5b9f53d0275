// The forge's rules of form, mix and sharing on small songs played through the card: each
// fault is found in a song made to have it and not in the same song without it; identical
// sample bytes are found only across modules.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "forge/music/song_compiler.h"
#include "forge/music/song_report.h"

namespace {

// Five sections of four rows each (0.48 s), a sub bass doubled left (channel 0) and right
// (channel 1) and a lead on channel 2; the verse plays soft, the climax full.
struct Variant {
  // The defaults make the sound song, and each case overrides only the fields that cause its
  // fault. The cases use designated initialisers, which C++ requires in declaration order, so keep
  // this order when adding a field.
  double stretch_s = 4.0;
  bool bass_only_right = false;
  const char* lead_volume = "C3F";
  const char* verse_volume = "C08";
  bool finale = false;
};

// Row 3 of both bass tracks holds D00, which breaks to the next pattern, so an order entry lasts
// four rows: 4 x 6 ticks x 20 ms = 0.48 s at the default speed and tempo. Five entries make 2.4 s.
std::string SongTextOf(const Variant& v) {
  std::string text = "title \"t\"\nformat M.K.\nplays 1\nstretch " + std::to_string(v.stretch_s) +
                     "\n"
                     "sample 1 sub \"bass\" vol=16 role=bass octave=-1\n"
                     "sample 2 lead \"lead\" vol=64 role=lead\n"
                     "track bass\n  00 C-1 01\n  03 --- .. D00\nend\n"
                     "track soft\n  00 C-1 01 " +
                     std::string(v.verse_volume) +
                     "\n  03 --- .. D00\nend\n"
                     "track lead\n  00 G-2 02 " +
                     std::string(v.lead_volume) +
                     "\nend\n"
                     "track lead_soft\n  00 G-2 02 " +
                     std::string(v.verse_volume) + "\nend\n";
  // With channel 0 empty, channel 1 still plays the same bass and its D00, so the sections keep
  // their length and only the balance changes.
  const std::string left_loud = v.bass_only_right ? "-" : "bass";
  const std::string left_soft = v.bass_only_right ? "-" : "soft";
  text += "pattern 0: " + left_soft + " soft lead_soft -\n";
  text += "pattern 1: " + left_loud + " bass lead -\n";
  // A section's number is an index into the order list, not a pattern: intro and verse both play
  // pattern 0, the later ones pattern 1.
  text += "section intro 0\nsection verse 1\nsection build 2\nsection hook 3\nsection climax 4\n";
  if (v.finale) text += "section ending 5\n";
  text += v.finale ? "order 0 0 1 1 1 1\n" : "order 0 0 1 1 1\n";
  return text;
}

forge::SongReport Report(const Variant& v) {
  std::string error;
  const auto text = forge::ParseSongText(SongTextOf(v), error);
  EXPECT_TRUE(text) << error;
  const auto module = forge::CompileSong(*text, error);
  EXPECT_TRUE(module) << error;
  const std::filesystem::path dir = std::filesystem::path(testing::TempDir()) / "songs_report";
  std::filesystem::create_directories(dir);
  {
    // The enclosing block closes the stream, so the whole module is written out before
    // RenderModule reads it.
    const std::vector<uint8_t> bytes = forge::WriteModule(*module, error);
    std::ofstream out(dir / "t.dat", std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
  }
  const forge::SongTiming timing = forge::TimeSong(*module);
  // Taking the longer time keeps the climax in the render when the stretch is cut short: for 1.5 s
  // against a 2.4 s pass, 2.4 s are rendered.
  const forge::CardRender render =
      forge::RenderModule(dir, "t.dat", std::max(timing.first_pass_s, v.stretch_s));
  return forge::ReportSong("t.dat", *text, *module, timing, render, dir, v.finale);
}

bool Has(const forge::SongReport& report, const std::string& words) {
  for (const std::string& fault : report.faults) {
    if (fault.find(words) != std::string::npos) return true;
  }
  return false;
}

TEST(SongsReportTest, EachRuleFindsItsFaultAndOnlyThat) {
  const forge::SongReport good = Report({});
  for (const std::string& fault : good.faults) ADD_FAILURE() << "the sound song: " << fault;
  EXPECT_EQ(good.sections.size(), 5u);
  EXPECT_GT(good.sections[4].rms_dbfs, good.sections[1].rms_dbfs + 3);

  struct Case {
    const char* what;
    Variant variant;
    const char* fault;
  };
  // The climax is order entry 4 and starts at 4 x 0.48 = 1.92 s, past a stretch of 1.5 s. C3F
  // lifts the verse bass to 63, above the climax's 16, while C04 drops the lead to 4 under that
  // 16. The finale's six entries end at 2.88 s of 9.
  const Case kCases[] = {
      {"the stretch ends before the climax", {.stretch_s = 1.5}, "the arc ends at"},
      {"the climax no louder than the verse", {.verse_volume = "C3F"}, "the climax is not"},
      {"the bass on the right only", {.bass_only_right = true}, "the low end leans"},
      {"the lead far under the bass", {.lead_volume = "C04"}, "the lead is"},
      {"the finale ends long before the fade",
       {.stretch_s = 9.0, .finale = true},
       "before the fade"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const forge::SongReport report = Report(c.variant);
    EXPECT_TRUE(Has(report, c.fault));
    EXPECT_FALSE(Has(good, c.fault));
  }
}

TEST(SongsReportTest, SharedSamplesAreFoundOnlyAcrossModules) {
  const std::vector<int8_t> a = {0, 0, 5, -5}, b = {0, 0, 5, -5}, c = {0, 0, 4, -4};
  const std::vector<forge::SampleBytes> samples = {
      {"one", 1, &a}, {"one", 2, &b}, {"two", 1, &c}, {"three", 4, &b}};
  // The two samples of "one" hold equal bytes but sit in the same module, so that pair is left
  // out; the sample of "two" differs in its last two bytes.
  const std::vector<std::string> shared = forge::SharedSamples(samples);
  ASSERT_EQ(shared.size(), 2u);
  EXPECT_EQ(shared[0], "one sample 1 = three sample 4");
  EXPECT_EQ(shared[1], "one sample 2 = three sample 4");
}

}  // namespace
