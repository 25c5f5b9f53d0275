// The forge's pictures as the build uses them: `quirn-forge pictures` writes a whole
// store that keeps every rule, the same bytes on every run, one PNG per record and the
// contact sheet; and the store survives quirn-store's extract and replace unchanged.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "driver/picture_store.h"
#include "forge/constraints.h"
#include "forge/pictures/all_pictures.h"
#include "support/png_read.h"

namespace {

namespace fs = std::filesystem;

// Returns the command's exit code, or -1 when it did not exit normally, for example when a signal
// ended it. Error output is thrown away, so a failing tool shows up only through this number.
int RunCommand(const std::string& command) {
  const int status = std::system((command + " 2>/dev/null").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The forge runs once for the whole suite, into "a" below a shared directory. The tests only read
// "a" and put their own output beside it, so they can run in any order.
class PicturesStoreTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The process id in the name keeps test processes that run at the same time out of each
    // other's directories.
    dir_ = new fs::path(fs::temp_directory_path() /
                        ("quirn_forge_pictures_" + std::to_string(getpid())));
    fs::create_directories(*dir_);
    ASSERT_EQ(RunCommand(Forge(*dir_ / "a")), 0);
  }
  static void TearDownTestSuite() {
    fs::remove_all(*dir_);
    delete dir_;
  }
  static std::string Forge(const fs::path& out) {
    return std::string(QUIRN_BUILD_DIR) + "/quirn-forge pictures " + out.string();
  }
  static std::string Store(const std::string& args) {
    return std::string(QUIRN_BUILD_DIR) + "/quirn-store " + args;
  }
  static fs::path* dir_;
};
fs::path* PicturesStoreTest::dir_ = nullptr;

TEST_F(PicturesStoreTest, TheStoreIsWholeAndKeepsEveryRule) {
  const fs::path store = *dir_ / "a" / "pictures.store";
  // The size is checked first, so a short or overlong file is reported as such before anything is
  // read from it.
  ASSERT_EQ(fs::file_size(store), driver::kPictureStoreBytes);
  const auto records = driver::ReadStoreFile(store);
  ASSERT_TRUE(records.has_value());
  const forge::Faults faults = forge::CheckStore(*records);
  // The streamed message is evaluated only when the expectation fails, so front() is not called on
  // an empty list.
  EXPECT_TRUE(faults.empty()) << faults.front();
}

TEST_F(PicturesStoreTest, EveryRunWritesTheSameBytes) {
  // The second run is a separate process with its own output directory, so a seed taken from time,
  // process id or path would show as a difference.
  ASSERT_EQ(RunCommand(Forge(*dir_ / "b")), 0);
  for (const char* name : {"pictures.store", "contact-sheet.png", "pictures/08-logo5-2.png"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(testing_support::ReadFileBytes((*dir_ / "a" / name).string()),
              testing_support::ReadFileBytes((*dir_ / "b" / name).string()));
  }
}

TEST_F(PicturesStoreTest, PreviewsShowEveryRecordThroughItsPalette) {
  const auto records = driver::ReadStoreFile(*dir_ / "a" / "pictures.store");
  ASSERT_TRUE(records.has_value());
  for (int k = 0; k < driver::kPictureCount; ++k) {
    SCOPED_TRACE(k);
    testing_support::RgbImage image;
    ASSERT_TRUE(testing_support::ReadPng(
        (*dir_ / "a" / "pictures" / forge::PictureFileName(k)).string(), image));
    ASSERT_EQ(image.width, 320);
    ASSERT_EQ(image.height, 200);
    const driver::PictureRecord& record = (*records)[k];
    // The pixel's value picks the palette entry: value 20 points at bytes 60..62.
    const uint8_t* rgb = &record.palette[3 * record.Pixel(100, 60)];
    // Six bits become eight by repeating the top two bits at the bottom, so that 63 gives 255 and
    // not 252; 32 gives 130.
    const auto expand = [](uint8_t c) { return static_cast<uint32_t>((c << 2) | (c >> 4)); };
    EXPECT_EQ(image.at(100, 60), expand(rgb[0]) << 16 | expand(rgb[1]) << 8 | expand(rgb[2]));
  }
  testing_support::RgbImage sheet;
  ASSERT_TRUE(testing_support::ReadPng((*dir_ / "a" / "contact-sheet.png").string(), sheet));
  // The least size is a grid of 4 by 6 cells, each 640 by 400, twice a picture's size. Anything
  // around the cells may make the sheet larger.
  EXPECT_GE(sheet.width, 4 * 640);
  EXPECT_GE(sheet.height, 6 * 400);
}

TEST_F(PicturesStoreTest, ExtractAndReplaceGiveTheSameStore) {
  const fs::path copy = *dir_ / "copy.store", pngs = *dir_ / "pngs";
  // The replacements go into a copy, which leaves the forge's own store as the reference for the
  // comparison at the end.
  fs::copy_file(*dir_ / "a" / "pictures.store", copy, fs::copy_options::overwrite_existing);
  fs::create_directories(pngs);
  ASSERT_EQ(RunCommand(Store("extract " + copy.string() + " " + pngs.string())), 0);
  for (int k = 0; k < driver::kPictureCount; ++k) {
    SCOPED_TRACE(k);
    // Each record is replaced by its own extracted PNG. The bytes can match afterwards only if the
    // PNG carries the exact pixel values and the whole palette, unused entries included.
    ASSERT_EQ(RunCommand(Store("replace " + copy.string() + " " + std::to_string(k) + " " +
                               (pngs / forge::PictureFileName(k)).string())),
              0);
  }
  EXPECT_EQ(testing_support::ReadFileBytes(copy.string()),
            testing_support::ReadFileBytes((*dir_ / "a" / "pictures.store").string()));
}

}  // namespace
