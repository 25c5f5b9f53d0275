// The show's timing on the calibrated 486: how evenly each part's shows follow the display's
// retraces, as the timeline counts them, and what the screen shows around every mode change.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "driver/demo_driver.h"
#include "host/record/timeline.h"
#include "pc/bios/default_palettes.h"
#include "pc/machine.h"
#include "pc/observer.h"

namespace {

pc::MachineConfig ShowConfig() {
  pc::MachineConfig config;
  config.executable_path = QUIRN_BINARY;
  config.dos_directory = QUIRN_BUILD_DIR;
  return config;
}

// One part's pacing on the 486, over the shows of its frame loop (the set-up shows before
// it and the transitions around it left out) where it reports one, else over all its shows.
// A part whose frame loop flips once per frame may miss retraces only where it adds work of
// its own design (the text scroller's letter scan at the start of each cycle after its
// first) plus 1 % of its frames. The others are bound by delays or by their work and
// report their rate: shows per second over the retraces their gaps span (70.086 Hz).
struct ExpectedPacing {
  const char* name;
  bool frame_loop;
  bool retrace_paced;
  int designed_late;
  int min_rate_x10;
  int max_rate_x10;
};

const std::vector<ExpectedPacing> kPacing = {
    {"OpeningTitlePart", false, false, 0, 0, 701},
    {"DotPart", true, true, 0, 690, 701},
    {"GreenLogoPart", true, true, 0, 690, 701},
    {"FourPicturePart", true, false, 0, 170, 180},  // 50 ms a step plus the retrace wait
    {"WormPart", true, true, 0, 690, 701},
    {"MixedLogoPart", true, false, 0, 175, 350},  // bound by its 25,284 single-pixel reads
    {"TextScrollerPart", true, true, 48, 670, 701},
    {"RagePart", true, true, 0, 690, 701},
    {"ChinaGirlPart", true, true, 0, 690, 701},
    {"BigLogoPart", true, true, 0, 690, 701},
    {"GroupGreetingsPart", true, true, 0, 690, 701},
    {"GirlsPart", true, true, 0, 690, 701},
    {"WaterPart", true, true, 0, 690, 701},
    {"SnowPart", false, false, 0, 0, 701},  // unpaced on one page
};

TEST(PacingTest, RetracePacedPartsShowTheirFramesOnConsecutiveRetracesOn486) {
  pc::Machine machine(ShowConfig());
  host::TimelineRecorder timeline("486");
  machine.AddObserver(&timeline);
  ASSERT_EQ(driver::RunProgram(machine), 0);
  machine.RemoveObserver(&timeline);

  ASSERT_EQ(timeline.parts().size(), kPacing.size());
  for (size_t i = 0; i < kPacing.size(); ++i) {
    const ExpectedPacing& expected = kPacing[i];
    const host::PartRecord& part = timeline.parts()[i];
    SCOPED_TRACE(expected.name);
    ASSERT_EQ(part.name, expected.name);
    EXPECT_EQ(part.pacing.gaps(), part.shows - 1);
    ASSERT_EQ(part.frame_loop.has_value(), expected.frame_loop);
    const host::Pacing& pacing = expected.frame_loop ? *part.frame_loop : part.pacing;
    ASSERT_GT(pacing.gaps(), 0);
    EXPECT_GE(pacing.longest_gap, 1);
    if (expected.retrace_paced) {
      EXPECT_LE(pacing.late - expected.designed_late, pacing.gaps() / 100)
          << pacing.late << " late of " << pacing.gaps();
      EXPECT_GE(pacing.late, expected.designed_late);
    }
    const int64_t rate_x10 = pacing.gaps() * 700'86 / (pacing.gap_sum * 100);
    EXPECT_GE(rate_x10, expected.min_rate_x10);
    EXPECT_LE(rate_x10, expected.max_rate_x10);
  }
  // SnowPart runs unpaced: its 3,600 iterations of 500 flakes take seconds on this PC.
  const host::PartRecord& snow = timeline.parts().back();
  const int64_t snow_ps = *snow.end_ps - snow.start_ps;
  EXPECT_GT(snow_ps, 5 * pc::kPsPerSecond);
  EXPECT_LT(snow_ps, 20 * pc::kPsPerSecond);
}

// A mode set starts by turning the screen off (sequencer clocking mode bit 5), found in the
// port accesses of each frame. In a frame that ends with the BIOS's mode 13h palette in the
// DAC (the mode set has not handed over to the demo's own colours yet), every line the beam
// began at or after that moment (or the whole frame, when the mode set began earlier) must
// be black; the lines above still show the old picture. Every text-mode frame of the
// closing screen holds black or the closing screen's own pixels.
class ModeChangeFrames : public pc::MachineObserver {
 public:
  explicit ModeChangeFrames(pc::Machine& machine)
      : machine_(machine), bios_palette_(pc::DefaultPalette(0x13)) {
    machine_.SetPortTrace(&trace_);
  }
  ~ModeChangeFrames() override { machine_.SetPortTrace(nullptr); }

