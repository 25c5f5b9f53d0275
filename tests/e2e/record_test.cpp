// The built program recording headless: the file decodes to every VGA frame at the VGA's
// rate with its sound as long as the pictures, its frames are the PNG snapshots of the same
// moments after the same scaling, a recording from a part on holds the frames of a full
// run, and the failures are one line, exit code 1 and no file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/record/frame_scaler.h"
#include "support/media_read.h"
#include "support/png_read.h"
#include "support/run_program.h"

namespace {

namespace fs = std::filesystem;
using testing_support::DecodedMedia;
using testing_support::DecodeMedia;
using testing_support::Pixels;

constexpr double kModeXFps = 25'175'000.0 / (800.0 * 449.0);  // 70.086

struct RunResult {
  int exit_code = -1;
  std::string output;  // stdout and stderr together
};

RunResult RunQuirn(const std::string& arguments) {
  RunResult result;
  result.exit_code = testing_support::RunCapturingOutput(
      std::string(QUIRN_BINARY) + " " + arguments, result.output);
  return result;
}

fs::path FreshDir(const std::string& name) {
  const fs::path dir =
      fs::temp_directory_path() / ("quirn-record-" + name + "-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// A part's virtual start in seconds, from a timeline file.
double PartStart(const fs::path& timeline, int index) {
  std::ifstream in(timeline);
  std::stringstream text;
  text << in.rdbuf();
  const std::string json = text.str();
  const size_t at = json.find("{\"index\":" + std::to_string(index) + ",");
  if (at == std::string::npos) return -1;
  const size_t start = json.find("\"start\":", at);
  return std::stod(json.substr(start + 8));
}

TEST(Record, LosslessRecordingHoldsEveryFrameAndEqualsTheSnapshots) {
  const fs::path dir = FreshDir("lossless");
  const fs::path video = dir / "opening.mkv";
  const RunResult run =
      RunQuirn("--headless --until 2 --record " + video.string() +
               " --record-size 640x480 --frames " + (dir / "shots").string() + " --at 0.5,1,1.9");
  ASSERT_EQ(run.exit_code, 0) << run.output;
  // Not a terminal: no progress line, nothing at all.
  EXPECT_EQ(run.output, "");
  const DecodedMedia media = DecodeMedia(video.string(), Pixels::kKeep);
  ASSERT_TRUE(media.ok) << media.error;
  EXPECT_EQ(media.video_codec, "ffv1");
  EXPECT_EQ(media.audio_codec, "flac");

  // Every frame from power-on to the stop at the first frame end at or after 2 s, each once.
  const size_t count = media.frames.size();
  EXPECT_EQ(count, static_cast<size_t>(std::ceil(2.0 * kModeXFps)));
  EXPECT_NEAR(media.frames.front().time_s, 0, 1e-9);
  for (size_t i = 1; i < count; ++i) {
    ASSERT_NEAR(media.frames[i].time_s - media.frames[i - 1].time_s, 1 / kModeXFps, 0.0011) << i;
  }
  EXPECT_NEAR((count - 1) / media.frames.back().time_s, kModeXFps, 0.02);
  // The sound lasts as long as the pictures, to the sample.
  EXPECT_EQ(media.audio_rate_hz, 48'000);
  const double video_s = count / kModeXFps;
  EXPECT_NEAR(static_cast<double>(media.audio_frames()) / 48'000, video_s, 2.0 / 48'000);

  // The snapshot at T is the newest frame complete by T: frame floor(T * fps) - 1.
  host::FrameScaler scaler;
  for (const char* name : {"0.500", "1.000", "1.900"}) {
    testing_support::RgbImage shot;
    ASSERT_TRUE(testing_support::ReadPng(
        (dir / "shots" / ("at-" + std::string(name) + ".png")).string(), shot));
    const auto index = static_cast<size_t>(std::floor(std::stod(name) * kModeXFps)) - 1;
    ASSERT_LT(index, count);
    std::vector<uint32_t> scaled(640 * 480);
    scaler.Scale(shot.pixels.data(), shot.width, shot.height, scaled.data(), 640, 480);
    EXPECT_EQ(media.frames[index].pixels, scaled) << "at " << name;
  }
  fs::remove_all(dir);
}

TEST(Record, Mp4IsH264AndAacAt1600x1200) {
  const fs::path dir = FreshDir("mp4");
  const fs::path video = dir / "opening.mp4";
  const RunResult run = RunQuirn("--headless --until 1 --record " + video.string());
  ASSERT_EQ(run.exit_code, 0) << run.output;
  const DecodedMedia media = DecodeMedia(video.string(), Pixels::kNone);
  ASSERT_TRUE(media.ok) << media.error;
  EXPECT_EQ(media.video_codec, "h264");
  EXPECT_EQ(media.audio_codec, "aac");
  ASSERT_EQ(media.frames.size(), static_cast<size_t>(std::ceil(1.0 * kModeXFps)));
  EXPECT_EQ(media.frames.front().width, 1600);
  EXPECT_EQ(media.frames.front().height, 1200);
  const double video_s = media.frames.size() / kModeXFps;
  EXPECT_NEAR(static_cast<double>(media.audio_frames()) / 48'000, video_s, 1 / kModeXFps);
  EXPECT_FALSE(fs::exists(dir / ".opening.mp4.partial"));
  fs::remove_all(dir);
}

TEST(Record, Mp4PicturesAreTheSnapshotsWithinTheEncodersLoss) {
  const fs::path dir = FreshDir("mp4-pixels");
  const fs::path video = dir / "opening.mp4";
  const RunResult run =
      RunQuirn("--headless --until 1 --record " + video.string() +
               " --record-size 640x480 --frames " + (dir / "shots").string() + " --at 0.5,0.9");
  ASSERT_EQ(run.exit_code, 0) << run.output;
  const DecodedMedia media = DecodeMedia(video.string(), Pixels::kKeep);
  ASSERT_TRUE(media.ok) << media.error;
  host::FrameScaler scaler;
  for (const char* name : {"0.500", "0.900"}) {
    testing_support::RgbImage shot;
    ASSERT_TRUE(testing_support::ReadPng(
        (dir / "shots" / ("at-" + std::string(name) + ".png")).string(), shot));
    const auto index = static_cast<size_t>(std::floor(std::stod(name) * kModeXFps)) - 1;
    ASSERT_LT(index, media.frames.size());
    std::vector<uint32_t> scaled(640 * 480);
    scaler.Scale(shot.pixels.data(), shot.width, shot.height, scaled.data(), 640, 480);
    // Colours within what 4:2:0 and a high-quality H.264 lose: small on average, and no
    // pixel far off except at the few colour edges the chroma halves.
    double total = 0;
    size_t far_off = 0;
    const std::vector<uint32_t>& decoded = media.frames[index].pixels;
    for (size_t i = 0; i < scaled.size(); ++i) {
      int worst = 0;
      for (int shift : {0, 8, 16}) {
        const int a = static_cast<int>((scaled[i] >> shift) & 0xFF);
        const int b = static_cast<int>((decoded[i] >> shift) & 0xFF);
        total += std::abs(a - b);
        worst = std::max(worst, std::abs(a - b));
      }
      if (worst > 48) ++far_off;
    }
    EXPECT_LT(total / (3.0 * scaled.size()), 2.0) << "at " << name;
    EXPECT_LT(far_off, scaled.size() / 100) << "at " << name;
  }
  fs::remove_all(dir);
}

TEST(Record, FromAPartTheRecordingHoldsTheFramesOfAFullRun) {
  const fs::path dir = FreshDir("from");
  ASSERT_EQ(RunQuirn("--headless --until 12 --timeline " + (dir / "run.json").string()).exit_code,
            0);
  const double part2_s = PartStart(dir / "run.json", 2);
  ASSERT_GT(part2_s, 1);
  const std::string until = " --until " + std::to_string(part2_s + 0.6);
  const RunResult full =
      RunQuirn("--headless --record-size 320x200 --record " + (dir / "full.mkv").string() + until);
  const RunResult from = RunQuirn("--headless --from 2 --record-size 320x200 --record " +
                                  (dir / "from.mkv").string() + until);
  ASSERT_EQ(full.exit_code, 0) << full.output;
  ASSERT_EQ(from.exit_code, 0) << from.output;
  const DecodedMedia whole = DecodeMedia((dir / "full.mkv").string(), Pixels::kHash);
  const DecodedMedia seeked = DecodeMedia((dir / "from.mkv").string(), Pixels::kHash);
  ASSERT_TRUE(whole.ok && seeked.ok);
  // From the first whole frame of part 2 on: about 0.6 s of frames.
  ASSERT_NEAR(static_cast<double>(seeked.frames.size()), 0.6 * kModeXFps, 2);
  ASSERT_GT(whole.frames.size(), seeked.frames.size());
  const size_t first = whole.frames.size() - seeked.frames.size();
  EXPECT_NEAR(whole.frames[first].time_s, part2_s, 1 / kModeXFps + 0.001);
  EXPECT_NEAR(seeked.frames.front().time_s, 0, 1e-9);
  for (size_t i = 0; i < seeked.frames.size(); ++i) {
    ASSERT_EQ(seeked.frames[i].hash, whole.frames[first + i].hash) << "frame " << i;
    ASSERT_NEAR(seeked.frames[i].time_s + whole.frames[first].time_s,
                whole.frames[first + i].time_s, 0.0011);
  }
  // Its sound starts at the seek point and is as long as its pictures.
  EXPECT_NEAR(static_cast<double>(seeked.audio_frames()) / 48'000, seeked.frames.size() / kModeXFps,
              2.0 / 48'000);
  fs::remove_all(dir);
}

TEST(Record, FailuresAreOneLineExitOneAndLeaveNoFile) {
  const fs::path dir = FreshDir("fail");
  struct Case {
    const char* name;
    std::string arguments;
    int exit_code;
    std::string output_start;
  };
  const std::string in_dir = (dir / "show").string();
  const Case kCases[] = {
      {"extension", "--record " + in_dir + ".avi", 1,
       "quirn: " + in_dir + ".avi: unsupported kind of file (use .mp4 or .mkv)"},
      {"no directory", "--record " + (dir / "no" / "show.mp4").string(), 1,
       "quirn: " + (dir / "no" / "show.mp4").string() + ": the folder " + (dir / "no").string() +
           " does not exist"},
      {"odd size", "--record " + in_dir + ".mp4 --record-size 321x240", 1,
       "quirn: " + in_dir + ".mp4: H.264 needs an even width and height"},
      {"seek point never reached", "--from 2 --until 1 --record " + in_dir + ".mkv", 1,
       "quirn: the run ended before part 2 ("},
      {"bad size", "--record " + in_dir + ".mkv --record-size 0x0", 2,
       "quirn: --record-size: expected WxH"},
      {"no such part", "--from 99", 2, "quirn: --from: expected a part number from 1 to "},
      {"size without a file", "--record-size native", 2,
       "quirn: --record-size needs --record FILE"},
  };
  for (const Case& c : kCases) {
    const RunResult run = RunQuirn("--headless " + c.arguments);
    EXPECT_EQ(run.exit_code, c.exit_code) << c.name << ": " << run.output;
    EXPECT_EQ(run.output.rfind(c.output_start, 0), 0u) << c.name << ": " << run.output;
    ASSERT_FALSE(run.output.empty());
    EXPECT_EQ(run.output.find('\n'), run.output.size() - 1) << c.name << ": " << run.output;
  }
  EXPECT_TRUE(fs::is_empty(dir));
  fs::remove_all(dir);
}

}  // namespace
