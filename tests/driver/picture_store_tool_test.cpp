// quirn-store as a user runs it: the test store it makes, list, extract through the
// palette (one record or all), replace from a palette PNG only when the picture keeps its
// record's rules, and the one-line errors with their exit codes.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "driver/picture_store.h"
#include "support/png_read.h"

namespace {

using driver::PictureRecord;

struct RunResult {
  // An exit status is never negative, so -1 marks a run that did not exit normally.
  int exit_code = -1;
  std::string out;
  std::string err;
};

// Runs the built tool as a child process and checks its files with the driver's own readers, so
// the command line and the library are held to the same format.
class PictureStoreToolTest : public ::testing::Test {
 protected:
  PictureStoreToolTest()
      : dir_(std::filesystem::temp_directory_path() /
             ("quirn_store_tool_" + std::to_string(getpid()))) {
    std::filesystem::create_directories(dir_);
  }
  ~PictureStoreToolTest() override { std::filesystem::remove_all(dir_); }

  // The arguments go into a shell command unquoted, so spaces separate them and no path may
  // contain one. Both output files are reused by every call; their text is copied into the result
  // before the next run overwrites it.
  RunResult Run(const std::string& args) {
    const std::filesystem::path out = dir_ / "stdout.txt";
    const std::filesystem::path err = dir_ / "stderr.txt";
    const std::string command = std::string(QUIRN_BUILD_DIR) + "/quirn-store " + args + " >" +
                                out.string() + " 2>" + err.string();
    const int status = std::system(command.c_str());
    RunResult result;
    // std::system returns a wait status, not an exit code, so it has to be decoded before it can
    // be compared with 0, 1 or 2.
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = Text(out);
    result.err = Text(err);
    return result;
  }
  static std::string Text(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    // An empty file makes this insertion set the stream's fail bit, but str() still returns the
    // empty text that is wanted.
    text << in.rdbuf();
    return text.str();
  }
  std::string Path(const char* name) const { return (dir_ / name).string(); }

  // The forge's store, made once for all cases.
  static const std::vector<uint8_t>& ForgedStore() {
    // The lambda runs on first use only, and the reference returned stays valid for the rest of
    // the process.
    static const std::vector<uint8_t> store = [] {
      const std::filesystem::path out = std::filesystem::temp_directory_path() /
                                        ("quirn_store_tool_forge_" + std::to_string(getpid()));
      const std::string command =
          std::string(QUIRN_BUILD_DIR) + "/quirn-forge pictures " + out.string() + " 2>/dev/null";
      // EXPECT, because ASSERT returns without a value and cannot be used in a lambda that returns
      // one.
      EXPECT_EQ(std::system(command.c_str()), 0);
      std::vector<uint8_t> bytes =
          testing_support::ReadFileBytes((out / "pictures.store").string());
      // The store is in memory by now, so its directory can go.
      std::filesystem::remove_all(out);
      return bytes;
    }();
    return store;
  }

  // A program of a few bytes with the forge's store behind it.
  std::string MakeProgram() {
    // Seven bytes, so the store starts at offset 7. The file is only an argument to the tool and
    // is never run.
    std::vector<uint8_t> bytes = {'\x7f', 'E', 'L', 'F', 1, 2, 3};
    const std::vector<uint8_t>& store = ForgedStore();
    EXPECT_EQ(store.size(), driver::kPictureStoreBytes);
    bytes.insert(bytes.end(), store.begin(), store.end());
    WriteBytes(Path("quirn"), bytes);
    return Path("quirn");
  }
  static void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }
  // A palette PNG of the given size whose pixel (x, y) is index (x + 2y) mod colours.
  static bool WritePalettePng(const std::string& path, int width, int height, int colours) {
    // Three bytes per colour in the order red, green, blue. The count must not exceed 256, since
    // each pixel holds its index in one byte.
    std::vector<uint8_t> colormap(3 * colours);
    for (int i = 0; i < colours; ++i) {
      colormap[3 * i] = static_cast<uint8_t>(i);
      colormap[3 * i + 1] = static_cast<uint8_t>(255 - i);
      // Wraps from colour 64 on: 64 * 4 = 256 is stored as 0.
      colormap[3 * i + 2] = static_cast<uint8_t>(i * 4);
    }
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x)
        pixels[y * width + x] = static_cast<uint8_t>((x + 2 * y) % colours);
    }
    // libpng's simplified API needs the structure zeroed and the version set before the other
    // fields are used.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_RGB_COLORMAP;
    image.colormap_entries = colours;
    // With a colour map each pixel is one component, so the row stride equals the width. libpng
    // returns nonzero on success, which becomes true.
    return png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), width, colormap.data());
  }
  // Has the right size and is a valid PNG, so the missing palette is the one thing the tool can
  // object to.
  static bool WriteRgbPng(const std::string& path) {
    std::vector<uint8_t> rgb(320 * 200 * 3, 0x80);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = 320;
    image.height = 200;
    image.format = PNG_FORMAT_RGB;
    // A stride of 0 lets libpng work out tightly packed rows from the width and format.
    return png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr);
  }

  std::filesystem::path dir_;
};

