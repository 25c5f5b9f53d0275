// The signals that ask a run to stop: SIGINT (Ctrl+C), SIGTERM and SIGHUP (the terminal went
// away) set a flag that the hosts poll at frame boundaries, so a run ends the way closing
// the window ends it: outputs finished or removed, a clear message, a clean exit. SIGPIPE is
// ignored: a write to a vanished terminal or pipe fails with EPIPE instead of killing us.
#pragma once

namespace host {

// Installs the handlers (once per process; later calls do nothing).
void InstallStopSignals();
// True once one of the signals arrived.
bool StopSignalled();
// The first signal that arrived, or 0.
int StopSignalNumber();
// For tests: forgets an earlier signal.
void ResetStopSignal();

}  // namespace host
