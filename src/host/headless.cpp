// The headless run: one machine on this thread, nothing paced.
#include "host/headless.h"

#include "driver/demo_driver.h"
#include "host/recorders.h"
#include "pc/machine.h"

namespace host {

int RunHeadless(const Options& options, const std::filesystem::path& executable) {
  Recorders recorders(options);
  pc::Machine machine(MakeMachineConfig(options, executable, kHeadlessClockS));
  recorders.Attach(machine);
  const int exit_code = driver::RunProgram(machine);
  if (!recorders.Finish(machine, exit_code)) return kOutputFailedExitCode;
  return exit_code;
}

}  // namespace host
