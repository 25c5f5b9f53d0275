// The main program: console and Mode-X start-up, the part sequence with the keyboard rule
// between parts, the closing screen and the end of the program.
#include "driver/demo_driver.h"

#include <string>

#include "driver/closing_screen.h"
#include "driver/part_sequence.h"
#include "modex/modex.h"
#include "modex/mx_state.h"
#include "music/music.h"
#include "music/player_state.h"
#include "parts/parts_state.h"
#include "pc/access.h"
#include "pc/machine.h"
#include "pc/services.h"
#include "toolkit/shadow_palette.h"

DriverState g_driver;

namespace {

constexpr uint32_t kClosingDelayMs = 1000;

void StartUp() {
  pc::TextBackground(0);
  pc::TextColor(4);
  pc::ClrScr();
  ScreenWidth = 320;
  ScreenHeight = 200;
  if (!MxSetMode(0, ScreenWidth, ScreenHeight, 4)) FatalError("Unable to go into Mode-X");
  MxSetDrawPage(0);
  MxClearPage(0);
  MxShowPage(0);
  MxSetColor(0, 0, 0, 0);
  ShadowPalette = pc::HeapAlloc(768);
}

void RunParts() {
  const std::span<const PartEntry> parts = PartSequence();
  for (size_t i = 0; i < parts.size(); ++i) {
    const PartEntry& part = parts[i];
    pc::Report(pc::DemoEventKind::kPartStart, part.order, part.name);
    part.run();
    pc::Report(pc::DemoEventKind::kPartEnd, part.order, part.name);
    // Every part but the last starts the next one with an empty keyboard buffer.
    if (i + 1 < parts.size()) DrainKeys();
  }
}

void CloseDown() {
  pc::TextMode(3);
  pc::TextColor(10);
  WriteClosingScreen();
  music::FadeOutMusic();
  pc::Delay(kClosingDelayMs);
  // Also restores the timer interrupt the player took over.
  music::StopModule();
}

}  // namespace

void DemoDriver() {
  StartUp();
  RunParts();
  CloseDown();
}

void DrainKeys() {
  while (pc::KeyPressed()) pc::ReadKey();
}

void FatalError(const char* message) {
  pc::BiosSetVideoMode(3);
  pc::DosWriteStdout(std::string(message) + "\r\n");
  pc::DosExit(0);
}

namespace driver {
namespace {

// DOS loads a program with its data as the file holds it; here the demo's state outlives a
// run, so each run puts it back: a second show in one process (the soak, the contact
// sheets) plays exactly as the first. Every subsystem keeps all of its state in its one
// struct, so this is the whole list.
void ResetDemoState() {
  g_driver = DriverState{};
  g_toolkit = ToolkitState{};
  MxResetState();
  ResetPartsState();
  music::ResetPlayerState();
}

}  // namespace

int RunProgram(pc::Machine& machine, void (*entry)()) {
  ResetDemoState();
  pc::ScopedCurrentMachine current(machine);
  try {
    entry();
  } catch (const pc::ProgramExit& exit) {
    return exit.exit_code;
  }
  return 0;
}

}  // namespace driver
