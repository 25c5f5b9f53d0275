// The program with its picture store missing, short, too long or damaged: copies of the
// built quirn, cut or extended or overwritten, are run headless. Whatever changes the
// file's size stops the program before the show with one line on stderr and exit code 1;
// nothing crashes. Damage that keeps the size cannot be told from pictures and plays.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "driver/picture_store.h"
#include "support/run_program.h"

namespace {

namespace fs = std::filesystem;
constexpr int kTimeoutS = 120;

using testing_support::Outcome;

// Runs program with arguments, stdout discarded, and returns its exit code and stderr.
Outcome RunProgram(const fs::path& program, const std::vector<std::string>& arguments) {
  return testing_support::RunProgram(program, arguments, program.parent_path() / "stderr.txt",
                                     kTimeoutS);
}

class DamagedStoreTest : public ::testing::Test {
 protected:
  DamagedStoreTest() {
    dir_ = fs::temp_directory_path() / ("quirn-damaged-store-" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    program_ = dir_ / "quirn";
  }
  ~DamagedStoreTest() override { fs::remove_all(dir_); }

  // A fresh copy of the built program, changed by damage, then run headless.
  Outcome RunCopy(const std::function<void(const fs::path& program)>& damage) {
    fs::remove(program_);
    fs::copy_file(QUIRN_BINARY, program_);
    fs::permissions(program_, fs::perms::owner_all);
    // The modules beside it, as built: only the store is damaged (a missing module would be
    // a warning of its own).
    for (const char* name :
         {"quirn01.dat", "quirn02.dat", "quirn03.dat", "quirn04.dat", "quirn05.dat"}) {
      if (!fs::exists(dir_ / name)) fs::copy_file(fs::path(QUIRN_BUILD_DIR) / name, dir_ / name);
    }
    damage(program_);
    // A key every half second keeps a show that does start short.
    std::string keys = "0.5";
    for (int t = 2; t <= 120; ++t) keys += "," + std::to_string(t * 0.5);
    return RunProgram(program_, {"--headless", "--machine", "instant", "--keys", keys, "--timeline",
                                 (dir_ / "run.json").string()});
  }

  fs::path dir_;
  fs::path program_;
};

void Resize(const fs::path& path, int64_t delta_bytes) {
  fs::resize_file(path,
                  static_cast<uintmax_t>(static_cast<int64_t>(fs::file_size(path)) + delta_bytes));
}

void Append(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::app);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

constexpr int64_t kStore = static_cast<int64_t>(driver::kPictureStoreBytes);

TEST_F(DamagedStoreTest, AStoreOfTheWrongSizeStopsTheProgramWithOneLine) {
  struct Case {
    const char* name;
    void (*damage)(const fs::path& program);
  };
  const Case kCases[] = {
      {"no store at all", [](const fs::path& p) { Resize(p, -kStore); }},
      {"one byte short", [](const fs::path& p) { Resize(p, -1); }},
      {"one record short",
       [](const fs::path& p) { Resize(p, -static_cast<int64_t>(driver::kPictureRecordBytes)); }},
      {"half the store", [](const fs::path& p) { Resize(p, -kStore / 2); }},
      {"store and program tail cut", [](const fs::path& p) { Resize(p, -kStore - 4096); }},
      {"one byte too many", [](const fs::path& p) { Append(p, {0}); }},
      {"a second store behind", [](const fs::path& p) { Resize(p, kStore); }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const Outcome outcome = RunCopy(c.damage);
    EXPECT_EQ(outcome.exit_code, 1);
    // One line naming the file and both sizes; the show never started.
    EXPECT_EQ(outcome.err.rfind("quirn: " + program_.string() + ": expected ", 0), 0u)
        << outcome.err;
    EXPECT_NE(outcome.err.find("-byte picture store), found "), std::string::npos) << outcome.err;
    EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
    EXPECT_FALSE(fs::exists(dir_ / "run.json"));
  }
}

// Damage that leaves the size alone. The ELF image's own table of sections, zeroed, makes
// the image look shorter than it is: that is a start-up error too. Noise over the store (or
// over the palettes alone) puts palette components above 63: refused at start-up. Noise
// over pixels only is just different pictures: played, exit 0, no crash.
TEST_F(DamagedStoreTest, DamageOfTheSameSizeIsRefusedOrPlayedButNeverCrashes) {
  const Outcome header = RunCopy([](const fs::path& p) {
    // e_shoff (8 bytes at 0x28 of a 64-bit ELF header) and e_shnum (2 bytes at 0x3C).
    std::fstream file(p, std::ios::binary | std::ios::in | std::ios::out);
    const char zeros[8] = {};
    file.seekp(0x28);
    file.write(zeros, 8);
    file.seekp(0x3C);
    file.write(zeros, 2);
  });
  EXPECT_EQ(header.exit_code, 1) << header.err;
  EXPECT_EQ(header.err.rfind("quirn: ", 0), 0u) << header.err;

  struct Case {
    const char* name;
    int64_t from_end;  // where the noise starts, counted back from the end of the file
    int64_t bytes;
    int damaged_record;  // -1: the show plays
  };
  const int64_t kRecord = static_cast<int64_t>(driver::kPictureRecordBytes);
  const int64_t kPalette = static_cast<int64_t>(driver::kPicturePaletteBytes);
  const Case kCases[] = {
      {"the whole store", kStore, kStore, 0},
      {"the last palette's tail", 100, 100, 23},
      {"record 7's palette", kStore - 7 * kRecord - 64'000, kPalette, 7},
      {"record 3's pixels only", kStore - 3 * kRecord, 64'000, -1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const Outcome outcome = RunCopy([&c](const fs::path& p) {
      std::fstream file(p, std::ios::binary | std::ios::in | std::ios::out);
      std::mt19937 random(7);
      std::vector<char> noise(static_cast<size_t>(c.bytes));
      // Bytes of 64 and up, so that a palette hit is always a damaged palette.
      for (char& byte : noise) byte = static_cast<char>(64 + random() % 192);
      file.seekp(-c.from_end, std::ios::end);
      file.write(noise.data(), static_cast<std::streamsize>(noise.size()));
    });
    if (c.damaged_record < 0) {
      EXPECT_EQ(outcome.exit_code, 0) << outcome.err;
      EXPECT_EQ(outcome.err, "");
    } else {
      EXPECT_EQ(outcome.exit_code, 1) << outcome.err;
      EXPECT_EQ(outcome.err, "quirn: " + program_.string() + ": picture store record " +
                                 std::to_string(c.damaged_record) +
                                 " is damaged (a palette component above 63, which the DAC "
                                 "cannot hold)\n");
    }
  }
}

}  // namespace
