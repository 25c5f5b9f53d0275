// The WAV file: its header fields, the sizes filled in at the end, the samples as written,
// the one-line failures in the caller's name; and the card's output recorded into one, at the
// card's own rate or converted.
#include "host/audio/wav_writer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <vector>

#include "host/audio/audio_sinks.h"
#include "pc/time.h"

namespace host {
namespace {

namespace fs = std::filesystem;

uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24;
}
uint16_t Le16(const std::vector<uint8_t>& b, size_t at) {
  return uint16_t(b[at] | b[at + 1] << 8);
}

std::vector<uint8_t> ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(WavWriter, HeaderFields) {
  struct Case {
    int rate_hz;
    uint64_t frames;
  };
  const Case kCases[] = {{48'000, 0}, {30'870, 12345}, {44'100, 1}};
  for (const Case& c : kCases) {
    std::vector<uint8_t> h(kWavHeaderBytes);
    BuildWavHeader(c.rate_hz, c.frames, h.data());
    EXPECT_EQ(std::string(h.begin(), h.begin() + 4), "RIFF");
    EXPECT_EQ(Le32(h, 4), 36 + c.frames * 4);
    EXPECT_EQ(std::string(h.begin() + 8, h.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(Le32(h, 16), 16u);
    EXPECT_EQ(Le16(h, 20), 1);  // PCM
    EXPECT_EQ(Le16(h, 22), 2);
    EXPECT_EQ(Le32(h, 24), uint32_t(c.rate_hz));
    EXPECT_EQ(Le32(h, 28), uint32_t(c.rate_hz) * 4);
    EXPECT_EQ(Le16(h, 32), 4);
    EXPECT_EQ(Le16(h, 34), 16);
    EXPECT_EQ(std::string(h.begin() + 36, h.begin() + 40), "data");
    EXPECT_EQ(Le32(h, 40), c.frames * 4);
  }
}

TEST(WavWriter, StreamRoundTrip) {
  const fs::path path = fs::temp_directory_path() / ("quirn-wav-" + std::to_string(getpid()));
  WavWriter writer;
  ASSERT_TRUE(writer.Open(path, 30'870)) << writer.error();
  const int16_t first[] = {1, -1, 32767, -32768};
  const int16_t second[] = {0x1234, -2};
  writer.Write(first, 2);
  writer.Write(second, 1);
  ASSERT_TRUE(writer.Close()) << writer.error();
  const std::vector<uint8_t> bytes = ReadAll(path);
  ASSERT_EQ(bytes.size(), kWavHeaderBytes + 12);
  EXPECT_EQ(Le32(bytes, 4), 36u + 12);
  EXPECT_EQ(Le32(bytes, 24), 30'870u);
  EXPECT_EQ(Le32(bytes, 40), 12u);
  const int16_t expected[] = {1, -1, 32767, -32768, 0x1234, -2};
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(int16_t(Le16(bytes, 44 + 2 * i)), expected[i]) << i;
  fs::remove(path);
}

TEST(WavWriter, FailuresAreOneLineInTheCallersName) {
  struct Case {
    const char* program;  // nullptr: the default
    std::string prefix;
  };
  const Case kCases[] = {{nullptr, "quirn: "}, {"quirn-modplay", "quirn-modplay: "}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.prefix);
    const auto open = [&c](WavWriter& writer, const char* path) {
      return c.program ? writer.Open(path, 48'000, c.program) : writer.Open(path, 48'000);
    };
    WavWriter writer;
    EXPECT_FALSE(open(writer, "/nonexistent-dir/x.wav"));
    EXPECT_EQ(writer.error(),
              c.prefix + "/nonexistent-dir/x.wav: the folder /nonexistent-dir does not exist");
    // A device is never replaced by a file.
    if (fs::exists("/dev/full")) {
      WavWriter full;
      EXPECT_FALSE(open(full, "/dev/full"));
      EXPECT_EQ(full.error(), c.prefix + "/dev/full: is a device, not a file: not replaced");
    }
  }
}

// Card blocks as the card delivers them: each starts where the one before it ended.
class BlockFeed {
 public:
  explicit BlockFeed(pc::MachineObserver& sink) : sink_(sink) {}
  // frame_count frames at rate_hz: a 1 kHz sine at amplitude (0: silence).
  void Add(int rate_hz, size_t frame_count, double amplitude) {
    std::vector<int16_t> samples(2 * frame_count);
    for (size_t i = 0; i < frame_count; ++i) {
      const double t = pc::PsToSeconds(start_ps_ + pc::PeriodsToPs(int64_t(i), rate_hz));
      samples[2 * i] = int16_t(std::lround(amplitude * std::sin(2 * std::numbers::pi * 1000 * t)));
      samples[2 * i + 1] = int16_t(-samples[2 * i]);
    }
    sink_.OnAudio({rate_hz, start_ps_, samples.data(), frame_count});
    for (int16_t v : samples) all.push_back(v);
    start_ps_ += pc::PeriodsToPs(int64_t(frame_count), rate_hz);
  }
  int64_t start_ps() const { return start_ps_; }
  std::vector<int16_t> all;  // every sample fed

 private:
  pc::MachineObserver& sink_;
  int64_t start_ps_ = 0;
};

struct Recorded {
  uint32_t rate_hz;
  std::vector<int16_t> samples;
};

Recorded ReadRecording(const fs::path& path) {
  const std::vector<uint8_t> bytes = ReadAll(path);
  Recorded recorded{bytes.size() >= kWavHeaderBytes ? Le32(bytes, 24) : 0, {}};
  for (size_t at = kWavHeaderBytes; at + 1 < bytes.size(); at += 2) {
    recorded.samples.push_back(int16_t(Le16(bytes, at)));
  }
  return recorded;
}

// At the card's rate: the power-on card's silence (44.1 kHz) and the player's silence before
// the first note count as time only; from the first sound on the file holds the card's very
// frames, at the rate the header states. A stretch at another voice count comes back at the
// file's rate, keeping time.
TEST(CardWavRecorder, CardRateHoldsTheCardsFramesFromItsFirstSound) {
  const fs::path path = fs::temp_directory_path() / ("quirn-card-" + std::to_string(getpid()));
  CardWavRecorder recorder;
  ASSERT_TRUE(recorder.Open(path, "quirn-modplay")) << recorder.error();
  BlockFeed feed(recorder);
  feed.Add(44'100, 2, 0);
  feed.Add(30'870, 3000, 0);
  const int64_t sound_ps = feed.start_ps();
  const size_t before = feed.all.size();
  feed.Add(30'870, 309, 8000);
  feed.Add(30'870, 30'870 - 309, 8000);
  const std::vector<int16_t> sound(feed.all.begin() + long(before), feed.all.end());
  feed.Add(19'293, 19'293 / 2, 8000);  // half a second at 32 voices
  const int64_t back_ps = feed.start_ps();
  const size_t back_at = feed.all.size();
  feed.Add(30'870, 30'870 / 2, 8000);
  const std::vector<int16_t> back(feed.all.begin() + long(back_at), feed.all.end());
  ASSERT_TRUE(recorder.Finish()) << recorder.error();

  const Recorded recorded = ReadRecording(path);
  EXPECT_EQ(recorded.rate_hz, 30'870u);
  const size_t lead_frames = size_t(sound_ps * 30'870 / pc::kPsPerSecond);
  ASSERT_GE(recorded.samples.size(), 2 * lead_frames + sound.size());
  EXPECT_TRUE(std::all_of(recorded.samples.begin(),
                          recorded.samples.begin() + long(2 * lead_frames),
                          [](int16_t v) { return v == 0; }));
  EXPECT_TRUE(
      std::equal(sound.begin(), sound.end(), recorded.samples.begin() + long(2 * lead_frames)))
      << "not the card's frames";
  // Back at the file's rate the card's frames come as they are again, where their time says.
  ASSERT_GE(recorded.samples.size(), back.size());
  EXPECT_TRUE(std::equal(back.begin(), back.end(), recorded.samples.end() - long(back.size())));
  EXPECT_NEAR(double((recorded.samples.size() - back.size()) / 2),
              double(back_ps) * 30'870 / pc::kPsPerSecond, 1);
  fs::remove(path);
}

TEST(CardWavRecorder, SilenceOnlyStatesItsRateAndLength) {
  const fs::path path = fs::temp_directory_path() / ("quirn-silent-" + std::to_string(getpid()));
  struct Case {
    int rate_hz;  // 0: no block at all
    size_t frames;
    uint32_t header_rate_hz;
  };
  const Case kCases[] = {{30'870, 30'870, 30'870}, {19'293, 1000, 19'293}, {0, 0, 44'100}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.rate_hz);
    CardWavRecorder recorder;
    ASSERT_TRUE(recorder.Open(path));
    BlockFeed feed(recorder);
    if (c.rate_hz > 0) feed.Add(c.rate_hz, c.frames, 0);
    ASSERT_TRUE(recorder.Finish()) << recorder.error();
    const Recorded recorded = ReadRecording(path);
    EXPECT_EQ(recorded.rate_hz, c.header_rate_hz);
    EXPECT_NEAR(double(recorded.samples.size() / 2), double(c.frames), 1);
  }
  fs::remove(path);
}

// At a chosen rate the recorder is the show's own 48 kHz recorder, byte for byte, lead-in and
// voice-count changes included; at 44.1 kHz it lasts as long.
TEST(CardWavRecorder, ConvertedRatesMatchTheHostsRecording) {
  const fs::path dir = fs::temp_directory_path() / ("quirn-rates-" + std::to_string(getpid()));
  fs::create_directories(dir);
  CardWavRecorder at48(48'000), at44(44'100);
  WavRecorder host;
  ASSERT_TRUE(at48.Open(dir / "48.wav") && at44.Open(dir / "44.wav") &&
              host.Open(dir / "host.wav"));
  struct Fan : pc::MachineObserver {
    std::vector<pc::MachineObserver*> sinks;
    void OnAudio(const pc::AudioBlock& block) override {
      for (pc::MachineObserver* sink : sinks) sink->OnAudio(block);
    }
  } fan;
  fan.sinks = {&at48, &at44, &host};
  BlockFeed feed(fan);
  feed.Add(44'100, 2, 0);
  feed.Add(30'870, 20'000, 0);
  feed.Add(30'870, 30'870, 8000);
  feed.Add(19'293, 5000, 8000);
  feed.Add(30'870, 5000, 8000);
  ASSERT_TRUE(at48.Finish() && at44.Finish() && host.Finish());
  EXPECT_TRUE(ReadAll(dir / "48.wav") == ReadAll(dir / "host.wav"));
  const Recorded r44 = ReadRecording(dir / "44.wav");
  EXPECT_EQ(r44.rate_hz, 44'100u);
  EXPECT_NEAR(double(r44.samples.size() / 2), double(feed.start_ps()) * 44'100 / pc::kPsPerSecond,
              4);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace host
