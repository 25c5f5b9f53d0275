// Intersection, shading and sampling of the small ray tracer.
#include "forge/scenes/tracer.h"

#include <algorithm>
#include <limits>

namespace forge::scenes {
namespace {

constexpr float kFar = 1e30f;
// Nearest distance that counts as a hit, so a ray does not strike the surface it has just left.
constexpr float kEpsilon = 1e-3f;

struct Hit {
  // Doubles as the limit for later tests: a shape replaces the hit only when it is nearer. A
  // material still at -1 means the ray reached the sky.
  float t = kFar;
  Vec3 normal;
  int material = -1;
};

Vec3 ToLocal(const Frame3& f, Vec3 a) {
  return {Dot(a, f.u), Dot(a, f.v), Dot(a, f.w)};
}
Vec3 ToWorld(const Frame3& f, Vec3 a) {
  return f.u * a.x + f.v * a.y + f.w * a.z;
}

// Solves the quadratic for a unit-length d, which is why no squared-length term appears. The near
// root is tried first, the far one when the ray starts inside.
void HitSphere(const Sphere& s, Vec3 o, Vec3 d, Hit& hit) {
  Vec3 oc = o - s.centre;
  float b = Dot(oc, d);
  float c = Dot(oc, oc) - s.radius * s.radius;
  float disc = b * b - c;
  if (disc < 0) return;
  float root = std::sqrt(disc);
  float t = -b - root;
  if (t < kEpsilon) t = -b + root;
  if (t < kEpsilon || t >= hit.t) return;
  hit.t = t;
  hit.normal = Normalize(o + d * t - s.centre);
  hit.material = s.material;
}

void HitPlane(const Plane& p, Vec3 o, Vec3 d, Hit& hit) {
  float den = Dot(p.normal, d);
  if (std::fabs(den) < 1e-6f) return;
  float t = (p.offset - Dot(p.normal, o)) / den;
  if (t < kEpsilon || t >= hit.t) return;
  hit.t = t;
  // The normal is turned to face the ray, so a plane can be lit from either side.
  hit.normal = den < 0 ? p.normal : p.normal * -1.0f;
  hit.material = p.material;
}

// In the box's own axes each pair of faces bounds an interval of t; the ray hits if the latest
// entry comes before the earliest exit. From z = -5 along +z, a half size of 1 gives 4..6, so the
// hit is at 4 with normal -z.
void HitBox(const Box& b, Vec3 o, Vec3 d, Hit& hit) {
  Vec3 lo = ToLocal(b.frame, o - b.centre), ld = ToLocal(b.frame, d);
  float tmin = -kFar, tmax = kFar;
  int axis = 0;
  float sign = 1;
  const float lo_a[3] = {lo.x, lo.y, lo.z}, ld_a[3] = {ld.x, ld.y, ld.z};
  const float h[3] = {b.half.x, b.half.y, b.half.z};
  for (int i = 0; i < 3; ++i) {
    if (std::fabs(ld_a[i]) < 1e-9f) {
      // A ray parallel to these faces stays between them for its whole length or misses the box.
      if (lo_a[i] < -h[i] || lo_a[i] > h[i]) return;
      continue;
    }
    float t1 = (-h[i] - lo_a[i]) / ld_a[i], t2 = (h[i] - lo_a[i]) / ld_a[i];
    float s = -1;
    if (t1 > t2) {
      std::swap(t1, t2);
      s = 1;
    }
    if (t1 > tmin) {
      tmin = t1;
      axis = i;
      sign = s;
    }
    tmax = std::min(tmax, t2);
  }
  // A ray that starts inside has its entry behind it and gets no hit, unlike with a sphere.
  if (tmin > tmax || tmin < kEpsilon || tmin >= hit.t) return;
  Vec3 n{};
  (axis == 0 ? n.x : axis == 1 ? n.y : n.z) = sign;
  hit.t = tmin;
  hit.normal = ToWorld(b.frame, n);
  hit.material = b.material;
}

// Signed distance from a local point to the tube's surface, negative inside it.
float TorusDistance(const Torus& tr, Vec3 p) {
  float q = std::sqrt(p.x * p.x + p.z * p.z) - tr.major;
  return std::sqrt(q * q + p.y * p.y) - tr.minor;
}

void HitTorus(const Torus& tr, Vec3 o, Vec3 d, Hit& hit) {
  Vec3 lo = ToLocal(tr.frame, o - tr.centre), ld = ToLocal(tr.frame, d);
  // Enter the bounding sphere, then march the distance field.
  float bound = tr.major + tr.minor + 0.01f;
  float b = Dot(lo, ld), c = Dot(lo, lo) - bound * bound, disc = b * b - c;
  if (disc < 0) return;
  float root = std::sqrt(disc);
  float t = std::max(-b - root, kEpsilon), t_end = -b + root;
  if (t_end < kEpsilon) return;
  // The distance is a step that cannot overshoot the surface, and 0.9 adds margin. A ray still
  // short of the surface after 160 steps counts as a miss. The frame only rotates, so t means the
  // same here as in the world.
  for (int i = 0; i < 160 && t < t_end && t < hit.t; ++i) {
    Vec3 p = lo + ld * t;
    float dist = TorusDistance(tr, p);
    if (dist < 1e-4f) {
      float rxz = std::sqrt(p.x * p.x + p.z * p.z);
      // The nearest point on the tube's centre circle; the normal runs from it to p.
      Vec3 ring{p.x / rxz * tr.major, 0, p.z / rxz * tr.major};
      hit.t = t;
      hit.normal = ToWorld(tr.frame, Normalize(p - ring));
      hit.material = tr.material;
      return;
    }
    t += dist * 0.9f;
  }
}

Hit Intersect(const Scene& s, Vec3 o, Vec3 d) {
  Hit hit;
  for (const Sphere& x : s.spheres) HitSphere(x, o, d, hit);
  for (const Plane& x : s.planes) HitPlane(x, o, d, hit);
  for (const Box& x : s.boxes) HitBox(x, o, d, hit);
  for (const Torus& x : s.tori) HitTorus(x, o, d, hit);
  return hit;
}

// Colour seen along d, which must be unit length. It calls itself once at most, for the reflection
// at depth 0.
Rgb Shade(const Scene& s, Vec3 o, Vec3 d, int depth, int* material_out) {
  Hit hit = Intersect(s, o, d);
  if (material_out) *material_out = hit.material;
  if (hit.material < 0) return s.sky(d);
  const Material& m = s.materials[hit.material];
  Vec3 p = o + d * hit.t;
  Rgb base = m.colour;
  if (m.checker_size > 0) {
    // Rounding down, not towards zero, keeps the squares around the origin the same size: -0.5
    // falls in square -1, not 0.
    int cx = static_cast<int>(std::floor(p.x / m.checker_size));
    int cz = static_cast<int>(std::floor(p.z / m.checker_size));
    if ((cx + cz) & 1) base = m.colour2;
  }
  Rgb result = base * m.ambient;
  Rgb highlight{};
  Vec3 n = hit.normal;
  for (const Light& light : s.lights) {
    Vec3 to_light = light.position - p;
    float dist = Length(to_light);
    Vec3 l = to_light * (1.0f / dist);
    float lambert = Dot(n, l);
    if (lambert <= 0) continue;
    Hit shadow = Intersect(s, p + n * 2e-3f, l);
    // Only something nearer than the light casts a shadow.
    if (shadow.t < dist) continue;
    result = result + base * light.colour * (m.diffuse * lambert);
    // This is the mirrored light direction negated, so it is compared with d itself, not with the
    // way back to the eye.
    Vec3 r = l - n * (2 * Dot(l, n));
    float alignment = std::max(0.0f, Dot(r, d));
    if (m.specular > 0)
      highlight = highlight + light.colour * (m.specular * std::pow(alignment, m.shininess));
  }
  if (m.reflect > 0 && depth == 0) {
    Vec3 r = d - n * (2 * Dot(d, n));
    // The null pointer keeps the pixel's material that of the surface seen directly, not of what
    // it reflects.
    Rgb reflected = Shade(s, p + n * 2e-3f, r, depth + 1, nullptr);
    result = Mix(result, reflected, m.reflect);
  }
  // The highlight sits on top of the reflection, as on polished metal.
  result = result + highlight;
  if (m.fade_distance > 0) {
    // The sky's share grows with distance: about 63% at t equal to fade_distance. The highlight
    // fades with the rest.
    float k = 1.0f - std::exp(-hit.t / m.fade_distance);
    result = Mix(result, s.sky(d), k);
  }
  return result;
}

}  // namespace

Frame3 RotatedFrame(float angle_z, float tilt_x) {
  float cz = std::cos(angle_z), sz = std::sin(angle_z);
  float cx = std::cos(tilt_x), sx = std::sin(tilt_x);
  auto turn = [&](Vec3 a) {
    Vec3 b{a.x * cz - a.y * sz, a.x * sz + a.y * cz, a.z};
    return Vec3{b.x, b.y * cx - b.z * sx, b.y * sx + b.z * cx};
  };
  return {turn({1, 0, 0}), turn({0, 1, 0}), turn({0, 0, 1})};
}

TracedImage Trace(const Scene& scene, const Camera& camera) {
  constexpr int kW = driver::kPictureWidth, kH = driver::kPictureHeight;
  TracedImage out;
  out.colour.resize(kW * kH);
  out.material.resize(kW * kH);
  Vec3 forward = Normalize(camera.look_at - camera.position);
  // Needs a view direction that is not vertical, or the cross product with world up has no length.
  Vec3 right = Normalize(Cross(Vec3{0, 1, 0}, forward));
  Vec3 up = Cross(forward, right);
  float half_h = std::tan(camera.vertical_fov_deg * kPi / 360.0f);
  // The width follows the 4:3 display, not the 320x200 grid, so pixels are taller than wide.
  float half_w = half_h * 4.0f / 3.0f;
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      Rgb sum{};
      int ids[4];
      for (int s = 0; s < 4; ++s) {
        // Samples sit at 0.25 and 0.75 of the pixel each way; bit 0 of s picks the column, bit 1
        // the row.
        float sx = (x + 0.25f + 0.5f * (s & 1)) / kW * 2 - 1;
        float sy = 1 - (y + 0.25f + 0.5f * (s >> 1)) / kH * 2;
        Vec3 d = Normalize(forward + right * (sx * half_w) + up * (sy * half_h));
        sum = sum + Shade(scene, camera.position, d, 0, &ids[s]);
      }
      int best = ids[0], best_count = 0;
      for (int a = 0; a < 4; ++a) {
        int count = 0;
        for (int b = 0; b < 4; ++b) count += ids[b] == ids[a];
        // A strict comparison lets the earliest sample win a tie: ids 0, 1, 1, 0 give 0.
        if (count > best_count) {
          best_count = count;
          best = ids[a];
        }
      }
      out.colour[y * kW + x] = sum * 0.25f;
      out.material[y * kW + x] = best;
    }
  }
  return out;
}

}  // namespace forge::scenes

namespace forge::scenes {

void MapToRamps(const TracedImage& image, const std::vector<MaterialRamp>& ramps,
                driver::PictureRecord& record) {
  for (int y = 0; y < driver::kPictureHeight; ++y) {
    for (int x = 0; x < driver::kPictureWidth; ++x) {
      const int i = y * driver::kPictureWidth + x;
      // The shift by one brings the sky's -1 to index 0, so ramps needs an entry for the sky and
      // one for each material, in material order.
      const MaterialRamp& ramp = ramps[image.material[i] + 1];
      Rgb c = image.colour[i];
      if (ramp.by_luminance) {
        float lum = 0.3f * c.r + 0.55f * c.g + 0.15f * c.b;
        // With limits 0.02 and 0.72, a luminance of 0.37 lands at 0.5, the middle of the ramp. The
        // two limits must differ.
        float t = (lum - ramp.lum_low) / (ramp.lum_high - ramp.lum_low);
        record.Pixel(x, y) = RampDithered(ramp.first, ramp.count, t, x, y);
      } else {
        record.Pixel(x, y) = NearestEntry(record, ramp.first, ramp.first + ramp.count - 1, c);
      }
    }
  }
}

}  // namespace forge::scenes
