// A small ray tracer for the pre-rendered 3D records: spheres, tori, planes and oriented
// boxes; Phong lighting from point lights with hard shadows, one reflection bounce, and
// 2x2 supersampling. It yields a colour and the material of every pixel, so each record
// can map every material onto its own palette ramp.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "forge/scenes/paint.h"

namespace forge::scenes {

struct Vec3 {
  float x = 0, y = 0, z = 0;
};
inline Vec3 operator+(Vec3 a, Vec3 b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline Vec3 operator-(Vec3 a, Vec3 b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline Vec3 operator*(Vec3 a, float k) {
  return {a.x * k, a.y * k, a.z * k};
}
inline float Dot(Vec3 a, Vec3 b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline Vec3 Cross(Vec3 a, Vec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float Length(Vec3 a) {
  return std::sqrt(Dot(a, a));
}
inline Vec3 Normalize(Vec3 a) {
  return a * (1.0f / Length(a));
}

struct Material {
  Rgb colour{0.8f, 0.8f, 0.8f};
  Rgb colour2{0.2f, 0.2f, 0.2f};  // the second colour of a checkerboard
  float checker_size = 0;         // > 0: a checkerboard in x/z of this square size
  float ambient = 0.15f;
  float diffuse = 0.8f;
  float specular = 0.5f;
  float shininess = 30.0f;
  float reflect = 0.0f;        // share of the reflected ray in the colour
  float fade_distance = 0.0f;  // > 0: blends towards the sky with distance (a floor's haze)
};

// A frame: three orthonormal axes, for oriented tori and boxes.
struct Frame3 {
  Vec3 u{1, 0, 0}, v{0, 1, 0}, w{0, 0, 1};
};
// The frame turned by `angle` radians about z, then by `tilt` about x.
Frame3 RotatedFrame(float angle_z, float tilt_x);

struct Sphere {
  Vec3 centre;
  float radius;
  int material;
};
struct Torus {  // ring around the frame's v axis
  Vec3 centre;
  Frame3 frame;
  float major, minor;
  int material;
};
struct Plane {  // points p with Dot(normal, p) == offset
  Vec3 normal;
  float offset;
  int material;
};
struct Box {
  Vec3 centre;
  Frame3 frame;
  Vec3 half;
  int material;
};
struct Light {
  Vec3 position;
  Rgb colour{1, 1, 1};
};

struct Scene {
  std::vector<Material> materials;
  std::vector<Sphere> spheres;
  std::vector<Torus> tori;
  std::vector<Plane> planes;
  std::vector<Box> boxes;
  std::vector<Light> lights;
  std::function<Rgb(Vec3 direction)> sky = [](Vec3) { return Rgb{}; };
};

struct Camera {
  Vec3 position;
  Vec3 look_at;
  float vertical_fov_deg = 45;
};

// A traced picture: 320x200 colours and, per pixel, the material most of its samples hit
// (-1 for the sky).
struct TracedImage {
  std::vector<Rgb> colour;
  std::vector<int> material;
};

// Traces the scene through the camera for a 320x200 picture shown at 4:3, each pixel the
// mean of 2x2 samples.
TracedImage Trace(const Scene& scene, const Camera& camera);

}  // namespace forge::scenes

namespace forge::scenes {

// How one material's pixels enter the palette: by luminance onto the ramp first..first +
// count - 1 (lum_low..lum_high spread over the ramp, ordered-dithered), or, when
// by_luminance is false, as the nearest colour among entries first..first + count - 1.
struct MaterialRamp {
  int first = 0, count = 1;
  bool by_luminance = true;
  float lum_low = 0.0f, lum_high = 1.0f;
};

// Writes the traced image into the record's pixels; ramps[m + 1] serves material m
// (ramps[0] the sky). The palette must already hold the ramps.
void MapToRamps(const TracedImage& image, const std::vector<MaterialRamp>& ramps,
                driver::PictureRecord& record);

}  // namespace forge::scenes
