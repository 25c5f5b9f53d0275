// Distance fields, bevels, lighting, ramps, dithering and noise of the rasteriser.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>

#include "forge/raster/raster.h"
#include "support/png_read.h"

namespace {

using namespace forge::raster;

TEST(RasterShadingTest, SignedDistanceOfARectangle) {
  const Field cov = FillCoverage(RectPath(10, 10, 50, 30), 60, 40);
  // Distances are positive inside and negative outside, measured from pixel centres. The tolerance
  // of 0.6 leaves room for about half a pixel of error.
  const Field sd = SignedDistance(cov);
  // Pixel centres x + 0.5: the centre row 20 lies 10 px from the top and bottom edges.
  EXPECT_NEAR(sd.at(30, 20), 9.5f, 0.6f);
  // The centre of column 12 is 12.5, which is 2.5 inside the left edge at 10.
  EXPECT_NEAR(sd.at(12, 20), 2.5f, 0.6f);
  // Column 5 has its centre at 5.5, 4.5 outside the edge. The corner check below is 4.5 away on
  // both axes: about 6.4 in a straight line, where a city-block distance would give 9 and fail.
  EXPECT_NEAR(sd.at(5, 20), -4.5f, 0.6f);
  // Diagonal from a corner is Euclidean, not city-block.
  EXPECT_NEAR(sd.at(5, 5), -std::sqrt(2.0f) * 4.5f, 1.0f);
}

TEST(RasterShadingTest, BevelRisesFromTheEdgeAndLightComesFromTheUpperLeft) {
  const Field cov = FillCoverage(RectPath(10, 10, 70, 50), 80, 60);
  for (BevelProfile profile : {BevelProfile::kRound, BevelProfile::kLinear, BevelProfile::kSteep}) {
    const Field h = BevelHeight(cov, 6, profile);
    // The middle lies 20 or more pixels from every edge, far beyond the bevel width of 6, so all
    // profiles must have reached full height there.
    EXPECT_FLOAT_EQ(h.at(40, 30), 1.0f);
    EXPECT_FLOAT_EQ(h.at(5, 30), 0.0f);
    // These two pixels are 1.5 and 3.5 from the edge, both still on the slope, so the height has
    // to be rising between them.
    EXPECT_LT(h.at(11, 30), h.at(13, 30));
    const std::vector<Vec3> n = HeightNormals(h, 4);
    // Normals come as one flat array, row after row, 80 to a row like the field.
    const auto at = [&](int x, int y) { return n[static_cast<size_t>(y) * 80 + x]; };
    // The left and top bevels face the light, the right and bottom ones turn away.
    EXPECT_GT(Diffuse(at(12, 30), kLightUpperLeft), Diffuse(at(67, 30), kLightUpperLeft));
    // The compared pixels mirror each other: rows 12 and 47 both have their centres 2.5 inside an
    // edge. The slopes are equally steep, and only their direction can make the difference in
    // light.
    EXPECT_GT(Diffuse(at(40, 12), kLightUpperLeft), Diffuse(at(40, 47), kLightUpperLeft));
    EXPECT_NEAR(at(40, 30).z, 1.0f, 1e-5);
  }
}

TEST(RasterShadingTest, ChromeHasAHardHorizon) {
  const Vec3 flat{0, 0, 1};
  EXPECT_GT(ChromeReflection(flat, 0.2f), 0.5f);  // upper half: sky
  EXPECT_LT(ChromeReflection(flat, 0.8f), 0.5f);  // lower half: ground
  // The normal is the same in both calls, so the drop of more than 0.04 comes from a step of just
  // 0.02 in height across the middle.
  EXPECT_GT(ChromeReflection(flat, 0.49f) - ChromeReflection(flat, 0.51f), 0.04f);
}

TEST(RasterShadingTest, RampsLandInTheirEntries) {
  driver::PictureRecord record{};
  // The five entries sit at 0, 0.25, 0.5, 0.75 and 1 along the ramp. Entry 11 is halfway from
  // black to red, 31.5 of 63, and rounds to 32.
  SetRamp(record, 10, 5, {{0, Hex(0x000000)}, {0.5f, Hex(0xff0000)}, {1, Hex(0xffffff)}});
  const auto rgb = [&](int e) {
    return std::vector<int>{record.palette[3 * e], record.palette[3 * e + 1],
                            record.palette[3 * e + 2]};
  };
  EXPECT_EQ(rgb(10), (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(rgb(12), (std::vector<int>{63, 0, 0}));
  EXPECT_EQ(rgb(14), (std::vector<int>{63, 63, 63}));
  EXPECT_EQ(rgb(11), (std::vector<int>{32, 0, 0}));
  // Entries 9 and 15 border the ramp and must keep the zeros the record began with.
  EXPECT_EQ(rgb(9), (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(rgb(15), (std::vector<int>{0, 0, 0}));
}

TEST(RasterShadingTest, DitheringKeepsTheMeanAndTheRange) {
  struct Case {
    float t;
  };
  const Case kCases[] = {{0.0f}, {0.3f}, {0.55f}, {1.0f}};
  for (const Case& c : kCases) {
    float sum_ordered = 0;
    Field field(16, 16, c.t);
    driver::PictureRecord record{};
    // A null mask means the whole field is drawn; here that is the top left 16 by 16 pixels of the
    // record.
    RampDiffused(field, 20, 8, record, nullptr);
    float sum_diffused = 0;
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 16; ++x) {
        const int o = RampOrdered(20, 8, c.t, x, y);
        // Eight entries from 20 end at 27. The value 1.0 is the edge case, since it must give 27
        // and not step past the ramp to 28.
        ASSERT_TRUE(o >= 20 && o < 28);
        sum_ordered += o - 20;
        const int d = record.Pixel(x, y);
        ASSERT_TRUE(d >= 20 && d < 28);
        sum_diffused += d - 20;
      }
    }
    // Eight entries have seven steps between them. For 0.3 the 256 pixels must average 2.1 steps
    // above entry 20, which no single entry can give.
    EXPECT_NEAR(sum_ordered / 256 / 7, c.t, 0.01f);
    EXPECT_NEAR(sum_diffused / 256 / 7, c.t, 0.02f);
  }
  // The mask keeps the rest of the record.
  driver::PictureRecord record{};
  // 3 lies outside the ramp 20..27, so a pixel written by mistake is easy to tell from one left
  // alone.
  record.pixels.fill(3);
  Field mask(320, 200, 0.0f);
  mask.at(5, 5) = 1;
  RampDiffused(Field(320, 200, 1.0f), 20, 8, record, &mask);
  EXPECT_EQ(record.Pixel(5, 5), 27);
  EXPECT_EQ(record.Pixel(6, 5), 3);
}

TEST(RasterShadingTest, NoiseIsDeterministicAndInRange) {
  std::set<int> buckets;
  for (int i = 0; i < 2000; ++i) {
    const float x = i * 0.37f, y = i * 0.11f;
    const float v = ValueFbm(x, y, 4, 7), g = GradientFbm(x, y, 4, 7);
    ASSERT_TRUE(v >= 0 && v < 1);
    ASSERT_TRUE(g >= 0 && g < 1);
    // Exact equality is intended: the same coordinates and seed must give the same bits, or
    // painted records would differ between runs.
    ASSERT_EQ(v, ValueFbm(x, y, 4, 7));
    buckets.insert(static_cast<int>(Hash2(i, 3, 9) * 10));
  }
  // Exactly ten buckets means that every tenth of the range is hit and that no hash reaches 1.0,
  // which would open an eleventh.
  EXPECT_EQ(buckets.size(), 10u);
  EXPECT_NE(ValueNoise(3.5f, 1.25f, 1), ValueNoise(3.5f, 1.25f, 2));
  EXPECT_NEAR(GradientNoise(4, 9, 5), 0.0f, 1e-6);  // zero on the lattice
}

TEST(RasterShadingTest, IndexedPngShowsThePalette) {
  driver::PictureRecord record{};
  for (int i = 0; i < 256; ++i) {
    record.palette[3 * i] = static_cast<uint8_t>(i % 64);
    record.palette[3 * i + 2] = 63;
  }
  for (int y = 0; y < 200; ++y) {
    // x goes up to 319, so x ^ y can need nine bits; the cast keeps the low eight, a valid palette
    // index.
    for (int x = 0; x < 320; ++x) record.Pixel(x, y) = static_cast<uint8_t>(x ^ y);
  }
  const std::string path =
      (std::filesystem::temp_directory_path() / "raster_png_test.png").string();
  std::string message;
  ASSERT_TRUE(WriteRecordPng(path, record, message)) << message;
  testing_support::RgbImage image;
  ASSERT_TRUE(testing_support::ReadPng(path, image));
  ASSERT_EQ(image.width, 320);
  // 77 ^ 13 is 64, and entry 64 has red 64 % 64 = 0. With green 0 and blue 63 widened to 255, the
  // expected pixel is 0x0000ff.
  const int v = 77 ^ 13;
  const uint32_t r = ((v % 64) << 2) | ((v % 64) >> 4);
  EXPECT_EQ(image.at(77, 13), r << 16 | 0xff);
  std::filesystem::remove(path);
  // A directory that does not exist makes the write fail, which must come back as false with a
  // message and not as a crash.
  EXPECT_FALSE(WriteRecordPng("/no/such/dir/x.png", record, message));
  EXPECT_NE(message.find("cannot write"), std::string::npos);
}

}  // namespace
