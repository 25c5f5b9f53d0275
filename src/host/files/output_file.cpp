// Output files under a unique temporary name beside their target, renamed over it when
// complete. The temporaries still open are kept in a fixed table of plain character arrays,
// so that a handler for a fatal signal can remove them with unlink alone.
#include "host/files/output_file.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace host {
namespace {

// The file mode creation mask, read once while the program starts (reading it means setting
// it, which must not race with threads creating files).
const mode_t g_umask = [] {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}();

// The temporaries a signal handler removes. A slot is claimed (1), filled, then published (2);
// the handler unlinks only published ones.
constexpr int kSlots = 64;
struct TemporarySlot {
  std::atomic<int> state{0};
  char path[PATH_MAX];
};
std::array<TemporarySlot, kSlots> g_slots;
static_assert(std::atomic<int>::is_always_lock_free);

int Register(const std::string& path) {
  if (path.size() >= PATH_MAX) return -1;
  for (int i = 0; i < kSlots; ++i) {
    int free = 0;
    if (g_slots[i].state.compare_exchange_strong(free, 1)) {
      std::memcpy(g_slots[i].path, path.c_str(), path.size() + 1);
      g_slots[i].state.store(2);
      return i;
    }
  }
  return -1;
}

void Unregister(int& slot) {
  if (slot < 0) return;
  g_slots[slot].state.store(0);
  slot = -1;
}

std::filesystem::path FolderOf(const std::filesystem::path& path) {
  std::filesystem::path folder = path.parent_path();
  return folder.empty() ? std::filesystem::path(".") : folder;
}

bool InGroup(gid_t gid) {
  if (gid == ::getegid()) return true;
  const int count = ::getgroups(0, nullptr);
  if (count <= 0) return false;
  std::vector<gid_t> groups(static_cast<size_t>(count));
  const int got = ::getgroups(count, groups.data());
  for (int i = 0; i < got; ++i) {
    if (groups[static_cast<size_t>(i)] == gid) return true;
  }
  return false;
}

// Whether the file's owner and mode let this user write it. Root is held to the same rule:
// a file another user made read-only, or one root does not own and may not write by its
// mode, is not ours to replace.
bool ModeLetsUsWrite(const struct stat& info) {
  if (info.st_uid == ::geteuid()) return (info.st_mode & S_IWUSR) != 0;
  if (InGroup(info.st_gid)) return (info.st_mode & S_IWGRP) != 0;
  return (info.st_mode & S_IWOTH) != 0;
}

const char* KindRefused(mode_t mode) {
  if (S_ISDIR(mode)) return "is a folder";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "is a device, not a file: not replaced";
  if (S_ISFIFO(mode)) return "is a FIFO, not a file: not replaced";
  if (S_ISSOCK(mode)) return "is a socket, not a file: not replaced";
  if (!S_ISREG(mode)) return "is not a regular file: not replaced";
  return nullptr;
}

std::string Line(std::string_view program, const std::filesystem::path& path,
                 std::string_view what) {
  std::string line(program);
  line += ": ";
  line += path.string();
  line += ": ";
  line += what;
  return line;
}

std::string LineErrno(std::string_view program, const std::filesystem::path& path,
                      std::string_view what, int error_number) {
  return Line(program, path, std::string(what) + ": " + std::strerror(error_number));
}

// The check of the file an output ends in (after links), for CheckOutputTarget and again
// right before the rename.
std::string CheckResolved(const std::filesystem::path& shown, const std::filesystem::path& target,
                          std::string_view program, Existing existing) {
  const std::filesystem::path folder = FolderOf(target);
  struct stat folder_info {};
  if (::stat(folder.c_str(), &folder_info) != 0) {
    return errno == ENOENT
               ? Line(program, shown, "the folder " + folder.string() + " does not exist")
               : LineErrno(program, shown, "cannot reach the folder", errno);
  }
  if (!S_ISDIR(folder_info.st_mode)) {
    return Line(program, shown, folder.string() + " is not a folder");
  }
  if (::access(folder.c_str(), W_OK | X_OK) != 0) {
    return LineErrno(program, shown, "cannot write in the folder " + folder.string(), errno);
  }
  struct stat info {};
  if (::lstat(target.c_str(), &info) != 0) {
    if (errno == ENOENT) return {};
    return LineErrno(program, shown, "cannot reach the file", errno);
  }
  if (const char* refused = KindRefused(info.st_mode)) return Line(program, shown, refused);
  if (existing == Existing::kKeep) return Line(program, shown, "exists: not replaced");
  if (!ModeLetsUsWrite(info)) {
    return Line(program, shown, "is not writable by this user: not replaced");
  }
  // In a sticky folder only a file's owner (or the folder's) may rename over it.
  const uid_t uid = ::geteuid();
  if ((folder_info.st_mode & S_ISVTX) != 0 && uid != 0 && info.st_uid != uid &&
      folder_info.st_uid != uid) {
    return Line(program, shown, "belongs to another user in a shared folder: not replaced");
  }
  return {};
}

}  // namespace

