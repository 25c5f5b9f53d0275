// The picture rectangle for window, frame, scale and aspect; the opening sizes; the CPU
// scaler's taps and pixels; the crt filter's beam lines.
#include "host/window/display_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace host {
namespace {

constexpr Aspect k43 = Aspect::kFourThree;
constexpr Aspect kSq = Aspect::kSquare;

TEST(DisplayLayout, PictureRectangle) {
  struct Case {
    const char* what;
    int output_width, output_height, frame_width, frame_height;
    Aspect aspect;
    bool whole_multiples;
    DisplayLayout expected;
  };
  const Case kCases[] = {
      {"default window, 4:3 fit", 960, 720, 320, 400, k43, false, {0, 0, 960, 720}},
      {"wide: pillarbox", 1920, 1080, 320, 400, k43, false, {240, 0, 1440, 1080}},
      {"tall: letterbox", 800, 1000, 720, 400, k43, false, {0, 200, 800, 600}},
      {"odd sizes round to the nearest", 1001, 751, 320, 480, k43, false, {0, 0, 1001, 751}},
      {"odd sizes centre with the extra bar pixel right",
       1003,
       750,
       320,
       400,
       k43,
       false,
       {1, 0, 1000, 750}},
      {"text at 4:3 gets the 4:3 rectangle", 1280, 720, 720, 400, k43, false, {160, 0, 960, 720}},
      {"4:3 whole multiple: 3x of 320x240", 1100, 800, 320, 400, k43, true, {70, 40, 960, 720}},
      {"4:3 whole multiple of text is still 320x240",
       1000,
       1000,
       720,
       400,
       k43,
       true,
       {20, 140, 960, 720}},
      {"HiDPI drawable of a 960x720 window: 6x",
       1920,
       1440,
       320,
       400,
       k43,
       true,
       {0, 0, 1920, 1440}},
      {"below 1x: fit", 300, 200, 320, 400, k43, true, {16, 0, 267, 200}},
      {"square 320x400 scanlines are 320x200 pixels",
       1000,
       1000,
       320,
       400,
       kSq,
       false,
       {0, 187, 1000, 625}},
      {"square 320x400 at whole multiples", 1000, 700, 320, 400, kSq, true, {20, 50, 960, 600}},
      {"square text stays 720x400 at 1x", 800, 600, 720, 400, kSq, true, {40, 100, 720, 400}},
      {"square 360x480 Mode X: 360x240 at 2x", 800, 600, 360, 480, kSq, true, {40, 60, 720, 480}},
      {"square 640x480 is not double-scanned", 1280, 1024, 640, 480, kSq, true, {0, 32, 1280, 960}},
      {"square text below 1x: fit", 640, 480, 720, 400, kSq, true, {0, 62, 640, 356}},
      {"no drawable", 0, 0, 320, 400, k43, false, {0, 0, 0, 0}},
      {"no frame yet: 4:3 base", 960, 720, 0, 0, kSq, true, {0, 0, 960, 720}},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(ComputeDisplayLayout(c.output_width, c.output_height, c.frame_width, c.frame_height,
                                   c.aspect, c.whole_multiples),
              c.expected)
        << c.what;
  }
}

TEST(DisplayLayout, WindowSizes) {
  EXPECT_EQ(OpeningWindowSize(k43, 3), (PictureSize{960, 720}));
  EXPECT_EQ(OpeningWindowSize(kSq, 2), (PictureSize{640, 400}));
  EXPECT_EQ(MinimumWindowSize(k43), (PictureSize{320, 240}));
  EXPECT_EQ(MinimumWindowSize(kSq), (PictureSize{320, 200}));
}

TEST(DisplayLayout, ScaleTaps) {
  struct Case {
    int source, target;
    Filter filter;
    std::vector<ScaleTap> expected;
  };
  const Case kCases[] = {
      {2, 2, Filter::kSharp, {{0, 0}, {1, 0}}},
      // The middle pixel's footprint is half in each texel.
      {2, 3, Filter::kSharp, {{0, 0}, {0, 128}, {1, 0}}},
      // 2.5 pixels per texel: a quarter ... three quarters.
      {2, 5, Filter::kSharp, {{0, 0}, {0, 0}, {0, 128}, {1, 0}, {1, 0}}},
      {3, 4, Filter::kSharp, {{0, 0}, {0, 171}, {1, 85}, {2, 0}}},
      {2, 3, Filter::kNearest, {{0, 0}, {1, 0}, {1, 0}}},
      // Below one pixel per texel: bilinear at the pixel centres.
      {4, 2, Filter::kSharp, {{0, 128}, {2, 128}}},
      {4, 2, Filter::kNearest, {{1, 0}, {3, 0}}},
  };
  std::vector<ScaleTap> taps;
  for (const Case& c : kCases) {
    ComputeScaleTaps(c.source, c.target, c.filter, taps);
    EXPECT_EQ(taps, c.expected) << c.source << " -> " << c.target;
  }
}

// The CPU scaler against the footprint-coverage rule computed in floating point: whole
// factors give the source pixels exactly, other sizes mix only across texel edges.
TEST(DisplayLayout, ScaleWithTapsMatchesCoverage) {
  const std::vector<uint32_t> source = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF,  //
                                        0x202020, 0xFFFF00, 0x00FFFF, 0xFF00FF,  //
                                        0x804020, 0x2080C0, 0xC02080, 0x000000};
  struct Case {
    int width, height;
  };
  const Case kCases[] = {{4, 3}, {8, 6}, {12, 9}, {16, 12}, {20, 15}, {11, 8}, {17, 13}, {30, 10}};
  // The share of texel floor(p / scale) + 1 in pixel p's footprint.
  auto cover = [](int p, double scale, int& first) {
    first = static_cast<int>(std::floor(p / scale));
    const double right = (p + 1) / scale;
    return right > first + 1 ? (right - (first + 1)) * scale : 0.0;
  };
  std::vector<ScaleTap> columns, rows;
  std::vector<uint32_t> row_a, row_b;
  for (const Case& c : kCases) {
    ComputeScaleTaps(4, c.width, Filter::kSharp, columns);
    ComputeScaleTaps(3, c.height, Filter::kSharp, rows);
    const int pitch = c.width + 3;  // a wider surface: the scaler keeps to its rectangle
    std::vector<uint32_t> out(static_cast<size_t>(pitch) * c.height, 0xDEADBEEF);
    ScaleWithTaps(source.data(), 4, columns, rows, out.data(), pitch, row_a, row_b);
    for (int y = 0; y < c.height; ++y) {
      int v = 0;
      const double wy = cover(y, c.height / 3.0, v);
      for (int x = 0; x < c.width; ++x) {
        int u = 0;
        const double wx = cover(x, c.width / 4.0, u);
        auto at = [&](int i, int j) {
          return source[static_cast<size_t>(std::min(j, 2)) * 4 + std::min(i, 3)];
        };
        for (const int shift : {16, 8, 0}) {
          auto ch = [&](uint32_t rgb) { return static_cast<double>((rgb >> shift) & 0xFF); };
          const double top = ch(at(u, v)) * (1 - wx) + ch(at(u + 1, v)) * wx;
          const double bottom = ch(at(u, v + 1)) * (1 - wx) + ch(at(u + 1, v + 1)) * wx;
          const double expected = top * (1 - wy) + bottom * wy;
          const int got =
              static_cast<int>((out[static_cast<size_t>(y) * pitch + x] >> shift) & 0xFF);
          EXPECT_NEAR(got, expected, 2.0) << c.width << "x" << c.height << " at " << x << "," << y;
        }
      }
      for (int x = c.width; x < pitch; ++x) {
        EXPECT_EQ(out[static_cast<size_t>(y) * pitch + x], 0xDEADBEEFu);
      }
    }
  }
}

