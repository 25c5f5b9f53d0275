// libFuzzer target: any bytes as a module file through PlayModule on the instant machine,
// then two seconds of playback (the first quarter second with the card's output mixed into
// blocks), StopModule, and a check that the player gave back every heap block it took.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "music/music.h"
#include "pc/gus/gus.h"
#include "pc/heap.h"
#include "pc/machine.h"
#include "pc/observer.h"

namespace {

constexpr int64_t kPlayPs = 2 * pc::kPsPerSecond;
constexpr int64_t kHeardPs = pc::kPsPerSecond / 4;

// Takes every mixed block, so that the card mixes the voices the player programmed. It only
// counts them: a loop over the samples here would be instrumented for coverage and cost a
// third of the time while telling the fuzzer nothing (the mixer reads every sample anyway,
// under the sanitizers).
class AudioSink : public pc::MachineObserver {
 public:
  void OnAudio(const pc::AudioBlock& block) override { frames_ += block.frame_count; }
  uint64_t frames_ = 0;
};

// One folder per fuzzing process: parallel workers must not share the module file.
const std::filesystem::path& WorkDir() {
  static const std::filesystem::path dir = [] {
    std::filesystem::path path = std::filesystem::temp_directory_path() /
                                 ("quirn-module-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(path);
    return path;
  }();
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    std::ofstream out(WorkDir() / "fuzz.mod", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  // One machine for the whole process: making one (its memories zeroed and faulted in, the
  // BIOS's mode set) cost more than playing an input. Each input finds the sound card as at
  // power-on, the player reset and the heap empty (checked below); only the clock goes on.
  static pc::Machine& machine = *[] {
    pc::MachineConfig config;
    config.profile = pc::CostProfileId::kInstant;
    config.dos_directory = WorkDir();
    return new pc::Machine(config);
  }();
  pc::ScopedCurrentMachine current(machine);
  machine.gus().PowerOn();
  AudioSink sink;
  machine.AddObserver(&sink);
  music::ResetPlayerState();
  music::PlayModule("fuzz.mod");
  // The first quarter second is mixed into blocks for the sink; the rest of the two seconds
  // the voices advance unheard (the same voice code without the output), which keeps the
  // sequencer's two seconds at a fraction of the cost.
  machine.Delay(kHeardPs);
  machine.gus().Flush();
  machine.RemoveObserver(&sink);
  machine.Delay(kPlayPs - kHeardPs);
  music::StopModule();
  if (machine.heap().block_count() != 0) {
    std::fprintf(stderr, "module_fuzz: %zu heap blocks still held after StopModule\n",
                 machine.heap().block_count());
    std::abort();
  }
  return 0;
}
