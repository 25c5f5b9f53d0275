// How quirn-modplay stops on a signal: SIGINT, SIGTERM and SIGHUP only record that a stop was
// asked (the play loop looks at it between slices and ends the run as a failure, leaving no
// output behind); SIGXFSZ is ignored, so a file-size limit is an ordinary write error.
#pragma once

namespace modplay {

// Installs the handlers (before the sound library starts, which then keeps them).
void InstallStopSignals();
// The first stop signal received, or 0.
int StopSignal();
// Records a stop asked by other means (the sound library's quit event): the first signal
// wins, so this only matters when none came through the handlers.
void RequestStop(int signal_number);

// The exit code of a run ended by signal_number.
constexpr int ExitCodeOfSignal(int signal_number) {
  return 128 + signal_number;
}

}  // namespace modplay
