// The whole show's sound, as `quirn --headless --wav` writes it: a WAV as long as the run,
// silence until the first module starts, each of the five modules heard in its stretch
// without clipping, at levels within 3 dB of one another, each stretch as long as its song
// was composed for, and the closing fade-out.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Wav {
  int rate_hz = 0;
  int channels = 0;
  std::vector<int16_t> samples;  // interleaved
  size_t frames() const { return channels > 0 ? samples.size() / channels : 0; }
};

uint32_t Le32(const std::string& b, size_t at) {
  return static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8 |
         static_cast<uint8_t>(b[at + 2]) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
}

bool ReadWav(const fs::path& path, Wav& wav) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  const std::string bytes = text.str();
  if (bytes.size() < 44 || bytes.compare(0, 4, "RIFF") != 0) return false;
  wav.channels = static_cast<uint8_t>(bytes[22]);
  wav.rate_hz = static_cast<int>(Le32(bytes, 24));
  const size_t data_bytes = Le32(bytes, 40);
  if (44 + data_bytes > bytes.size()) return false;
  wav.samples.resize(data_bytes / 2);
  for (size_t i = 0; i < wav.samples.size(); ++i) {
    wav.samples[i] = static_cast<int16_t>(static_cast<uint8_t>(bytes[44 + 2 * i]) |
                                          static_cast<uint8_t>(bytes[45 + 2 * i]) << 8);
  }
  return true;
}

// The number after "key": at or after position from in the timeline's JSON.
double NumberAfter(const std::string& json, const std::string& key, size_t from = 0) {
  const size_t at = json.find("\"" + key + "\":", from);
  if (at == std::string::npos) return -1;
  return std::atof(json.c_str() + at + key.size() + 3);
}

struct Level {
  double rms_dbfs;
  int peak;
};

Level LevelOf(const Wav& wav, double from_s, double to_s) {
  const size_t first = static_cast<size_t>(from_s * wav.rate_hz) * wav.channels;
  const size_t last =
      std::min(wav.samples.size(), static_cast<size_t>(to_s * wav.rate_hz) * wav.channels);
  double sum = 0;
  int peak = 0;
  for (size_t i = first; i < last; ++i) {
    sum += static_cast<double>(wav.samples[i]) * wav.samples[i];
    peak = std::max(peak, std::abs(static_cast<int>(wav.samples[i])));
  }
  const double rms = last > first ? std::sqrt(sum / static_cast<double>(last - first)) : 0;
  return {20 * std::log10(rms / 32768 + 1e-12), peak};
}

TEST(ShowAudioTest, TheWavHoldsTheWholeRunWithEachModuleHeardAndTheClosingFade) {
  const fs::path dir = fs::temp_directory_path() / ("quirn-show-audio-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string command = std::string(QUIRN_BINARY) + " --headless --wav " +
                              (dir / "show.wav").string() + " --timeline " +
                              (dir / "show.json").string() + " >/dev/null 2>&1";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  std::ifstream in(dir / "show.json");
  std::stringstream text;
  text << in.rdbuf();
  const std::string json = text.str();
  std::vector<double> starts;
  for (int n = 1; n <= 5; ++n) {
    const std::string file = "\"quirn0" + std::to_string(n) + ".dat\"";
    const size_t at = json.find(file);
    ASSERT_NE(at, std::string::npos) << file;
    EXPECT_NE(json.find("\"loaded\":true", at), std::string::npos) << file;
    starts.push_back(NumberAfter(json, "start", at));
  }
  const double end_s = NumberAfter(json, "end", json.find("\"modules\""));
  ASSERT_GT(end_s, starts.back());

  Wav wav;
  ASSERT_TRUE(ReadWav(dir / "show.wav", wav));
  EXPECT_EQ(wav.rate_hz, 48'000);
  EXPECT_EQ(wav.channels, 2);
  EXPECT_NEAR(static_cast<double>(wav.frames()) / wav.rate_hz, end_s, 0.05);

  // Nothing plays before the first module.
  EXPECT_LT(LevelOf(wav, 0, starts[0] - 0.05).peak, 8);
  // The closing screen's fade starts two seconds before the end; 0.2 s less here, as the
  // levels are measured to 0.2 s before each stretch ends.
  starts.push_back(end_s - 2.2);
  std::vector<double> levels;
  for (size_t k = 0; k + 1 < starts.size(); ++k) {
    SCOPED_TRACE("quirn0" + std::to_string(k + 1) + ".dat");
    // Past the loading pause (under a second) to just before the next module stops it.
    const Level level = LevelOf(wav, starts[k] + 1.0, starts[k + 1] - 0.2);
    EXPECT_GT(level.rms_dbfs, -30.0);
    EXPECT_LT(level.peak, 32'390);  // below -0.3 dBFS
    levels.push_back(level.rms_dbfs);
    // Each song is composed for a stretch of the show (its "stretch" line): the show must
    // give it at least that long, or the end of its arc is cut off.
    const std::string song = std::string(QUIRN_SOURCE_DIR) + "/tools/forge/songs/quirn0" +
                             std::to_string(k + 1) + ".song";
    std::ifstream song_in(song);
    std::string line;
    double stretch_s = -1;
    while (std::getline(song_in, line)) {
      if (line.rfind("stretch ", 0) == 0) stretch_s = std::atof(line.c_str() + 8);
    }
    ASSERT_GT(stretch_s, 0) << song;
    const double given_s =
        k + 2 < starts.size() ? starts[k + 1] - starts[k] : end_s - 2.0 - starts[k];
    EXPECT_LE(stretch_s, given_s + 0.02) << "the song expects more time than the show gives it";
  }
  // The five are equally loud in the show, within 3 dB.
  const auto [quietest, loudest] = std::minmax_element(levels.begin(), levels.end());
  EXPECT_LE(*loudest - *quietest, 3.0);
  // The closing fade takes one second and the program ends a second after it; the song
  // plays on at the lowest master volume until it is stopped, far below where it was.
  const double before_fade = LevelOf(wav, end_s - 3.0, end_s - 2.1).rms_dbfs;
  const double after_fade = LevelOf(wav, end_s - 0.9, end_s - 0.05).rms_dbfs;
  EXPECT_LT(after_fade, before_fade - 20.0) << before_fade << " dBFS before the fade";
  fs::remove_all(dir);
}

}  // namespace
