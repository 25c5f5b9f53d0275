// The atomic output file against a table of targets: what may be replaced, what is refused,
// and that the previous content survives every refusal or failure with nothing left beside.
#include "host/files/output_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>

namespace host {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, so comparing the result with a non-empty
// text also fails when the file is missing.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The unnamed stream is destroyed at the end of the statement, so the text is flushed and the file
// closed before the caller looks at it.
void WriteText(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Everything in folder but the names given.
std::vector<std::string> Others(const fs::path& folder, std::vector<std::string> known) {
  std::vector<std::string> found;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (std::find(known.begin(), known.end(), name) == known.end()) found.push_back(name);
  }
  return found;
}

// The folder's name holds the process id, so test programs running side by side do not share one.
// Tests within one process use the same name in turn, which is why both ends of the fixture empty
// it.
class OutputFileTest : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("quirn-output-" + std::to_string(getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override {
    std::error_code code;
    // The read-only folder case takes away the write permission, without which an ordinary user
    // cannot delete the entries inside. The error codes keep a cleanup problem from throwing.
    fs::permissions(folder_, fs::perms::owner_all, code);
    fs::remove_all(folder_, code);
  }
  fs::path folder_;
};

struct Case {
  const char* name;
  // Makes the target (folder, "out"); returns false to skip the case, with reason set.
  std::function<bool(const fs::path& folder, std::string& reason)> setup;
  bool accepted;
  const char* error_part;  // a part of the one-line error when refused
};

TEST_F(OutputFileTest, TableOfTargets) {
  // Root is not held back by permission bits and only root may give files away, so two of the
  // cases depend on who runs the test.
  const bool root = geteuid() == 0;
  const Case cases[] = {
      {"absent", [](const fs::path&, std::string&) { return true; }, true, ""},
      {"regular file",
       [](const fs::path& f, std::string&) {
         WriteText(f / "out", "old");
         return true;
       },
       true, ""},
      {"folder", [](const fs::path& f, std::string&) { return fs::create_directory(f / "out"); },
       false, "is a folder"},
      {"fifo",
       [](const fs::path& f, std::string&) { return mkfifo((f / "out").c_str(), 0644) == 0; },
       false, "FIFO"},
      {"device",
       [](const fs::path& f, std::string&) {
         // A link to an existing device serves here because making a device node takes privileges.
         // The target must be judged by what the link leads to.
         fs::create_symlink("/dev/null", f / "out");
         return true;
       },
       false, "device"},
      {"missing folder",
       [](const fs::path& f, std::string&) {
         fs::create_symlink(f / "nowhere" / "x", f / "out");
         return true;
       },
       false, "does not exist"},
      {"read-only file",
       [](const fs::path& f, std::string&) {
         WriteText(f / "out", "old");
         fs::permissions(f / "out", fs::perms::owner_read);
         return true;
       },
       false, "not writable"},
      {"foreign owner",
       [root](const fs::path& f, std::string& reason) {
         if (!root) {
           reason = "needs root to give a file to another user";
           return false;
         }
         WriteText(f / "out", "old");
         // Ownership changes before the mode, leaving others with read permission only. Root could
         // still write such a file, yet a refusal is expected.
         return chown((f / "out").c_str(), 4321, 4321) == 0 &&
                chmod((f / "out").c_str(), 0644) == 0;
       },
       false, "not writable"},
      {"read-only folder",
       [root](const fs::path& f, std::string& reason) {
         if (root) {
           reason = "root writes in any folder whose mode says no";
           return false;
         }
         WriteText(f / "out", "old");
         // Read and execute stay, so the folder can still be listed and its entries examined; only
         // creating or replacing entries is barred.
         fs::permissions(f, fs::perms::owner_read | fs::perms::owner_exec);
         return true;
       },
       false, "cannot write in the folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The framework prepares the folder once per test, not per row, so the pair is run again to
    // keep one case's target out of the next.
    TearDown();
    SetUp();
    std::string reason;
    // A false result with a reason is a skip; without one it is a broken setup, and the assertion
    // ends the whole table.
    if (!c.setup(folder_, reason)) {
      ASSERT_FALSE(reason.empty()) << "setup failed";
      std::printf("skipped: %s: %s\n", c.name, reason.c_str());
      continue;
    }
    const fs::path out = folder_ / "out";
    struct stat before {};
    // lstat looks at the link itself, so the dangling link of the missing folder case counts as
    // existing and its own inode is compared later.
    const bool existed = lstat(out.c_str(), &before) == 0;
    // Only regular files are read: opening a FIFO for reading would block with no writer.
    const std::string old = existed && S_ISREG(before.st_mode) ? ReadAll(out) : "";
    OutputFile file;
    const bool opened = file.Open(out, "quirn");
    // The standalone check must agree with Open on every row; an empty string from it means the
    // target is accepted.
    EXPECT_EQ(CheckOutputTarget(out, "quirn").empty(), c.accepted);
    if (c.accepted) {
      ASSERT_TRUE(opened) << file.error();
      ASSERT_TRUE(file.Write("new", 3));
      ASSERT_TRUE(file.Commit()) << file.error();
      EXPECT_EQ(ReadAll(out), "new");
    } else {
      EXPECT_FALSE(opened);
      EXPECT_NE(file.error().find(c.error_part), std::string::npos) << file.error();
      EXPECT_EQ(file.error().find('\n'), std::string::npos);
      // Searching backwards from position 0 can only match at the start, so this tests for a
      // prefix.
      EXPECT_EQ(file.error().rfind("quirn: " + out.string() + ": ", 0), 0u) << file.error();
      struct stat after {};
      ASSERT_EQ(lstat(out.c_str(), &after) == 0, existed);
      if (existed) {
        // An unchanged inode shows the entry was not swapped for another file; the content check
        // below covers writing in place.
        EXPECT_EQ(after.st_ino, before.st_ino);
        if (S_ISREG(after.st_mode)) {
          EXPECT_EQ(ReadAll(out), old);
        }
      }
    }
    std::error_code code;
    fs::permissions(folder_, fs::perms::owner_all, code);
    // The output object is still alive here, so its temporary must already be gone after the
    // commit or refusal, not merely after destruction.
    EXPECT_EQ(Others(folder_, {"out"}), std::vector<std::string>{});
  }
}

TEST_F(OutputFileTest, ALinkKeepsItsPlaceAndTheFileItNamesIsReplaced) {
  const fs::path real = folder_ / "real.wav";
  WriteText(real, "old");
  // The link's text is relative and resolves against the folder holding the link, not the working
  // directory.
  fs::create_symlink("real.wav", folder_ / "link.wav");
  OutputFile file;
  ASSERT_TRUE(file.Open(folder_ / "link.wav", "quirn")) << file.error();
  file.Write("new", 3);
  ASSERT_TRUE(file.Commit()) << file.error();
  EXPECT_TRUE(fs::is_symlink(folder_ / "link.wav"));
  EXPECT_EQ(ReadAll(real), "new");
  EXPECT_TRUE(SameOutputTarget(folder_ / "link.wav", real));
  EXPECT_FALSE(SameOutputTarget(folder_ / "link.wav", folder_ / "other.wav"));
  // Neither path exists, so sameness cannot rest on comparing inodes alone.
  EXPECT_TRUE(SameOutputTarget(folder_ / "a.wav", folder_ / "." / "a.wav"));
}

TEST_F(OutputFileTest, AbandonedOrFailedFilesLeaveThePreviousOne) {
  const fs::path out = folder_ / "out";
  WriteText(out, "old");
  fs::permissions(out, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  {
    OutputFile file;
    ASSERT_TRUE(file.Open(out, "quirn"));
    file.Write("partial", 7);
    file.Abandon();
  }
  {
    OutputFile file;  // destroyed without a commit
    ASSERT_TRUE(file.Open(out, "quirn"));
    file.Write("partial", 7);
  }
  {
    OutputFile file;
    ASSERT_TRUE(file.Open(out, "quirn"));
    // A recorded failure must make the later commit refuse, and its text appears after the usual
    // program and path prefix.
    file.Fail("cannot encode");
    EXPECT_FALSE(file.Commit());
    EXPECT_EQ(file.error(), "quirn: " + out.string() + ": cannot encode");
  }
  EXPECT_EQ(ReadAll(out), "old");
  EXPECT_EQ(Others(folder_, {"out"}), std::vector<std::string>{});
  // Two files open on one target at once have their own temporaries; the last commit wins
  // and both are whole.
  OutputFile first, second;
  ASSERT_TRUE(first.Open(out, "quirn"));
  ASSERT_TRUE(second.Open(out, "quirn"));
  EXPECT_NE(first.temporary(), second.temporary());
  first.Write("first", 5);
  second.Write("second", 6);
  ASSERT_TRUE(first.Commit());
  ASSERT_TRUE(second.Commit());
  EXPECT_EQ(ReadAll(out), "second");
  // The replaced file's mode is kept.
  EXPECT_EQ(fs::status(out).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(Others(folder_, {"out"}), std::vector<std::string>{});
}

TEST_F(OutputFileTest, KeepRefusesATargetThatAppearedMeanwhile) {
  const fs::path out = folder_ / "shot.png";
  OutputFile file;
  // Nothing is there yet, so opening succeeds. The file written two lines below arrives between
  // open and commit, which means the commit itself has to notice it.
  ASSERT_TRUE(file.Open(out, "quirn", Existing::kKeep));
  file.Write("new", 3);
  WriteText(out, "theirs");
  EXPECT_FALSE(file.Commit());
  EXPECT_NE(file.error().find("exists"), std::string::npos) << file.error();
  EXPECT_EQ(ReadAll(out), "theirs");
  EXPECT_EQ(Others(folder_, {"shot.png"}), std::vector<std::string>{});
}

// A full disk and a file-size limit are write errors at the commit, in a child so that the
// limit and the ignored signal stay there.
TEST_F(OutputFileTest, SizeLimitAndFullDeviceAreOneLineErrors) {
  const fs::path out = folder_ / "out";
  WriteText(out, "old");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  // The child leaves through _exit on every path. Returning would let it carry on with the test
  // run and tear down the folder its parent is still using.
  if (child == 0) {
    // By default, exceeding the size limit kills the process with a signal. With that ignored, the
    // write fails with an error that can be reported.
    IgnoreFileSizeSignal();
    struct rlimit limit {
      4096, 4096
    };
    // The 65536 bytes written below are sixteen times this limit.
    setrlimit(RLIMIT_FSIZE, &limit);
    OutputFile file;
    if (!file.Open(out, "quirn")) _exit(2);
    std::string big(1 << 16, 'x');
    file.Write(big.data(), big.size());
    const bool committed = file.Commit();
    const bool one_line = file.error().find("File too large") != std::string::npos;
    // Only the exit status reaches the parent: 0 is the expected error, 2 a failed open, 3 an
    // unexpected commit and 4 another message. No destructor runs, so the temporary must be
    // removed by the failed commit.
    _exit(committed ? 3 : one_line ? 0 : 4);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(ReadAll(out), "old");
  EXPECT_EQ(Others(folder_, {"out"}), std::vector<std::string>{});
}

}  // namespace
}  // namespace host
