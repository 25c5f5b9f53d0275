// The stop signals' handlers: the first of SIGINT, SIGTERM and SIGHUP is remembered in a
// lock-free atomic (all a handler may touch); a second one ends a run that does not stop at
// once, after removing the temporaries of the output files still being written, by the
// signal's default action. SIGPIPE is ignored, and so is SIGXFSZ: a file-size limit is then
// an ordinary write error (EFBIG).
#include "host/session/stop_signals.h"

#include <signal.h>

#include <atomic>

#include "host/files/output_file.h"

namespace host {
namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

std::atomic<int> g_signal{0};
std::atomic<bool> g_installed{false};
static_assert(std::atomic<int>::is_always_lock_free,
              "a signal handler may only use lock-free atomics");

void OnStopSignal(int number) {
  int none = 0;
  if (g_signal.compare_exchange_strong(none, number)) return;
  // The second: nothing that could pass for a finished file is left, then the default.
  RemoveOutputTemporariesFromSignal();
  signal(number, SIG_DFL);
  raise(number);
}

void ArmHandlers() {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  // Interrupted reads and writes carry on; the run stops at its next frame boundary. The
  // handler's own signal stays blocked while it runs, the other two are blocked as well.
  for (int number : kStopSignals) sigaddset(&action.sa_mask, number);
  action.sa_flags = SA_RESTART;
  for (int number : kStopSignals) sigaction(number, &action, nullptr);
}

}  // namespace

void InstallStopSignals() {
  if (g_installed.exchange(true)) return;
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
  IgnoreFileSizeSignal();
  ArmHandlers();
}

bool StopSignalled() {
  return g_signal.load(std::memory_order_relaxed) != 0;
}

int StopSignalNumber() {
  return g_signal.load(std::memory_order_relaxed);
}

void ResetStopSignal() {
  g_signal.store(0);
  if (g_installed.load()) ArmHandlers();
}

}  // namespace host
