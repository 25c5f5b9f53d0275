// Record 7, the mixed logo part's background: four bold overlapping outlines (a star, a
// ring, a diamond, a snowflake), value 100 + the 4-bit mask of the outlines covering each
// pixel, 100 alone the background. The part lights one layer at a time in purple; the
// palette here previews them (entry 0, the only one loaded, is black).
#include <cmath>
#include <vector>

#include "forge/pictures/pictures.h"
#include "forge/raster/raster.h"

namespace forge::pictures {

using namespace forge::raster;

namespace {

Path Snowflake(float cx, float cy, float r) {
  Path p;
  for (int arm = 0; arm < 6; ++arm) {
    const float a = kPi / 3 * arm;
    const float dx = std::sin(a) * kPixelAspect, dy = -std::cos(a);
    const auto at = [&](float d, float side) {
      // side: across the arm, for the branches.
      const float sx = std::cos(a) * kPixelAspect, sy = std::sin(a);
      return Point{cx + dx * d + sx * side, cy + dy * d + sy * side};
    };
    Point o = at(0, 0), tip = at(r, 0);
    p.MoveTo(o.x, o.y).LineTo(tip.x, tip.y);
    for (float d : {0.45f, 0.72f}) {
      const Point b = at(r * d, 0), l = at(r * (d + 0.2f), -r * 0.22f),
                  q = at(r * (d + 0.2f), r * 0.22f);
      p.MoveTo(b.x, b.y).LineTo(l.x, l.y);
      p.MoveTo(b.x, b.y).LineTo(q.x, q.y);
    }
  }
  return p;
}

}  // namespace

void PaintHiddenLayers(driver::PictureRecord& record) {
  const int w = driver::kPictureWidth, h = driver::kPictureHeight;
  const float stroke = 9;
  const Field layers[4] = {
      StrokeCoverage(StarPath(112, 96, 78, 32, 5, 0, kPixelAspect), stroke, w, h),
      StrokeCoverage(EllipsePath(196, 88, 62 * kPixelAspect, 62), stroke, w, h),
      StrokeCoverage(PolygonPath(168, 124, 66, 4, 0, kPixelAspect * 0.9f), stroke, w, h),
      StrokeCoverage(Snowflake(236, 132, 54), stroke, w, h, false),
  };
  for (size_t i = 0; i < record.pixels.size(); ++i) {
    int m = 0;
    for (int k = 0; k < 4; ++k) m |= (layers[k].value[i] >= 0.5f ? 1 : 0) << k;
    record.pixels[i] = static_cast<uint8_t>(100 + m);
  }
  record.palette.fill(0);
  SetEntry(record, 100, Hex(0x080410));
  for (int m = 1; m < 16; ++m) {
    int n = 0;
    for (int k = 0; k < 4; ++k) n += (m >> k) & 1;
    // The part's purple (30, 0, 15), brighter where layers cross.
    const float k = 0.8f + 0.3f * n;
    SetEntry(record, 100 + m, {30 / 63.0f * k, 0.04f * n, 15 / 63.0f * k});
  }
}

}  // namespace forge::pictures