std::filesystem::path ResolveOutputTarget(const std::filesystem::path& path) {
  std::filesystem::path current = path;
  // As many links as the kernel itself follows; a longer chain is left for the check to
  // report (ELOOP).
  for (int hop = 0; hop < 40; ++hop) {
    struct stat info {};
    if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
    std::vector<char> text(static_cast<size_t>(info.st_size > 0 ? info.st_size : PATH_MAX) + 1);
    const ssize_t length = ::readlink(current.c_str(), text.data(), text.size() - 1);
    if (length < 0) return current;
    const std::filesystem::path next(std::string(text.data(), static_cast<size_t>(length)));
    current = next.is_absolute() ? next : (current.parent_path() / next).lexically_normal();
  }
  return current;
}

std::string CheckOutputTarget(const std::filesystem::path& path, std::string_view program,
                              Existing existing) {
  if (path.empty() || !path.has_filename()) return Line(program, path, "not a file name");
  const std::filesystem::path target = ResolveOutputTarget(path);
  struct stat info {};
  if (::lstat(target.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
    return LineErrno(program, path, "cannot follow the link", ELOOP);
  }
  std::string refused = CheckResolved(path, target, program, existing);
  if (!refused.empty()) return refused;
  // The folder's mode may say yes where the file system says no (a /proc, no inodes left):
  // a temporary is made and removed again.
  std::string probe = (FolderOf(target) / ".quirn-probe-XXXXXX").string();
  const int fd = ::mkostemp(probe.data(), O_CLOEXEC);
  if (fd < 0) return LineErrno(program, path, "cannot create a file in its folder", errno);
  ::close(fd);
  ::unlink(probe.c_str());
  return {};
}

bool SameOutputTarget(const std::filesystem::path& a, const std::filesystem::path& b) {
  const std::filesystem::path ta = ResolveOutputTarget(a);
  const std::filesystem::path tb = ResolveOutputTarget(b);
  struct stat ia {
  }, ib{};
  const bool a_exists = ::stat(ta.c_str(), &ia) == 0;
  const bool b_exists = ::stat(tb.c_str(), &ib) == 0;
  if (a_exists && b_exists) return ia.st_dev == ib.st_dev && ia.st_ino == ib.st_ino;
  if (a_exists != b_exists) return false;
  // Neither exists yet: the same name in the same folder.
  if (ta.filename() != tb.filename()) return false;
  struct stat fa {
  }, fb{};
  if (::stat(FolderOf(ta).c_str(), &fa) != 0 || ::stat(FolderOf(tb).c_str(), &fb) != 0) {
    return std::filesystem::weakly_canonical(ta) == std::filesystem::weakly_canonical(tb);
  }
  return fa.st_dev == fb.st_dev && fa.st_ino == fb.st_ino;
}

std::string OutputFile::reason() const {
  const std::string prefix = program_ + ": " + path_.string() + ": ";
  return error_.rfind(prefix, 0) == 0 ? error_.substr(prefix.size()) : error_;
}

void OutputFile::SetError(std::string_view what, int error_number) {
  if (!error_.empty()) return;
  error_ = error_number != 0 ? LineErrno(program_, path_, what, error_number)
                             : Line(program_, path_, what);
}

void OutputFile::Fail(std::string_view what) {
  if (error_.empty()) error_ = Line(program_, path_, what);
}

bool OutputFile::Open(const std::filesystem::path& path, std::string_view program,
                      Existing existing) {
  Abandon();
  path_ = path;
  program_ = program;
  existing_ = existing;
  error_ = CheckOutputTarget(path, program, existing);
  if (!error_.empty()) return false;
  target_ = ResolveOutputTarget(path);

  // A hidden name that cannot pass for the finished file, unique in the folder.
  std::string name = target_.filename().string();
  if (name.size() > 200) name.resize(200);
  std::string pattern = (FolderOf(target_) / ("." + name + ".partial-XXXXXX")).string();
  const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) {
    SetError("cannot create a temporary file beside it", errno);
    return false;
  }
  temporary_ = pattern;
  slot_ = Register(pattern);

  // The finished file's mode: the replaced file's, or what a new file would get.
  struct stat info {};
  mode_t mode = 0666 & ~g_umask;
  if (::stat(target_.c_str(), &info) == 0) {
    mode = info.st_mode & 0777;
    if (::geteuid() == 0 && (info.st_uid != 0 || info.st_gid != ::getegid())) {
      // Root replacing another user's file (one its mode lets us write) keeps it theirs.
      if (::fchown(fd, info.st_uid, info.st_gid) != 0) {
        // Best effort: the file is still written, owned by root.
      }
    }
  }
  ::fchmod(fd, mode);

  file_ = ::fdopen(fd, "wb");
  if (file_ == nullptr) {
    SetError("cannot create a temporary file beside it", errno);
    ::close(fd);
    Abandon();
    return false;
  }
  return true;
}