// Counts line ends, so text after the last one is not counted: "a\nb" gives 1. A message without
// its final newline therefore fails a check for one line.
int LineCount(const std::string& text) {
  int lines = 0;
  for (char c : text) lines += c == '\n';
  return lines;
}

TEST_F(PictureStoreToolTest, TestStoreRecordsAreDistinctAndLabelled) {
  ASSERT_EQ(Run("make-test " + Path("test.store")).exit_code, 0);
  const std::vector<uint8_t> bytes = testing_support::ReadFileBytes(Path("test.store"));
  ASSERT_EQ(bytes.size(), driver::kPictureStoreBytes);
  const auto records = driver::ParseStore(bytes);
  ASSERT_TRUE(records.has_value());
  // Equal palettes or pictures collapse in these sets, so a size of 24 at the end means that no
  // two records match.
  std::set<std::vector<uint8_t>> palettes;
  std::set<std::vector<uint8_t>> pictures;
  for (int k = 0; k < driver::kPictureCount; ++k) {
    SCOPED_TRACE(k);
    const PictureRecord& record = (*records)[k];
    std::set<std::tuple<int, int, int>> colours;
    for (int e = 0; e < 256; ++e) {
      // Palette components have six bits, hence the limit of 63.
      ASSERT_LE(record.palette[3 * e], 63);
      ASSERT_LE(record.palette[3 * e + 1], 63);
      ASSERT_LE(record.palette[3 * e + 2], 63);
      // The three components go in together: two entries may share a red, but not a whole colour.
      colours.insert({record.palette[3 * e], record.palette[3 * e + 1], record.palette[3 * e + 2]});
    }
    EXPECT_EQ(colours.size(), 256u);
    // Every colour index appears somewhere in the picture.
    std::set<uint8_t> used(record.pixels.begin(), record.pixels.end());
    EXPECT_EQ(used.size(), 256u);
    palettes.insert(std::vector<uint8_t>(record.palette.begin(), record.palette.end()));
    pictures.insert(std::vector<uint8_t>(record.pixels.begin(), record.pixels.end()));
  }
  EXPECT_EQ(palettes.size(), 24u);
  EXPECT_EQ(pictures.size(), 24u);
}

TEST_F(PictureStoreToolTest, ListShowsEveryRecord) {
  const std::string program = MakeProgram();
  const RunResult result = Run("list " + program);
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(LineCount(result.out), 50);  // heading and records, two lines each
  // The spaces between the columns are part of the match, so a change of column width fails here.
  EXPECT_NE(result.out.find("13  TITLLOGO.DAT  OpeningTitlePart    99-130"), std::string::npos)
      << result.out;
  EXPECT_NE(result.out.find("23  -"), std::string::npos);
  // The values a record uses and its palette's lit entries, as ranges.
  EXPECT_NE(result.out.find("values 99, 101-"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("/ palette 15-33"), std::string::npos) << result.out;
  EXPECT_TRUE(result.err.empty());
  // Without a file it lists the quirn program beside the tool.
  const RunResult beside = Run("list");
  // This run does not use the file made above; it needs a quirn program with a store in the build
  // directory, next to the tool.
  EXPECT_EQ(beside.exit_code, 0) << beside.err;
  EXPECT_EQ(LineCount(beside.out), 50);
}

TEST_F(PictureStoreToolTest, ExtractAllWritesEveryRecordByName) {
  const std::string program = MakeProgram();
  // The directory is made when it does not exist.
  const RunResult result = Run("extract " + program + " " + Path("all"));
  ASSERT_EQ(result.exit_code, 0) << result.err;
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(Path("all"))) {
    ++files;
    testing_support::RgbImage image;
    EXPECT_TRUE(testing_support::ReadPng(entry.path().string(), image)) << entry.path();
  }
  // Counts whatever is in the directory, so an extra file fails as much as a missing one.
  EXPECT_EQ(files, 24);
  // The name joins the record number and the listed file name in lower case without its extension.
  // Record 23 is listed with "-" and still gets a name of its own.
  EXPECT_TRUE(std::filesystem::exists(Path("all") + "/13-titllogo.png"));
  EXPECT_TRUE(std::filesystem::exists(Path("all") + "/23-extra-2.png"));
}

