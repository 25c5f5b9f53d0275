// An output file written so that nothing is lost and nothing is overwritten that should not
// be: the bytes go to a temporary file with a unique name in the target's folder, are
// flushed and fsynced, and only a complete file is renamed over the target (the folder is
// fsynced after). A run that fails or is interrupted abandons the temporary, and the
// previous file stays as it was.
//
// The target is checked before anything is written (CheckOutputTarget, also run by Open):
// its folder must exist and be writable; the target must be absent or a regular file the
// user may write to by its owner and mode (also when running as root); device nodes, FIFOs,
// sockets and folders are refused. A symbolic link is followed to the file it names, which
// is replaced, and the link is kept. A replaced file keeps its mode (and, for root, its
// owner); a new one gets 0666 less the umask.
//
// Errors are one line: "<program>: <path>: <what>".
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace host {

// Whether an existing target may be replaced.
enum class Existing {
  kReplace,  // replace a regular file (the default)
  kKeep,     // never replace: a target that exists is an error (checked again at the rename)
};

// The file an output to path really writes: path itself, or the file a symbolic link (chain)
// names. Relative link targets are taken from the link's folder.
std::filesystem::path ResolveOutputTarget(const std::filesystem::path& path);

// Empty when path may be written; otherwise the one-line error.
std::string CheckOutputTarget(const std::filesystem::path& path, std::string_view program,
                              Existing existing = Existing::kReplace);

// Whether two output paths end in the same file (after links; an existing file by its
// device and inode, an absent one by its folder and name).
bool SameOutputTarget(const std::filesystem::path& a, const std::filesystem::path& b);

class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile() { Abandon(); }
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Checks path and creates the temporary file beside the file it names; false with
  // error() set otherwise.
  bool Open(const std::filesystem::path& path, std::string_view program,
            Existing existing = Existing::kReplace);

  // The temporary file's stream (buffered; nullptr when not open). Write failures through it
  // are found by Commit, which checks the stream's error flag.
  std::FILE* stream() const { return file_; }
  // Writes size bytes; false (and the file failed) when they could not all be written.
  bool Write(const void* data, size_t size);
  // Marks the file failed with a reason ("cannot write: No space left on device"); the first
  // reason is kept. Commit then abandons it.
  void Fail(std::string_view what);

  // For a writer that opens files by name (FFmpeg): closes the stream and keeps the
  // temporary, which that writer then writes through temporary(). Commit syncs and renames it.
  void ReleaseStream();

  // Flushes, fsyncs and closes the temporary, renames it over the target and fsyncs the
  // folder; on any failure the temporary is removed, the target is untouched and error() is
  // set. False also when the file was already failed.
  bool Commit();
  // Closes and removes the temporary; the target is untouched. Safe to call at any time.
  void Abandon();

  bool is_open() const { return file_ != nullptr || released_; }
  bool failed() const { return !error_.empty(); }
  const std::string& error() const { return error_; }
  // The error without "<program>: <path>: " (for callers that word their own line).
  std::string reason() const;
  // The path as given, the file it ends in, and the temporary (empty when not open).
  const std::filesystem::path& path() const { return path_; }
  const std::filesystem::path& target() const { return target_; }
  const std::filesystem::path& temporary() const { return temporary_; }

 private:
  void SetError(std::string_view what, int error_number);

  std::FILE* file_ = nullptr;
  std::filesystem::path path_;
  std::filesystem::path target_;
  std::filesystem::path temporary_;
  std::string program_;
  Existing existing_ = Existing::kReplace;
  bool released_ = false;
  int slot_ = -1;  // the temporary's place in the table a fatal signal clears
  std::string error_;
};

// Removes every temporary file still open in this process. Only async-signal-safe calls:
// for a handler that is about to end the process on a signal.
void RemoveOutputTemporariesFromSignal();

// Makes SIGXFSZ ignored, so that a write beyond the file-size limit fails with EFBIG (an
// ordinary write error) instead of killing the process.
void IgnoreFileSizeSignal();

}  // namespace host
