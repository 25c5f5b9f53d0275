// Paths: contours flattened as they are built, affine transforms and the simple shapes.
#include <algorithm>
#include <cmath>

#include "forge/raster/raster.h"

namespace forge::raster {
namespace {

// Chords of a flattened curve stay within this distance (pixels) of the curve.
constexpr float kFlatness = 1.0f / 32.0f;

// Cutting a curve into n equal steps of t divides its deviation by n squared, hence the root. A
// deviation of 2 pixels gives sqrt(2 * 32) = 8 segments. The cap of 256 is reached at a deviation
// of 2048 pixels.
int SegmentsFor(float deviation) {
  return std::clamp(static_cast<int>(std::ceil(std::sqrt(deviation / kFlatness))), 1, 256);
}

}  // namespace

Affine Affine::Rotate(float radians) {
  const float c = std::cos(radians), s = std::sin(radians);
  return {c, -s, 0, s, c, 0};
}

// The right operand acts first: Translate(10, 0) * Scale(2, 2) takes (3, 0) to (16, 0), while the
// other order gives (26, 0).
Affine operator*(const Affine& m, const Affine& n) {
  return {m.a * n.a + m.b * n.d, m.a * n.b + m.b * n.e, m.a * n.c + m.b * n.f + m.c,
          m.d * n.a + m.e * n.d, m.d * n.b + m.e * n.e, m.d * n.c + m.e * n.f + m.f};
}

Path& Path::MoveTo(float x, float y) {
  contours_.push_back({{x, y}});
  return *this;
}

Path& Path::LineTo(float x, float y) {
  // Without a contour to extend, the point becomes the start of a new one, as with MoveTo.
  if (contours_.empty()) contours_.push_back({});
  contours_.back().push_back({x, y});
  return *this;
}

Path& Path::QuadTo(float cx, float cy, float x, float y) {
  // With no current point there is no curve to start, so only the end point is added. CubicTo does
  // the same.
  if (contours_.empty() || contours_.back().empty()) return LineTo(x, y);
  // A copy, because LineTo may reallocate the contour while the loop still needs the start point.
  const Point p0 = contours_.back().back();
  const float dx = p0.x - 2 * cx + x, dy = p0.y - 2 * cy + y;
  // A quarter of this second difference is the curve's distance from its chord at t = 0.5. From
  // (0, 0) via (8, 8) to (16, 0) it is 16 / 4 = 4 pixels, giving 12 segments.
  const int n = SegmentsFor(std::sqrt(dx * dx + dy * dy) / 4);
  for (int i = 1; i <= n; ++i) {
    const float t = static_cast<float>(i) / n, u = 1 - t;
    LineTo(u * u * p0.x + 2 * u * t * cx + t * t * x, u * u * p0.y + 2 * u * t * cy + t * t * y);
  }
  return *this;
}

Path& Path::CubicTo(float c1x, float c1y, float c2x, float c2y, float x, float y) {
  if (contours_.empty() || contours_.back().empty()) return LineTo(x, y);
  const Point p0 = contours_.back().back();
  const float ax = p0.x - 2 * c1x + c2x, ay = p0.y - 2 * c1y + c2y;
  const float bx = c1x - 2 * c2x + x, by = c1y - 2 * c2y + y;
  // The second derivative is at most 6 times the larger second difference, and a chord strays by
  // at most an eighth of it: 6 / 8 = 0.75.
  const float dev = 0.75f * std::max(std::sqrt(ax * ax + ay * ay), std::sqrt(bx * bx + by * by));
  const int n = SegmentsFor(dev);
  for (int i = 1; i <= n; ++i) {
    const float t = static_cast<float>(i) / n, u = 1 - t;
    const float w0 = u * u * u, w1 = 3 * u * u * t, w2 = 3 * u * t * t, w3 = t * t * t;
    LineTo(w0 * p0.x + w1 * c1x + w2 * c2x + w3 * x, w0 * p0.y + w1 * c1y + w2 * c2y + w3 * y);
  }
  return *this;
}

Path& Path::Close() {
  // Contours are always treated as closed; a following LineTo starts a new one.
  if (!contours_.empty() && !contours_.back().empty()) {
    const Point start = contours_.back().front();
    // The new contour begins at the old start, so drawing goes on from there. If nothing follows,
    // it stays a single point, which Add, PathBounds and the coverage functions skip.
    contours_.push_back({start});
  }
  return *this;
}

Path& Path::Add(const Path& other) {
  for (const auto& c : other.contours_) {
    if (c.size() >= 2) contours_.push_back(c);
  }
  return *this;
}

// Single-point contours are kept here, unlike in Add, so a path that was just closed can still be
// extended from its moved start.
Path Path::Transformed(const Affine& m) const {
  Path out;
  for (const auto& c : contours_) {
    std::vector<Point> moved;
    moved.reserve(c.size());
    for (Point p : c) moved.push_back(m.Apply(p));
    out.contours_.push_back(std::move(moved));
  }
  return out;
}

Bounds PathBounds(const Path& path) {
  Bounds b{1e30f, 1e30f, -1e30f, -1e30f};
  bool any = false;
  for (const auto& c : path.contours()) {
    if (c.size() < 2) continue;
    for (Point p : c) {
      b.x0 = std::min(b.x0, p.x), b.y0 = std::min(b.y0, p.y);
      b.x1 = std::max(b.x1, p.x), b.y1 = std::max(b.y1, p.y);
      any = true;
    }
  }
  // Without a usable contour the inverted starting box must not get out, so the result is all
  // zeros.
  return any ? b : Bounds{};
}

Path PolygonPath(std::span<const Point> points) {
  Path p;
  if (points.empty()) return p;
  p.MoveTo(points[0].x, points[0].y);
  for (size_t i = 1; i < points.size(); ++i) p.LineTo(points[i].x, points[i].y);
  return p;
}

namespace {

// Reversing the points flips the direction of each edge. Along a row through a rectangle with a
// reversed one inside, the winding goes -1, 0, -1, 0, so the non-zero rule leaves the middle
// empty.
Path Ordered(std::vector<Point> points, bool reverse) {
  if (reverse) std::reverse(points.begin(), points.end());
  return PolygonPath(points);
}

}  // namespace

Path RectPath(float x0, float y0, float x1, float y1, bool reverse) {
  return Ordered({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, reverse);
}

Path RoundRectPath(float x0, float y0, float x1, float y1, float radius, bool reverse) {
  // Capped at half the shorter side so that opposite corners cannot overlap.
  radius = std::min({radius, (x1 - x0) / 2, (y1 - y0) / 2});
  std::vector<Point> pts;
  const Point centres[4] = {{x1 - radius, y0 + radius},
                            {x1 - radius, y1 - radius},
                            {x0 + radius, y1 - radius},
                            {x0 + radius, y0 + radius}};
  const int steps = std::max(4, static_cast<int>(radius * 2));
  for (int corner = 0; corner < 4; ++corner) {
    for (int i = 0; i <= steps; ++i) {
      // Each corner sweeps a quarter turn, the first from straight up to the right, in the same
      // order as the centres. The straight sides come from joining one corner's last point to the
      // next one's first.
      const float a = kPi * (-0.5f + 0.5f * corner + 0.5f * i / steps);
      pts.push_back(
          {centres[corner].x + radius * std::cos(a), centres[corner].y + radius * std::sin(a)});
    }
  }
  return Ordered(std::move(pts), reverse);
}

Path EllipsePath(float cx, float cy, float rx, float ry, bool reverse) {
  // About four steps per pixel of the larger radius: 50 gives 200, and from 180 on the count stays
  // at 720.
  const int steps = std::clamp(static_cast<int>(std::max(rx, ry) * 4), 16, 720);
  std::vector<Point> pts;
  for (int i = 0; i < steps; ++i) {
    const float a = 2 * kPi * i / steps;
    pts.push_back({cx + rx * std::cos(a), cy + ry * std::sin(a)});
  }
  return Ordered(std::move(pts), reverse);
}

Path StarPath(float cx, float cy, float r_outer, float r_inner, int points, float rotation,
              float rx_scale) {
  std::vector<Point> pts;
  for (int i = 0; i < 2 * points; ++i) {
    const float r = (i % 2) ? r_inner : r_outer;
    // Tips and notches alternate at half the tip spacing: five points give ten corners 36 degrees
    // apart.
    const float a = rotation + kPi * i / points;
    pts.push_back({cx + r * rx_scale * std::sin(a), cy - r * std::cos(a)});
  }
  return PolygonPath(pts);
}

Path PolygonPath(float cx, float cy, float radius, int sides, float rotation, float rx_scale) {
  std::vector<Point> pts;
  for (int i = 0; i < sides; ++i) {
    const float a = rotation + 2 * kPi * i / sides;
    // Sine for x and minus cosine for y put angle 0 at the top and turn clockwise. The scale
    // applies after the rotation, so it widens along the screen's x at any angle.
    pts.push_back({cx + radius * rx_scale * std::sin(a), cy - radius * std::cos(a)});
  }
  return PolygonPath(pts);
}

}  // namespace forge::raster
