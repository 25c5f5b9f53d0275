// The program's entry point: start-up, the part sequence, the closing screen.
#pragma once

#include <cstdint>

namespace pc {
class Machine;
}

// The demo's main program. Returns when the program ends normally (exit code 0); the DOS
// terminate service unwinds it otherwise.
void DemoDriver();

// While a key is waiting, reads and discards it.
void DrainKeys();

// Text mode 3 through the video BIOS, Message and a line end on standard output, exit code 0.
[[noreturn]] void FatalError(const char* message);

// The driver's variables, in one struct so a program run puts them back at once.
struct DriverState {
  uint16_t ScreenWidth = 0;
  uint16_t ScreenHeight = 0;
};
extern DriverState g_driver;

// The driver's screen-size variables, by the names the demo's code uses.
inline uint16_t& ScreenWidth = g_driver.ScreenWidth;
inline uint16_t& ScreenHeight = g_driver.ScreenHeight;

namespace driver {

// Runs the program entry (DemoDriver unless a test names another) on machine, made current
// for the call, and returns the program's exit code however the program ended.
int RunProgram(pc::Machine& machine, void (*entry)() = DemoDriver);

}  // namespace driver
