// quirn-modplay's command line and its refusals (each bad call is one line and an exit code,
// before any sound is made), and what its WAV files hold at each rate.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

#include "host/audio/audio_sinks.h"
#include "music/music.h"
#include "pc/gus/gus.h"
#include "pc/machine.h"
#include "support/run_program.h"
#include "support/test_modules.h"

namespace {

namespace fs = std::filesystem;

const fs::path kModplay = fs::path(QUIRN_BUILD_DIR) / "quirn-modplay";

int RunModplay(const std::string& arguments, std::string& output) {
  return testing_support::RunCapturingOutput(kModplay.string() + " " + arguments + " </dev/null",
                                             output);
}

struct WavFile {
  int rate_hz = 0;
  std::vector<int16_t> samples;  // interleaved left, right
  std::string bytes;             // the whole file
};

WavFile ReadWav(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  WavFile wav;
  wav.bytes.assign(std::istreambuf_iterator<char>(in), {});
  if (wav.bytes.size() < 44) return wav;
  const auto byte = [&wav](size_t at) { return uint32_t(uint8_t(wav.bytes[at])); };
  wav.rate_hz = int(byte(24) | byte(25) << 8 | byte(26) << 16 | byte(27) << 24);
  wav.samples.resize((wav.bytes.size() - 44) / 2);
  for (size_t i = 0; i < wav.samples.size(); ++i) {
    wav.samples[i] = int16_t(byte(44 + 2 * i) | byte(45 + 2 * i) << 8);
  }
  return wav;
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
      {"--rate 22050 a.mod", 2,
       "quirn-modplay: --rate: expected card, 44100 or 48000, got '22050'\n"},
      {"--rate=card44100 a.mod", 2,
       "quirn-modplay: --rate: expected card, 44100 or 48000, got 'card44100'\n"},
      {"/nonexistent/a.mod", 1, "quirn-modplay: /nonexistent/a.mod: cannot read the file\n"},
      {text.string(), 1, "quirn-modplay: " + text.string() + ": not a module\n"},
  };
  for (const Case& c : kCases) {
    std::string output;
    EXPECT_EQ(RunModplay(c.arguments, output), c.exit_code) << c.arguments;
    EXPECT_EQ(output, c.output) << c.arguments;
  }
  std::string help;
  EXPECT_EQ(RunModplay("--help", help), 0);
  EXPECT_NE(help.find("--ticks OUT.tsv"), std::string::npos) << help;
  EXPECT_NE(help.find("--rate card|44100|48000"), std::string::npos) << help;
  fs::remove(text);
}

