// The video recorder fed frames and card blocks directly, its files decoded with the FFmpeg
// libraries: every frame once at its own time, pixels exact in the lossless file, sound
// sample-exact against the pictures, the native size, and the failures that leave no file.
#include "host/record/video_recorder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "host/audio/audio_sinks.h"
#include "pc/time.h"
#include "support/media_read.h"
#include "support/png_read.h"

namespace host {
namespace {

namespace fs = std::filesystem;
using testing_support::DecodedMedia;
using testing_support::DecodeMedia;

// The Mode-X timing: 25.175 MHz, 800 dots by 449 lines.
constexpr int64_t kFramePs = 359'200LL * pc::kPsPerSecond / 25'175'000;
constexpr double kFps = 25'175'000.0 / 359'200.0;
// The card's tone: slow enough that a drift of a few milliseconds cannot hide in a period.
constexpr double kToneHz = 11;

fs::path FreshDir(const std::string& name) {
  const fs::path dir =
      fs::temp_directory_path() / ("quirn-video-" + name + "-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// A picture that changes with every frame and from pixel to pixel.
pc::Frame MakeFrame(uint64_t number, int width, int height, int64_t start_ps) {
  pc::Frame frame;
  frame.width = width;
  frame.height = height;
  frame.number = number;
  frame.start_ps = start_ps;
  frame.end_ps = start_ps + kFramePs;
  frame.pixels.resize(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const uint32_t r = (x * 7 + number * 13) & 0xFF;
      const uint32_t g = (y * 5 + number * 3) & 0xFF;
      const uint32_t b = ((x ^ y) + number) & 0xFF;
      frame.pixels[static_cast<size_t>(y) * width + x] = r << 16 | g << 8 | b;
    }
  }
  return frame;
}

// The card's output as the machine delivers it: 10 ms blocks of a tone, without gaps, at
// the card's true rate (617,400 / voices Hz), the rate reported in whole hertz.
struct CardOutput {
  int voices = 20;
  int64_t next_frame = 0;
  int64_t epoch_ps = 0;
  int rate_hz() const { return 617'400 / voices; }
  int64_t TimeOf(int64_t frame) const {
    return epoch_ps +
           static_cast<int64_t>(static_cast<__int128>(frame) * voices * pc::kPsPerSecond / 617'400);
  }
  // Delivers every frame before until_ps.
  template <typename Sink>
  void RunTo(int64_t until_ps, Sink&& sink) {
    std::vector<int16_t> samples;
    while (TimeOf(next_frame) < until_ps) {
      samples.clear();
      const int64_t first = next_frame;
      while (TimeOf(next_frame) < until_ps && next_frame - first < rate_hz() / 100) {
        const double t = static_cast<double>(TimeOf(next_frame)) / pc::kPsPerSecond;
        const auto value = static_cast<int16_t>(8000 * std::sin(2 * M_PI * kToneHz * t));
        samples.push_back(value);
        samples.push_back(static_cast<int16_t>(-value));
        ++next_frame;
      }
      sink(pc::AudioBlock{rate_hz(), TimeOf(first), samples.data(), samples.size() / 2});
    }
  }
};

// Records frame_count frames starting at origin_ps with the card's tone under them.
bool Record(VideoRecorder& recorder, int frame_count, int width, int height, int64_t origin_ps,
            CardOutput& card, WavRecorder* wav = nullptr) {
  recorder.Start(origin_ps);
  for (int i = 0; i < frame_count; ++i) {
    const int64_t start_ps = origin_ps + i * kFramePs;
    card.RunTo(start_ps + kFramePs / 2, [&](const pc::AudioBlock& block) {
      recorder.OnAudio(block);
      if (wav != nullptr) wav->OnAudio(block);
    });
    if (!recorder.WantsFrame(start_ps, start_ps + kFramePs)) return false;
    recorder.OnFrame(MakeFrame(static_cast<uint64_t>(i), width, height, start_ps));
  }
  // The machine runs on a little past the last frame before the run ends.
  card.RunTo(origin_ps + frame_count * kFramePs + kFramePs / 3, [&](const pc::AudioBlock& block) {
    recorder.OnAudio(block);
    if (wav != nullptr) wav->OnAudio(block);
  });
  return recorder.Finish();
}

TEST(VideoRecorder, LosslessFileHoldsEveryFrameAtItsTimeWithExactPixelsAndSound) {
  const fs::path dir = FreshDir("lossless");
  const fs::path path = dir / "show.mkv";
  VideoRecorder recorder(path, RecordSize{false, 160, 120});
  WavRecorder wav;
  ASSERT_TRUE(wav.Open(dir / "reference.wav"));
  CardOutput card;
  constexpr int kFrames = 40;
  ASSERT_TRUE(Record(recorder, kFrames, 32, 40, 0, card, &wav)) << recorder.error();
  ASSERT_TRUE(wav.Finish());
  // Nothing but the two files is left in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);

  const DecodedMedia media = DecodeMedia(path.string(), testing_support::Pixels::kKeep);
  ASSERT_TRUE(media.ok) << media.error;
  EXPECT_EQ(media.video_codec, "ffv1");
  EXPECT_EQ(media.audio_codec, "flac");
  ASSERT_EQ(media.frames.size(), static_cast<size_t>(kFrames));
  for (int i = 0; i < kFrames; ++i) {
    const testing_support::DecodedFrame& frame = media.frames[i];
    // Matroska keeps milliseconds.
    EXPECT_NEAR(frame.time_s, i / kFps, 0.0006) << i;
    ASSERT_EQ(frame.width, 160);
    ASSERT_EQ(frame.height, 120);
    // 32x40 to 160x120: every source pixel 5 across and 3 down.
    const pc::Frame source = MakeFrame(static_cast<uint64_t>(i), 32, 40, 0);
    for (int y = 0; y < 120; ++y) {
      for (int x = 0; x < 160; ++x) {
        ASSERT_EQ(frame.pixels[static_cast<size_t>(y) * 160 + x],
                  source.pixels[static_cast<size_t>(y / 3) * 32 + x / 5])
            << "frame " << i << " at " << x << "," << y;
      }
    }
  }
  // The sound ends with the last frame, to the sample, and is the WAV recorder's sound.
  EXPECT_EQ(media.audio_rate_hz, 48'000);
  const auto expected_frames =
      static_cast<size_t>(std::llround(kFrames * kFramePs * 48'000.0 / pc::kPsPerSecond));
  EXPECT_EQ(media.audio_frames(), expected_frames);
  const std::vector<uint8_t> wav_bytes =
      testing_support::ReadFileBytes((dir / "reference.wav").string());
  ASSERT_GT(wav_bytes.size(), 44u + expected_frames * 4);
  const auto* wav_samples = reinterpret_cast<const int16_t*>(wav_bytes.data() + 44);
  for (size_t i = 0; i < expected_frames * 2; ++i) {
    ASSERT_EQ(media.audio[i], wav_samples[i]) << "sample " << i / 2;
  }
  fs::remove_all(dir);
}

TEST(VideoRecorder, SoundStaysOnVirtualTimeWhenTheCardRateIsNotWholeHertz) {
  // 32 voices: 19,293.75 Hz, reported as 19,293. Unchecked, 0.75 Hz would put the sound
  // 39 ppm ahead; over 60 s that is more than two milliseconds.
  const fs::path dir = FreshDir("drift");
  const fs::path path = dir / "show.mkv";
  VideoRecorder recorder(path, RecordSize{false, 32, 24});
  CardOutput card;
  card.voices = 32;
  constexpr int kFrames = 4200;  // a minute
  ASSERT_TRUE(Record(recorder, kFrames, 16, 12, 0, card)) << recorder.error();
  const DecodedMedia media = DecodeMedia(path.string(), testing_support::Pixels::kNone);
  ASSERT_TRUE(media.ok) << media.error;
  EXPECT_EQ(media.frames.size(), static_cast<size_t>(kFrames));
  EXPECT_EQ(media.audio_frames(),
            static_cast<size_t>(std::llround(kFrames * kFramePs * 48'000.0 / pc::kPsPerSecond)));
  // The tone's phase at the end is where virtual time says: find its first rising zero
  // crossing in the last second and compare it with the ideal one.
  const double t0 = (kFrames - 70) / kFps;
  const auto start = static_cast<size_t>(t0 * 48'000);
  size_t crossing = start;
  while (!(media.audio[crossing * 2] <= 0 && media.audio[crossing * 2 + 2] > 0)) ++crossing;
  const double ideal_s = std::ceil(t0 * kToneHz) / kToneHz;
  EXPECT_NEAR(static_cast<double>(crossing) / 48'000, ideal_s, 2.0 / 48'000);
  fs::remove_all(dir);
}

TEST(VideoRecorder, Mp4IsH264AndAacWithTheSoundAsLongAsThePictures) {
  const fs::path dir = FreshDir("mp4");
  const fs::path path = dir / "show.mp4";
  VideoRecorder recorder(path, RecordSize{false, 320, 240});
  CardOutput card;
  constexpr int kFrames = 70;
  // Recording from a seek point: the file's times start at 0.
  const int64_t origin_ps = 500 * kFramePs;
  card.next_frame = 0;
  card.epoch_ps = origin_ps - 7 * pc::kPsPerMs;
  ASSERT_TRUE(Record(recorder, kFrames, 32, 40, origin_ps, card)) << recorder.error();
  const DecodedMedia media = DecodeMedia(path.string(), testing_support::Pixels::kNone);
  ASSERT_TRUE(media.ok) << media.error;
  EXPECT_EQ(media.video_codec, "h264");
  EXPECT_EQ(media.audio_codec, "aac");
  ASSERT_EQ(media.frames.size(), static_cast<size_t>(kFrames));
  EXPECT_NEAR(media.frames.front().time_s, 0, 1e-4);
  EXPECT_NEAR(media.frames.back().time_s, (kFrames - 1) / kFps, 1e-4);
  const double video_s = kFrames / kFps;
  EXPECT_NEAR(static_cast<double>(media.audio_frames()) / 48'000, video_s, 1 / kFps);
  // 320x240 shown at 4:3: square pixels.
  EXPECT_EQ(media.sample_aspect_num, 1);
  EXPECT_EQ(media.sample_aspect_den, 1);
  fs::remove_all(dir);
}

TEST(VideoRecorder, NativeSizeIsTheSizeThePictureSettlesOn) {
  const fs::path dir = FreshDir("native");
  const fs::path path = dir / "show.mkv";
  VideoRecorder recorder(path, RecordSize{true, 0, 0});
  recorder.Start(0);
  // One text-mode frame from power-on, then the graphics mode.
  for (int i = 0; i < 12; ++i) {
    const bool text = i == 0;
    recorder.OnFrame(MakeFrame(static_cast<uint64_t>(i), text ? 72 : 32, 40, i * kFramePs));
  }
  ASSERT_TRUE(recorder.Finish()) << recorder.error();
  EXPECT_EQ(recorder.refitted_frames(), 1u);
  const DecodedMedia media = DecodeMedia(path.string(), testing_support::Pixels::kKeep);
  ASSERT_TRUE(media.ok);
  ASSERT_EQ(media.frames.size(), 12u);
  EXPECT_EQ(media.frames[0].width, 32);
  EXPECT_EQ(media.frames[0].height, 40);
  // 32x40 is shown at 4:3, each pixel 5:3.
  EXPECT_EQ(media.sample_aspect_num, 5);
  EXPECT_EQ(media.sample_aspect_den, 3);
  EXPECT_EQ(media.frames[5].pixels, MakeFrame(5, 32, 40, 0).pixels);
  fs::remove_all(dir);
}

TEST(VideoRecorder, RefusesWhatItCannotWriteAndLeavesNothing) {
  const fs::path dir = FreshDir("refuse");
  struct Case {
    const char* name;
    fs::path path;
    RecordSize size;
    const char* message;
  };
  const Case kCases[] = {
      {"extension", dir / "show.avi", RecordSize{}, "unsupported kind of file (use .mp4 or .mkv)"},
      {"no directory", dir / "missing" / "show.mkv", RecordSize{}, "the folder"},
      {"a directory", dir, RecordSize{}, "unsupported kind of file"},
      {"odd size", dir / "show.mp4", RecordSize{false, 321, 240}, "H.264 needs an even width"},
  };
  for (const Case& c : kCases) {
    std::string error, note;
    EXPECT_FALSE(VideoRecorder::Check(c.path, c.size, error, note)) << c.name;
    EXPECT_EQ(error.rfind("quirn: " + c.path.string() + ": " + c.message, 0), 0u)
        << c.name << ": " << error;
    EXPECT_EQ(error.find('\n'), std::string::npos);
  }
  const fs::path fine = dir / "show.mkv";
  std::string error, note;
  EXPECT_TRUE(VideoRecorder::Check(fine, RecordSize{}, error, note)) << error;
  EXPECT_TRUE(fs::is_empty(dir)) << "the probe is removed again";

  // A run that never produced a frame: an error and no file.
  VideoRecorder recorder(fine, RecordSize{});
  recorder.Start(0);
  EXPECT_FALSE(recorder.Finish());
  EXPECT_EQ(recorder.error(),
            "quirn: " + fine.string() + ": no frame to record: the run ended first");
  // A file that disappears under the recorder: the failure is reported and nothing stays.
  VideoRecorder lost(dir / "sub" / "lost.mkv", RecordSize{false, 32, 24});
  fs::create_directories(dir / "sub");
  lost.Start(0);
  lost.OnFrame(MakeFrame(0, 16, 12, 0));
  fs::remove_all(dir / "sub");
  EXPECT_FALSE(lost.Finish());
  EXPECT_NE(lost.error().find("lost.mkv"), std::string::npos) << lost.error();
  EXPECT_TRUE(fs::is_empty(dir));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace host
