// The rasteriser's coverage: filled paths give each pixel the exact share of its area
// (within the sample rows), the fill rules cut holes, strokes have their width, and text
// outlines land where they are placed.
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "forge/raster/raster.h"

namespace {

using namespace forge::raster;

float Sum(const Field& f) {
  return std::accumulate(f.value.begin(), f.value.end(), 0.0f);
}

TEST(RasterFillTest, AreaMatchesTheShape) {
  struct Case {
    const char* name;
    Path path;
    float area;
  };
  const Case kCases[] = {
      {"pixel-aligned rect", RectPath(2, 3, 12, 8), 50},
      {"fractional rect", RectPath(2.25f, 3.5f, 12.75f, 8.0f), 10.5f * 4.5f},
      {"ellipse", EllipsePath(32, 20, 20, 12), kPi * 20 * 12},
      {"triangle", PolygonPath(std::vector<Point>{{4, 4}, {44, 4}, {4, 34}}), 40 * 30 / 2.0f},
      {"partly outside", RectPath(-10, -10, 10, 10), 100},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const Field cov = FillCoverage(c.path, 64, 40);
    EXPECT_NEAR(Sum(cov), c.area, c.area * 0.01f + 0.5f);
    for (float v : cov.value) ASSERT_TRUE(v >= 0 && v <= 1);
  }
}

TEST(RasterFillTest, EdgePixelsCarryTheirShare) {
  const Field cov = FillCoverage(RectPath(2.25f, 0, 5.5f, 4), 8, 4);
  EXPECT_NEAR(cov.at(1, 1), 0.0f, 1e-6);
  EXPECT_NEAR(cov.at(2, 1), 0.75f, 1e-5);
  EXPECT_NEAR(cov.at(3, 1), 1.0f, 1e-5);
  EXPECT_NEAR(cov.at(5, 1), 0.5f, 1e-5);
  EXPECT_NEAR(cov.at(6, 1), 0.0f, 1e-6);
}

TEST(RasterFillTest, FillRulesCutHoles) {
  Path same = EllipsePath(20, 20, 16, 16);
  same.Add(EllipsePath(20, 20, 8, 8));
  Path reversed = EllipsePath(20, 20, 16, 16);
  reversed.Add(EllipsePath(20, 20, 8, 8, true));
  const float ring = kPi * (16 * 16 - 8 * 8);
  EXPECT_NEAR(Sum(FillCoverage(same, 40, 40, FillRule::kEvenOdd)), ring, ring * 0.01f);
  EXPECT_NEAR(Sum(FillCoverage(reversed, 40, 40, FillRule::kNonZero)), ring, ring * 0.01f);
  // Same direction with non-zero: the inner circle does not cut.
  EXPECT_NEAR(Sum(FillCoverage(same, 40, 40, FillRule::kNonZero)), kPi * 256, kPi * 256 * 0.01f);
}

TEST(RasterFillTest, CurvesAreFlattenedFinely) {
  // A quarter circle by a cubic (the usual 0.5523 handles) covers a quarter disc.
  const float r = 30, k = 0.5523f * r;
  Path p;
  p.MoveTo(0, 0).LineTo(r, 0).CubicTo(r, k, k, r, 0, r).Close();
  EXPECT_NEAR(Sum(FillCoverage(p, 40, 40)), kPi * r * r / 4, 2.0f);
}

TEST(RasterFillTest, StrokeHasItsWidth) {
  Path line;
  line.MoveTo(10, 20).LineTo(90, 20);
  const Field cov = StrokeCoverage(line, 6, 100, 40, false);
  // 80 long, 6 wide, plus two round caps of radius 3.
  EXPECT_NEAR(Sum(cov), 80 * 6 + kPi * 9, 12.0f);
  EXPECT_GT(cov.at(50, 19), 0.99f);
  EXPECT_LT(cov.at(50, 26), 0.01f);
}

TEST(RasterFillTest, TextIsPlacedAndFitted) {
  const TextStyle style{kSansBold, 40, 40, 0};
  const Path text = TextPath(style, "QUIRN", 10, 50);
  ASSERT_FALSE(text.empty());
  const Bounds b = PathBounds(text);
  EXPECT_GT(b.x0, 10.0f);
  EXPECT_NEAR(b.y1, 50.0f, 10.0f);  // the Q's tail dips a little below the baseline
  const Path fitted = TextPathFitted(style, "QUIRN", 160, 100, 200, 60);
  const Bounds f = PathBounds(fitted);
  EXPECT_NEAR(f.width(), 200.0f, 0.5f);
  EXPECT_NEAR(f.height(), 60.0f, 0.5f);
  EXPECT_NEAR((f.x0 + f.x1) / 2, 160.0f, 0.5f);
  EXPECT_NEAR((f.y0 + f.y1) / 2, 100.0f, 0.5f);
  EXPECT_TRUE(TextPath({"/no/such/font.ttf", 40, 40, 0}, "QUIRN", 0, 0).empty());
}

TEST(RasterFillTest, TransformsCompose) {
  const Affine m = Affine::Translate(5, 7) * Affine::Scale(2, 3);
  const Point p = m.Apply({1, 1});
  EXPECT_FLOAT_EQ(p.x, 7);
  EXPECT_FLOAT_EQ(p.y, 10);
  const Point r = Affine::Rotate(kPi / 2).Apply({1, 0});
  EXPECT_NEAR(r.x, 0, 1e-6);
  EXPECT_NEAR(r.y, 1, 1e-6);  // y down: a quarter turn clockwise on screen
}

}  // namespace
