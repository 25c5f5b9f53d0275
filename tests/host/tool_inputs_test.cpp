// quirn-store and quirn-modplay fed what users have lying around: missing, unreadable,
// oversized, non-image and malformed files, outputs that cannot be written and disks that
// fill up. Each refusal is one line on stderr and an exit code, and a file the call was not
// able to finish is left as it was. Modules whose song never reaches its end still end.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/file_bytes.h"
#include "support/run_program.h"
#include "support/test_modules.h"

namespace {

namespace fs = std::filesystem;
const fs::path kStoreTool = fs::path(QUIRN_BUILD_DIR) / "quirn-store";
const fs::path kModplay = fs::path(QUIRN_BUILD_DIR) / "quirn-modplay";
const fs::path kMods = testing_support::TestModulesDir();
constexpr int kTimeoutS = 60;
constexpr size_t kStoreBytes = 1'554'432;
constexpr size_t kRecordBytes = 64'768;
constexpr size_t kFreeRecord = 22;

std::vector<uint8_t> ReadBytes(const fs::path& path) {
  return testing_support::ReadFileBytes(path.string());
}

void WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
  ASSERT_TRUE(testing_support::WriteFileBytes(path, bytes)) << path;
}

using testing_support::Outcome;

// Runs a tool with stdout discarded; file_limit_bytes > 0 makes the disk "full" past it.
Outcome RunTool(const fs::path& tool, const std::vector<std::string>& arguments,
                const fs::path& dir, rlim_t file_limit_bytes = 0) {
  return testing_support::RunProgram(tool, arguments, dir / "stderr.txt", kTimeoutS,
                                     file_limit_bytes);
}

// One line, from the tool, naming what went wrong.
void ExpectOneLine(const Outcome& outcome, const std::string& tool) {
  EXPECT_EQ(outcome.err.rfind(tool + ": ", 0), 0u) << outcome.err;
  EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
}

void AppendChunk(std::vector<uint8_t>& png, const char* type, const std::vector<uint8_t>& data) {
  const uint32_t length = static_cast<uint32_t>(data.size());
  for (int shift = 24; shift >= 0; shift -= 8) png.push_back(static_cast<uint8_t>(length >> shift));
  std::vector<uint8_t> body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  png.insert(png.end(), body.begin(), body.end());
  const uint32_t crc = static_cast<uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size())));
  for (int shift = 24; shift >= 0; shift -= 8) png.push_back(static_cast<uint8_t>(crc >> shift));
}

// A PNG that claims width x height in its header but holds almost no image data.
std::vector<uint8_t> ClaimingPng(uint32_t width, uint32_t height, uint8_t color_type) {
  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> header;
  for (uint32_t v : {width, height}) {
    for (int shift = 24; shift >= 0; shift -= 8) header.push_back(static_cast<uint8_t>(v >> shift));
  }
  header.insert(header.end(), {8, color_type, 0, 0, 0});
  AppendChunk(png, "IHDR", header);
  if (color_type == 3) AppendChunk(png, "PLTE", std::vector<uint8_t>(768, 0x40));
  AppendChunk(png, "IDAT", {0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01});
  AppendChunk(png, "IEND", {});
  return png;
}

bool WriteRgbPng(const fs::path& path) {
  std::vector<uint8_t> rgb(320 * 200 * 3, 0x80);
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = 320;
  image.height = 200;
  image.format = PNG_FORMAT_RGB;
  return png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr);
}

