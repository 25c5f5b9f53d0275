// quirn-sheets: a contact sheet per part of the show. A first headless run finds where
// each part starts and ends; a second renders the frames on screen at evenly spread times
// of each part and writes OUT_DIR/part-NN-Name.png. Deterministic: the same options give
// the same sheets.
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "driver/demo_driver.h"
#include "host/cli/options.h"
#include "host/files/png_writer.h"
#include "host/session/recorders.h"
#include "pc/cost_profile.h"
#include "pc/machine.h"
#include "pc/observer.h"
#include "pc/time.h"
#include "sheets/contact_sheet.h"

namespace {

constexpr std::string_view kUsage =
    "usage: quirn-sheets OUT_DIR [--program FILE] [--machine 486|isa|instant] [--frames N]\n"
    "Writes one contact sheet per part of the show (N frames each, default 6) into OUT_DIR.\n"
    "FILE is the quirn program (default: quirn beside this tool).\n";

struct PartSpan {
  int order = 0;
  std::string name;
  int64_t start_ps = 0;
  int64_t end_ps = 0;
};

// Collects the parts in the order they start. An end event is taken to belong to the part started
// last.
class PartSpans : public pc::MachineObserver {
 public:
  void OnDemoEvent(const pc::DemoEvent& event) override {
    if (event.kind == pc::DemoEventKind::kPartStart) {
      // The end begins equal to the start, so a part whose end is never reported has length zero
      // and all its targets fall on its start.
      spans.push_back({event.index, std::string(event.name), event.time_ps, event.time_ps});
    } else if (event.kind == pc::DemoEventKind::kPartEnd && !spans.empty()) {
      spans.back().end_ps = event.time_ps;
    }
  }
  std::vector<PartSpan> spans;
};

// Keeps, for each target time (ascending), the last complete frame that ended by it.
class FrameCatcher : public pc::MachineObserver {
 public:
  // caught_ is sized from the member, as the parameter has been moved from by then. This depends
  // on targets_ps_ being declared before caught_.
  explicit FrameCatcher(std::vector<int64_t> targets_ps)
      : targets_ps_(std::move(targets_ps)), caught_(targets_ps_.size()) {}

  bool WantsFrame(int64_t start_ps, int64_t end_ps) override {
    if (next_ >= targets_ps_.size()) return false;
    // A frame that may still be the newest one complete at the target.
    const int64_t duration_ps = end_ps - start_ps;
    // Spares the run from rendering frames that cannot be chosen. With 14 ms frames and a target
    // at 100 ms, one ending at 80 is wanted (80 + 28 > 100) and one ending at 70 is not. The
    // second duration is slack for a longer frame to follow.
    return end_ps <= targets_ps_[next_] && end_ps + 2 * duration_ps > targets_ps_[next_];
  }
  void OnFrame(const pc::Frame& frame) override {
    // A later frame replaces an earlier one, so the newest that ended by the target remains.
    if (next_ < targets_ps_.size() && frame.end_ps <= targets_ps_[next_]) candidate_ = frame;
  }
  void OnFrameBoundary(int64_t time_ps) override {
    // Passing the target settles it, since no later frame can have ended by then. The loop lets
    // one boundary settle several close targets with the same frame. A target the run never passes
    // keeps an empty frame.
    while (next_ < targets_ps_.size() && time_ps > targets_ps_[next_]) {
      caught_[next_++] = candidate_;
    }
  }
  const std::vector<pc::Frame>& caught() const { return caught_; }

