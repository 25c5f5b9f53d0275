// DotPart: the dot geometry (bounce height, ring radii, halves to even), the 500-frame loop,
// the caption fades that no key shortens, and the hand-over: the last frame in page 2 and
// every dot erased back to the clean background.
#include "parts/dot_part.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "driver/picture_store.h"
#include "host/png_writer.h"
#include "modex/mx_state.h"
#include "part_fixture.h"
#include "toolkit/tables.h"

namespace {

using parts_testing::PartMachine;
using pc::DemoEventKind;

constexpr int64_t kMs = 1'000'000'000;

// Pixels then palette of one record of the built program's picture store.
std::vector<uint8_t> StoreRecord(int index) {
  const auto record = driver::ReadRecordFile(QUIRN_BINARY, index);
  EXPECT_TRUE(record.has_value()) << index;
  std::vector<uint8_t> bytes(driver::kPictureRecordBytes, 0);
  if (record) {
    std::copy(record->pixels.begin(), record->pixels.end(), bytes.begin());
    std::copy(record->palette.begin(), record->palette.end(),
              bytes.begin() + driver::kPicturePixelBytes);
  }
  return bytes;
}

uint8_t PageByte(PartMachine& m, int page, int x, int y) {
  return m.machine().vga().PlaneByte(x & 3, static_cast<uint16_t>(page * 16000 + y * 80 + x / 4));
}

TEST(DotPart, BounceHeightIsTheNearestOfSineTimes300) {
  struct Case {
    int16_t bounce;
    int16_t h;
  };
  const Case kCases[] = {{0, 0}, {1, 5}, {21, 108}, {30, 150}, {45, 212}, {90, 300}, {179, 5}};
  for (const Case& c : kCases) EXPECT_EQ(DotBounceHeight(c.bounce), c.h) << c.bounce;
}

TEST(DotPart, DotPositionFollowsTheRingGeometry) {
  struct Case {
    int q, r;
    int16_t rotation, h;
    int16_t x, y;
    uint8_t color;
  };
  const Case kCases[] = {
      {9, 9, 0, 0, 300, 150, 209},      // the widest ring's right end, rx 140
      {9, 18, 0, 0, 160, 199, 218},     // its lowest dot, 210 held at row 199
      {9, 36, 0, 0, 160, 90, 202},      // 360 wraps to 0: the top, ry 60
      {9, 1, 358, 0, 179, 91, 202},     // rotation 358 puts dot 1 at 8 degrees
      {18, 5, 100, 300, 160, 30, 215},  // the last ring is a point, raised by 135 - 15
      {1, 9, 0, 40, 184, 151, 209},     // rx 24; rises by 40 div 40, sinks by 40 div 20
      {6, 3, 0, 0, 220, 105, 203},      // 0.5 x 121 = 60.5 goes to the even 60
      {2, 6, 0, 0, 202, 140, 206},      // 0.5 x 21 = 10.5 goes to the even 10
      {6, 21, 0, 0, 100, 195, 217},     // 210 degrees: -60.5 goes to -60
  };
  for (const Case& c : kCases) {
    const DotPlace place = DotPosition(c.q, c.r, c.rotation, c.h);
    EXPECT_EQ(place.X, c.x) << c.q << "/" << c.r;
    EXPECT_EQ(place.Y, c.y) << c.q << "/" << c.r;
    EXPECT_EQ(place.Color, c.color) << c.q << "/" << c.r;
  }
}

TEST(DotPart, DotsStayOnThePage) {
  for (int16_t h : {0, 150, 212, 300}) {
    for (int16_t rotation = 0; rotation < 360; rotation += 2) {
      for (int q = 1; q <= kDotRings; ++q) {
        for (int r = 1; r <= kDotsPerRing; ++r) {
          const DotPlace place = DotPosition(q, r, rotation, h);
          ASSERT_GE(place.X, 20);
          ASSERT_LE(place.X, 300);
          ASSERT_GE(place.Y, 20);
          ASSERT_LE(place.Y, 199);
          ASSERT_GE(place.Color, 201);
          ASSERT_LE(place.Color, 219);
        }
      }
    }
  }
}

TEST(DotPart, Runs500FramesAndLeavesTheLastFrameInPage2) {
  PartMachine m;
  EXPECT_EQ(m.Run(DotPart), -1);
  // Three caption shows, 500 frames, the final show of page 0.
  EXPECT_EQ(m.log().Count(DemoEventKind::kPageShown), 504);
  EXPECT_EQ(m.log().Count(DemoEventKind::kKeyRead), 0);
  EXPECT_EQ(g_mx.ShownPage, 0);
  EXPECT_EQ(g_mx.DrawPage, 0);  // b after an even number of frames

  // The last frame: the background of page 3 with exactly the dots of frame 500 on it.
  int16_t rotation = 0, bounce = 200;
  for (int frame = 1; frame <= kDotFrames; ++frame) {
    rotation = static_cast<int16_t>((rotation + 358) % 360);
    bounce = static_cast<int16_t>((bounce + 1) % 180);
  }
  // The first two frames erase with the records' initial colour 0 at (0, 0) in both
  // buffers, and that pixel is never restored unless a dot lands on it.
  std::vector<int> expected(64000, -1);
  expected[0] = 0;
  const int16_t h = DotBounceHeight(bounce);
  for (int q = 1; q <= kDotRings; ++q) {
    for (int r = 1; r <= kDotsPerRing; ++r) {
      const DotPlace place = DotPosition(q, r, rotation, h);
      expected[place.Y * 320 + place.X] = place.Color;
    }
  }
  const std::vector<uint8_t> background = StoreRecord(9);
  // Page 3 took the captions, then the background over them; colour 255 is skipped by
  // both loads, leaving what lay beneath (the mode set cleared video memory).
  const std::vector<uint8_t> captions = StoreRecord(0);
  std::vector<uint8_t> clean(64000, 0);
  for (int i = 0; i < 64000; ++i) {
    if (captions[i] != 255) clean[i] = captions[i];
    if (background[i] != 255) clean[i] = background[i];
  }
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      const int want = expected[y * 320 + x] >= 0 ? expected[y * 320 + x] : clean[y * 320 + x];
      ASSERT_EQ(PageByte(m, 3, x, y), clean[y * 320 + x]) << x << "," << y;
      ASSERT_EQ(PageByte(m, 0, x, y), want) << x << "," << y;
      ASSERT_EQ(PageByte(m, 2, x, y), want) << x << "," << y;
    }
  }
  for (int c = 0; c < 255; ++c) {
    const pc::DacColor colour = m.machine().vga().Dac(c);
    if (c >= 201 && c <= 219) {
      EXPECT_EQ(colour.g, 3 * (c - 200 + 1)) << c;
      EXPECT_EQ(colour.r, 0);
      EXPECT_EQ(colour.b, 0);
      continue;
    }
    EXPECT_EQ(colour.r, background[64000 + 3 * c]) << c;
    EXPECT_EQ(colour.g, background[64000 + 3 * c + 1]) << c;
    EXPECT_EQ(colour.b, background[64000 + 3 * c + 2]) << c;
  }
  for (int i = 0; i < 3 * 255; ++i) EXPECT_EQ(ShadowPalette[i], background[64000 + i]) << i;
}

