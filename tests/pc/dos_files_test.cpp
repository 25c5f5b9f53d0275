// DOS file services: 8.3 names matched case-insensitively in the program's directory,
// QUIRN.EXE as the program's own file, files in memory, sizes, seeks, reads and the handle
// table.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pc/dos.h"
#include "pc/machine.h"
#include "pc/services.h"

namespace pc {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes as given on each platform. The stream closes when the function
// returns, so the file is complete before a machine opens it.
void WriteFile(const fs::path& path, const std::string& contents) {
  std::ofstream out(path, std::ios::binary);
  out << contents;
}

class DosFilesTest : public ::testing::Test {
 protected:
  // Runs before the machine is built, since the constructor needs the finished directory. The
  // current test's name is part of the path, so tests of this fixture running side by side do not
  // share files.
  static MachineConfig Config() {
    const fs::path root =
        fs::temp_directory_path() /
        ("quirn-dos-test-" +
         std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Clears what an interrupted run may have left, as a stray file could make a name match that
    // should not.
    fs::remove_all(root);
    fs::create_directories(root / "demo");
    fs::create_directories(root / "bin");
    WriteFile(root / "demo" / "QUIRN01.DAT", "module one");
    WriteFile(root / "demo" / "lower.dat", "0123456789");
    WriteFile(root / "demo" / "LongFileName.dat", "long");
    // The program file has no extension and lies outside the DOS directory, so QUIRN.EXE can only
    // be found through executable_path.
    WriteFile(root / "bin" / "quirn", "MZ program with its picture store");
    fs::create_directories(root / "demo" / "SUBDIR");
    MachineConfig config;
    config.dos_directory = root / "demo";
    config.executable_path = root / "bin" / "quirn";
    return config;
  }
  DosFilesTest() : machine_(Config()), current_(machine_) {}
  // The DOS directory is root/demo, so its parent is the whole test tree, including bin.
  ~DosFilesTest() override { fs::remove_all(machine_.config().dos_directory.parent_path()); }

  // Does a single read of at most 256 bytes, enough for the short files here. A failed read
  // returns -1, which is raised to 0 so that resize gets a valid length and the result is empty.
  std::string ReadAll(int handle) {
    std::string text(256, '\0');
    const int64_t count = DosRead(handle, text.data(), text.size());
    text.resize(static_cast<size_t>(std::max<int64_t>(count, 0)));
    return text;
  }

  Machine machine_;
  ScopedCurrentMachine current_;
};

TEST_F(DosFilesTest, OpensByNameIgnoringCase) {
  struct Case {
    const char* name;
    const char* contents;  // nullptr: the open fails
  };
  const Case kCases[] = {
      {"QUIRN01.DAT", "module one"},
      {"quirn01.dat", "module one"},
      {"Quirn01.Dat", "module one"},
      {"LOWER.DAT", "0123456789"},
      {"QUIRN.EXE", "MZ program with its picture store"},
      {"quirn.exe", "MZ program with its picture store"},
      {"MISSING.DAT", nullptr},
      {"LONGFILENAME.DAT", nullptr},  // not an 8.3 name
      {"lower.data", nullptr},
      {"a.b.c", nullptr},
      {"demo/lower.dat", nullptr},
      {"..\\LOWER.DAT", nullptr},
      {"LOW?R.DAT", nullptr},
      {"", nullptr},
      {"SUBDIR", nullptr},  // a directory is not a file
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const int handle = DosOpen(c.name);
    if (c.contents == nullptr) {
      EXPECT_EQ(handle, -1);
      continue;
    }
    ASSERT_GE(handle, Dos::kFirstFileHandle);
    EXPECT_EQ(ReadAll(handle), c.contents);
    DosClose(handle);
  }
  // The failed opens must not have taken a place in the handle table either.
  EXPECT_EQ(machine_.dos().open_file_count(), 0);
}

TEST_F(DosFilesTest, SizeSeekAndReads) {
  const int handle = DosOpen("lower.dat");
  ASSERT_GE(handle, 0);
  char buffer[8] = {};
  EXPECT_EQ(DosRead(handle, buffer, 3), 3);
  EXPECT_EQ(std::string(buffer, 3), "012");
  // The file is ten bytes long and three have been read. Asking for the size must not move the
  // position, or the next read would not start at '3'.
  EXPECT_EQ(DosFileSize(handle), 10);
  // The size leaves the position where it was.
  EXPECT_EQ(DosRead(handle, buffer, 2), 2);
  EXPECT_EQ(std::string(buffer, 2), "34");
  EXPECT_TRUE(DosSeek(handle, 7));
  // Only '7', '8' and '9' are left, so the call returns 3 and not the 8 asked for. At the very end
  // the count is 0, which is not an error; -1 is kept for bad handles.
  EXPECT_EQ(DosRead(handle, buffer, 8), 3);  // a short read at the end
  EXPECT_EQ(std::string(buffer, 3), "789");
  EXPECT_EQ(DosRead(handle, buffer, 8), 0);
  EXPECT_TRUE(DosSeek(handle, 100));  // past the end: allowed, reads nothing
  EXPECT_EQ(DosRead(handle, buffer, 8), 0);
  // A position before the start is refused, unlike one past the end. The handle stays usable, as
  // the seek to 0 shows.
  EXPECT_FALSE(DosSeek(handle, -1));
  EXPECT_TRUE(DosSeek(handle, 0));
  EXPECT_EQ(DosRead(handle, buffer, 1), 1);
  EXPECT_EQ(buffer[0], '0');
  DosClose(handle);
}

TEST(DosMemoryFilesTest, OpenTheBytesAsTheyAreAtEachOpen) {
  // A file in memory stands in front of the folder's file of the same name and of the
  // program file; it reads as a disk file does, and changes to its bytes show at the next open.
  const fs::path root = fs::temp_directory_path() / "quirn-dos-test-memory";
  // Accepts a folder that is already there, and WriteFile replaces the old contents, so a repeated
  // run starts the same.
  fs::create_directories(root);
  WriteFile(root / "FUZZ.MOD", "from the disk");
  std::vector<uint8_t> module = {'a', 'b', 'c', 'd', 'e'};
  const std::vector<uint8_t> empty;
  MachineConfig config;
  config.dos_directory = root;
  // The entries are pointers to the vectors, not copies of the bytes, so both vectors are declared
  // before the machine and outlive it. The lower-case name must match the upper-case one asked
  // for, as on disk.
  config.memory_files = {{"fuzz.mod", &module}, {"QUIRN.EXE", &empty}};
  Machine machine(config);
  ScopedCurrentMachine current(machine);

  int handle = DosOpen("FUZZ.MOD");
  ASSERT_GE(handle, Dos::kFirstFileHandle);
  char buffer[8] = {};
  EXPECT_EQ(DosFileSize(handle), 5);
  EXPECT_EQ(DosRead(handle, buffer, 2), 2);
  EXPECT_EQ(std::string(buffer, 2), "ab");
  EXPECT_EQ(DosRead(handle, buffer, 8), 3);  // a short read at the end
  EXPECT_EQ(std::string(buffer, 3), "cde");
  EXPECT_EQ(DosRead(handle, buffer, 8), 0);
  EXPECT_TRUE(DosSeek(handle, 100));
  EXPECT_EQ(DosRead(handle, buffer, 8), 0);
  // Offset 4 is the last of the five bytes, so one byte comes back even after the seek past the
  // end.
  EXPECT_TRUE(DosSeek(handle, 4));
  EXPECT_EQ(DosRead(handle, buffer, 8), 1);
  EXPECT_EQ(machine.dos().open_file_count(), 1);
  DosClose(handle);
  EXPECT_EQ(machine.dos().open_file_count(), 0);

  // Changed while no handle is open on it. The next open must see two bytes, which would fail if
  // the contents or the size had been taken when the machine was built.
  module.assign({'x', 'y'});
  handle = DosOpen("Fuzz.Mod");
  EXPECT_EQ(DosFileSize(handle), 2);
  EXPECT_EQ(DosRead(handle, buffer, 8), 2);
  EXPECT_EQ(std::string(buffer, 2), "xy");
  DosClose(handle);

  handle = DosOpen("QUIRN.EXE");  // an empty file in memory still opens
  ASSERT_GE(handle, Dos::kFirstFileHandle);
  EXPECT_EQ(DosFileSize(handle), 0);
  EXPECT_EQ(DosRead(handle, buffer, 8), 0);
  DosClose(handle);
  fs::remove_all(root);
}

TEST_F(DosFilesTest, BadHandles) {
  const int closed = DosOpen("lower.dat");
  // From here the number in closed, good a moment ago, has to be refused just like those that were
  // never handed out.
  DosClose(closed);
  char buffer[4];
  // Each service has its own sign of failure: -1 for size and read, false for seek. Close reports
  // nothing, so it only has to leave the table in order.
  for (int handle : {-1, 0, 1, 4, closed, 25, 1000}) {
    SCOPED_TRACE(handle);
    EXPECT_EQ(DosFileSize(handle), -1);
    EXPECT_FALSE(DosSeek(handle, 0));
    EXPECT_EQ(DosRead(handle, buffer, sizeof buffer), -1);
    DosClose(handle);  // harmless
  }
}

TEST_F(DosFilesTest, TwentyFilesAtOnce) {
  std::vector<int> handles;
  for (int i = 0; i < Dos::kMaxOpenFiles; ++i) {
    handles.push_back(DosOpen("lower.dat"));
    ASSERT_GE(handles.back(), 0) << i;
  }
  // The table is full, so even a file that exists cannot be opened.
  EXPECT_EQ(DosOpen("QUIRN01.DAT"), -1);
  // Each handle keeps its own position.
  char c = 0;
  EXPECT_TRUE(DosSeek(handles[3], 5));
  EXPECT_EQ(DosRead(handles[3], &c, 1), 1);
  EXPECT_EQ(c, '5');
  // The same file is open on both handles, yet the seek on the third index leaves this one at the
  // start.
  EXPECT_EQ(DosRead(handles[4], &c, 1), 1);
  EXPECT_EQ(c, '0');
  // Frees a place in the middle of the full table. The next open must reuse that very number, and
  // the loop at the end relies on it: closing handles[7] closes the reopened file, which brings
  // the count to 0.
  DosClose(handles[7]);
  const int reopened = DosOpen("QUIRN01.DAT");
  EXPECT_EQ(reopened, handles[7]);
  for (int handle : handles) DosClose(handle);
  EXPECT_EQ(machine_.dos().open_file_count(), 0);
}

TEST_F(DosFilesTest, EachCallIsAServiceCall) {
  // Copies the fixture's configuration, so the second machine sees the same files, and changes
  // only the cost profile.
  MachineConfig config = machine_.config();
  config.profile = CostProfileId::k486;
  Machine machine(config);
  // Makes the second machine the current one, so the calls below charge its clock and not the
  // fixture's.
  ScopedCurrentMachine current(machine);
  const int64_t start_ps = machine.now_ps();
  const int handle = DosOpen("lower.dat");
  DosClose(handle);
  // One service cost for the open and one for the close. Looking up the name on the host adds
  // nothing to the emulated time.
  EXPECT_EQ(machine.now_ps() - start_ps, 2 * machine.cost().service_ps);
}

}  // namespace
}  // namespace pc
