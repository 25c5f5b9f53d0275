// libFuzzer target: any bytes as a module file through PlayModule on the instant machine,
// then two seconds of playback with the card's output mixed, StopModule, and a check that
// the player gave back every heap block it took.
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

// Takes every mixed block, so that the card mixes the voices the player programmed.
class AudioSink : public pc::MachineObserver {
 public:
  void OnAudio(const pc::AudioBlock& block) override {
    for (size_t i = 0; i < 2 * block.frame_count; ++i) checksum_ += block.samples[i];
  }
  int64_t checksum_ = 0;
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
  pc::MachineConfig config;
  config.profile = pc::CostProfileId::kInstant;
  config.dos_directory = WorkDir();
  pc::Machine machine(config);
  pc::ScopedCurrentMachine current(machine);
  AudioSink sink;
  machine.AddObserver(&sink);
  music::ResetPlayerState();
  music::PlayModule("fuzz.mod");
  machine.Delay(kPlayPs);
  music::StopModule();
  machine.gus().Flush();
  machine.RemoveObserver(&sink);
  if (machine.heap().block_count() != 0) {
    std::fprintf(stderr, "module_fuzz: %zu heap blocks still held after StopModule\n",
                 machine.heap().block_count());
    std::abort();
  }
  return 0;
}