TEST_F(PictureStoreToolTest, ExtractShowsThePixelsThroughThePalette) {
  const std::string program = MakeProgram();
  ASSERT_EQ(Run("extract " + program + " 13 " + Path("13.png")).exit_code, 0);
  testing_support::RgbImage image;
  ASSERT_TRUE(testing_support::ReadPng(Path("13.png"), image));
  ASSERT_EQ(image.width, 320);
  ASSERT_EQ(image.height, 200);
  const auto record = driver::ReadRecordFile(program, 13);
  ASSERT_TRUE(record.has_value());
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      const uint8_t* rgb = &record->palette[3 * record->Pixel(x, y)];
      // Widens six bits to eight by repeating the top two bits at the bottom, so that both ends of
      // the range are reached: 63 becomes 252 | 3 = 255, 0 stays 0, and 32 becomes 128 | 2 = 130.
      const auto expand = [](uint8_t c) { return static_cast<uint32_t>((c << 2) | (c >> 4)); };
      const uint32_t expected = expand(rgb[0]) << 16 | expand(rgb[1]) << 8 | expand(rgb[2]);
      // ASSERT stops at the first wrong pixel instead of reporting up to 64,000 of them.
      ASSERT_EQ(image.at(x, y), expected) << x << "," << y;
    }
  }
}

TEST_F(PictureStoreToolTest, ReplaceChangesOneRecordInPlace) {
  const std::string program = MakeProgram();
  std::vector<uint8_t> expected = testing_support::ReadFileBytes(program);
  // An extracted picture put back changes nothing.
  ASSERT_EQ(Run("extract " + program + " 5 " + Path("5.png")).exit_code, 0);
  // Nothing is lost on the way because reducing to six bits undoes the widening: 33 is extracted
  // as 134, and 134 >> 2 is 33 again.
  ASSERT_EQ(Run("replace " + program + " 5 " + Path("5.png")).exit_code, 0);
  EXPECT_EQ(testing_support::ReadFileBytes(program), expected);

  // A new picture of 200 colours: its indices and its palette reduced to 6 bits; the
  // entries it lacks become black.
  ASSERT_TRUE(WritePalettePng(Path("new.png"), 320, 200, 200));
  // Record 22 takes a picture with a new palette, which not every record does: the error cases
  // show 2, 8 and 14 refusing one.
  const RunResult result = Run("replace " + program + " 22 " + Path("new.png"));
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const auto record = driver::ReadRecordFile(program, 22);
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(record->Pixel(0, 0), 0);
  EXPECT_EQ(record->Pixel(7, 3), 13);
  // 319 + 398 = 717, which leaves 117 after the modulus.
  EXPECT_EQ(record->Pixel(319, 199), (319 + 398) % 200);
  // Colour 199 is (199, 56, 28) in the PNG, its blue wrapped from 796, and becomes (49, 14, 7) in
  // six bits.
  EXPECT_EQ(record->palette[3 * 199], 199 >> 2);
  EXPECT_EQ(record->palette[3 * 199 + 1], (255 - 199) >> 2);
  EXPECT_EQ(record->palette[3 * 199 + 2], (199 * 4 % 256) >> 2);
  // Entry 200 is the first that the PNG lacks, and component 767 is the end of the last one.
  EXPECT_EQ(record->palette[3 * 200], 0);
  EXPECT_EQ(record->palette[767], 0);
  // Nothing else of the file moved.
  const std::vector<uint8_t> after = testing_support::ReadFileBytes(program);
  ASSERT_EQ(after.size(), expected.size());
  // Counted from the end of the file, as the store is found; here it comes to 7 + 22 *
  // kPictureRecordBytes.
  const size_t start =
      expected.size() - driver::kPictureStoreBytes + 22 * driver::kPictureRecordBytes;
  // Copying the new record into the expected bytes takes it out of the comparison, so whatever
  // still differs lies outside record 22.
  std::copy(after.begin() + start, after.begin() + start + driver::kPictureRecordBytes,
            expected.begin() + start);
  EXPECT_EQ(after, expected);
}