class ToolInputsTest : public ::testing::Test {
 protected:
  ToolInputsTest() {
    dir_ = fs::temp_directory_path() / ("quirn-tool-inputs-" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  ~ToolInputsTest() override { fs::remove_all(dir_); }
  fs::path Path(const char* name) const { return dir_ / name; }

  // A bare store made by the tool itself, and as a PNG its record 22, which no part loads
  // and which a replace therefore takes whatever it shows.
  void MakeStoreAndPicture() {
    ASSERT_EQ(RunTool(kStoreTool, {"make-test", Path("pictures.store")}, dir_).exit_code, 0);
    ASSERT_EQ(RunTool(kStoreTool, {"extract", Path("pictures.store"), "22", Path("one.png")}, dir_)
                  .exit_code,
              0);
  }

  fs::path dir_;
};

TEST_F(ToolInputsTest, StoreToolRefusesBadFilesInOneLineAndLeavesTargetsAlone) {
  MakeStoreAndPicture();
  const fs::path store = Path("pictures.store");
  const std::vector<uint8_t> store_before = ReadBytes(store);
  WriteBytes(Path("short.store"), std::vector<uint8_t>(kStoreBytes - 1, 7));
  WriteBytes(Path("text.png"), {'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g', '\n'});
  WriteBytes(Path("empty.png"), {});
  std::vector<uint8_t> png = ReadBytes(Path("one.png"));
  png.resize(png.size() / 2);
  WriteBytes(Path("truncated.png"), png);
  png = ReadBytes(Path("one.png"));
  for (size_t i = 40; i < png.size(); i += 97) png[i] ^= 0x5A;
  WriteBytes(Path("scrambled.png"), png);
  WriteBytes(Path("huge.png"), ClaimingPng(60000, 60000, 3));
  WriteBytes(Path("huge_rgb.png"), ClaimingPng(60000, 60000, 2));
  ASSERT_TRUE(WriteRgbPng(Path("rgb.png")));
  fs::create_directories(Path("a_directory"));
  WriteBytes(Path("existing.png"), {1, 2, 3});
  const std::string missing = Path("missing").string();

  struct Case {
    std::vector<std::string> arguments;
    int exit_code;
  };
  const Case kCases[] = {
      {{"list", missing}, 1},
      {{"list", Path("a_directory")}, 1},
      {{"list", Path("short.store")}, 1},
      {{"extract", missing, "0", Path("existing.png")}, 1},
      {{"extract", Path("short.store"), "0", Path("existing.png")}, 1},
      {{"extract", store, "24", Path("existing.png")}, 1},
      {{"extract", store, "-1", Path("existing.png")}, 1},
      {{"extract", store, "1x", Path("existing.png")}, 1},
      {{"extract", store, "0", Path("missing/dir/out.png")}, 1},
      {{"extract", store, "0", Path("a_directory")}, 1},
      {{"replace", store, "22", missing}, 1},
      {{"replace", store, "22", Path("a_directory")}, 1},
      {{"replace", store, "22", Path("text.png")}, 1},
      {{"replace", store, "22", Path("empty.png")}, 1},
      {{"replace", store, "22", Path("truncated.png")}, 1},
      {{"replace", store, "22", Path("scrambled.png")}, 1},
      {{"replace", store, "22", Path("huge.png")}, 1},
      {{"replace", store, "22", Path("huge_rgb.png")}, 1},
      {{"replace", store, "22", Path("rgb.png")}, 1},
      {{"replace", store, "22", store}, 1},
      {{"replace", store, "99", Path("one.png")}, 1},
      {{"replace", Path("short.store"), "22", Path("one.png")}, 1},
      {{"replace", missing, "22", Path("one.png")}, 1},
      {{"replace", Path("a_directory"), "22", Path("one.png")}, 1},
      {{"make-test", Path("missing/dir/out.store")}, 1},
      {{"make-test", Path("a_directory")}, 1},
  };
  for (const Case& c : kCases) {
    std::string call;
    for (const std::string& argument : c.arguments) call += argument + " ";
    SCOPED_TRACE(call);
    const Outcome outcome = RunTool(kStoreTool, c.arguments, dir_);
    EXPECT_EQ(outcome.exit_code, c.exit_code);
    ExpectOneLine(outcome, "quirn-store");
    EXPECT_EQ(ReadBytes(store), store_before);
    EXPECT_EQ(ReadBytes(Path("existing.png")), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(ReadBytes(Path("short.store")).size(), kStoreBytes - 1);
    EXPECT_FALSE(fs::exists(missing));
  }
}

// A file of any size whose tail is a store is read at its tail only, quickly.
TEST_F(ToolInputsTest, StoreToolReadsTheTailOfAHugeFile) {
  MakeStoreAndPicture();
  const std::vector<uint8_t> store = ReadBytes(Path("pictures.store"));
  {
    std::ofstream out(Path("huge"), std::ios::binary);
    out.seekp(std::streamoff{4} << 30);  // 4 GB of nothing, sparse
    out.write(reinterpret_cast<const char*>(store.data()),
              static_cast<std::streamsize>(store.size()));
  }
  EXPECT_EQ(RunTool(kStoreTool, {"list", Path("huge")}, dir_).exit_code, 0);
  ASSERT_EQ(RunTool(kStoreTool, {"extract", Path("huge"), "22", Path("again.png")}, dir_).exit_code,
            0);
  EXPECT_EQ(ReadBytes(Path("again.png")), ReadBytes(Path("one.png")));
}

// A disk that fills up during a write: the tool fails in one line, and the file it was
// writing over is still the one it was.
TEST_F(ToolInputsTest, StoreToolLosesNoFileWhenTheDiskFills) {
  MakeStoreAndPicture();
  const std::vector<uint8_t> store = ReadBytes(Path("pictures.store"));
  const std::vector<uint8_t> picture = ReadBytes(Path("one.png"));
  {
    const Outcome outcome =
        RunTool(kStoreTool, {"make-test", Path("pictures.store")}, dir_, 100'000);
    EXPECT_EQ(outcome.exit_code, 1);
    ExpectOneLine(outcome, "quirn-store");
    EXPECT_EQ(ReadBytes(Path("pictures.store")), store) << "make-test lost the old store";
  }
  {
    WriteBytes(Path("old.png"), picture);
    const Outcome outcome =
        RunTool(kStoreTool, {"extract", Path("pictures.store"), "2", Path("old.png")}, dir_, 1000);
    EXPECT_EQ(outcome.exit_code, 1);
    ExpectOneLine(outcome, "quirn-store");
    EXPECT_EQ(ReadBytes(Path("old.png")), picture) << "extract lost the old picture";
  }
  {
    // A record blanked in the target, then restored from its picture by a replace that
    // runs out of room halfway through the record.
    std::vector<uint8_t> damaged = store;
    const size_t record_at = kFreeRecord * kRecordBytes;
    std::fill_n(damaged.begin() + static_cast<long>(record_at), kRecordBytes, 0);
    WriteBytes(Path("target.store"), damaged);
    const std::vector<std::string> replace = {"replace", Path("target.store"), "22",
                                              Path("one.png")};
    const Outcome outcome = RunTool(kStoreTool, replace, dir_, record_at + kRecordBytes / 2);
    EXPECT_EQ(outcome.exit_code, 1);
    ExpectOneLine(outcome, "quirn-store");
    EXPECT_EQ(ReadBytes(Path("target.store")), damaged) << "replace left a half-written record";
    // With room on the disk the same replace restores the record.
    EXPECT_EQ(RunTool(kStoreTool, replace, dir_).exit_code, 0);
    EXPECT_EQ(ReadBytes(Path("target.store")), store);
  }
}

// A module of one pattern: its first row holds effect/param on channel 0 and a note.
std::vector<uint8_t> OnePatternModule(uint8_t effect, uint8_t param) {
  std::vector<uint8_t> bytes(1084 + 1024 + 2000, 0);
  std::copy_n("one pattern", 11, bytes.begin());
  bytes[20 + 22] = 0x03;  // sample 1: 1000 words, no loop
  bytes[20 + 23] = 0xE8;
  bytes[20 + 25] = 64;
  bytes[950] = 1;  // song length 1, order 0 = pattern 0
  std::copy_n("M.K.", 4, bytes.begin() + 1080);
  uint8_t* cell = &bytes[1084];
  cell[0] = 0x01;  // sample 1, period 428
  cell[1] = 0xAC;
  cell[2] = static_cast<uint8_t>(0x10 | effect);
  cell[3] = param;
  for (size_t i = 0; i < 2000; ++i) bytes[1084 + 1024 + i] = static_cast<uint8_t>(i * 13);
  return bytes;
}

// The length of a 16-bit stereo WAV file at the rate its header states.
double WavSeconds(const fs::path& wav) {
  const std::vector<uint8_t> bytes = ReadBytes(wav);
  if (bytes.size() < 44) return 0;
  const uint32_t rate_hz = bytes[24] | bytes[25] << 8 | bytes[26] << 16 | uint32_t(bytes[27]) << 24;
  return rate_hz == 0 ? 0 : static_cast<double>(bytes.size() - 44) / (4.0 * rate_hz);
}

TEST_F(ToolInputsTest, ModplayRefusesBadFilesInOneLineAndLeavesTargetsAlone) {
  const fs::path module = Path("song.mod");
  WriteBytes(module, OnePatternModule(0, 0));
  WriteBytes(Path("empty.mod"), {});
  WriteBytes(Path("existing.wav"), {1, 2, 3});
  {
    std::ofstream out(Path("huge.mod"), std::ios::binary);
    out.seekp(std::streamoff{1} << 30);  // 1 GB of zeros, sparse
    out.put(0);
  }
  std::vector<uint8_t> header_only = OnePatternModule(0, 0);
  header_only.resize(1083);
  WriteBytes(Path("cut.mod"), header_only);
  fs::create_directories(Path("a_directory"));
  const std::string wav = Path("existing.wav");
  struct Case {
    std::vector<std::string> arguments;
    int exit_code;
  };
  const Case kCases[] = {
      {{Path("a_directory"), "--wav", wav}, 1},
      {{Path("empty.mod"), "--wav", wav}, 1},
      {{Path("huge.mod"), "--wav", wav}, 1},
      {{Path("cut.mod"), "--wav", wav}, 1},
      {{module, "--wav", Path("missing/dir/out.wav")}, 1},
      {{module, "--wav", Path("a_directory")}, 1},
      {{module, "--wav", wav, "--ticks", Path("missing/dir/ticks.tsv")}, 1},
      {{module, "--wav", wav, "--ticks", Path("a_directory")}, 1},
  };
  for (const Case& c : kCases) {
    std::string call;
    for (const std::string& argument : c.arguments) call += argument + " ";
    SCOPED_TRACE(call);
    const Outcome outcome = RunTool(kModplay, c.arguments, dir_);
    EXPECT_EQ(outcome.exit_code, c.exit_code);
    ExpectOneLine(outcome, "quirn-modplay");
    EXPECT_EQ(ReadBytes(wav), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_FALSE(fs::exists(Path("missing")));
  }
  // A full disk: one line and a failure, never a WAV that claims to be whole.
  const Outcome full = RunTool(kModplay, {module, "--wav", Path("full.wav")}, dir_, 20'000);
  EXPECT_EQ(full.exit_code, 1);
  ExpectOneLine(full, "quirn-modplay");
}

// Songs whose order list never runs out: a one-order song, a jump and a break to their
// own order, a jump back into the middle of the song. Each ends after one pass (and the
// second of fade-out); a huge file with a module header plays like the module.
TEST_F(ToolInputsTest, ModplayEndsSongsThatRepeatForever) {
  struct Case {
    const char* name;
    uint8_t effect;
    uint8_t param;
    double min_s, max_s;
  };
  // At speed 6 and 50 ticks per second a pattern lasts 7.68 s, a row 0.12 s.
  const Case kCases[] = {
      {"one order", 0, 0, 8.6, 8.8},
      {"jump to itself", 0xB, 0, 1.1, 1.2},
      {"break to itself", 0xD, 0, 1.1, 1.2},
      {"speed 31, then a break to the start", 0xF, 31, 2.2, 2.3},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bytes = OnePatternModule(c.effect, c.param);
    if (c.effect == 0xF) bytes[1084 + 4 * 4 + 2] = 0x0D;  // row 1, channel 0: D00
    WriteBytes(Path("loop.mod"), bytes);
    const Outcome outcome = RunTool(
        kModplay, {Path("loop.mod"), "--machine", "instant", "--wav", Path("loop.wav")}, dir_);
    ASSERT_EQ(outcome.exit_code, 0) << outcome.err;
    EXPECT_GE(WavSeconds(Path("loop.wav")), c.min_s);
    EXPECT_LE(WavSeconds(Path("loop.wav")), c.max_s);
  }
  // Orders 1, 1, 0, where pattern 0 jumps back to order 1: each order once.
  std::vector<uint8_t> bytes = OnePatternModule(0xB, 1);
  bytes.insert(bytes.begin() + 1084 + 1024, 1024, 0);
  bytes[950] = 3;
  bytes[952] = 1;
  bytes[953] = 1;
  bytes[954] = 0;
  WriteBytes(Path("back.mod"), bytes);
  ASSERT_EQ(
      RunTool(kModplay, {Path("back.mod"), "--machine", "instant", "--wav", Path("back.wav")}, dir_)
          .exit_code,
      0);
  EXPECT_NEAR(WavSeconds(Path("back.wav")), 2 * 7.68 + 0.12 + 1, 0.1);

  const fs::path small = kMods / "micromod/Strange.mod";
  ASSERT_TRUE(fs::exists(small)) << "missing test module " << small;
  fs::copy_file(small, Path("huge.mod"));
  fs::resize_file(Path("huge.mod"), uintmax_t{1} << 30);
  EXPECT_EQ(RunTool(kModplay, {Path("huge.mod"), "--seconds", "1", "--wav", Path("huge.wav")}, dir_)
                .exit_code,
            0);
  EXPECT_NEAR(WavSeconds(Path("huge.wav")), 1.0, 0.05);
}

}  // namespace
