// The fuzz targets' work folder: one per process under $TMPDIR, since parallel workers must
// not share files, removed when the process ends normally (libFuzzer's -fork mode starts
// many processes).
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace fuzz {

// Makes $TMPDIR/NAME-PID and has it removed at exit; one such folder per process.
inline std::filesystem::path ProcessFolder(const std::string& name) {
  static std::filesystem::path made;
  made = std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()));
  std::filesystem::create_directories(made);
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(made, ignored);
  });
  return made;
}

}  // namespace fuzz
