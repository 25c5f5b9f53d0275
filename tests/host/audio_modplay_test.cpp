// quirn-modplay's command line and its refusals: each bad call is one line and an exit code,
// before any sound is made.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kModplay = fs::path(QUIRN_BUILD_DIR) / "quirn-modplay";

int RunModplay(const std::string& arguments, std::string& output) {
  FILE* pipe = popen((kModplay.string() + " " + arguments + " 2>&1 </dev/null").c_str(), "r");
  if (pipe == nullptr) return -1;
  std::array<char, 4096> buffer{};
  size_t n = 0;
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) output.append(buffer.data(), n);
  const int status = pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Modplay, BadCallsAreOneLineAndAnExitCode) {
  if (!fs::exists(kModplay)) GTEST_SKIP() << "quirn-modplay is not built";
  const fs::path text = fs::temp_directory_path() / ("quirn-notmod-" + std::to_string(getpid()));
  std::ofstream(text) << "plain text, not a module\n";
  struct Case {
    std::string arguments;
    int exit_code;
    std::string output;
  };
  const Case kCases[] = {
      {"", 2, "quirn-modplay: no module file given (see --help)\n"},
      {"--bogus a.mod", 2, "quirn-modplay: unknown option '--bogus'\n"},
      {"a.mod b.mod", 2, "quirn-modplay: more than one module file ('b.mod')\n"},
      {"--seconds 0 a.mod", 2,
       "quirn-modplay: --seconds: expected a length in seconds above 0, got '0'\n"},
      {"--seconds=x a.mod", 2,
       "quirn-modplay: --seconds: expected a length in seconds above 0, got 'x'\n"},
      {"--machine 386 a.mod", 2,
       "quirn-modplay: --machine: expected 486, isa or instant, got '386'\n"},
      {"a.mod --wav", 2, "quirn-modplay: --wav needs a value\n"},
      {"/nonexistent/a.mod", 1, "quirn-modplay: /nonexistent/a.mod: cannot read the file\n"},
      {text.string(), 1, "quirn-modplay: " + text.string() + ": not a MOD file\n"},
  };
  for (const Case& c : kCases) {
    std::string output;
    EXPECT_EQ(RunModplay(c.arguments, output), c.exit_code) << c.arguments;
    EXPECT_EQ(output, c.output) << c.arguments;
  }
  std::string help;
  EXPECT_EQ(RunModplay("--help", help), 0);
  EXPECT_NE(help.find("--ticks OUT.tsv"), std::string::npos) << help;
  fs::remove(text);
}

// A real four-channel module rendered to a file: it loads, sounds once its samples are in
// card memory, and logs one line per song tick at the default 50 ticks per second.
TEST(Modplay, RendersARealModuleWithItsTickLog) {
  if (!fs::exists(kModplay)) GTEST_SKIP() << "quirn-modplay is not built";
  const fs::path module = fs::path(QUIRN_SOURCE_DIR) / "../shared/data/mods/micromod/Strange.mod";
  if (!fs::exists(module)) GTEST_SKIP() << "no test modules beside the checkout";
  const fs::path dir = fs::temp_directory_path() / ("quirn-modplay-" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::string output;
  ASSERT_EQ(RunModplay(module.string() + " --seconds 3 --wav " + (dir / "out.wav").string() +
                           " --ticks " + (dir / "ticks.tsv").string(),
                       output),
            0)
      << output;
  EXPECT_NE(output.find("4 channels"), std::string::npos) << output;

  std::ifstream wav(dir / "out.wav", std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(wav), {}};
  ASSERT_GT(bytes.size(), 44u);
  // 16-bit stereo at 48 kHz: the last second must carry sound.
  const size_t frames = (bytes.size() - 44) / 4;
  double energy = 0;
  for (size_t f = frames - 48000; f < frames; ++f) {
    const auto left = static_cast<int16_t>(static_cast<uint8_t>(bytes[44 + 4 * f]) |
                                           static_cast<uint8_t>(bytes[45 + 4 * f]) << 8);
    energy += static_cast<double>(left) * left;
  }
  EXPECT_GT(energy / 48000, 100.0 * 100.0);

  std::ifstream ticks(dir / "ticks.tsv");
  std::string line;
  int lines = 0;
  std::getline(ticks, line);
  EXPECT_EQ(line.rfind("time_s\torder\trow\ttick\tspeed\tticks_per_second\tperiod0", 0), 0u);
  while (std::getline(ticks, line)) ++lines;
  EXPECT_NEAR(lines, 150, 3);  // three seconds of song ticks
  fs::remove_all(dir);
}

}  // namespace

// The summary speaks for the player: a signature it knows gives that layout, one it does not
// (it would read the file as 15 samples) is not summarised as a 31-sample module.
TEST(Modplay, TheSummaryKnowsOnlyThePlayersSignatures) {
  if (!fs::exists(kModplay)) GTEST_SKIP() << "quirn-modplay is not built";
  struct Case {
    const char* tag;
    int exit_code;
    std::string expected;  // a line of the output
  };
  const Case kCases[] = {
      {"M.K.", 0, "layout: M.K., 4 channels"},
      {"OCTA", 0, "layout: OCTA, 8 channels"},
      {"FLT8", 1, "not a MOD file"},
      {"M!K!", 1, "not a MOD file"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.tag);
    const int channels = std::string(c.tag) == "OCTA" ? 8 : 4;
    std::vector<uint8_t> bytes(1084 + 64 * 4 * static_cast<size_t>(channels) + 2000, 0);
    std::copy_n("signature test", 14, bytes.begin());
    bytes[20 + 22] = 0x03;  // sample 1: 1000 words, volume 64, no loop
    bytes[20 + 23] = 0xE8;
    bytes[20 + 25] = 64;
    bytes[950] = 1;  // song length 1, order 0 = pattern 0
    std::copy_n(c.tag, 4, bytes.begin() + 1080);
    const fs::path module =
        fs::temp_directory_path() / ("quirn-sig-" + std::to_string(getpid()) + ".mod");
    std::ofstream(module, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    const fs::path wav =
        fs::temp_directory_path() / ("quirn-sig-" + std::to_string(getpid()) + ".wav");
    std::string output;
    EXPECT_EQ(
        RunModplay("--machine instant --seconds 1 --wav " + wav.string() + " " + module.string(),
                   output),
        c.exit_code);
    EXPECT_NE(output.find(c.expected), std::string::npos) << output;
    fs::remove(module);
    fs::remove(wav);
  }
}
