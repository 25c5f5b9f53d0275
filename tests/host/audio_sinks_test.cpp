// The observers that carry the card's output away: into the device ring with a lead-in of
// silence, and into a WAV file aligned to virtual time 0.
#include "host/audio/audio_sinks.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "pc/time.h"
#include "support/run_program.h"

namespace host {
namespace {

namespace fs = std::filesystem;

// The block only points into `samples`, so the vector must outlive every use of it. Samples are
// interleaved left and right, hence half as many frames as values.
pc::AudioBlock Block(int rate_hz, int64_t start_ps, const std::vector<int16_t>& samples) {
  return pc::AudioBlock{rate_hz, start_ps, samples.data(), samples.size() / 2};
}

TEST(AudioFeed, LeadInThenTheSoundAndNothingLost) {
  auto ring = std::make_unique<AudioRing>();
  AudioFeed feed(*ring);
  const std::vector<int16_t> tone(2 * 4800, 9000);  // a constant level: easy to find
  feed.OnAudio(Block(48'000, 0, tone));
  StereoFrame out[kAudioLeadFrames];
  // FillAudio returns only the frames it took from the ring, so a full count shows that the zeros
  // checked next were queued as silence and are not padding for an empty ring.
  ASSERT_EQ(FillAudio(*ring, out, int(kAudioLeadFrames)), int(kAudioLeadFrames));
  for (const StereoFrame& f : out) ASSERT_EQ(f.left | f.right, 0);
  // Then the level (after the converter's own short rise).
  std::vector<StereoFrame> rest(8192);
  const int got = FillAudio(*ring, rest.data(), int(rest.size()));
  EXPECT_GT(got, 4000);
  // Frames from `got` on are padding, so the level is read 100 frames before that point, well past
  // the rise at the start.
  EXPECT_NEAR(rest[got - 100].left, 9000, 30);
  EXPECT_EQ(feed.dropped_frames(), 0u);
}

TEST(AudioFeed, HoldsBackWhatTheRingCannotTakeAndDropsOnlyBeyondASecond) {
  auto ring = std::make_unique<AudioRing>();
  AudioFeed feed(*ring);
  // A quarter of a second at 48 kHz. Three blocks make 36,000 frames, more than the ring holds but
  // less than a second, so the excess must wait as pending and none may be dropped.
  const std::vector<int16_t> block(2 * 12'000, 100);
  for (int i = 0; i < 3; ++i) feed.OnAudio(Block(48'000, 0, block));
  EXPECT_EQ(ring->size(), AudioRing::capacity());
  EXPECT_GT(feed.pending_frames(), 0u);
  EXPECT_EQ(feed.dropped_frames(), 0u);
  std::vector<StereoFrame> sink(AudioRing::capacity());
  FillAudio(*ring, sink.data(), int(sink.size()));
  // The ring is empty now. Drain moves the held-back frames into it without a new block having to
  // arrive.
  feed.Drain();
  EXPECT_GT(ring->size(), 0u);
  // A device that never plays: the feed keeps only the newest second.
  for (int i = 0; i < 10; ++i) feed.OnAudio(Block(48'000, 0, block));
  EXPECT_LE(feed.pending_frames(), kAudioMaxPendingFrames);
  EXPECT_GT(feed.dropped_frames(), 0u);
}

TEST(AudioFeed, MutedQueuesNothingAndAfterAFlushTheSoundStartsAfreshFadingIn) {
  auto ring = std::make_unique<AudioRing>();
  Playout playout;
  // The feed gets the playout so that its Flush reaches the reading side, and a lead-in of 64
  // frames, which the checks below count on.
  AudioFeed feed(*ring, &playout, 64);
  const std::vector<int16_t> tone(2 * 4800, 9000);
  feed.set_muted(true);
  feed.OnAudio(Block(48'000, 0, tone));
  EXPECT_EQ(feed.queued_frames(), 0u);
  feed.set_muted(false);
  feed.OnAudio(Block(48'000, 0, tone));
  // Read before the flush, this is the number of frames that the flush has to drop.
  const uint64_t before_flush = feed.pushed_frames();
  ASSERT_GT(before_flush, 4000u);
  feed.Flush();
  feed.OnAudio(Block(48'000, 0, tone));
  // The device drops what came before the flush; then a lead-in of silence, a rise and the
  // level.
  std::vector<StereoFrame> out(before_flush);
  // This Fill carries out the flush: it fades out, discards the older frames and leaves in the
  // ring only what was pushed afterwards.
  playout.Fill(*ring, out.data(), int(before_flush), 0);
  out.assign(64 + 2000, StereoFrame{});
  ASSERT_EQ(FillAudio(*ring, out.data(), int(out.size())), int(out.size()));
  for (int i = 0; i < 64; ++i) ASSERT_EQ(out[i].left, 0) << i;
  // Equal neighbours are allowed, as rounding can repeat a value in a slow rise. The next check,
  // under 1000 of 9000 ten frames in, rules out a hard start.
  for (int i = 65; i < 64 + kAudioFadeFrames; ++i) ASSERT_GE(out[i].left, out[i - 1].left) << i;
  EXPECT_LT(out[64 + 10].left, 1000);
  EXPECT_NEAR(out[64 + kAudioFadeFrames + 100].left, 9000, 30);
}

TEST(WavRecorder, TheCardsLowPassTakesTheTopOffOnlyWhenAskedFor) {
  // A tone at 12 kHz, well above the corner, at the card's 30,870 Hz.
  std::vector<int16_t> tone(2 * 30'870 / 2);
  // Half a second, 15,435 frames, with the same value in both channels, so reading the left one is
  // enough later.
  for (size_t i = 0; i < tone.size() / 2; ++i) {
    tone[2 * i] = tone[2 * i + 1] = int16_t(10000 * std::sin(2 * M_PI * 12'000 * i / 30'870.0));
  }
  auto peak_of = [&](bool low_pass) {
    const fs::path path =
        fs::temp_directory_path() / ("quirn-lp-" + std::to_string(getpid()) + ".wav");
    WavRecorder recorder(low_pass);
    EXPECT_TRUE(recorder.Open(path));
    recorder.OnAudio(Block(30'870, 0, tone));
    EXPECT_TRUE(recorder.Finish());
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
    fs::remove(path);
    int peak = 0;
    // Skips the first 4800 frames, 0.1 s at 48 kHz, so that the start-up of converter and filter
    // does not count. Steps of 4 bytes visit the left sample of each frame.
    for (size_t at = kWavHeaderBytes + 4 * 4800; at + 1 < bytes.size(); at += 4) {
      peak =
          std::max(peak, std::abs(int(int16_t(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8))));
    }
    return peak;
  };
  EXPECT_GT(peak_of(false), 9500);
  // A drop of 9 dB is a factor of about 0.35, so 10,000 comes out near 3,500.
  EXPECT_LT(peak_of(true), 4000);  // about -9 dB
}

TEST(WavRecorder, WholeRunAlignedToVirtualTimeZero) {
  const fs::path path = fs::temp_directory_path() / ("quirn-rec-" + std::to_string(getpid()));
  WavRecorder recorder;
  ASSERT_TRUE(recorder.Open(path)) << recorder.error();
  // The card's first block starts 0.1 s in, at 30,870 Hz; the second switches rate.
  const std::vector<int16_t> first(2 * 30'870 / 2, 5000);
  recorder.OnAudio(Block(30'870, pc::kPsPerSecond / 10, first));
  const std::vector<int16_t> second(2 * 44'100 / 2, -5000);
  // The first block runs from 0.1 s for 0.5 s, so this one starts exactly where it ends, with no
  // gap to fill.
  recorder.OnAudio(Block(44'100, pc::kPsPerSecond * 6 / 10, second));
  ASSERT_TRUE(recorder.Finish()) << recorder.error();

  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  ASSERT_GT(bytes.size(), kWavHeaderBytes);
  const size_t frames = (bytes.size() - kWavHeaderBytes) / 4;
  EXPECT_EQ(recorder.frame_count(), frames);
  // 0.1 s of lead-in, 0.5 s and 0.5 s: 1.1 s at 48 kHz.
  EXPECT_NEAR(double(frames), 1.1 * 48'000, 4);
  // Joins two little-endian bytes; the cast to int16_t brings back the sign, which the second
  // block's -5000 needs.
  auto left = [&](size_t frame) {
    const size_t at = kWavHeaderBytes + 4 * frame;
    return int16_t(bytes[at] | bytes[at + 1] << 8);
  };
  EXPECT_EQ(left(2400), 0);                       // 50 ms: before the card's output
  // Both level checks look 12,000 frames, a quarter of a second, into a block, far from the edges
  // where the converter blends levels. The second block starts at 0.6 * 48,000 = 28,800.
  EXPECT_NEAR(left(4800 + 12'000), 5000, 20);     // 0.35 s: the first block
  EXPECT_NEAR(left(28'800 + 12'000), -5000, 20);  // 0.85 s: the second
  fs::remove(path);
}

int RunQuirn(const std::string& arguments, std::string& output) {
  return testing_support::RunCapturingOutput(std::string(QUIRN_BINARY) + " " + arguments, output);
}

TEST(HeadlessWav, WholeRunIsAValidFileAndAFailureIsOneLine) {
  const fs::path path = fs::temp_directory_path() / ("quirn-run-" + std::to_string(getpid()));
  std::string output;
  ASSERT_EQ(RunQuirn("--headless --machine instant --wav " + path.string(), output), 0) << output;
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  ASSERT_GE(bytes.size(), kWavHeaderBytes);
  auto le32 = [&](size_t at) {
    // The top byte is widened to unsigned before the shift, so it cannot run into an int's sign
    // bit.
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | uint32_t(bytes[at + 3]) << 24;
  };
  // The RIFF size at offset 4 leaves out the first 8 bytes of the file, while the data size at 40
  // leaves out the whole header. Both are known only once the run has ended.
  EXPECT_EQ(le32(4), bytes.size() - 8);
  EXPECT_EQ(le32(24), uint32_t(kAudioRateHz));
  EXPECT_EQ(le32(40), bytes.size() - kWavHeaderBytes);
  fs::remove(path);

  output.clear();
  EXPECT_EQ(RunQuirn("--headless --machine instant --wav /nonexistent-dir/out.wav", output), 1);
  // Searching backwards from position 0 can match only there, so this tests how the output begins.
  EXPECT_EQ(output.rfind(
                "quirn: /nonexistent-dir/out.wav: the folder /nonexistent-dir does not exist", 0),
            0u)
      << output;
  // The first newline must be the last character, which means exactly one line. Empty output would
  // pass too, as npos equals size() - 1 there, but the check above excludes it.
  EXPECT_EQ(output.find('\n'), output.size() - 1) << output;
}

}  // namespace
}  // namespace host