  bool WantsFrame(int64_t, int64_t) override { return true; }
  void OnFrame(const pc::Frame& frame) override {
    std::optional<int64_t> screen_off_ps;
    for (const pc::PortAccess& access : trace_) {
      if (!access.is_write) continue;
      if (access.port == 0x3C4) seq_index_ = access.value;
      if (access.port == 0x3C5 && seq_index_ == 1 && (access.value & 0x20) != 0 && !screen_off_ps) {
        screen_off_ps = access.time_ps;
        ++mode_sets;
      }
    }
    if (frame.width == 720) {
      text_frames.push_back(frame);
      return;
    }
    // The console's text before the first mode set is no mode change of the show.
    text_frames.clear();
    if (!DacHoldsBiosPalette()) return;
    ++bios_palette_frames;
    const int64_t from_ps = screen_off_ps.value_or(frame.start_ps);
    if (!BlackFrom(frame, from_ps)) garbage_frames.push_back(frame.number);
  }
  void OnFrameBoundary(int64_t) override { trace_.clear(); }

  int mode_sets = 0;
  int bios_palette_frames = 0;
  std::vector<uint64_t> garbage_frames;
  std::vector<pc::Frame> text_frames;

 private:
  bool DacHoldsBiosPalette() const {
    for (int i = 0; i < 256; ++i) {
      const pc::DacColor color = machine_.vga().Dac(i);
      const pc::DacColor& bios = bios_palette_[static_cast<size_t>(i)];
      if (color.r != bios.r || color.g != bios.g || color.b != bios.b) return false;
    }
    return true;
  }

  // A 400-line frame is 449 lines long; the lines the beam began at or after from_ps.
  static bool BlackFrom(const pc::Frame& frame, int64_t from_ps) {
    const int64_t line_ps = (frame.end_ps - frame.start_ps) / 449;
    for (int y = 0; y < frame.height; ++y) {
      if (frame.start_ps + y * line_ps < from_ps) continue;
      const auto begin = frame.pixels.begin() + static_cast<std::ptrdiff_t>(y) * frame.width;
      if (!std::all_of(begin, begin + frame.width, [](uint32_t pixel) { return pixel == 0; })) {
        return false;
      }
    }
    return true;
  }

  pc::Machine& machine_;
  pc::Palette bios_palette_;
  std::vector<pc::PortAccess> trace_;
  uint8_t seq_index_ = 0;
};

TEST(PacingTest, EveryFrameAroundEveryModeChangeIsBlackOrTheNewPicture) {
  pc::Machine machine(ShowConfig());
  ModeChangeFrames frames(machine);
  machine.AddObserver(&frames);
  ASSERT_EQ(driver::RunProgram(machine), 0);
  machine.RemoveObserver(&frames);

  // The start-up mode set, FourPicturePart's, SnowPart's two and the closing text mode;
  // all but the last leave frames in the BIOS palette before the demo's colours arrive.
  EXPECT_EQ(frames.mode_sets, 5);
  EXPECT_GE(frames.bios_palette_frames, 4);
  EXPECT_TRUE(frames.garbage_frames.empty())
      << frames.garbage_frames.size() << " frames, the first " << frames.garbage_frames[0];

  ASSERT_FALSE(frames.text_frames.empty());
  const pc::Frame& closing = frames.text_frames.back();
  // The blinking cursor (two scanlines of one 9-dot cell) moves as the rows are written.
  constexpr size_t kCursorPixels = 9 * 2;
  for (const pc::Frame& frame : frames.text_frames) {
    ASSERT_EQ(frame.pixels.size(), closing.pixels.size());
    size_t foreign = 0;
    for (size_t i = 0; i < frame.pixels.size(); ++i) {
      if (frame.pixels[i] != 0 && frame.pixels[i] != closing.pixels[i]) ++foreign;
    }
    EXPECT_LE(foreign, kCursorPixels) << "text frame " << frame.number;
  }
}

}  // namespace
