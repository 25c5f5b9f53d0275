// Relief rendering: supersampled coverage, bevel, normals and shading, then the box
// filter down to picture pixels; and the nearest-colour placement into a palette range.
#include "forge/pictures/relief.h"

#include <algorithm>
#include <cmath>

namespace forge::pictures {

using namespace forge::raster;

// Works on a grid ss times finer in both directions and box-filters down, so bevel and depth are
// scaled by ss to keep their size in picture pixels.
Relief RenderRelief(const Path& path, int width, int height, const ReliefStyle& style,
                    const Shader& shader) {
  const int ss = style.supersample;
  const Path big = path.Transformed(Affine::Scale(static_cast<float>(ss), static_cast<float>(ss)));
  const Field cov = FillCoverage(big, width * ss, height * ss, FillRule::kNonZero, 4);
  const Field hgt = BevelHeight(cov, style.bevel_px * ss, style.profile);
  const std::vector<Vec3> normals = HeightNormals(hgt, style.depth_px * ss);
  // The bounds come from the scaled path, so u and v are measured in the same units as hx and hy.
  const Bounds b = PathBounds(big);
  Relief out{Field(width, height), Field(width, height)};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      float sum_c = 0, sum_s = 0;
      for (int j = 0; j < ss; ++j) {
        for (int i = 0; i < ss; ++i) {
          const int hx = x * ss + i, hy = y * ss + j;
          const float c = cov.at(hx, hy);
          // Uncovered samples never reach the shader and add nothing to either sum.
          if (c <= 0) continue;
          const Surface s{normals[static_cast<size_t>(hy) * width * ss + hx],
                          (hx + 0.5f - b.x0) / std::max(1.0f, b.width()),
                          (hy + 0.5f - b.y0) / std::max(1.0f, b.height()), hgt.at(hx, hy)};
          sum_c += c;
          sum_s += c * shader(s);
        }
      }
      out.coverage.at(x, y) = sum_c / (ss * ss);
      // Dividing by coverage rather than sample count keeps edge shades undimmed: samples of
      // coverage 1 and 0.5 with shades 0.8 and 0.2 give 0.9 / 1.5 = 0.6.
      out.shade.at(x, y) = sum_c > 0 ? sum_s / sum_c : 0;
    }
  }
  return out;
}

// Reads the record's current palette, so the range must be filled before any placing.
uint8_t NearestEntry(const driver::PictureRecord& record, int first, int last, Rgb colour) {
  int best = first;
  float best_d = 1e30f;
  for (int i = first; i <= last; ++i) {
    const Rgb e = GetEntry(record, i);
    const float dr = e.r - colour.r, dg = e.g - colour.g, db = e.b - colour.b;
    const float d = 0.30f * dr * dr + 0.59f * dg * dg + 0.11f * db * db;
    // The strict comparison gives ties, such as duplicate colours, to the lowest index.
    if (d < best_d) best_d = d, best = i;
  }
  return static_cast<uint8_t>(best);
}

void PlaceRelief(driver::PictureRecord& record, const Relief& relief, std::span<const Stop> ramp,
                 int first, int last, Rgb background, float min_coverage, int y0, int y1) {
  for (int y = std::max(0, y0); y <= std::min(y1, relief.coverage.height - 1); ++y) {
    for (int x = 0; x < relief.coverage.width; ++x) {
      const float c = relief.coverage.at(x, y);
      if (c < min_coverage) continue;
      // Edges mix towards the given background, not the pixel already there, so a later relief
      // replaces what it overlaps.
      const Rgb colour = Mix(background, GradientAt(ramp, relief.shade.at(x, y)), c);
      record.Pixel(x, y) = NearestEntry(record, first, last, colour);
    }
  }
}

}  // namespace forge::pictures