// A real four-channel module rendered to a file: it loads, sounds once its samples are in
// card memory, and logs one line per song tick at the default 50 ticks per second.
TEST(Modplay, RendersARealModuleWithItsTickLog) {
  ASSERT_TRUE(fs::exists(kModplay)) << "quirn-modplay is not built";
  const fs::path module = testing_support::TestModulesDir() / "micromod/Strange.mod";
  ASSERT_TRUE(fs::exists(module)) << "missing test module " << module;
  const fs::path dir = fs::temp_directory_path() / ("quirn-modplay-" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::string output;
  ASSERT_EQ(RunModplay(module.string() + " --seconds 3 --wav " + (dir / "out.wav").string() +
                           " --ticks " + (dir / "ticks.tsv").string(),
                       output),
            0)
      << output;
  EXPECT_NE(output.find("4 channels"), std::string::npos) << output;

  // 16-bit stereo at the card's rate for the player's 20 voices: the last second sounds.
  const WavFile wav = ReadWav(dir / "out.wav");
  ASSERT_EQ(wav.rate_hz, 30'870);
  const size_t frames = wav.samples.size() / 2;
  ASSERT_GT(frames, size_t{30'870});
  double energy = 0;
  for (size_t f = frames - 30'870; f < frames; ++f) {
    energy += double(wav.samples[2 * f]) * wav.samples[2 * f];
  }
  EXPECT_GT(energy / 30'870, 100.0 * 100.0);

  std::ifstream ticks(dir / "ticks.tsv");
  std::string line;
  int lines = 0;
  std::getline(ticks, line);
  EXPECT_EQ(line.rfind("time_s\torder\trow\ttick\tspeed\tticks_per_second\tperiod0", 0), 0u);
  while (std::getline(ticks, line)) ++lines;
  EXPECT_NEAR(lines, 150, 3);  // three seconds of song ticks
  fs::remove_all(dir);
}

// One pattern whose first row starts sample 1 on channel 0: a slow sine of 100 samples a
// cycle (about 83 Hz at period 428), looped, so the module sounds from its first row on.
std::vector<uint8_t> SineNoteModule() {
  constexpr size_t kSampleBytes = 2000;
  std::vector<uint8_t> bytes(1084 + 1024 + kSampleBytes, 0);
  std::copy_n("sine note", 9, bytes.begin());
  bytes[20 + 22] = 0x03;  // sample 1: 1000 words, volume 64, looped over all of it
  bytes[20 + 23] = 0xE8;
  bytes[20 + 25] = 64;
  bytes[20 + 28] = 0x03;
  bytes[20 + 29] = 0xE8;
  bytes[950] = 1;  // song length 1, order 0 = pattern 0
  std::copy_n("M.K.", 4, bytes.begin() + 1080);
  bytes[1084] = 0x01;  // period 428
  bytes[1085] = 0xAC;
  bytes[1086] = 0x10;  // sample 1, no effect
  for (size_t i = 0; i < kSampleBytes; ++i) {
    bytes[1084 + 1024 + i] =
        uint8_t(int8_t(std::lround(100 * std::sin(2 * std::numbers::pi * double(i) / 100))));
  }
  return bytes;
}

// The card's blocks as they come.
class BlockCapture : public pc::MachineObserver {
 public:
  struct Block {
    int rate_hz;
    int64_t start_ps;
    std::vector<int16_t> samples;
  };
  void OnAudio(const pc::AudioBlock& block) override {
    blocks.push_back(
        {block.rate_hz, block.start_ps, {block.samples, block.samples + 2 * block.frame_count}});
  }
  std::vector<Block> blocks;
};

uint64_t FramesUntil(int64_t time_ps, int rate_hz) {
  return uint64_t(static_cast<__int128>(time_ps) * rate_hz / pc::kPsPerSecond);
}

double MeanSquare(const std::vector<int16_t>& samples) {
  double sum = 0;
  for (int16_t v : samples) sum += double(v) * v;
  return samples.empty() ? 0 : sum / double(samples.size());
}

// quirn-modplay --machine instant --seconds 2 --wav at each rate against the same run on this
// process's own machine: the card's blocks as they came, and the 48 kHz recording the show's
// host makes of them (WavRecorder). With --keep-load the file holds the whole run from
// virtual time 0; without, it starts at the song's first tick and lasts exactly the length
// asked for. Either way the last half second fades out to silence.
TEST(Modplay, WavRatesAndLengthsMatchTheCardsOutput) {
  ASSERT_TRUE(fs::exists(kModplay)) << "quirn-modplay is not built";
  const fs::path dir =
      fs::temp_directory_path() / ("quirn-modplay-rates-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const fs::path module = dir / "sine.mod";
  const std::vector<uint8_t> bytes = SineNoteModule();
  std::ofstream(module, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));

  BlockCapture card;
  int64_t song_start_ps = 0;
  {
    pc::MachineConfig config;
    config.profile = pc::CostProfileId::kInstant;
    config.dos_directory = dir;
    config.executable_path = module;
    pc::Machine machine(config);
    pc::ScopedCurrentMachine current(machine);
    host::WavRecorder host_wav;
    ASSERT_TRUE(host_wav.Open(dir / "host.wav")) << host_wav.error();
    machine.AddObserver(&card);
    machine.AddObserver(&host_wav);
    music::ResetPlayerState();
    music::PlayModule("QUIRN.EXE");
    ASSERT_TRUE(music::g_player.ModuleLoaded);
    song_start_ps = machine.now_ps();
    while (machine.now_ps() - song_start_ps < 2 * pc::kPsPerSecond) machine.Delay(pc::kPsPerMs);
    music::StopModule();
    machine.gus().Flush();
    machine.RemoveObserver(&host_wav);
    machine.RemoveObserver(&card);
    ASSERT_TRUE(host_wav.Finish()) << host_wav.error();
  }
  // The card's frames from virtual time 0: the silence before its first sound, then its
  // blocks.
  const auto first_sound = std::find_if(card.blocks.begin(), card.blocks.end(), [](const auto& b) {
    return std::any_of(b.samples.begin(), b.samples.end(), [](int16_t v) { return v != 0; });
  });
  ASSERT_NE(first_sound, card.blocks.end());
  std::vector<int16_t> card_frames(2 * FramesUntil(first_sound->start_ps, first_sound->rate_hz), 0);
  for (auto b = first_sound; b != card.blocks.end(); ++b) {
    ASSERT_EQ(b->rate_hz, 30'870);
    card_frames.insert(card_frames.end(), b->samples.begin(), b->samples.end());
  }
  const int64_t end_ps = song_start_ps + 2 * pc::kPsPerSecond;
  const int64_t fade_ps = pc::kPsPerSecond / 2;

  struct Case {
    const char* options;
    int rate_hz;
    bool keep_load;
  };
  const Case kCases[] = {{"--keep-load", 30'870, true},
                         {"--keep-load --rate card", 30'870, true},
                         {"--keep-load --rate 44100", 44'100, true},
                         {"--keep-load --rate=48000", 48'000, true},
                         {"", 30'870, false},
                         {"--rate 48000", 48'000, false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.options);
    const fs::path out = dir / "out.wav";
    std::string output;
    ASSERT_EQ(RunModplay(std::string(c.options) + " --machine instant --seconds 2 --wav " +
                             out.string() + " " + module.string(),
                         output),
              0)
        << output;
    const WavFile wav = ReadWav(out);
    EXPECT_EQ(wav.rate_hz, c.rate_hz);
    const int64_t origin_ps = c.keep_load ? 0 : song_start_ps;
    // As long as the run asked for (converters round to a frame).
    EXPECT_NEAR(double(wav.samples.size() / 2), double(FramesUntil(end_ps - origin_ps, c.rate_hz)),
                2);
    // Before the fade: the card's own frames, or a faithful conversion of them.
    const size_t unfaded = 2 * FramesUntil(end_ps - fade_ps - origin_ps, c.rate_hz);
    ASSERT_GT(wav.samples.size(), unfaded);
    const size_t skipped = 2 * FramesUntil(origin_ps, 30'870);
    if (c.rate_hz == 30'870) {
      EXPECT_TRUE(std::equal(wav.samples.begin(), wav.samples.begin() + long(unfaded),
                             card_frames.begin() + long(skipped)))
          << "not the card's own frames";
    } else {
      const std::vector<int16_t> head(wav.samples.begin(), wav.samples.begin() + long(unfaded));
      const std::vector<int16_t> card_head(
          card_frames.begin() + long(skipped),
          card_frames.begin() + long(skipped + unfaded * 30'870 / c.rate_hz));
      EXPECT_NEAR(MeanSquare(head) / MeanSquare(card_head), 1.0, 0.01);
    }
    if (c.rate_hz == 48'000 && c.keep_load) {
      // The host's own 48 kHz recording, up to the fade (less the converter's lookahead).
      const std::string host = ReadWav(dir / "host.wav").bytes;
      const size_t compared = 44 + 2 * (unfaded - 2 * 96);
      ASSERT_GT(host.size(), compared);
      EXPECT_EQ(wav.bytes.substr(44, compared - 44), host.substr(44, compared - 44))
          << "not the host's 48 kHz bytes";
    }
    // The fade: the last tenth of a second is far quieter than the sound before the fade.
    const size_t tail = 2 * size_t(c.rate_hz / 10);
    const std::vector<int16_t> last(wav.samples.end() - long(tail), wav.samples.end());
    const std::vector<int16_t> before(wav.samples.begin() + long(unfaded - tail),
                                      wav.samples.begin() + long(unfaded));
    EXPECT_LT(MeanSquare(last), MeanSquare(before) / 50);
  }
  fs::remove_all(dir);
}
}  // namespace

// The summary speaks for the player: a signature it knows gives that layout; another
// tracker's signature is named as unsupported (the player would read the file as 15
// samples, which it is not); a module whose data is cut short plays with one warning.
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
      {"FLT8", 1, "quirn-modplay: MODULE: unsupported signature FLT8\n"},
      {"M!K!", 1, "quirn-modplay: MODULE: unsupported signature M!K!\n"},
      {"CD81", 1, "quirn-modplay: MODULE: unsupported signature CD81\n"},
      {"12CH", 1, "quirn-modplay: MODULE: unsupported signature 12CH\n"},
      // 2000 bytes of sample data missing.
      {"M.K. cut", 0,
       "quirn-modplay: MODULE: warning: the file ends 2000 bytes short of its patterns and "
       "samples; the missing part plays as silence\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.tag);
    const int channels = std::string(c.tag) == "OCTA" ? 8 : 4;
    const bool cut = std::string(c.tag).ends_with(" cut");
    std::vector<uint8_t> bytes(1084 + 64 * 4 * static_cast<size_t>(channels) + (cut ? 0 : 2000), 0);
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
    std::string expected = c.expected;
    if (const size_t at = expected.find("MODULE"); at != expected.npos) {
      expected.replace(at, 6, module.string());
    }
    EXPECT_NE(output.find(expected), std::string::npos) << output;
    EXPECT_EQ(fs::exists(wav), c.exit_code == 0);
    fs::remove(module);
    fs::remove(wav);
  }
}
