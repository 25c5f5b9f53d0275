// The H.264 picture's planes: BT.709 limited-range colours, nearest-neighbour luma, chroma
// as the 2x2 average of the scaled picture; a 16:9 picture's bars.
#include "host/record/yuv_scaler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "host/record/frame_scaler.h"
#include "host/record/media_encoder.h"

namespace host {
namespace {

// Each row follows from the BT.709 weights and the limited range. Red has luma 0.2126 * 255 =
// 54.2, so y = 16 + 54.2 * 219 / 255 = 62.6, stored as 63, and v = 128 + (255 - 54.2) / 1.5748 *
// 224 / 255 = 240, the top of the chroma range.
TEST(YuvScaler, PrimariesHaveTheirBt709LimitedRangeValues) {
  struct Case {
    uint32_t rgb;
    Yuv expected;
  };
  const Case kCases[] = {
      {0x000000, {16, 128, 128}}, {0xFFFFFF, {235, 128, 128}}, {0x808080, {126, 128, 128}},
      {0xFF0000, {63, 102, 240}}, {0x00FF00, {173, 42, 26}},   {0x0000FF, {32, 240, 118}},
      {0xFFFF00, {219, 16, 138}}, {0x00FFFF, {188, 154, 16}},  {0xFF00FF, {78, 214, 230}},
  };
  for (const Case& c : kCases) {
    const Yuv yuv = Bt709FromRgb(c.rgb);
    EXPECT_EQ(yuv.y, c.expected.y) << std::hex << c.rgb;
    EXPECT_EQ(yuv.u, c.expected.u) << std::hex << c.rgb;
    EXPECT_EQ(yuv.v, c.expected.v) << std::hex << c.rgb;
  }
}

TEST(YuvScaler, PlanesAreTheScaledPictureConverted) {
  struct Case {
    int source_width, source_height, width, height;
  };
  // Whole factors (5 x 6), a factor that puts chroma blocks across source pixel edges
  // (5 across: odd edges), a downscale and a size that is not a multiple of anything.
  const Case kCases[] = {{32, 20, 160, 120}, {7, 5, 36, 30}, {40, 30, 16, 12}, {11, 13, 38, 22}};
  for (const Case& c : kCases) {
    std::vector<uint32_t> source(static_cast<size_t>(c.source_width * c.source_height));
    for (size_t i = 0; i < source.size(); ++i) {
      // The multiplier is odd, so the low 24 bits differ for every index here: no two source
      // pixels share a colour, and a sample taken from the wrong one has a different colour to
      // show for it.
      source[i] = static_cast<uint32_t>((i * 2654435761u) & 0xFFFFFF);
    }
    std::vector<uint8_t> y(static_cast<size_t>(c.width * c.height) + 64);
    std::vector<uint8_t> u(static_cast<size_t>(c.width / 2 * c.height / 2) + 64);
    std::vector<uint8_t> v(u.size());
    // Strides wider than the rows, as FFmpeg's frames have.
    const int y_stride = c.width + 3, u_stride = c.width / 2 + 5;
    y.resize(static_cast<size_t>(y_stride * c.height));
    u.resize(static_cast<size_t>(u_stride * c.height / 2));
    v.resize(u.size());
    YuvScaler scaler;
    // The plane pointers are taken only after the last resize, which may move the buffers.
    scaler.Scale(source.data(), c.source_width, c.source_height, c.width, c.height,
                 YuvPlanes{y.data(), u.data(), v.data(), y_stride, u_stride, u_stride});

    std::vector<uint32_t> scaled(static_cast<size_t>(c.width * c.height));
    FrameScaler rgb_scaler;
    // The RGB scaler serves as the reference: luma must match it exactly, so both scalers have to
    // pick the same source pixel for every output pixel.
    rgb_scaler.Scale(source.data(), c.source_width, c.source_height, scaled.data(), c.width,
                     c.height);
    for (int row = 0; row < c.height; ++row) {
      for (int x = 0; x < c.width; ++x) {
        ASSERT_EQ(y[row * y_stride + x], Bt709FromRgb(scaled[row * c.width + x]).y)
            << c.width << "x" << c.height << " at " << x << "," << row;
      }
    }
    for (int row = 0; row < c.height / 2; ++row) {
      for (int x = 0; x < c.width / 2; ++x) {
        // The average of the four pixels' exact colour differences, within rounding.
        double u_sum = 0, v_sum = 0;
        for (int dy = 0; dy < 2; ++dy) {
          for (int dx = 0; dx < 2; ++dx) {
            // Chroma sample (x, row) covers columns 2x and 2x + 1 of rows 2row and 2row + 1. In
            // the 32 to 160 case, x = 2 covers columns 4 and 5, which come from source columns 0
            // and 1, so the block mixes two colours.
            const uint32_t rgb = scaled[(2 * row + dy) * c.width + 2 * x + dx];
            const double r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
            const double luma = 0.2126 * r + 0.7152 * g + 0.0722 * b;
            u_sum += 128 + (b - luma) / 1.8556 * 224 / 255;
            v_sum += 128 + (r - luma) / 1.5748 * 224 / 255;
          }
        }
        // Half a step is the most that one rounding to a whole number can cost; the extra 0.01
        // leaves room for inexact arithmetic.
        ASSERT_LE(std::abs(u[row * u_stride + x] - u_sum / 4), 0.51) << x << "," << row;
        ASSERT_LE(std::abs(v[row * u_stride + x] - v_sum / 4), 0.51) << x << "," << row;
      }
    }
  }
}

TEST(PictureConverter, AWidePictureIsTheScaledPictureBetweenBlackBars) {
  // 64x36 (16:9) holds a 48x36 picture from column 8; the 4:3 source fills it exactly.
  std::vector<uint32_t> source(16 * 12);
  for (size_t i = 0; i < source.size(); ++i) {
    source[i] = static_cast<uint32_t>((i * 2654435761u) & 0xFFFFFF);
  }
  // The bars share the 64 - 48 = 16 spare columns, 8 on each side, or 4 in the half-width chroma
  // planes.
  PictureConverter wide(MediaKind::kMp4, 64, 36, 48);
  std::vector<uint8_t> planes;
  wide.Convert(source.data(), 16, 12, planes);
  ASSERT_EQ(planes.size(), 64u * 36 + 2 * 32 * 18);
  std::vector<uint8_t> y(48 * 36), u(24 * 18), v(24 * 18);
  YuvScaler scaler;
  scaler.Scale(source.data(), 16, 12, 48, 36, YuvPlanes{y.data(), u.data(), v.data(), 48, 24, 24});
  // The planes lie back to back without row padding: U starts at byte 2304 and V at 2304 + 576 =
  // 2880.
  const uint8_t* u_plane = planes.data() + 64 * 36;
  const uint8_t* v_plane = u_plane + 32 * 18;
  for (int row = 0; row < 36; ++row) {
    for (int x = 0; x < 64; ++x) {
      const bool bar = x < 8 || x >= 56;
      // Limited-range black is 16, not 0. Column 8 compares with column 0 of the separately scaled
      // picture, and column 55 with column 47.
      ASSERT_EQ(planes[row * 64 + x], bar ? 16 : y[row * 48 + x - 8]) << x << "," << row;
    }
  }
  for (int row = 0; row < 18; ++row) {
    for (int x = 0; x < 32; ++x) {
      const bool bar = x < 4 || x >= 28;
      // Bars carry the neutral chroma 128; any other value would tint the black.
      ASSERT_EQ(u_plane[row * 32 + x], bar ? 128 : u[row * 24 + x - 4]) << x << "," << row;
      ASSERT_EQ(v_plane[row * 32 + x], bar ? 128 : v[row * 24 + x - 4]) << x << "," << row;
    }
  }
}

}  // namespace
}  // namespace host