// A key during the caption fades does not cut them short; the dot loop ends after its first
// frame and exactly one key is read. An extended key leaves its second code waiting.
TEST(DotPart, KeyDuringCaptionsEndsTheDotLoopAfterOneFrame) {
  struct Case {
    uint8_t ascii;
    bool second_code_left;
  };
  const Case kCases[] = {{' ', false}, {0, true}};
  for (const Case& c : kCases) {
    PartMachine m;
    const int64_t start_ps = m.now_ps();
    m.machine().ScheduleKey(start_ps + 1000 * kMs, c.ascii, 0x39);
    m.Run(DotPart);
    EXPECT_EQ(m.log().Count(DemoEventKind::kPageShown), 5);
    EXPECT_EQ(m.log().Count(DemoEventKind::kKeyRead), 1);
    // Five caption fades of 62 x 15 ms and the 1,000 ms hold ran in full.
    EXPECT_GE(m.now_ps() - start_ps, (5 * 930 + 1000) * kMs);
    EXPECT_EQ(pc::KeyPressed(), c.second_code_left);
    if (c.second_code_left) {
      EXPECT_EQ(pc::ReadKey(), 0x39);
    }
    EXPECT_EQ(g_mx.DrawPage, 1);
  }
}

class Snapshots : public pc::MachineObserver {
 public:
  Snapshots(std::vector<int64_t> times, std::filesystem::path stem)
      : times_(std::move(times)), stem_(std::move(stem)) {}
  bool WantsFrame(int64_t, int64_t end_ps) override {
    return next_ < times_.size() && end_ps >= times_[next_];
  }
  void OnFrame(const pc::Frame& frame) override {
    std::string error;
    EXPECT_TRUE(host::WritePng(stem_.string() + std::to_string(next_) + ".png", frame, error));
    while (next_ < times_.size() && frame.end_ps >= times_[next_]) ++next_;
  }

 private:
  std::vector<int64_t> times_;
  size_t next_ = 0;
  std::filesystem::path stem_;
};

// On the 486 profile, with the time each loop frame took between its page shows.
TEST(DotPart, DISABLED_Snapshots) {
  PartMachine m({.profile = pc::CostProfileId::k486});
  std::filesystem::create_directories("/tmp/parts1");
  const int64_t t = m.now_ps();
  // Captions, the background fade, then the dot loop (from about 5.7 s) at a few bounces.
  Snapshots snapshots({t + 900 * kMs, t + 3200 * kMs, t + 5500 * kMs, t + 5800 * kMs,
                       t + 7000 * kMs, t + 8500 * kMs, t + 10000 * kMs},
                      "/tmp/parts1/dot_");
  m.machine().AddObserver(&snapshots);
  m.Run(DotPart);
  m.machine().RemoveObserver(&snapshots);
  std::vector<int64_t> shows_ps;
  for (const parts_testing::SeenEvent& event : m.log().events) {
    if (event.kind == DemoEventKind::kPageShown) shows_ps.push_back(event.time_ps);
  }
  ASSERT_EQ(shows_ps.size(), 504u);
  int64_t longest_ps = 0;
  for (size_t i = 4; i < 503; ++i) longest_ps = std::max(longest_ps, shows_ps[i] - shows_ps[i - 1]);
  std::printf(
      "dot loop: %.3f s from its first to its 500th frame, longest frame %.3f ms, part %.3f s\n",
      (shows_ps[502] - shows_ps[3]) / 1e12, longest_ps / 1e9, (m.now_ps() - t) / 1e12);
}

}  // namespace
