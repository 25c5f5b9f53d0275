// libFuzzer target: any bytes as a module file through PlayModule on the instant machine,
// then two seconds of playback (the first quarter second with the card's output mixed into
// blocks), StopModule, and a check that the player gave back every heap block and file
// handle it took. The steps are in module_playback.h, which a test shares to show that the
// quarter second heard here is what the player normally mixes.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "module_playback.h"
#include "music/music.h"
#include "pc/dos.h"
#include "pc/heap.h"
#include "pc/machine.h"
#include "pc/observer.h"
#include "process_folder.h"

namespace {

// Takes every mixed block, so that the card mixes the voices the player programmed. It only
// counts them: a loop over the samples here would be instrumented for coverage and cost a
// third of the time while telling the fuzzer nothing (the mixer reads every sample anyway,
// under the sanitizers).
class AudioSink : public pc::MachineObserver {
 public:
  void OnAudio(const pc::AudioBlock& block) override { frames_ += block.frame_count; }
  uint64_t frames_ = 0;
};

[[noreturn]] void Fault(const char* what) {
  std::fprintf(stderr, "module_fuzz: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The module is a file in memory that the machine's DOS opens by its name.
  static std::vector<uint8_t> module;
  module.assign(data, data + size);
  // One machine for the whole process: making one (its memories zeroed and faulted in, the
  // BIOS's mode set) cost more than playing an input. Each input finds the sound card as at
  // power-on, the player reset and the heap empty (checked below); only the clock goes on,
  // so a new machine takes over before the clock nears the end of its range (picoseconds in
  // 64 bits last 106 days: about 4.6 million inputs of two seconds).
  static const std::filesystem::path folder = fuzz::ProcessFolder("quirn-module-fuzz");
  static std::unique_ptr<pc::Machine> held;
  if (held == nullptr || fuzz::ClockNearItsEnd(*held)) {
    held.reset();
    held = std::make_unique<pc::Machine>(fuzz::ModuleMachineConfig(&module, folder));
  }
  pc::Machine& machine = *held;
  pc::ScopedCurrentMachine current(machine);
  AudioSink sink;
  fuzz::StartAndHear(machine, sink);
  fuzz::PlayUnheard(machine);
  music::StopModule();
  if (machine.heap().block_count() != 0) Fault("heap blocks still held after StopModule");
  if (machine.dos().open_file_count() != 0) Fault("a file is still open after StopModule");
  return 0;
}
