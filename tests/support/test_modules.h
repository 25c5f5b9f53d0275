// The module files written by others that the tests play (tests/data/mods, with its
// MANIFEST.tsv and licences). The folder is part of the repository: when it is missing the
// checkout is incomplete, and the test that needs it fails saying so instead of skipping.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

namespace testing_support {

inline std::filesystem::path TestModulesDir() {
  return std::filesystem::path(QUIRN_SOURCE_DIR) / "tests" / "data" / "mods";
}

// True when the folder and its manifest are there; otherwise a failure naming what is missing.
inline bool HaveTestModules() {
  const std::filesystem::path manifest = TestModulesDir() / "MANIFEST.tsv";
  if (std::filesystem::exists(manifest)) return true;
  ADD_FAILURE() << "missing test data: " << manifest
                << " (the repository's tests/data/mods, module files by others)";
  return false;
}

}  // namespace testing_support
