// Distance fields, bevel height fields, surface normals and the lighting of logos: an
// exact Euclidean distance transform (Felzenszwalb and Huttenlocher's lower envelope of
// parabolas), refined at the edge by the coverage.
#include <algorithm>
#include <cmath>
#include <limits>

#include "forge/raster/raster.h"

namespace forge::raster {
namespace {

constexpr float kFar = 1e20f;

// Squared distance transform of one line of n samples f (0 at sites, kFar elsewhere).
void Edt1d(const float* f, int n, float* d, std::vector<int>& v, std::vector<float>& z) {
  v.resize(n);
  z.resize(n + 1);
  int k = 0;
  v[0] = 0;
  z[0] = -std::numeric_limits<float>::infinity();
  z[1] = std::numeric_limits<float>::infinity();
  const auto intersect = [&](int q, int p) {
    return ((f[q] + static_cast<float>(q) * q) - (f[p] + static_cast<float>(p) * p)) /
           (2.0f * (q - p));
  };
  for (int q = 1; q < n; ++q) {
    float s = intersect(q, v[k]);
    while (s <= z[k]) {
      --k;
      s = intersect(q, v[k]);
    }
    ++k;
    v[k] = q;
    z[k] = s;
    z[k + 1] = std::numeric_limits<float>::infinity();
  }
  k = 0;
  for (int q = 0; q < n; ++q) {
    while (z[k + 1] < q) ++k;
    const float dq = static_cast<float>(q - v[k]);
    d[q] = dq * dq + f[v[k]];
  }
}

// Euclidean distance from every pixel to the nearest pixel where `site` holds.
Field DistanceTo(const Field& coverage, bool inside_sites) {
  const int w = coverage.width, h = coverage.height;
  Field grid(w, h);
  for (size_t i = 0; i < grid.value.size(); ++i) {
    const bool inside = coverage.value[i] >= 0.5f;
    grid.value[i] = inside == inside_sites ? 0.0f : kFar;
  }
  std::vector<float> in(std::max(w, h)), out(std::max(w, h));
  std::vector<int> v;
  std::vector<float> z;
  for (int x = 0; x < w; ++x) {
    for (int y = 0; y < h; ++y) in[y] = grid.at(x, y);
    Edt1d(in.data(), h, out.data(), v, z);
    for (int y = 0; y < h; ++y) grid.at(x, y) = out[y];
  }
  for (int y = 0; y < h; ++y) {
    Edt1d(&grid.at(0, y), w, out.data(), v, z);
    for (int x = 0; x < w; ++x) grid.at(x, y) = std::sqrt(out[x]);
  }
  return grid;
}

}  // namespace

Field SignedDistance(const Field& coverage) {
  const Field to_outside = DistanceTo(coverage, false);
  const Field to_inside = DistanceTo(coverage, true);
  Field out(coverage.width, coverage.height);
  for (size_t i = 0; i < out.value.size(); ++i) {
    const float c = coverage.value[i];
    // Pixel centres sit half a pixel from an edge between two pixels; an edge pixel's own
    // coverage says where inside it the edge runs.
    float d = c >= 0.5f ? to_outside.value[i] - 0.5f : 0.5f - to_inside.value[i];
    if (c > 0.0f && c < 1.0f && std::fabs(d) <= 1.0f) d = c - 0.5f;
    out.value[i] = d;
  }
  return out;
}

Vec3 Normalize(Vec3 v) {
  const float len = std::sqrt(Dot(v, v));
  return len > 0 ? Vec3{v.x / len, v.y / len, v.z / len} : Vec3{0, 0, 1};
}

Field BevelHeight(const Field& coverage, float bevel_px, BevelProfile profile) {
  const Field sd = SignedDistance(coverage);
  Field out(coverage.width, coverage.height);
  for (size_t i = 0; i < out.value.size(); ++i) {
    const float t = std::clamp((sd.value[i] + 0.5f) / bevel_px, 0.0f, 1.0f);
    float hgt = t;
    switch (profile) {
      case BevelProfile::kRound:
        hgt = std::sqrt(1 - (1 - t) * (1 - t));
        break;
      case BevelProfile::kLinear:
        break;
      case BevelProfile::kSteep:
        hgt = 1 - (1 - t) * (1 - t) * (1 - t);
        break;
    }
    out.value[i] = hgt;
  }
  return out;
}

std::vector<Vec3> HeightNormals(const Field& height, float depth_px) {
  std::vector<Vec3> normals(height.value.size());
  const int w = height.width, h = height.height;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const float hx0 = height.at(std::max(x - 1, 0), y),
                  hx1 = height.at(std::min(x + 1, w - 1), y);
      const float hy0 = height.at(x, std::max(y - 1, 0)),
                  hy1 = height.at(x, std::min(y + 1, h - 1));
      // Rows are kPixelAspect column widths apart on screen.
      const float gx = (hx1 - hx0) * 0.5f * depth_px;
      const float gy = (hy1 - hy0) * 0.5f * depth_px / kPixelAspect;
      normals[static_cast<size_t>(y) * w + x] = Normalize({-gx, -gy, 1});
    }
  }
  return normals;
}

float Diffuse(Vec3 normal, Vec3 light) {
  return std::max(0.0f, Dot(normal, Normalize(light)));
}

float Specular(Vec3 normal, Vec3 light, float shininess) {
  const Vec3 l = Normalize(light);
  // Half vector between the light and the viewer straight in front.
  const Vec3 half = Normalize({l.x, l.y, l.z + 1});
  return std::pow(std::max(0.0f, Dot(normal, half)), shininess);
}

float ChromeReflection(Vec3 normal, float v) {
  // The reflected ray of a viewer in front: its y tells sky (up, negative) from ground.
  const float ry = 2 * normal.z * normal.y;
  // The object's own height tilts the horizon through it: top reflects sky, bottom ground.
  const float look = ry * 1.6f + (v - 0.5f) * 1.3f;
  if (look < 0) return 0.52f + 0.48f * std::pow(std::min(1.0f, -look), 0.7f);
  return 0.47f - 0.47f * std::pow(std::min(1.0f, look), 0.6f);
}

}  // namespace forge::raster
