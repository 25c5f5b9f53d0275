/*
 * Loads a shared module from one of two folders derived from the running program's location: the
 * program's own, then the plugin folder relative to it. The first candidate that exists decides
 * the result, and a failure leaves its reason in error.
 */
#include "host/record/plugin_loader.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>
#include <vector>

#ifndef QUIRN_PLUGINS_FROM_BINDIR
#define QUIRN_PLUGINS_FROM_BINDIR "../lib/quirn"
#endif

namespace host {

void* OpenPlugin(const char* file_name, std::string& error) {
  std::error_code code;
  // The link names the running executable itself, so the search does not depend on the working
  // directory.
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", code);
  if (code) {
    error = std::string("cannot find the program's own file to load ") + file_name;
    return nullptr;
  }
  const std::filesystem::path folder = program.parent_path();
  // A path with a slash: dlopen takes it as it is and never searches the library path.
  const std::vector<std::filesystem::path> candidates = {
      folder / file_name, (folder / QUIRN_PLUGINS_FROM_BINDIR / file_name).lexically_normal()};
  std::string reasons;
  for (const std::filesystem::path& candidate : candidates) {
    if (!std::filesystem::exists(candidate, code)) continue;
    // A file that exists but does not load ends the search, so its own dlerror text is reported.
    if (void* handle = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL)) return handle;
    const char* reason = dlerror();
    error = "cannot load " + candidate.string() + ": " + (reason ? reason : "unknown error");
    return nullptr;
  }
  error = std::string(file_name) + " not found in " + candidates[0].parent_path().string() +
          " or " + candidates[1].parent_path().string();
  return nullptr;
}

}  // namespace host
