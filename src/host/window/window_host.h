// The window host: the show in an SDL window with sound, the machine on its own thread.
#pragma once

#include <filesystem>

#include "host/cli/options.h"

namespace host {

// Plays the show until the window is closed (exit code 0) or the program ends and the
// viewer then presses a key or closes the window (the program's exit code).
// False when SDL's video driver shows nothing (offscreen, dummy: what SDL falls back to
// without a display) and SDL_VIDEODRIVER (requested_driver, may be null) did not ask for it.
bool HasDisplay(const char* video_driver, const char* requested_driver);

int RunWindow(const Options& options, const std::filesystem::path& executable);

}  // namespace host
