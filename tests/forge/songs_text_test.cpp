// The song text parser: rows, notes, samples and effects of track lines, the track
// directives (from, repeat, clear, use), patterns with transpositions, and errors that name
// their line; the stretch, the sections of the form and the roles of samples.
#include "forge/music/song_text.h"

#include <gtest/gtest.h>

namespace {

// Line order matters inside a track: repeat copies rows 0-15 onward before 60-63 is written, and
// use follows row 32 so that it renumbers that row too.
constexpr const char* kSong = R"(# a comment
title "two tracks"
format 6CHN
plays 12.5
stretch 24.3
sample 3 bass "deep one" vol=40 role=bass cutoff=300
track beat
  0/8 C-3 03       # every 8 rows from 0
  4,12 C#2 03 C20
  repeat 16
  60-63 --- .. A01  # keeps the notes already there
end
track copy from beat
  clear 0-15
  32 D-1 03 F06
  use 5
end
pattern 0: beat copy+2 - - - beat-12
section intro 0
section hook 1
order 0 0
)";

TEST(SongTextTest, ReadsEveryConstruct) {
  std::string error;
  const auto song = forge::ParseSongText(kSong, error);
  ASSERT_TRUE(song) << error;
  EXPECT_EQ(song->title, "two tracks");
  EXPECT_EQ(song->signature, "6CHN");
  EXPECT_EQ(song->channels, 6);
  EXPECT_DOUBLE_EQ(song->plays_s, 12.5);
  ASSERT_EQ(song->samples.size(), 1u);
  EXPECT_EQ(song->samples[0].name, "deep one");
  EXPECT_EQ(song->samples[0].volume, 40);
  EXPECT_EQ(song->samples[0].recipe.kind, "bass");
  EXPECT_DOUBLE_EQ(song->samples[0].recipe.params.at("cutoff"), 300);
  EXPECT_EQ(song->samples[0].role, "bass");
  // The role must stay out of the recipe, because Synthesize refuses parameters that a kind does
  // not know.
  EXPECT_EQ(song->samples[0].recipe.params.count("role"), 0u);
  EXPECT_DOUBLE_EQ(song->stretch_s, 24.3);
  ASSERT_EQ(song->sections.size(), 2u);
  EXPECT_EQ(song->sections[1].name, "hook");
  // This 1 means the second order entry; the song has no pattern 1.
  EXPECT_EQ(song->sections[1].first_order, 1);

  const forge::Track& beat = song->tracks.at("beat");
  // Notes count semitones up from C-1 = 0, so C-3 is 24 and C#2 is 12 + 1 = 13.
  const forge::TrackCell kick{24, 3, 0, 0};
  const forge::TrackCell snare{13, 3, 0xC, 0x20};
  for (int row : {0, 8, 16, 24, 40, 56}) EXPECT_EQ(beat.rows[row], kick) << row;
  for (int row : {4, 12, 20, 28, 44}) EXPECT_EQ(beat.rows[row], snare) << row;
  // Row 60 is the snare of row 12 carried on by repeat (12 + 48). The A01 line replaces its C20
  // but leaves note and sample alone; row 61 had neither to keep.
  EXPECT_EQ(beat.rows[60], (forge::TrackCell{13, 3, 0xA, 0x01}));
  EXPECT_EQ(beat.rows[61], (forge::TrackCell{-1, 0, 0xA, 0x01}));
  EXPECT_EQ(beat.rows[1], forge::TrackCell{});

  const forge::Track& copy = song->tracks.at("copy");
  EXPECT_EQ(copy.rows[0], forge::TrackCell{});
  // The 5 comes from use, which renumbers inherited rows but leaves the cleared row 0 empty.
  // Sample 5 is not declared: the parser accepts that, and CompileSong is what refuses it.
  EXPECT_EQ(copy.rows[16], (forge::TrackCell{24, 5, 0, 0}));
  EXPECT_EQ(copy.rows[32], (forge::TrackCell{2, 5, 0xF, 0x06}));

  const auto& refs = song->patterns.at(0);
  ASSERT_EQ(refs.size(), 6u);
  EXPECT_EQ(refs[1].name, "copy");
  EXPECT_EQ(refs[1].transpose, 2);
  EXPECT_TRUE(refs[2].name.empty());
  EXPECT_EQ(refs[5].transpose, -12);
  EXPECT_EQ(song->orders, (std::vector<int>{0, 0}));
}

TEST(SongTextTest, NotesCoverThreeOctaves) {
  EXPECT_EQ(forge::ParseNote("C-1"), 0);
  EXPECT_EQ(forge::ParseNote("A#2"), 22);
  EXPECT_EQ(forge::ParseNote("B-3"), 35);
  // A rest is a successful parse with the value -1, while a note outside the octaves or an unknown
  // letter gives no value.
  EXPECT_EQ(forge::ParseNote("---"), -1);
  EXPECT_FALSE(forge::ParseNote("C-4"));
  EXPECT_FALSE(forge::ParseNote("H-2"));
}

TEST(SongTextTest, ErrorsNameTheLine) {
  struct Case {
    const char* text;
    const char* error;
  };
  // Lines count from 1, and rows end at 63. A missing end shows only when the text runs out, so
  // that error names the track instead of a line. Sections must start at strictly rising order
  // entries, so 2 after 2 is refused.
  const Case kCases[] = {
      {"title \"a\"\nformat 7CHN\n", "line 2: unknown format 7CHN"},
      {"track a\n  64 C-2 01\nend\n", "line 2: expected ROWS NOTE [II] [EPP]"},
      {"track a\n  00 C-4 01\nend\n", "line 2: bad note C-4"},
      {"track a\n  00 C-2 01 G00\nend\n", "line 2: bad effect G00"},
      {"track a\n  00 C-2 01\n", "track \"a\" has no end"},
      {"format M.K.\npattern 0: a b c\n", "line 2: pattern needs one track per channel (4)"},
      {"track a from b\nend\n", "line 1: no track b to start from"},
      {"section verse 2\nsection hook 2\n", "line 2: sections must follow the order list"},
      {"sample 1 bass \"b\" role=drone\n",
       "line 1: role is one of bass, lead, drums, chords, colour"},
  };
  for (const Case& c : kCases) {
    std::string error;
    EXPECT_FALSE(forge::ParseSongText(c.text, error)) << c.text;
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
