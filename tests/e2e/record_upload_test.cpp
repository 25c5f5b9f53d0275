// Recordings for video sites: a constant 60 fps whose frames are the VGA frames on screen at
// their times with the sound unchanged, 16:9 sizes that keep the 4:3 picture between black
// bars, and chapters named after the parts in both containers.
#include <gtest/gtest.h>
#include <unistd.h>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

#include <cmath>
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

// Pixel clock over the total dots and lines of a frame, blanking included: 25,175,000 / 359,200
// gives about 70.086 frames a second.
constexpr double kModeXFps = 25'175'000.0 / (800.0 * 449.0);  // 70.086

int RunQuirn(const std::string& arguments, std::string& output) {
  return testing_support::RunCapturingOutput(std::string(QUIRN_BINARY) + " " + arguments, output);
}

// The process id keeps test processes running at once apart, and remove_all clears what an earlier
// process with the same id left. A failed ASSERT returns before the test's own clean-up, so its
// files stay on disk.
fs::path FreshDir(const std::string& name) {
  const fs::path dir =
      fs::temp_directory_path() / ("quirn-upload-" + name + "-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

struct ChapterSeen {
  std::string title;
  double start_s = 0;
  double end_s = 0;
};

// A file that can't be opened gives an empty list, which the caller's check on the chapter count
// turns into a test failure.
std::vector<ChapterSeen> ReadChapters(const fs::path& path) {
  std::vector<ChapterSeen> chapters;
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return chapters;
  for (unsigned i = 0; i < format->nb_chapters; ++i) {
    const AVChapter* chapter = format->chapters[i];
    const AVDictionaryEntry* title = av_dict_get(chapter->metadata, "title", nullptr, 0);
    // Chapter times are whole ticks of the chapter's own time base, so they are scaled to seconds:
    // 7,500 ticks of 1/1000 s become 7.5. The title is copied, as the entry dies with the format
    // context.
    chapters.push_back(ChapterSeen{title != nullptr ? title->value : "",
                                   chapter->start * av_q2d(chapter->time_base),
                                   chapter->end * av_q2d(chapter->time_base)});
  }
  avformat_close_input(&format);
  return chapters;
}

// A part's virtual start in seconds, from a timeline file.
double PartStart(const fs::path& timeline, int index) {
  std::ifstream in(timeline);
  std::stringstream text;
  text << in.rdbuf();
  const std::string json = text.str();
  // The comma after the number keeps a search for part 1 from stopping at part 10 or 12.
  const size_t at = json.find("{\"index\":" + std::to_string(index) + ",");
  // The -1 fails the caller's check that part 2 starts after 1 s.
  if (at == std::string::npos) return -1;
  const size_t start = json.find("\"start\":", at);
  // Skips the 8 characters of the quoted key and its colon; stod then stops at the first character
  // that can't belong to the number.
  return std::stod(json.substr(start + 8));
}

TEST(RecordUpload, ChaptersAreTheParts) {
  const fs::path dir = FreshDir("chapters");
  std::string output;
  ASSERT_EQ(RunQuirn("--headless --until 40 --timeline " + (dir / "t.json").string(), output), 0)
      << output;
  const double part2_s = PartStart(dir / "t.json", 2);
  ASSERT_GT(part2_s, 1);
  // Stopping shortly after part 2 starts gives exactly two chapters, the last one closed by the
  // end of the run and not by a following part.
  const double until_s = part2_s + 0.7;
  for (const char* name : {"show.mp4", "show.mkv"}) {
    ASSERT_EQ(RunQuirn("--headless --until " + std::to_string(until_s) +
                           " --record-size 320x240 --record " + (dir / name).string(),
                       output),
              0)
        << output;
    const std::vector<ChapterSeen> chapters = ReadChapters(dir / name);
    ASSERT_EQ(chapters.size(), 2u) << name;
    EXPECT_EQ(chapters[0].title, "1. OpeningTitlePart") << name;
    EXPECT_EQ(chapters[1].title, "2. DotPart") << name;
    EXPECT_NEAR(chapters[0].start_s, 0, 0.02) << name;
    // Back to back: the second part starts where the first ends.
    EXPECT_NEAR(chapters[1].start_s, chapters[0].end_s, 0.001) << name;
    EXPECT_NEAR(chapters[1].start_s, part2_s, 0.001) << name;
    // The run goes on to the end of a VGA frame, up to 1/70 s (0.014 s) past the requested time,
    // so this tolerance is wider than the one for the start.
    EXPECT_NEAR(chapters[1].end_s, until_s, 0.03) << name;
  }
  fs::remove_all(dir);
}

TEST(RecordUpload, SixtyFramesASecondShowTheFrameOnScreenWithTheSameSound) {
  const fs::path dir = FreshDir("fps");
  std::string output;
  const std::string common = "--headless --until 2 --record-size 320x240 --record ";
  ASSERT_EQ(RunQuirn(common + (dir / "vga.mkv").string(), output), 0) << output;
  ASSERT_EQ(RunQuirn(common + (dir / "sixty.mkv").string() + " --record-fps 60", output), 0)
      << output;
  const DecodedMedia vga = DecodeMedia((dir / "vga.mkv").string(), Pixels::kHash);
  const DecodedMedia sixty = DecodeMedia((dir / "sixty.mkv").string(), Pixels::kHash);
  ASSERT_TRUE(vga.ok && sixty.ok) << vga.error << sixty.error;
  // The run stops at the end of the VGA frame that ends at or after 2 s; output frames
  // begin at k / 60 s up to that end.
  const double end_s = static_cast<double>(vga.frames.size()) / kModeXFps;
  // For 2 s the VGA file has 141 frames and ends at 2.0118 s; times 60 that is 120.7, so 121
  // output frames.
  ASSERT_EQ(sixty.frames.size(), static_cast<size_t>(std::ceil(end_s * 60)));
  for (size_t k = 0; k < sixty.frames.size(); ++k) {
    const double t = static_cast<double>(k) / 60;
    ASSERT_NEAR(sixty.frames[k].time_s, t, 0.0006) << k;  // Matroska keeps milliseconds
    // Output frame 5 falls at VGA position 5.84 and shows frame 5, while output frame 6 falls at
    // 7.01 and shows frame 7, so frame 6 is skipped. The small addend keeps rounding from pushing
    // a time on a frame boundary back to the frame before.
    const auto shown = static_cast<size_t>(std::floor(t * kModeXFps + 1e-9));
    ASSERT_LT(shown, vga.frames.size());
    ASSERT_EQ(sixty.frames[k].hash, vga.frames[shown].hash) << "output frame " << k;
  }
  // Lossless sound: the same samples, as long as each file's pictures.
  const size_t common_frames = std::min(vga.audio_frames(), sixty.audio_frames());
  // The files differ slightly in length, as each sound track fits its own pictures, so only the
  // shared stretch is compared. The minimum, out of about 96,000, stops a nearly empty track from
  // passing.
  ASSERT_GT(common_frames, 90'000u);
  // Samples are interleaved stereo, hence two values per audio frame.
  EXPECT_TRUE(
      std::equal(vga.audio.begin(), vga.audio.begin() + common_frames * 2, sixty.audio.begin()));
  EXPECT_NEAR(static_cast<double>(sixty.audio_frames()) / 48'000,
              static_cast<double>(sixty.frames.size()) / 60, 2.0 / 48'000);
  fs::remove_all(dir);
}

TEST(RecordUpload, SixteenByNineSizesPillarboxTheFourByThreePicture) {
  const fs::path dir = FreshDir("pillarbox");
  std::string output;
  ASSERT_EQ(RunQuirn("--headless --until 1 --record-size 1280x720 --record " +
                         (dir / "wide.mkv").string() + " --frames " + (dir / "shots").string() +
                         " --at 0.9",
                     output),
            0)
      << output;
  const DecodedMedia media = DecodeMedia((dir / "wide.mkv").string(), Pixels::kKeep);
  ASSERT_TRUE(media.ok) << media.error;
  EXPECT_EQ(media.sample_aspect_num, media.sample_aspect_den);  // square pixels
  // The newest frame complete at 0.9 s: 0.9 * 70.086 is 63.08, so 63 frames have ended and the
  // last of them has index 62.
  const auto index = static_cast<size_t>(std::floor(0.9 * kModeXFps)) - 1;
  ASSERT_LT(index, media.frames.size());
  const testing_support::DecodedFrame& frame = media.frames[index];
  ASSERT_EQ(frame.width, 1280);
  ASSERT_EQ(frame.height, 720);
  testing_support::RgbImage shot;
  ASSERT_TRUE(testing_support::ReadPng((dir / "shots" / "at-0.900.png").string(), shot));
  // At a height of 720 a 4:3 picture is 960 wide, which leaves (1280 - 960) / 2 = 160 black
  // columns on each side.
  std::vector<uint32_t> picture(960 * 720);
  host::FrameScaler scaler;
  scaler.Scale(shot.pixels.data(), shot.width, shot.height, picture.data(), 960, 720);
  bool lit = false;
  for (int y = 0; y < 720; ++y) {
    for (int x = 0; x < 1280; ++x) {
      // Only the 24 colour bits are compared; the top byte is masked off on both sides.
      const uint32_t got = frame.pixels[static_cast<size_t>(y) * 1280 + x] & 0xFFFFFF;
      const uint32_t want =
          x < 160 || x >= 1120 ? 0u : picture[static_cast<size_t>(y) * 960 + (x - 160)] & 0xFFFFFF;
      ASSERT_EQ(got, want) << "at " << x << "," << y;
      // Only the picture area can set this, since a lit pixel in a bar has already failed the
      // comparison above.
      lit = lit || got != 0;
    }
  }
  EXPECT_TRUE(lit);  // the snapshot is not a black screen
  fs::remove_all(dir);
}

}  // namespace
