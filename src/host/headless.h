// The headless runner: the show on a machine with no window and no sound, as fast as the
// host allows, recording what the options ask for.
#pragma once

#include <filesystem>

#include "host/options.h"

namespace host {

// Runs the program once; returns its exit code (or a host failure's).
int RunHeadless(const Options& options, const std::filesystem::path& executable);

}  // namespace host