// Whole enlargements across (the default window's 320 to 960 among them) repeat each pixel,
// for rows of any length (groups of four and what is left).
TEST(DisplayLayout, WholeFactorsRepeatEachPixel) {
  for (const int width : {1, 4, 7, 13}) {
    std::vector<uint32_t> source(static_cast<size_t>(width));
    for (int x = 0; x < width; ++x) source[static_cast<size_t>(x)] = 0x010203u * (x + 1);
    for (const int factor : {1, 2, 3, 4}) {
      std::vector<ScaleTap> columns, rows;
      ComputeScaleTaps(width, width * factor, Filter::kSharp, columns);
      ComputeScaleTaps(1, 1, Filter::kSharp, rows);
      std::vector<uint32_t> row_a, row_b;
      std::vector<uint32_t> out(static_cast<size_t>(width * factor) + 1, 0xDEADBEEF);
      ScaleWithTaps(source.data(), width, columns, rows, out.data(), width * factor, row_a, row_b);
      for (int x = 0; x < width * factor; ++x) {
        EXPECT_EQ(out[static_cast<size_t>(x)], source[static_cast<size_t>(x / factor)])
            << width << " x" << factor << " at " << x;
      }
      EXPECT_EQ(out.back(), 0xDEADBEEFu);
    }
  }
}

