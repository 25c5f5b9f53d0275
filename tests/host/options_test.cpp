// The command line: what good ones turn into, and that every bad one is one line of error.
#include "host/cli/options.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "pc/time.h"

namespace host {
namespace {

// The helper splits a command line at white space and hands the words to ParseOptions, with no
// program name in front; an empty line gives an empty list. The views point into the strings in
// words, which live until the call has returned. Since the split knows no quotes, a test cannot
// pass a value with a space in it, and an empty value needs the form "--timeline=". The tests then
// read the options of a good result or the error text of a bad one.
ParseResult Parse(const std::string& command_line) {
  std::vector<std::string> words;
  std::istringstream in(command_line);
  for (std::string word; in >> word;) words.push_back(word);
  std::vector<std::string_view> views(words.begin(), words.end());
  return ParseOptions(views);
}

TEST(Options, DefaultsWithoutArguments) {
  const ParseResult result = Parse("");
  ASSERT_TRUE(result.ok()) << result.error;
  const Options& options = result.options;
  EXPECT_FALSE(options.headless);
  EXPECT_FALSE(options.help);
  EXPECT_FALSE(options.frames_dir);
  EXPECT_FALSE(options.timeline_file);
  // Unset is not the same as midnight, which is a clock of 0 seconds.
  EXPECT_FALSE(options.clock_s);
  EXPECT_EQ(options.profile, pc::CostProfileId::k486);
  EXPECT_EQ(options.scale, 3);
  EXPECT_FALSE(options.fullscreen);
  // 0 stands for no --every at all; it cannot be typed, as "--every 0" is an error.
  EXPECT_EQ(options.every, 0u);
}

// Each row lists all the checked fields, so it also shows that an option leaves the others at
// their defaults.
TEST(Options, GoodCommandLines) {
  constexpr int64_t kS = pc::kPsPerSecond;
  struct Case {
    const char* command_line;
    std::vector<int64_t> at_ps;
    std::vector<int64_t> keys_ps;
    uint64_t every;
    // The real values run from 0 to 86399, so -1 cannot be mistaken for one.
    int clock_s;  // -1: not given
    pc::CostProfileId profile;
    int scale;
  };
  // The --at times come out sorted and without repeats, while --keys keeps order and repeats:
  // 1,1,0.5 stays three presses with the earliest last. Clock values are seconds since midnight:
  // 07:30:05 is 7 * 3600 + 30 * 60 + 5 = 27005. A value may follow its option after a space or an
  // equals sign, and a repeated --scale takes the last one.
  const Case kCases[] = {
      {"--headless --frames d --at 0.5,2,9.9",
       {kS / 2, 2 * kS, 9 * kS + 9 * kS / 10},
       {},
       0,
       -1,
       pc::CostProfileId::k486,
       3},
      // Sorted and without repeats; ".25" and "3." are numbers of seconds too.
      {"--frames d --at 3.,.25,3", {kS / 4, 3 * kS}, {}, 0, -1, pc::CostProfileId::k486, 3},
      // Picoseconds exactly; digits past the picosecond are ignored.
      {"--frames d --at 0.0000000000019", {1}, {}, 0, -1, pc::CostProfileId::k486, 3},
      {"--frames=d --every=7 --machine=isa", {}, {}, 7, -1, pc::CostProfileId::kIsa, 3},
      {"--frames d --every 1 --at 1", {kS}, {}, 1, -1, pc::CostProfileId::k486, 3},
      {"--keys 1,1,0.5", {}, {kS, kS, kS / 2}, 0, -1, pc::CostProfileId::k486, 3},
      {"--clock 23:59:59 --machine instant", {}, {}, 0, 86399, pc::CostProfileId::kInstant, 3},
      {"--clock 0:0:0", {}, {}, 0, 0, pc::CostProfileId::k486, 3},
      {"--clock 07:30:05 --scale 1 --scale 16", {}, {}, 0, 27005, pc::CostProfileId::k486, 16},
  };
  for (const Case& c : kCases) {
    const ParseResult result = Parse(c.command_line);
    ASSERT_TRUE(result.ok()) << c.command_line << ": " << result.error;
    const Options& options = result.options;
    EXPECT_EQ(options.at_ps, c.at_ps) << c.command_line;
    EXPECT_EQ(options.keys_ps, c.keys_ps) << c.command_line;
    EXPECT_EQ(options.every, c.every) << c.command_line;
    EXPECT_EQ(options.clock_s.value_or(-1), c.clock_s) << c.command_line;
    EXPECT_EQ(options.profile, c.profile) << c.command_line;
    EXPECT_EQ(options.scale, c.scale) << c.command_line;
  }
}

TEST(Options, WindowPresentationAndSound) {
  struct Case {
    const char* command_line;
    bool scale_fit;
    int scale;
    PresentMode present;
    Aspect aspect;
    Filter filter;
    int audio_latency_ms;
    // The filter choice has three states, not two. Without --gus-filter it is on for listening and
    // off for lossless output; "on" or "off" sets both alike.
    bool filter_listening;
    bool filter_lossless;
  };
  // The empty command line pins the defaults: fit is on, yet scale is still 3. A number turns fit
  // off, as --scale 4 does.
  const Case kCases[] = {
      {"", true, 3, PresentMode::kHost, Aspect::kFourThree, Filter::kSharp, 40, true, false},
      {"--scale 4 --present vga --aspect square --filter crt --audio-latency 120", false, 4,
       PresentMode::kVga, Aspect::kSquare, Filter::kCrt, 120, true, false},
      // The last --scale wins; fit keeps the window size of an earlier factor.
      {"--scale 2 --scale fit --filter nearest --gus-filter off", true, 2, PresentMode::kHost,
       Aspect::kFourThree, Filter::kNearest, 40, false, false},
      {"--present host --aspect 4:3 --filter sharp --audio-latency 10 --gus-filter on", true, 3,
       PresentMode::kHost, Aspect::kFourThree, Filter::kSharp, 10, true, true},
  };
  for (const Case& c : kCases) {
    const ParseResult result = Parse(c.command_line);
    ASSERT_TRUE(result.ok()) << c.command_line << ": " << result.error;
    const Options& options = result.options;
    EXPECT_EQ(options.scale_fit, c.scale_fit) << c.command_line;
    EXPECT_EQ(options.scale, c.scale) << c.command_line;
    EXPECT_EQ(options.present, c.present) << c.command_line;
    EXPECT_EQ(options.aspect, c.aspect) << c.command_line;
    EXPECT_EQ(options.filter, c.filter) << c.command_line;
    EXPECT_EQ(options.audio_latency_ms, c.audio_latency_ms) << c.command_line;
    EXPECT_EQ(GusFilterForListening(options), c.filter_listening) << c.command_line;
    EXPECT_EQ(GusFilterForLossless(options), c.filter_lossless) << c.command_line;
  }
}

TEST(Options, FlagsAndPaths) {
  const ParseResult result =
      Parse("--headless --fullscreen --timeline out/run.json --frames shots --every 2");
  // A failed parse must end the test here, since the fields below mean something only for a good
  // result.
  ASSERT_TRUE(result.ok()) << result.error;
  EXPECT_TRUE(result.options.headless);
  EXPECT_TRUE(result.options.fullscreen);
  // The paths are kept as typed, relative ones included; parsing does not need the file or the
  // directory to exist.
  EXPECT_EQ(result.options.timeline_file, std::filesystem::path("out/run.json"));
  EXPECT_EQ(result.options.frames_dir, std::filesystem::path("shots"));
}

TEST(Options, HelpListsEveryOptionOnItsOwnLine) {
  const ParseResult result = Parse("--help");
  ASSERT_TRUE(result.ok());
  EXPECT_TRUE(result.options.help);
  // --help stands alone: the rules tying options together do not apply to it.
  EXPECT_TRUE(Parse("--at 1 --help").ok());
  // The short form is a separate spelling, while other single letters such as -x are still
  // refused.
  EXPECT_TRUE(Parse("-h").options.help);
  // --version too, and it names the program and a version.
  const ParseResult version = Parse("--at 1 --version");
  ASSERT_TRUE(version.ok());
  EXPECT_TRUE(version.options.version);
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(VersionText().rfind("quirn ", 0), 0u);
  // The text must be longer than the name, a space and a newline, so an empty version fails.
  EXPECT_GT(VersionText().size(), std::string("quirn \n").size());
  EXPECT_FALSE(Parse("-x").ok());
  const std::string help = HelpText();
  for (const char* option :
       {"--headless", "--frames DIR", "--at T,...", "--every N", "--timeline FILE", "--keys T,...",
        "--clock HH:MM:SS", "--machine 486|isa|instant", "--scale N|fit", "--aspect 4:3|square",
        "--filter sharp|nearest|crt", "--present host|vga", "--audio-latency MS",
        "--gus-filter on|off", "--fullscreen", "--help", "--version"}) {
    // The two leading spaces are the indent of an option's line and keep a mention inside another
    // word or after a single space from matching.
    const size_t at = help.find(std::string("  ") + option);
    ASSERT_NE(at, std::string::npos) << option;
    const size_t line_end = help.find('\n', at);
    // The distance counts the two spaces of indent and the option itself, so more than 8
    // characters must follow on the same line, padding included.
    EXPECT_GT(line_end - at, std::string(option).size() + 10) << option << " has no help text";
  }
  for (const char* key :
       {"Tab (held)", "P, Pause", "Page Down/Up", "Home", "F1", "F12", "Ctrl+Q"}) {
    EXPECT_NE(help.find(std::string("  ") + key), std::string::npos) << key;
  }
}

// The expected text is only a part of the message, so a row may leave out the tail, such as the
// "got" value, where another row already covers it.
TEST(Options, BadCommandLinesGiveOneLineOfError) {
  struct Case {
    const char* command_line;
    const char* error_part;
  };
  // Rows about a bad --at or --every value also give --frames d, so that the missing directory is
  // not what is wrong with them. A value may start with a minus: -1 after --at is read as a time
  // and refused as negative, not taken for an option. 99999999 seconds would be about 1e20 ps,
  // beyond the 9.2e18 or so that an int64_t holds. The empty time in 1,,2 is an error, not
  // skipped.
  const Case kCases[] = {
      {"--no-such-option", "unknown option '--no-such-option'"},
      {"-x", "unknown option '-x'"},  // -h is --help now
      {"stray", "unexpected argument 'stray'"},
      {"--machine 386", "--machine: expected 486, isa or instant, got '386'"},
      {"--machine", "--machine needs a value"},
      {"--frames d --at -1", "--at: negative time '-1'"},
      {"--frames d --at 1,-0.5", "negative time '-0.5'"},
      {"--frames d --at 1,,2", "--at: bad time ''"},
      {"--frames d --at 1e3", "--at: bad time '1e3'"},
      {"--frames d --at .", "--at: bad time '.'"},
      {"--frames d --at 1.2.3", "bad time '1.2.3'"},
      {"--frames d --at 99999999", "bad time"},
      {"--keys x", "--keys: bad time 'x'"},
      {"--keys -2", "--keys: negative time"},
      {"--at 1", "--at needs --frames DIR"},
      {"--every 5", "--every needs --frames DIR"},
      {"--frames d", "--frames needs --at T,... or --every N"},
      {"--frames d --every 0", "--every: expected a whole number of frames from 1 up, got '0'"},
      {"--frames d --every -3", "--every: expected a whole number"},
      {"--frames d --every 2x", "--every: expected a whole number"},
      {"--scale 0", "--scale: expected fit or a whole number from 1 to 16, got '0'"},
      {"--scale 17", "--scale: expected fit or a whole number from 1 to 16"},
      {"--scale two", "--scale: expected fit or a whole number"},
      {"--present gl", "--present: expected host or vga, got 'gl'"},
      {"--aspect 16:9", "--aspect: expected 4:3 or square, got '16:9'"},
      {"--filter linear", "--filter: expected sharp, nearest or crt, got 'linear'"},
      {"--audio-latency 9", "--audio-latency: expected milliseconds from 10 to 500, got '9'"},
      {"--audio-latency 501", "--audio-latency: expected milliseconds from 10 to 500"},
      {"--gus-filter yes", "--gus-filter: expected on or off, got 'yes'"},
      {"--clock 24:00:00", "--clock: expected a time of day HH:MM:SS, got '24:00:00'"},
      {"--clock 12:60:00", "--clock: expected a time of day"},
      {"--clock 12:00", "--clock: expected a time of day"},
      {"--clock 12:00:00:00", "--clock: expected a time of day"},
      {"--clock 1:2:x", "--clock: expected a time of day"},
      {"--headless=yes", "--headless takes no value"},
      {"--timeline", "--timeline needs a value (FILE)"},
      {"--timeline=", "--timeline: expected a file name"},
  };
  for (const Case& c : kCases) {
    const ParseResult result = Parse(c.command_line);
    // Without an error there is no message to look at, so the test ends at the first line wrongly
    // accepted.
    ASSERT_FALSE(result.ok()) << c.command_line;
    EXPECT_EQ(result.error.rfind("quirn: ", 0), 0u) << result.error;
    EXPECT_NE(result.error.find(c.error_part), std::string::npos)
        << c.command_line << " gave: " << result.error;
    // The message comes without a newline of its own, not even at the end.
    EXPECT_EQ(result.error.find('\n'), std::string::npos) << result.error;
  }
}

}  // namespace
}  // namespace host
