// The song compiler: tracks become pattern cells with their transpositions applied and
// notes turned into periods, samples are synthesised into their slots, and songs that name
// what does not exist, or leave the three octaves, are refused with the reason.
#include "forge/music/song_compiler.h"

#include <gtest/gtest.h>

namespace {

std::optional<forge::Module> Compile(const std::string& text, std::string& error) {
  const auto song = forge::ParseSongText(text, error);
  if (!song) return std::nullopt;
  return forge::CompileSong(*song, error);
}

constexpr const char* kHead = R"(format M.K.
sample 2 chip "chip" vol=30
track tune
  00 C-2 02 C20
  08 B-3 02
  16 --- .. F06
end
)";

TEST(SongsCompilerTest, LaysTracksIntoPatterns) {
  std::string error;
  const auto module = Compile(std::string(kHead) +
                                  "pattern 0: tune - tune-12 -\npattern 1: - - - tune+0\n"
                                  "order 1 0\n",
                              error);
  ASSERT_TRUE(module) << error;
  ASSERT_EQ(module->patterns.size(), 2u);
  EXPECT_EQ(module->orders, (std::vector<uint8_t>{1, 0}));
  const forge::Pattern& p0 = module->patterns[0];
  EXPECT_EQ(p0.At(0, 0).period, 428);
  EXPECT_EQ(p0.At(0, 0).sample, 2);
  EXPECT_EQ(p0.At(0, 0).effect, 0xC);
  EXPECT_EQ(p0.At(0, 0).param, 0x20);
  EXPECT_EQ(p0.At(8, 0).period, 113);
  EXPECT_EQ(p0.At(0, 2).period, 856);  // C-2 an octave down
  EXPECT_EQ(p0.At(8, 2).period, 226);
  EXPECT_EQ(p0.At(16, 2).effect, 0xF);
  EXPECT_EQ(p0.At(16, 2).period, 0);
  EXPECT_EQ(p0.At(0, 1).sample, 0);
  EXPECT_EQ(module->patterns[1].At(8, 3).period, 113);
  // Slot 1 stays empty, slot 2 holds the synthesised loop.
  ASSERT_EQ(module->samples.size(), 2u);
  EXPECT_TRUE(module->samples[0].data.empty());
  EXPECT_GT(module->samples[1].loop_length, 2u);
  EXPECT_EQ(module->samples[1].volume, 30);
}

TEST(SongsCompilerTest, RefusesWhatDoesNotExist) {
  struct Case {
    const char* rest;
    const char* error;
  };
  const Case kCases[] = {
      {"pattern 0: tune+1 - - -\norder 0\n", "pattern 0: tune row 8 leaves C-1..B-3"},
      {"pattern 0: tune-13 - - -\norder 0\n", "pattern 0: tune row 0 leaves C-1..B-3"},
      {"pattern 0: song - - -\norder 0\n", "pattern 0: no track song"},
      {"pattern 1: tune - - -\norder 1\n", "pattern 0 is missing (patterns are numbered from 0)"},
      {"pattern 0: tune - - -\norder 0 1\n", "order entry 1 names no pattern"},
      {"track other\n  00 C-2 07\nend\npattern 0: other - - -\norder 0\n",
       "pattern 0: other uses undeclared sample 7"},
      {"sample 3 chip \"x\" widht=2\npattern 0: tune - - -\norder 0\n",
       "sample 3 (x): kind chip has no parameter \"widht\""},
  };
  for (const Case& c : kCases) {
    std::string error;
    EXPECT_FALSE(Compile(std::string(kHead) + c.rest, error)) << c.rest;
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
