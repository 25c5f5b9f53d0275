// The window host: the show in an SDL window with sound, the machine on its own thread.
#pragma once

#include <filesystem>

#include "host/cli/options.h"

namespace host {

// Plays the show until the window is closed (exit code 0) or the program ends and the
// viewer then presses a key or closes the window (the program's exit code).
int RunWindow(const Options& options, const std::filesystem::path& executable);

}  // namespace host