bool OutputFile::Write(const void* data, size_t size) {
  if (file_ == nullptr || failed()) return false;
  if (size != 0 && std::fwrite(data, 1, size, file_) != size) {
    SetError("cannot write", errno);
    return false;
  }
  return true;
}

void OutputFile::ReleaseStream() {
  if (file_ == nullptr) return;
  if (std::fclose(file_) != 0) SetError("cannot write", errno);
  file_ = nullptr;
  released_ = true;
}

bool OutputFile::Commit() {
  if (released_) {
    released_ = false;
    const int fd = ::open(temporary_.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
      SetError("cannot write", errno);
    } else {
      if (error_.empty() && ::fsync(fd) != 0) SetError("cannot write", errno);
      ::close(fd);
    }
  } else if (file_ == nullptr) {
    if (error_.empty()) error_ = Line(program_, path_, "not open");
    Abandon();
    return false;
  } else {
    std::FILE* file = file_;
    file_ = nullptr;
    errno = 0;
    if (error_.empty() && (std::fflush(file) != 0 || std::ferror(file) != 0)) {
      SetError("cannot write", errno != 0 ? errno : EIO);
    }
    if (error_.empty() && ::fsync(::fileno(file)) != 0) SetError("cannot write", errno);
    if (std::fclose(file) != 0) SetError("cannot write", errno);
  }
  if (!error_.empty()) {
    Abandon();
    return false;
  }
  // The target may have changed while the file was written: the same rules once more.
  const std::string changed = CheckResolved(path_, target_, program_, existing_);
  if (!changed.empty()) {
    error_ = changed;
    Abandon();
    return false;
  }
  if (existing_ == Existing::kKeep) {
    // link fails when the name exists: no file that appeared meanwhile is replaced.
    if (::link(temporary_.c_str(), target_.c_str()) != 0) {
      SetError(errno == EEXIST ? "exists: not replaced" : "cannot put the file in place",
               errno == EEXIST ? 0 : errno);
      Abandon();
      return false;
    }
    ::unlink(temporary_.c_str());
  } else if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
    SetError("cannot put the file in place", errno);
    Abandon();
    return false;
  }
  Unregister(slot_);
  temporary_.clear();
  // The rename is durable once the folder is.
  const int folder = ::open(FolderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
  return true;
}

void OutputFile::Abandon() {
  released_ = false;
  if (file_ != nullptr) {
    std::fclose(file_);
    file_ = nullptr;
  }
  if (!temporary_.empty()) {
    ::unlink(temporary_.c_str());
    temporary_.clear();
  }
  Unregister(slot_);
}

void RemoveOutputTemporariesFromSignal() {
  for (TemporarySlot& slot : g_slots) {
    if (slot.state.load() == 2) ::unlink(slot.path);
  }
}

void IgnoreFileSizeSignal() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGXFSZ, &ignore, nullptr);
}

}  // namespace host
