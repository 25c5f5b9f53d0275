// The native side of the web player's exactness test: runs the show on a machine as the
// headless runner does (12:00:00, the 486 profile) and writes the sound card's own output,
// before any rate conversion, from power-on to a virtual time: one line per run of one
// rate ("RATE START_PS FRAMES"), then the samples of all runs as raw 16-bit little-endian
// stereo in OUT.raw.
//   quirn-card-output PROGRAM UNTIL_S OUT
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "driver/demo_driver.h"
#include "pc/machine.h"
#include "pc/observer.h"
#include "pc/time.h"

namespace {

struct Run {
  int rate_hz = 0;
  int64_t start_ps = 0;
  std::vector<int16_t> samples;
};

class CardOutput : public pc::MachineObserver {
 public:
  explicit CardOutput(int64_t until_ps) : until_ps_(until_ps) {}
  void OnAudio(const pc::AudioBlock& block) override {
    if (block.frame_count == 0) return;
    if (runs_.empty() || runs_.back().rate_hz != block.rate_hz) {
      runs_.push_back(Run{block.rate_hz, block.start_ps, {}});
    }
    runs_.back().samples.insert(runs_.back().samples.end(), block.samples,
                                block.samples + block.frame_count * 2);
  }
  void OnFrameBoundary(int64_t time_ps) override {
    if (time_ps >= until_ps_) throw pc::ProgramExit{0};
  }
  const std::vector<Run>& runs() const { return runs_; }

 private:
  int64_t until_ps_;
  std::vector<Run> runs_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: quirn-card-output PROGRAM UNTIL_S OUT\n");
    return 2;
  }
  const std::filesystem::path program = std::filesystem::absolute(argv[1]);
  const auto until_ps = static_cast<int64_t>(std::atof(argv[2]) * 1e6) * 1'000'000;
  pc::MachineConfig config;
  config.time_of_day_s = 12 * 3600;
  config.executable_path = program;
  config.dos_directory = program.parent_path();
  CardOutput output(until_ps);
  {
    pc::Machine machine(config);
    machine.AddObserver(&output);
    driver::RunProgram(machine);
    machine.RemoveObserver(&output);
  }
  const std::string out = argv[3];
  std::FILE* index = std::fopen((out + ".partial").c_str(), "w");
  std::FILE* raw = std::fopen((out + ".raw.partial").c_str(), "wb");
  if (index == nullptr || raw == nullptr) {
    std::fprintf(stderr, "quirn-card-output: cannot write %s\n", out.c_str());
    return 1;
  }
  bool ok = true;
  for (const Run& run : output.runs()) {
    std::fprintf(index, "%d %lld %zu\n", run.rate_hz, static_cast<long long>(run.start_ps),
                 run.samples.size() / 2);
    ok = ok && std::fwrite(run.samples.data(), 2, run.samples.size(), raw) == run.samples.size();
  }
  ok = std::fclose(index) == 0 && ok;
  ok = std::fclose(raw) == 0 && ok;
  std::error_code code;
  std::filesystem::rename(out + ".partial", out, code);
  ok = ok && !code;
  std::filesystem::rename(out + ".raw.partial", out + ".raw", code);
  ok = ok && !code;
  if (!ok) std::fprintf(stderr, "quirn-card-output: cannot write %s\n", out.c_str());
  return ok ? 0 : 1;
}
