// Every program that writes files against one table of hostile conditions: a failing run, an
// interrupt, a full disk, a file-size limit, a read-only folder, a symbolic link, a device, a
// file of another user and two runs on one target. For each, the previous content must
// survive (or, where the run may write, the new file must be whole), the error must be one
// line, and nothing else may be left in the folder.
//
// A program is one row of Programs(): how it writes a target, how to make it fail after its
// checks, how to interrupt it, and what a whole file of its looks like. Another program's
// row goes there. (quirn-modplay's ticks file is interrupted in its own session tests, which
// play in real time.)
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string kPrevious = "previous content";

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

struct RunResult {
  int exit_code = -1;  // -1: ended by a signal
  int signal = 0;
  std::string err;
};

// Starts binary with arguments; stderr to a file beside the folder under test.
pid_t Start(const std::string& binary, const std::vector<std::string>& arguments,
            const fs::path& err_file, rlim_t file_limit = 0) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  const int null_fd = open("/dev/null", O_RDWR);
  const int err_fd = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  dup2(null_fd, 0);
  dup2(null_fd, 1);
  dup2(err_fd, 2);
  // The program's own signal dispositions: SIGXFSZ at its default until the program says.
  signal(SIGXFSZ, SIG_DFL);
  if (file_limit > 0) {
    const rlimit limit{file_limit, file_limit};
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  std::vector<std::string> copies = arguments;
  std::string name = binary;
  std::vector<char*> argv{name.data()};
  for (std::string& argument : copies) argv.push_back(argument.data());
  argv.push_back(nullptr);
  execv(name.c_str(), argv.data());
  _exit(127);
}

RunResult Wait(pid_t pid, const fs::path& err_file) {
  int status = 0;
  waitpid(pid, &status, 0);
  RunResult run;
  if (WIFEXITED(status)) run.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
  run.err = ReadAll(err_file);
  return run;
}

struct Program {
  const char* name;
  std::string binary;
  // Arguments that write target; a quick run.
  std::function<std::vector<std::string>(const fs::path& target)> write;
  // Arguments that pass the checks and then fail, target unwritten.
  std::function<std::vector<std::string>(const fs::path& target)> fail;
  // Interrupts a run writing target with SIGINT; the run's outcome.
  std::function<RunResult(const Program&, const fs::path& target, const fs::path& err)> interrupt;
  // A whole file of this program's.
  std::function<bool(const std::string& bytes)> whole;
  // The target's name in the folder under test (its extension can choose the format).
  std::string file_name = "target";
};

bool WholeWav(const std::string& bytes) {
  if (bytes.size() < 44 || bytes.compare(0, 4, "RIFF") != 0) return false;
  const auto le32 = [&bytes](size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) |
           static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3])) << 24;
  };
  return le32(4) == bytes.size() - 8 && le32(40) == bytes.size() - 44 && le32(40) > 0;
}

// Whether pid has ended, leaving it to be reaped by Wait.
bool HasEnded(pid_t pid) {
  siginfo_t info{};
  return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == pid;
}

// Waits until pid catches SIGINT (its /proc status lists the signal as caught), so that the
// signal tests the program's handling rather than the start-up before it, however slow that is.
bool WaitForInterruptHandler(pid_t pid) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < give_up && !HasEnded(pid)) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
      if (line.starts_with("SigCgt:") &&
          (std::stoull(line.substr(7), nullptr, 16) >> (SIGINT - 1) & 1) != 0) {
        return true;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

// A run of the show on the 486 profile, which lasts long enough to be signalled a moment in.
std::function<RunResult(const struct Program&, const fs::path&, const fs::path&)> InterruptShow(
    std::string option) {
  return [option](const Program& program, const fs::path& target, const fs::path& err) {
    const pid_t pid = Start(program.binary, {"--headless", option, target.string()}, err);
    EXPECT_TRUE(WaitForInterruptHandler(pid));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    kill(pid, SIGINT);
    return Wait(pid, err);
  };
}

// quirn-store reading its PNG from a FIFO: the signal comes while it waits for the picture,
// then the picture arrives. The FIFO is opened without blocking, so a program that ends
// without reading it (as it may on the signal) cannot hang the test.
RunResult InterruptStore(const Program& program, const fs::path& target, const fs::path& err) {
  const fs::path fifo = err.parent_path() / "picture.fifo";
  mkfifo(fifo.c_str(), 0600);
  const pid_t pid = Start(program.binary, {"replace", target.string(), "5", fifo.string()}, err);
  EXPECT_TRUE(WaitForInterruptHandler(pid));
  kill(pid, SIGINT);
  int fd = -1;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while ((fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK)) < 0 && errno == ENXIO &&
         std::chrono::steady_clock::now() < give_up && !HasEnded(pid)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (fd >= 0) {
    const std::string picture = "not a picture";
    EXPECT_EQ(write(fd, picture.data(), picture.size()), static_cast<ssize_t>(picture.size()));
    close(fd);
  }
  RunResult run = Wait(pid, err);
  fs::remove(fifo);
  return run;
}

const std::string kBuild = QUIRN_BUILD_DIR;
const std::string kModule = std::string(QUIRN_SOURCE_DIR) + "/tests/data/mods/micromod/Strange.mod";

// Waits until the program has started writing target (its hidden temporary is in the folder),
// so that the signal comes mid-run and not before the program's handlers are in place.
bool WaitForTemporary(const fs::path& target) {
  const std::string prefix = "." + target.filename().string() + ".partial";
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < give_up) {
    for (const auto& entry : fs::directory_iterator(target.parent_path())) {
      if (entry.path().filename().string().starts_with(prefix)) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

// quirn-modplay rendering a WAV far longer than the test waits.
RunResult InterruptModplay(const Program& program, const fs::path& target, const fs::path& err) {
  const pid_t pid = Start(program.binary, {kModule, "--seconds", "3000", "--wav", target}, err);
  EXPECT_TRUE(WaitForInterruptHandler(pid));
  EXPECT_TRUE(WaitForTemporary(target)) << ReadAll(err);
  kill(pid, SIGINT);
  return Wait(pid, err);
}

// A second output beside the folder under test, for rows whose program writes two files.
std::string Beside(const fs::path& target, const char* name) {
  return (target.parent_path().parent_path() / name).string();
}

bool WholeTicks(const std::string& bytes) {
  return bytes.starts_with("time_s\torder\trow\ttick") && bytes.ends_with("\n") &&
         std::count(bytes.begin(), bytes.end(), '\n') > 10;
}

std::vector<Program> Programs() {
  return {
      {"quirn --wav", kBuild + "/quirn",
       [](const fs::path& t) {
         return std::vector<std::string>{"--headless", "--machine", "instant", "--until",
                                         "2",          "--wav",     t.string()};
       },
       // A run that ends before the part it was to record from.
       [](const fs::path& t) {
         return std::vector<std::string>{"--headless", "--machine", "instant", "--from",  "14",
                                         "--until",    "3",         "--wav",   t.string()};
       },
       InterruptShow("--wav"), WholeWav},
      {"quirn --timeline", kBuild + "/quirn",
       [](const fs::path& t) {
         return std::vector<std::string>{"--headless", "--machine",  "instant", "--until",
                                         "2",          "--timeline", t.string()};
       },
       // A snapshot that cannot be written stops the run: the timeline is not written.
       [](const fs::path& t) {
         return std::vector<std::string>{"--headless", "--machine",  "instant", "--until",
                                         "2",          "--frames",   "/proc",   "--every",
                                         "1",          "--timeline", t.string()};
       },
       InterruptShow("--timeline"),
       [](const std::string& bytes) {
         return bytes.rfind("{\"machine\":", 0) == 0 && bytes.ends_with("}\n");
       }},
      {"quirn-store make-test", kBuild + "/quirn-store",
       [](const fs::path& t) {
         return std::vector<std::string>{"make-test", t.string()};
       },
       [](const fs::path& t) {
         return std::vector<std::string>{"replace", t.string(), "5", "/nonexistent.png"};
       },
       InterruptStore, [](const std::string& bytes) { return bytes.size() == 1'554'432; }},
      {"quirn --record", kBuild + "/quirn",
       [](const fs::path& t) {
         return std::vector<std::string>{"--headless", "--machine", "instant", "--until",
                                         "1",          "--record",  t.string()};
       },
       [](const fs::path& t) {
         return std::vector<std::string>{"--headless", "--machine", "instant", "--until",
                                         "2",          "--frames",  "/proc",   "--every",
                                         "1",          "--record",  t.string()};
       },
       InterruptShow("--record"),
       // Matroska's EBML header, and more than a header's worth of frames.
       [](const std::string& bytes) {
         return bytes.starts_with("\x1a\x45\xdf\xa3") && bytes.size() > 10'000;
       },
       "target.mkv"},
      {"quirn-modplay --wav", kBuild + "/quirn-modplay",
       [](const fs::path& t) {
         return std::vector<std::string>{kModule, "--seconds", "1", "--wav", t.string()};
       },
       // Not a module: refused after the output was checked.
       [](const fs::path& t) {
         return std::vector<std::string>{std::string(QUIRN_SOURCE_DIR) + "/README.md", "--wav",
                                         t.string()};
       },
       InterruptModplay, WholeWav},
      {"quirn-modplay --ticks", kBuild + "/quirn-modplay",
       [](const fs::path& t) {
         return std::vector<std::string>{
             kModule, "--seconds", "1", "--wav", Beside(t, "sound.wav"), "--ticks", t.string()};
       },
       [](const fs::path& t) {
         return std::vector<std::string>{std::string(QUIRN_SOURCE_DIR) + "/README.md", "--wav",
                                         Beside(t, "sound.wav"), "--ticks", t.string()};
       },
       nullptr, WholeTicks},
  };
}

class FileSafety : public testing::Test {
 protected:
  void SetUp() override {
    base_ = fs::temp_directory_path() / ("quirn-safety-" + std::to_string(getpid()));
    fs::remove_all(base_);
    fs::create_directories(base_ / "out");
  }
  void TearDown() override {
    umount2((base_ / "out").c_str(), MNT_DETACH);
    std::error_code code;
    fs::permissions(base_ / "out", fs::perms::owner_all, code);
    fs::remove_all(base_, code);
  }
  fs::path base_;
};

// What a case expects of the run.
enum class Expect { kRefusedOrFailed, kWritten, kInterrupted };

struct Case {
  const char* name;
  // Prepares folder/target (the previous file is already there); false to skip, with reason.
  std::function<bool(const fs::path& folder, fs::path& target, std::string& reason)> setup;
  Expect expect;
  rlim_t file_limit = 0;
  bool failing_run = false;  // run the program's failing arguments
};

bool IsRoot() {
  return geteuid() == 0;
}

TEST_F(FileSafety, EveryProgramAgainstEveryCase) {
  const Case cases[] = {
      {"failure", [](const fs::path&, fs::path&, std::string&) { return true; },
       Expect::kRefusedOrFailed, 0, true},
      {"interrupt", [](const fs::path&, fs::path&, std::string&) { return true; },
       Expect::kInterrupted},
      {"full disk",
       [](const fs::path& folder, fs::path& target, std::string& reason) {
         if (!IsRoot()) {
           reason = "mounting a small tmpfs needs root";
           return false;
         }
         if (mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k") != 0) {
           reason = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
           return false;
         }
         std::ofstream(target) << kPrevious;
         // The rest of it taken, so that even a small file does not fit.
         std::ofstream filler(folder / "filler", std::ios::binary);
         const std::string block(4096, 'x');
         while (filler.write(block.data(), block.size())) {
         }
         return true;
       },
       Expect::kRefusedOrFailed},
      {"size limit", [](const fs::path&, fs::path&, std::string&) { return true; },
       Expect::kRefusedOrFailed, 256},
      {"read-only folder",
       [](const fs::path& folder, fs::path& target, std::string& reason) {
         if (IsRoot()) {
           // Root writes in any folder its mode forbids: a read-only mount says no to root.
           if (mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
               mount(nullptr, folder.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) !=
                   0) {
             reason = std::string("cannot make a read-only mount: ") + std::strerror(errno);
             return false;
           }
           return fs::exists(target);
         }
         fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
         return true;
       },
       Expect::kRefusedOrFailed},
      {"symlink",
       [](const fs::path& folder, fs::path& target, std::string&) {
         fs::rename(target, folder / "real");
         fs::create_symlink("real", target);
         return true;
       },
       Expect::kWritten},
      {"device",
       [](const fs::path& folder, fs::path& target, std::string&) {
         fs::remove(target);
         (void)folder;
         if (IsRoot() && mknod(target.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) return true;
         // Without the right to make a device node, the system's own null device.
         target = "/dev/null";
         return true;
       },
       Expect::kRefusedOrFailed},
      {"foreign owner",
       [](const fs::path&, fs::path& target, std::string& reason) {
         if (!IsRoot()) {
           reason = "giving a file to another user needs root";
           return false;
         }
         return chown(target.c_str(), 4321, 4321) == 0 && chmod(target.c_str(), 0644) == 0;
       },
       Expect::kRefusedOrFailed},
      {"two runs", [](const fs::path&, fs::path&, std::string&) { return true; }, Expect::kWritten},
  };
  for (const Program& program : Programs()) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(program.name) + ": " + c.name);
      if (c.expect == Expect::kInterrupted && !program.interrupt) continue;
      TearDown();
      SetUp();
      const fs::path folder = base_ / "out";
      fs::path target = folder / program.file_name;
      std::ofstream(target) << kPrevious;
      std::string reason;
      if (!c.setup(folder, target, reason)) {
        ASSERT_FALSE(reason.empty()) << "the case could not be set up";
        std::printf("skipped: %s: %s: %s\n", program.name, c.name, reason.c_str());
        continue;
      }
      const fs::path err = base_ / "err.txt";
      struct stat before {};
      lstat(target.c_str(), &before);
      RunResult run;
      if (c.expect == Expect::kInterrupted) {
        run = program.interrupt(program, target, err);
      } else if (std::string(c.name) == "two runs") {
        const fs::path err2 = base_ / "err2.txt";
        const pid_t first = Start(program.binary, program.write(target), err);
        const pid_t second = Start(program.binary, program.write(target), err2);
        run = Wait(first, err);
        const RunResult other = Wait(second, err2);
        EXPECT_EQ(other.exit_code, 0) << other.err;
      } else {
        run =
            Wait(Start(program.binary, c.failing_run ? program.fail(target) : program.write(target),
                       err, c.file_limit),
                 err);
      }
      EXPECT_EQ(run.signal, 0) << "ended by signal " << run.signal;
      const fs::path real = fs::is_symlink(target) ? folder / "real" : target;
      switch (c.expect) {
        case Expect::kWritten:
          EXPECT_EQ(run.exit_code, 0) << run.err;
          EXPECT_TRUE(program.whole(ReadAll(real)));
          if (std::string(c.name) == "symlink") {
            EXPECT_TRUE(fs::is_symlink(target));
          }
          break;
        case Expect::kInterrupted:
          EXPECT_EQ(run.exit_code, 130) << run.err;
          EXPECT_EQ(ReadAll(target), kPrevious);
          break;
        case Expect::kRefusedOrFailed: {
          EXPECT_EQ(run.exit_code, 1) << run.err;
          EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
          struct stat after {};
          ASSERT_EQ(lstat(target.c_str(), &after), 0);
          EXPECT_EQ(after.st_mode & S_IFMT, before.st_mode & S_IFMT);
          EXPECT_EQ(after.st_ino, before.st_ino);
          if (S_ISREG(after.st_mode)) {
            EXPECT_EQ(ReadAll(target), kPrevious);
          }
          break;
        }
      }
      // Nothing but the target (and the file a link names) is left.
      std::vector<std::string> left;
      for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename();
        if (name != program.file_name && name != "real" && name != "filler") {
          left.push_back(name);
        }
      }
      EXPECT_EQ(left, std::vector<std::string>{});
    }
  }
}

}  // namespace
