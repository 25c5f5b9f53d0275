// An output file that appears under its name only when complete: it is written under a
// unique temporary name in the target's folder, flushed to disk and renamed over the target
// by Commit. Until then (a failure, a signal, an early return) the previous file stays as it
// was and the temporary file is removed when the object goes.
#pragma once

#include <filesystem>
#include <string>

namespace modplay {

class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile() { Discard(); }
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Checks target (a folder we may write into; absent, or a regular file, or a link to one,
  // whose file is then the one replaced) and creates the temporary file. False with a
  // one-line error ("quirn-modplay: <path>: ...") otherwise.
  bool Create(const std::filesystem::path& target, std::string& error);
  // The temporary file to write.
  const std::filesystem::path& temporary_path() const { return temporary_; }
  const std::filesystem::path& target() const { return target_; }
  // Flushes the written temporary file to disk and renames it over the target.
  bool Commit(std::string& error);
  // Removes the temporary file (nothing happens to the target).
  void Discard();

 private:
  std::filesystem::path target_;     // as given, for messages
  std::filesystem::path replaced_;   // the file actually replaced (a link's file)
  std::filesystem::path temporary_;  // empty when there is none
};

}  // namespace modplay