 private:
  std::vector<int64_t> targets_ps_;
  std::vector<pc::Frame> caught_;
  // The first target not yet settled. It only moves forward, which is why the targets must ascend.
  size_t next_ = 0;
  pc::Frame candidate_;
};

int Fail(const std::string& message) {
  std::fprintf(stderr, "quirn-sheets: %s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs(kUsage.data(), stderr);
    return 2;
  }
  const std::string_view first = argv[1];
  if (first == "--help" || first == "-h") {
    std::fputs(kUsage.data(), stdout);
    return 0;
  }
  // An option where the folder belongs is a mistake, not a folder to make.
  if (first.starts_with("-")) {
    std::fputs(kUsage.data(), stderr);
    return 2;
  }
  const std::filesystem::path out_dir = argv[1];
  host::Options options;
  options.headless = true;
  std::filesystem::path program;
  int per_part = 6;
  for (int i = 2; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // Each option takes a value, so an argument in last place without one is a usage error.
    if (i + 1 >= argc) {
      std::fputs(kUsage.data(), stderr);
      return 2;
    }
    const std::string_view value = argv[++i];
    if (arg == "--program") {
      program = value;
    } else if (arg == "--machine") {
      const auto profile = pc::CostProfileByName(value);
      if (!profile) return Fail("unknown machine: " + std::string(value));
      options.profile = *profile;
    } else if (arg == "--frames") {
      per_part = std::atoi(std::string(value).c_str());
      // atoi gives 0 for text that is not a number, which this range refuses as well.
      if (per_part < 1 || per_part > 24) return Fail("--frames takes 1 to 24");
    } else {
      std::fputs(kUsage.data(), stderr);
      return 2;
    }
  }
  if (program.empty()) {
    // Looks beside the running executable, so the default does not depend on the current
    // directory.
    const auto self = host::RunningExecutable();
    if (!self) return Fail("cannot find this program's own file");
    program = self->parent_path() / "quirn";
  }
  if (!std::filesystem::is_regular_file(program))
    return Fail(program.string() + ": no such program");
  std::error_code error;
  // A folder that already exists is not an error here.
  std::filesystem::create_directories(out_dir, error);
  if (error) return Fail(out_dir.string() + ": " + error.message());

  PartSpans spans;
  {
    // The scope ends this machine before the second one is built. Each observer is removed while
    // its machine still exists.
    pc::Machine machine(host::MakeMachineConfig(options, program, host::kHeadlessClockS));
    machine.AddObserver(&spans);
    driver::RunProgram(machine);
    machine.RemoveObserver(&spans);
  }
  std::vector<int64_t> targets_ps;
  for (const PartSpan& span : spans.spans) {
    // Takes the middle of per_part equal slices: with 6, a 12 s part gives 1, 3, 5, 7, 9 and 11 s.
    // At 24 frames the factor reaches 47, which 64-bit picoseconds hold for parts of up to about
    // 54 hours.
    for (int k = 0; k < per_part; ++k) {
      // Evenly inside the part, away from its first and last moments.
      targets_ps.push_back(span.start_ps +
                           (span.end_ps - span.start_ps) * (2 * k + 1) / (2 * per_part));
    }
  }
  FrameCatcher catcher(targets_ps);
  {
    // The configuration must match the first run's, because the targets are times measured there.
    pc::Machine machine(host::MakeMachineConfig(options, program, host::kHeadlessClockS));
    machine.AddObserver(&catcher);
    driver::RunProgram(machine);
    machine.RemoveObserver(&catcher);
  }
  for (size_t p = 0; p < spans.spans.size(); ++p) {
    const PartSpan& span = spans.spans[p];
    std::vector<sheets::CaptionedFrame> frames;
    for (int k = 0; k < per_part; ++k) {
      char caption[48];
      // Follows the order in which the targets were pushed: with 6 per part, p = 2 and k = 1 give
      // 13.
      const size_t index = p * per_part + k;
      // The caption is the time asked for; the frame shown ended at or shortly before it.
      std::snprintf(caption, sizeof caption, "%.2f s", pc::PsToSeconds(targets_ps[index]));
      frames.push_back({catcher.caught()[index], caption});
    }
    char title[160];
    std::snprintf(title, sizeof title, "%d %s  %.2f s - %.2f s", span.order, span.name.c_str(),
                  pc::PsToSeconds(span.start_ps), pc::PsToSeconds(span.end_ps));
    char file[160];
    std::snprintf(file, sizeof file, "part-%02d-%s.png", span.order, span.name.c_str());
    std::string message;
    // Three columns turn the default 6 frames into two rows. The first failed write ends the run,
    // and sheets already written stay.
    if (!host::WritePng(out_dir / file, sheets::ComposeSheet(title, frames, 3), message)) {
      return Fail(message);
    }
    std::printf("%s\n", (out_dir / file).c_str());
  }
  return 0;
}
