// The WAV file: its header fields, the sizes filled in at the end, the samples as written,
// and the one-line failures.
#include "host/wav_writer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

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

TEST(WavWriter, FailuresAreOneLine) {
  WavWriter writer;
  EXPECT_FALSE(writer.Open("/nonexistent-dir/x.wav", 48'000));
  EXPECT_EQ(writer.error().rfind("quirn: /nonexistent-dir/x.wav: cannot create the file: ", 0), 0u)
      << writer.error();
  EXPECT_EQ(writer.error().find('\n'), std::string::npos);
  // A device that takes nothing: the failure shows at the latest when the file is closed.
  if (fs::exists("/dev/full")) {
    WavWriter full;
    ASSERT_TRUE(full.Open("/dev/full", 48'000) || !full.error().empty());
    std::vector<int16_t> samples(2 * 100'000, 7);
    full.Write(samples.data(), 100'000);
    EXPECT_FALSE(full.Close());
    EXPECT_EQ(full.error().rfind("quirn: /dev/full: cannot write", 0), 0u) << full.error();
  }
}

}  // namespace
}  // namespace host
