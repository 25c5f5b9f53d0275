// The headless runner: the show on a machine with no window and no sound, as fast as the
// host allows, recording what the options ask for.
#pragma once

#include <filesystem>

#include "host/cli/options.h"

namespace host {

// Runs the program once; returns its exit code (or a host failure's). A stop signal
// (stop_signals.h) ends it at the next frame boundary with 128 + the signal's number and
// nothing of the recording, the WAV file or the timeline left behind.
int RunHeadless(const Options& options, const std::filesystem::path& executable);

// After a run a stop signal ended, with its recorders not finished (the video's partial
// file goes with its recorder): removes the WAV file made before the run and says on stderr
// which files were not written ("quirn: interrupted; FILE not written").
void DiscardOutputs(const Options& options);

}  // namespace host
