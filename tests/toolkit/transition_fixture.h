// Shared set-up for the screen-wipe tests: an instant-cost machine in the four-page 320x200
// Mode-X mode with an old picture in page 2 and a new one in page 3, an observer that keeps
// every event and every page shown, and a timer interrupt that records what each step of a
// wipe copies into page 0.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "modex/modex.h"
#include "modex/mx_state.h"
#include "pc/access.h"
#include "pc/crt.h"
#include "pc/machine.h"
#include "pc/pic.h"
#include "pc/pit.h"

namespace transition_test {

constexpr int kWidth = 320;
constexpr int kHeight = 200;
constexpr int kPixelCount = kWidth * kHeight;

// Old pixels lie in 1..120, new ones in 128..247, so every pixel tells where it came from.
inline uint8_t Old(int x, int y) {
  return static_cast<uint8_t>(1 + (x * 3 + y * 5) % 120);
}
inline uint8_t New(int x, int y) {
  return static_cast<uint8_t>(128 + (x * 7 + y * 11) % 120);
}
constexpr uint8_t kSentinel = 255;  // neither old nor new

using Image = std::vector<uint8_t>;  // 320 x 200, row by row

inline uint16_t Offset(int page, int x, int y) {
  return static_cast<uint16_t>(g_mx.PageOffset[page] + y * g_mx.BytesPerLine + x / 4);
}
inline uint8_t PixelOf(const pc::Vga& vga, int page, int x, int y) {
  return vga.PlaneByte(x & 3, Offset(page, x, y));
}
inline Image Capture(const pc::Vga& vga, int page) {
  Image image(kPixelCount);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) image[y * kWidth + x] = PixelOf(vga, page, x, y);
  }
  return image;
}
inline Image Picture(uint8_t (*pixel)(int, int)) {
  Image image(kPixelCount);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) image[y * kWidth + x] = pixel(x, y);
  }
  return image;
}

// Reports the first differing pixel.
inline void ExpectImage(const Image& expected, const Image& actual, const std::string& what) {
  for (int i = 0; i < kPixelCount; ++i) {
    if (expected[i] != actual[i]) {
      ADD_FAILURE() << what << ": pixel (" << i % kWidth << ", " << i / kWidth << ") expected "
                    << int{expected[i]} << ", got " << int{actual[i]};
      return;
    }
  }
}

struct Event {
  pc::DemoEventKind kind;
  std::string name;
  int index;
  int64_t time_ps;
};

// Collects the demo's events and, on every page shown, a copy of that page.
class Recorder : public pc::MachineObserver {
 public:
  explicit Recorder(const pc::Vga& vga) : vga_(vga) {}
  void OnDemoEvent(const pc::DemoEvent& event) override {
    events.push_back({event.kind, std::string(event.name), event.index, event.time_ps});
    if (event.kind == pc::DemoEventKind::kPageShown) shown.push_back(Capture(vga_, event.index));
  }
  int Count(pc::DemoEventKind kind) const {
    int count = 0;
    for (const Event& event : events) count += event.kind == kind;
    return count;
  }

  std::vector<Event> events;
  std::vector<Image> shown;

 private:
  const pc::Vga& vga_;
};

// What a timer tick finds: the pixel indices of page 0 that hold the new picture, each
// overwritten with the sentinel so that the next tick sees only what was copied since.
inline std::vector<std::vector<int>>* g_footprints = nullptr;

inline void CollectFootprint() {
  pc::Vga& vga = pc::CurrentMachine()->vga();
  std::vector<int> footprint;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      if (PixelOf(vga, 0, x, y) != New(x, y)) continue;
      footprint.push_back(y * kWidth + x);
      vga.SetPlaneByte(x & 3, Offset(0, x, y), kSentinel);
    }
  }
  if (!footprint.empty()) g_footprints->push_back(std::move(footprint));
}

inline void FootprintTimerHandler() {
  CollectFootprint();
  pc::Out8(pc::Pic::kPortCommand, pc::Pic::kEndOfInterrupt);
}

class TransitionsTest : public ::testing::Test {
 protected:
  TransitionsTest() : machine_(Config()), current_(machine_), recorder_(machine_.vga()) {
    MxResetState();
    EXPECT_TRUE(MxSetMode(0, 320, 200, 4));
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        SetPixel(0, x, y, 250);
        SetPixel(1, x, y, 251);
        SetPixel(2, x, y, Old(x, y));
        SetPixel(3, x, y, New(x, y));
      }
    }
    for (int c = 0; c < 256; ++c) {
      MxSetColor(static_cast<uint8_t>(c), static_cast<uint8_t>(c & 63),
                 static_cast<uint8_t>((c >> 2) & 63), static_cast<uint8_t>(63 - (c & 63)));
    }
    machine_.crt().set_rand_seed(0x1234'5678);
    machine_.AddObserver(&recorder_);
  }
  ~TransitionsTest() override {
    machine_.RemoveObserver(&recorder_);
    MxResetState();
    g_footprints = nullptr;
  }

  static pc::MachineConfig Config() {
    pc::MachineConfig config;
    config.profile = pc::CostProfileId::kInstant;
    return config;
  }

  void SetPixel(int page, int x, int y, uint8_t color) {
    machine_.vga().SetPlaneByte(x & 3, Offset(page, x, y), color);
  }
  std::array<pc::DacColor, 256> DacNow() {
    std::array<pc::DacColor, 256> dac{};
    for (int c = 0; c < 256; ++c) dac[c] = machine_.vga().Dac(c);
    return dac;
  }

  // Runs transition with a timer tick every divisor input clocks collecting footprints;
  // the last entry is whatever was still to come when the transition returned.
  std::vector<std::vector<int>> Footprints(void (*transition)(), uint32_t divisor) {
    std::vector<std::vector<int>> footprints;
    g_footprints = &footprints;
    pc::SetIntVec(8, FootprintTimerHandler);
    pc::EnableInterrupts();
    machine_.pit().Start(divisor);
    transition();
    pc::DisableInterrupts();
    CollectFootprint();
    g_footprints = nullptr;
    return footprints;
  }

  pc::Machine machine_;
  pc::ScopedCurrentMachine current_;
  Recorder recorder_;
};

}  // namespace transition_test
