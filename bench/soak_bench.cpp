// The whole show again and again through the headless runner in one process, with a
// timeline written and the keys moving from run to run: the time per show, and what the
// process holds afterwards: the resident size, its peak, and how far it grew after the
// first show (which should stay near zero: nothing a run makes outlives it).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "host/cli/options.h"
#include "host/headless/headless.h"
#include "pc/time.h"

namespace {

namespace fs = std::filesystem;

// A field of /proc/self/status in kB ("VmRSS", "VmHWM").
double StatusKb(const std::string& field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(field + ":", 0) == 0) return std::stod(line.substr(field.size() + 1));
  }
  return -1;
}

void BM_ShowAfterShow(benchmark::State& state) {
  std::error_code error;
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  const fs::path quirn = self.parent_path() / "quirn";
  if (!fs::exists(quirn)) {
    state.SkipWithError("build quirn-program first: quirn and its modules are missing");
    return;
  }
  const fs::path dir = fs::temp_directory_path() / ("quirn-soak-bench-" + std::to_string(getpid()));
  fs::create_directories(dir);
  int show = 0;
  double first_rss_kb = 0;
  for (auto _ : state) {
    host::Options options;
    options.headless = true;
    options.timeline_file = dir / "run.json";
    for (int key = 0; key < show % 3; ++key)
      options.keys_ps.push_back((7 + 19 * show + 41 * key) * pc::kPsPerSecond);
    if (host::RunHeadless(options, quirn) != 0) {
      state.SkipWithError("the show did not end cleanly");
      break;
    }
    if (show++ == 0) first_rss_kb = StatusKb("VmRSS");
  }
  state.counters["rss_kB"] = StatusKb("VmRSS");
  state.counters["peak_kB"] = StatusKb("VmHWM");
  state.counters["growth_kB"] = StatusKb("VmRSS") - first_rss_kb;
  fs::remove_all(dir);
}
BENCHMARK(BM_ShowAfterShow)->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace
