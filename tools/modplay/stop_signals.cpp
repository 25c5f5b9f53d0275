/*
 * Keeps the first stop signal in one atomic, which the handler and RequestStop both set and
 * StopSignal polls.
 */
#include "stop_signals.h"

#include <atomic>
#include <csignal>

namespace modplay {
namespace {

std::atomic<int> g_stop_signal{0};

void OnStopSignal(int signal_number) {
  int none = 0;
  // Stores only while the value is still 0, so a later signal cannot replace the first.
  g_stop_signal.compare_exchange_strong(none, signal_number);
}

}  // namespace

void InstallStopSignals() {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal_number, &action, nullptr);
  std::signal(SIGXFSZ, SIG_IGN);
}

int StopSignal() {
  return g_stop_signal.load();
}

void RequestStop(int signal_number) {
  OnStopSignal(signal_number);
}

}  // namespace modplay
