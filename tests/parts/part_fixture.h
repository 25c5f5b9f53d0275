// A virtual PC in the state the driver leaves a part in: Mode X mode 0 with a 320x200
// virtual screen and 4 pages, page 0 cleared and shown, colour 0 black, the ShadowPalette
// taken from the heap. The program file is the built quirn, so LoadPicture reads the real
// store; modules are looked for in an empty directory unless a test asks for the built
// ones. Every DemoEvent is collected, with its name copied.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "driver/demo_driver.h"
#include "modex/modex.h"
#include "modex/mx_state.h"
#include "music/player_state.h"
#include "pc/machine.h"
#include "pc/observer.h"
#include "pc/services.h"
#include "toolkit/shadow_palette.h"

namespace parts_testing {

struct SeenEvent {
  pc::DemoEventKind kind;
  int64_t time_ps;
  int index;
  std::string name;
  int value;
};

class EventLog : public pc::MachineObserver {
 public:
  void OnDemoEvent(const pc::DemoEvent& event) override {
    events.push_back(
        {event.kind, event.time_ps, event.index, std::string(event.name), event.value});
  }
  int Count(pc::DemoEventKind kind) const {
    int count = 0;
    for (const SeenEvent& event : events) count += event.kind == kind;
    return count;
  }
  std::vector<SeenEvent> events;
};

struct PartMachineOptions {
  pc::CostProfileId profile = pc::CostProfileId::kInstant;
  bool with_built_modules = false;  // look for quirn01.dat .. in the build directory
};

class PartMachine {
 public:
  explicit PartMachine(const PartMachineOptions& options = {}) {
    empty_dir_ =
        std::filesystem::temp_directory_path() / ("quirn-parts-" + std::to_string(getpid()));
    std::filesystem::create_directories(empty_dir_);
    pc::MachineConfig config;
    config.profile = options.profile;
    config.executable_path = QUIRN_BINARY;
    config.dos_directory =
        options.with_built_modules ? std::filesystem::path(QUIRN_BUILD_DIR) : empty_dir_;
    machine_ = std::make_unique<pc::Machine>(config);
    current_ = std::make_unique<pc::ScopedCurrentMachine>(*machine_);
    machine_->AddObserver(&log_);
    MxResetState();
    music::ResetPlayerState();
    ScreenWidth = 320;
    ScreenHeight = 200;
    EXPECT_TRUE(MxSetMode(0, ScreenWidth, ScreenHeight, 4));
    MxSetDrawPage(0);
    MxClearPage(0);
    MxShowPage(0);
    MxSetColor(0, 0, 0, 0);
    ShadowPalette = pc::HeapAlloc(768);
    log_.events.clear();
  }
  ~PartMachine() {
    machine_->RemoveObserver(&log_);
    // Only when empty: another machine of this process may be using it.
    std::error_code ignored;
    std::filesystem::remove(empty_dir_, ignored);
  }

  pc::Machine& machine() { return *machine_; }
  EventLog& log() { return log_; }
  int64_t now_ps() const { return machine_->now_ps(); }

  // Runs one part the way the driver does; a DOS exit inside it is reported as its code.
  int Run(void (*part)()) {
    try {
      part();
    } catch (const pc::ProgramExit& exit) {
      return exit.exit_code;
    }
    return -1;  // the part returned normally
  }

 private:
  std::filesystem::path empty_dir_;
  std::unique_ptr<pc::Machine> machine_;
  std::unique_ptr<pc::ScopedCurrentMachine> current_;
  EventLog log_;
};

}  // namespace parts_testing
