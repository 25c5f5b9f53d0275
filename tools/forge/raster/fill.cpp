// Coverage rasterisation: filled paths by sample rows with exact horizontal span coverage,
// strokes by exact distance to their segments.
#include <algorithm>
#include <cmath>

#include "forge/raster/raster.h"

namespace forge::raster {
namespace {

// Turns paths into per-pixel coverage in two independent ways. For fills, EdgesOf makes downward
// edges that remember their direction, FillCoverage sweeps them row by row, pairs up the crossings
// on each sample row by winding, and AddSpan accumulates the covered lengths. For strokes,
// StrokeCoverage keeps each pixel's smallest distance to a segment and converts it to coverage at
// the end. Both skip contours of fewer than two points.
struct Edge {
  float x0, y0, x1, y1;  // y0 < y1
  int dir;               // +1 when the contour runs down, -1 up
};

struct Crossing {
  float x;
  int dir;
};

std::vector<Edge> EdgesOf(const Path& path) {
  std::vector<Edge> edges;
  for (const auto& c : path.contours()) {
    if (c.size() < 2) continue;
    for (size_t i = 0; i < c.size(); ++i) {
      const Point a = c[i], b = c[(i + 1) % c.size()];
      // A horizontal edge never crosses a sample row, and its zero height would divide by zero
      // when FillCoverage interpolates x.
      if (a.y == b.y) continue;
      if (a.y < b.y) {
        edges.push_back({a.x, a.y, b.x, b.y, 1});
      } else {
        edges.push_back({b.x, b.y, a.x, a.y, -1});
      }
    }
  }
  return edges;
}

// Adds weight w times the part of each pixel that [xa, xb) covers.
void AddSpan(std::vector<float>& row, std::vector<float>& run, int width, float xa, float xb,
             float w) {
  xa = std::clamp(xa, 0.0f, static_cast<float>(width));
  xb = std::clamp(xb, 0.0f, static_cast<float>(width));
  if (xb <= xa) return;
  const int ia = static_cast<int>(xa), ib = static_cast<int>(xb);
  if (ia == ib) {
    row[ia] += (xb - xa) * w;
    return;
  }
  row[ia] += (ia + 1 - xa) * w;
  // Whole pixels ia+1 .. ib-1 through a running difference.
  run[ia + 1] += w;
  run[ib] -= w;
  // A span clamped to the right border has ib == width and nothing left to add.
  if (ib < width) row[ib] += (xb - ib) * w;
}

}  // namespace

Field FillCoverage(const Path& path, int width, int height, FillRule rule, int rows_per_pixel) {
  Field out(width, height);
  std::vector<Edge> edges = EdgesOf(path);
  // The sweep takes edges in order of their top, so one index into the sorted list is enough. The
  // active list points into this vector, which must not change afterwards.
  std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.y0 < b.y0; });
  std::vector<float> row(width + 1), run(width + 2);
  std::vector<Crossing> crossings;
  std::vector<const Edge*> active;
  const float w = 1.0f / rows_per_pixel;
  size_t next = 0;
  for (int y = 0; y < height; ++y) {
    const float row_top = static_cast<float>(y), row_bottom = row_top + 1;
    // Edges that start above this row's bottom join; those that end above its top leave.
    while (next < edges.size() && edges[next].y0 < row_bottom) active.push_back(&edges[next++]);
    std::erase_if(active, [&](const Edge* e) { return e->y1 <= row_top; });
    if (active.empty()) continue;
    std::fill(row.begin(), row.end(), 0.0f);
    std::fill(run.begin(), run.end(), 0.0f);
    for (int k = 0; k < rows_per_pixel; ++k) {
      const float sy = row_top + (k + 0.5f) * w;
      crossings.clear();
      for (const Edge* e : active) {
        // Half-open in y, so a vertex shared by two edges that run on in the same direction counts
        // once, not twice.
        if (sy < e->y0 || sy >= e->y1) continue;
        const float t = (sy - e->y0) / (e->y1 - e->y0);
        crossings.push_back({e->x0 + (e->x1 - e->x0) * t, e->dir});
      }
      std::sort(crossings.begin(), crossings.end(),
                [](const Crossing& a, const Crossing& b) { return a.x < b.x; });
      int winding = 0;
      for (size_t i = 0; i + 1 < crossings.size(); ++i) {
        winding += crossings[i].dir;
        // The low bit gives the parity for negative windings too.
        const bool inside = rule == FillRule::kNonZero ? winding != 0 : (winding & 1) != 0;
        if (inside) AddSpan(row, run, width, crossings[i].x, crossings[i + 1].x, w);
      }
    }
    float running = 0;
    for (int x = 0; x < width; ++x) {
      running += run[x];
      // The running sum turns the run differences back into whole-pixel coverage; the cap absorbs
      // rounding when the row weights add up to slightly over 1.
      out.at(x, y) = std::min(1.0f, row[x] + running);
    }
  }
  return out;
}

Field StrokeCoverage(const Path& path, float stroke_width, int width, int height, bool closed) {
  // Pixels no segment's box reaches keep this large distance and end at coverage 0.
  Field distance(width, height, 1e9f);
  const float half = stroke_width / 2;
  for (const auto& c : path.contours()) {
    if (c.size() < 2) continue;
    const size_t segments = closed ? c.size() : c.size() - 1;
    for (size_t i = 0; i < segments; ++i) {
      const Point a = c[i], b = c[(i + 1) % c.size()];
      // The box reaches one pixel past the half width, which takes in the half-pixel soft edge.
      const int x0 = std::max(0, static_cast<int>(std::floor(std::min(a.x, b.x) - half - 1)));
      const int x1 =
          std::min(width - 1, static_cast<int>(std::ceil(std::max(a.x, b.x) + half + 1)));
      const int y0 = std::max(0, static_cast<int>(std::floor(std::min(a.y, b.y) - half - 1)));
      const int y1 =
          std::min(height - 1, static_cast<int>(std::ceil(std::max(a.y, b.y) + half + 1)));
      const float dx = b.x - a.x, dy = b.y - a.y;
      // Keeps two coinciding points from dividing by zero; t is then 0 and the segment acts as a
      // round dot.
      const float len2 = std::max(dx * dx + dy * dy, 1e-12f);
      for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
          const float px = x + 0.5f - a.x, py = y + 0.5f - a.y;
          const float t = std::clamp((px * dx + py * dy) / len2, 0.0f, 1.0f);
          const float ex = px - t * dx, ey = py - t * dy;
          float& d = distance.at(x, y);
          // Taking the minimum merges overlapping segments without adding their coverage, and
          // rounds joins and ends.
          d = std::min(d, std::sqrt(ex * ex + ey * ey));
        }
      }
    }
  }
  Field out(width, height);
  for (size_t i = 0; i < out.value.size(); ++i) {
    // For a stroke 4 wide, a pixel centre at distance 1.5 gets 1, at 2 gets 0.5 and at 2.5 gets 0.
    out.value[i] = std::clamp(half - distance.value[i] + 0.5f, 0.0f, 1.0f);
  }
  return out;
}

}  // namespace forge::raster
