// One run of quirn-modplay after its options are read and the module is probed: the outputs
// created (under temporary names), the virtual PC made, the song played to the device or into
// the WAV file, and the outputs put in place only if the run ended as it should.
#pragma once

#include <filesystem>
#include <string>

#include "modplay_options.h"

namespace modplay {

// Plays module_path (shown as shown_name in messages) as options ask; returns the exit code:
// 0, 1 for a failure (its one-line message printed), 128 + signal for a stop signal.
int PlaySession(const ModplayOptions& options, const std::filesystem::path& module_path,
                const std::string& shown_name);

}  // namespace modplay