TEST_F(PictureStoreToolTest, ErrorsAreOneLineWithAnExitCode) {
  const std::string program = MakeProgram();
  WriteBytes(Path("short"), std::vector<uint8_t>(1000, 0));
  ASSERT_TRUE(WritePalettePng(Path("small.png"), 100, 100, 16));
  // The right size and a full palette, so records 8, 14 and 2 can refuse it only because of their
  // own rules.
  ASSERT_TRUE(WritePalettePng(Path("ok.png"), 320, 200, 256));
  ASSERT_TRUE(WriteRgbPng(Path("rgb.png")));
  WriteBytes(Path("text.png"), {'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'});
  struct Case {
    std::string args;
    int exit_code;
    std::string message;  // part of the one line on stderr
  };
  // A malformed command line exits with 2, a well-formed one that cannot be carried out with 1. An
  // index must be a number from start to end, so "3x" is refused rather than read as 3.
  const Case kCases[] = {
      {"", 2, "usage"},
      {"list a b", 2, "usage"},
      {"frobnicate " + program, 2, "usage"},
      {"list " + Path("missing"), 1, "cannot open"},
      {"list " + Path("short"), 1, "shorter than a picture store"},
      {"extract " + program + " 24 " + Path("x.png"), 1, "bad picture index"},
      {"extract " + program + " -1 " + Path("x.png"), 1, "bad picture index"},
      {"extract " + program + " 3x " + Path("x.png"), 1, "bad picture index"},
      {"extract " + program + " " + Path("short"), 1, "not a directory"},
      {"replace " + program + " 8 " + Path("ok.png"), 1, "cannot replace record 8: record 8: "},
      {"replace " + program + " 14 " + Path("ok.png"), 1, "values 1..16 only"},
      {"replace " + program + " 2 " + Path("ok.png"), 1, "share one palette"},
      {"extract " + program + " 3 " + Path("no-dir/x.png"), 1, "does not exist"},
      {"replace " + program + " 3 " + Path("missing.png"), 1, "cannot open"},
      {"replace " + program + " 3 " + Path("small.png"), 1, "100x100, not 320x200"},
      {"replace " + program + " 3 " + Path("rgb.png"), 1, "not a palette PNG"},
      {"replace " + program + " 3 " + Path("text.png"), 1, "not a PNG file"},
      {"replace " + Path("short") + " 3 " + Path("ok.png"), 1, "shorter than a picture store"},
      {"replace " + Path("missing") + " 3 " + Path("ok.png"), 1, "cannot open"},
  };
  // All rows share this program, so a single comparison after the loop shows that no refused
  // command changed it.
  const std::vector<uint8_t> before = testing_support::ReadFileBytes(program);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.args);
    const RunResult result = Run(c.args);
    EXPECT_EQ(result.exit_code, c.exit_code);
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    // The limit of one line and the prefix are required of exit code 1 only; the usage text is not
    // held to either.
    if (c.exit_code == 1) {
      EXPECT_EQ(LineCount(result.err), 1) << result.err;
      // Searching backwards from position 0 can match only at the very start, so this tests for
      // the prefix.
      EXPECT_EQ(result.err.rfind("quirn-store: ", 0), 0u) << result.err;
    }
  }
  EXPECT_EQ(testing_support::ReadFileBytes(program), before);
}

}  // namespace