// Drawing only the rows that changed over the previous picture gives the very picture a
// whole draw gives, for frames that change at the top, the bottom, one row, scattered rows
// and not at all, at sizes that mix rows (sharp, enlarging and shrinking) and that do not.
TEST(DisplayLayout, ChangedRowsOverThePreviousPictureGiveTheWholePicture) {
  struct Case {
    const char* what;
    int width, height, out_width, out_height;
    Filter filter;
  };
  const Case kCases[] = {
      {"320x200 in the default 960x720", 320, 200, 960, 720, Filter::kSharp},
      {"double-scanned, 3.6 rows a row", 320, 400, 960, 720, Filter::kSharp},
      {"shrunk", 320, 200, 200, 150, Filter::kSharp},
      {"nearest", 360, 240, 1000, 700, Filter::kNearest},
  };
  for (const Case& c : kCases) {
    const size_t count = static_cast<size_t>(c.width) * c.height;
    uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    std::vector<uint32_t> before(count);
    for (uint32_t& pixel : before) pixel = next() >> 8;
    // Row sets that change: each an interval or a scatter.
    const std::vector<std::vector<int>> kChanges = {
        {0}, {c.height - 1}, {c.height / 2}, {1, 7, 8, 9, c.height - 2}, {}};
    std::vector<ScaleTap> columns, rows;
    ComputeScaleTaps(c.width, c.out_width, c.filter, columns);
    ComputeScaleTaps(c.height, c.out_height, c.filter, rows);
    std::vector<uint32_t> row_a, row_b;
    std::vector<uint32_t> drawn(static_cast<size_t>(c.out_width) * c.out_height);
    ScaleWithTaps(before.data(), c.width, columns, rows, drawn.data(), c.out_width, row_a, row_b);
    std::vector<uint32_t> frame = before;
    for (const std::vector<int>& changed : kChanges) {
      std::vector<uint8_t> flags(static_cast<size_t>(c.height), 0);
      for (const int y : changed) {
        flags[static_cast<size_t>(y)] = 1;
        for (int x = 0; x < c.width; ++x) frame[static_cast<size_t>(y) * c.width + x] = next() >> 8;
      }
      ScaleWithTaps(frame.data(), c.width, columns, rows, drawn.data(), c.out_width, row_a, row_b,
                    &flags);
      std::vector<uint32_t> whole(drawn.size(), 0xDEADBEEF);
      ScaleWithTaps(frame.data(), c.width, columns, rows, whole.data(), c.out_width, row_a, row_b);
      ASSERT_EQ(drawn, whole) << c.what << ", " << changed.size() << " rows changed";
    }
  }
}

TEST(DisplayLayout, CrtScanlines) {
  struct Case {
    int frame_width, frame_height, picture_height;
    Scanlines expected;
  };
  const Case kCases[] = {
      // Double-scanned: pixel rows as lines until three window pixels per scanline.
      {320, 400, 720, {200, 1.0f}},
      {320, 400, 1080, {200, 1.0f}},
      {320, 400, 1200, {400, 1.0f}},
      {320, 480, 720, {240, 1.0f}},
      // Text: 400 fine lines whose gaps fade out below 2.5 pixels per line.
      {720, 400, 1000, {400, 1.0f}},
      {720, 400, 800, {400, 0.5f}},
      {720, 400, 600, {400, 0.0f}},
      {320, 400, 0, {0, 0.0f}},
  };
  for (const Case& c : kCases) {
    const Scanlines lines = ComputeScanlines(c.frame_width, c.frame_height, c.picture_height);
    EXPECT_EQ(lines.line_count, c.expected.line_count)
        << c.frame_height << " in " << c.picture_height;
    EXPECT_FLOAT_EQ(lines.strength, c.expected.strength)
        << c.frame_height << " in " << c.picture_height;
  }
}

}  // namespace
}  // namespace host
