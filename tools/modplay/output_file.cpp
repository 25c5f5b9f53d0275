/*
 * Replaces a file in one step by way of a temporary file beside it. Create settles which file is
 * to be replaced and makes the temporary one, the caller writes to temporary_path, and Commit
 * syncs it and renames it into place. A non-empty temporary_ means there is a file to remove,
 * which is what Discard and the failure paths of Commit rely on.
 */
#include "output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace modplay {
namespace {

std::string Failure(const std::filesystem::path& path, const std::string& what) {
  return "quirn-modplay: " + path.string() + ": " + what;
}

// Syncs the folder so that the rename itself survives a crash.
void SyncFolder(const std::filesystem::path& folder) {
  const int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

}  // namespace

bool OutputFile::Create(const std::filesystem::path& target, std::string& error) {
  // Reusing the object drops the temporary file of an earlier Create that was not committed.
  Discard();
  target_ = target;
  replaced_ = target;
  std::error_code code;
  struct stat status {};
  if (lstat(target.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
    // A link stays a link: the file it names is the one replaced.
    replaced_ = std::filesystem::weakly_canonical(target, code);
    if (code) {
      error = Failure(target, "cannot follow the link");
      return false;
    }
  }
  if (stat(replaced_.c_str(), &status) == 0) {
    if (S_ISDIR(status.st_mode)) {
      error = Failure(target, "is a folder");
      return false;
    }
    if (!S_ISREG(status.st_mode)) {
      error = Failure(target, "is not a regular file; refusing to replace it");
      return false;
    }
    // A rename needs write permission on the folder only, so without this check a read-only file
    // would be replaced.
    if (access(replaced_.c_str(), W_OK) != 0) {
      error = Failure(target, std::string("cannot replace the file: ") + std::strerror(errno));
      return false;
    }
  }
  const std::filesystem::path folder = replaced_.parent_path();
  // The same folder means the same file system, which rename requires. For "a.wav" the pattern is
  // ".a.wav.partial-XXXXXX", whose X's mkstemp overwrites in place, hence the writable copy in
  // name.
  std::string pattern =
      (folder / ("." + replaced_.filename().string() + ".partial-XXXXXX")).string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = mkstemp(name.data());
  if (fd < 0) {
    error = Failure(target, std::string("cannot create the file: ") + std::strerror(errno));
    return false;
  }
  // mkstemp makes the file private; the finished file gets the usual mode.
  const mode_t mask = umask(0);
  // The mask can only be read by setting it, so it is put back at once. A mask of 022 gives mode
  // 0644.
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  close(fd);
  temporary_ = name.data();
  return true;
}

bool OutputFile::Commit(std::string& error) {
  if (temporary_.empty()) {
    error = Failure(target_, "nothing to write");
    return false;
  }
  // Syncing through a new descriptor covers data written through another one, but the writer must
  // have flushed its own buffers before Commit.
  const int fd = open(temporary_.c_str(), O_RDONLY);
  const bool synced = fd >= 0 && fsync(fd) == 0;
  // Saved here because close may overwrite errno.
  const int sync_errno = errno;
  if (fd >= 0) close(fd);
  if (!synced) {
    error = Failure(target_, std::string("cannot write: ") + std::strerror(sync_errno));
    Discard();
    return false;
  }
  if (std::rename(temporary_.c_str(), replaced_.c_str()) != 0) {
    error = Failure(target_, std::string("cannot replace the file: ") + std::strerror(errno));
    Discard();
    return false;
  }
  temporary_.clear();
  SyncFolder(replaced_.parent_path());
  return true;
}

void OutputFile::Discard() {
  if (temporary_.empty()) return;
  unlink(temporary_.c_str());
  temporary_.clear();
}

}  // namespace modplay
