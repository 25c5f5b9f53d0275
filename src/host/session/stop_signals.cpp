// The stop signals' handlers: the first of SIGINT, SIGTERM and SIGHUP is remembered in a
// lock-free atomic (all a handler may touch) and that signal goes back to its default
// action, so a second one ends a run that does not stop at once. SIGPIPE is ignored.
#include "host/session/stop_signals.h"

#include <signal.h>

#include <atomic>

namespace host {
namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

std::atomic<int> g_signal{0};
std::atomic<bool> g_installed{false};
static_assert(std::atomic<int>::is_always_lock_free,
              "a signal handler may only use lock-free atomics");

void OnStopSignal(int number) {
  int none = 0;
  g_signal.compare_exchange_strong(none, number);
}

void ArmHandlers() {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  // Interrupted reads and writes carry on; the run stops at its next frame boundary. The
  // handler gives way to the default after its first call: a second signal ends us at once.
  action.sa_flags = SA_RESTART | SA_RESETHAND;
  for (int number : kStopSignals) sigaction(number, &action, nullptr);
}

}  // namespace

void InstallStopSignals() {
  if (g_installed.exchange(true)) return;
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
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
  // The handler that fired has given way to the default; it is armed again.
  if (g_installed.load()) ArmHandlers();
}

}  // namespace host
