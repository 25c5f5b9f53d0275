// The forge's shared rasteriser: float fields, paths (lines and Bezier curves) filled with
// exact coverage anti-aliasing, text outlines through FreeType, distance-field bevels and
// lighting, multi-stop colour ramps laid into palettes, value and gradient noise, ordered
// and error-diffusion dithering, and PNG writing (indexed with a 6-bit palette, or RGB).
// Everything is deterministic: no host state, no time, fixed seeds from the caller.
#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "driver/picture_store.h"

namespace forge::raster {

constexpr float kPi = 3.14159265358979f;
// The pictures are shown with pixels 1.2 times taller than wide: a round shape is 1.2
// times wider than tall in pixels.
constexpr float kPixelAspect = 1.2f;

// ----------------------------------------------------------------------- fields ---
// A width x height grid of floats: coverage (0..1), heights, ramp positions.
struct Field {
  int width = 0, height = 0;
  std::vector<float> value;

  Field() = default;
  Field(int w, int h, float fill = 0.0f)
      : width(w), height(h), value(static_cast<size_t>(w) * h, fill) {}
  float& at(int x, int y) { return value[static_cast<size_t>(y) * width + x]; }
  float at(int x, int y) const { return value[static_cast<size_t>(y) * width + x]; }
  // 0 outside the grid.
  float Get(int x, int y) const {
    return (x < 0 || y < 0 || x >= width || y >= height) ? 0.0f : at(x, y);
  }
  // Bilinear sample at pixel-centre coordinates (pixel (x, y) has its centre at x, y).
  float Sample(float x, float y) const;
};
// Per-pixel max / min / a*(1-b) of two fields of the same size.
Field Union(const Field& a, const Field& b);
Field Intersect(const Field& a, const Field& b);
Field Subtract(const Field& a, const Field& b);
// Separable box blur of `radius` pixels, `passes` times (3 passes approximate a Gaussian).
Field Blur(const Field& f, int radius, int passes = 3);
// The field moved by (dx, dy) whole pixels; uncovered pixels 0.
Field Shift(const Field& f, int dx, int dy);
// Each factor x factor block averaged into one pixel (width and height divided, rounded
// down): render at 4x, bevel and shade, then come down for clean edges.
Field Downsample(const Field& f, int factor);

// --------------------------------------------------------------------- geometry ---
struct Point {
  float x = 0, y = 0;
};
// x' = a*x + b*y + c, y' = d*x + e*y + f.
struct Affine {
  float a = 1, b = 0, c = 0, d = 0, e = 1, f = 0;
  Point Apply(Point p) const { return {a * p.x + b * p.y + c, d * p.x + e * p.y + f}; }
  static Affine Translate(float dx, float dy) { return {1, 0, dx, 0, 1, dy}; }
  static Affine Scale(float sx, float sy) { return {sx, 0, 0, 0, sy, 0}; }
  static Affine Rotate(float radians);  // about the origin, y down: positive turns clockwise
  // Horizontal shear: x' = x + k * y.
  static Affine ShearX(float k) { return {1, k, 0, 0, 1, 0}; }
};
// this after other: (A * B).Apply(p) == A.Apply(B.Apply(p)).
Affine operator*(const Affine& a, const Affine& b);

// Closed contours flattened to polygons as they are built (curves subdivided finely
// enough that no chord strays more than 1/32 pixel from its curve).
class Path {
 public:
  Path& MoveTo(float x, float y);
  Path& LineTo(float x, float y);
  Path& QuadTo(float cx, float cy, float x, float y);
  Path& CubicTo(float c1x, float c1y, float c2x, float c2y, float x, float y);
  Path& Close();
  // Appends every contour of other.
  Path& Add(const Path& other);
  Path Transformed(const Affine& m) const;
  const std::vector<std::vector<Point>>& contours() const { return contours_; }
  bool empty() const { return contours_.empty(); }

 private:
  std::vector<std::vector<Point>> contours_;
};

struct Bounds {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // x1, y1 exclusive edge; all 0 for an empty path
  float width() const { return x1 - x0; }
  float height() const { return y1 - y0; }
};
Bounds PathBounds(const Path& path);

// Shapes (contours run clockwise on screen; reverse = true runs them the other way, to cut
// holes with the non-zero rule).
Path RectPath(float x0, float y0, float x1, float y1, bool reverse = false);
Path RoundRectPath(float x0, float y0, float x1, float y1, float radius, bool reverse = false);
Path EllipsePath(float cx, float cy, float rx, float ry, bool reverse = false);
// A star of `points` tips between radii r_outer and r_inner; rx_scale widens x (pass
// kPixelAspect for a star that looks regular on screen). Tip 0 at angle `rotation` from up.
Path StarPath(float cx, float cy, float r_outer, float r_inner, int points, float rotation,
              float rx_scale = 1.0f);
// A regular polygon of `sides` corners on the same terms.
Path PolygonPath(float cx, float cy, float radius, int sides, float rotation,
                 float rx_scale = 1.0f);
// A closed polygon through the points.
Path PolygonPath(std::span<const Point> points);

enum class FillRule { kNonZero, kEvenOdd };
// Coverage of the filled path per pixel, 0..1: `rows_per_pixel` sample rows per pixel,
// each with exact horizontal span coverage (so 16 gives 16 vertical levels and a smooth
// edge at any slope).
Field FillCoverage(const Path& path, int width, int height, FillRule rule = FillRule::kNonZero,
                   int rows_per_pixel = 16);
// Coverage of a stroke of the given width along every contour of the path (closed
// contours closed, round joins and caps), from the exact distance to the segments.
Field StrokeCoverage(const Path& path, float stroke_width, int width, int height,
                     bool closed = true);

// ------------------------------------------------------------------------ text ----
// Debian fonts (fonts-dejavu-core is always installed).
inline constexpr std::string_view kSansBold =
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
inline constexpr std::string_view kSansCondensedBold =
    "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed-Bold.ttf";
inline constexpr std::string_view kSerifBold =
    "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf";
inline constexpr std::string_view kSerifCondensedBold =
    "/usr/share/fonts/truetype/dejavu/DejaVuSerifCondensed-Bold.ttf";
inline constexpr std::string_view kSansBoldOblique =
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-BoldOblique.ttf";
inline constexpr std::string_view kMonoBold =
    "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf";

struct TextStyle {
  std::string_view font_file = kSansBold;
  float size_x = 32;   // pixels per em across
  float size_y = 32;   // pixels per em down (size_x / kPixelAspect looks right on screen)
  float tracking = 0;  // extra pixels between letters
};
// The outline of one line of text (unhinted, kerned) with its pen starting at x and its
// baseline at y. Empty when the font cannot be loaded.
Path TextPath(const TextStyle& style, std::string_view text, float x, float baseline_y);
// The same, moved so that the ink's bounding box is centred on (cx, cy).
Path TextPathCentred(const TextStyle& style, std::string_view text, float cx, float cy);
// Scales style sizes so the ink of `text` is `ink_width` wide and `ink_height` tall (either
// <= 0 keeps the aspect of the other), then centres it on (cx, cy).
Path TextPathFitted(const TextStyle& style, std::string_view text, float cx, float cy,
                    float ink_width, float ink_height);

// --------------------------------------------------------- distance and bevels ---
// Distance in pixels from each pixel to the shape's edge (the 0.5 level of the
// coverage, refined by the coverage itself): positive inside, negative outside. Exact
// Euclidean distance transform.
Field SignedDistance(const Field& coverage);

struct Vec3 {
  float x = 0, y = 0, z = 0;
};
Vec3 Normalize(Vec3 v);
inline float Dot(Vec3 a, Vec3 b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
// The light of every picture: from the upper left, in front (y down on screen).
inline const Vec3 kLightUpperLeft = {-0.50f, -0.62f, 0.60f};

enum class BevelProfile {
  kRound,   // quarter circle: soft pillow
  kLinear,  // flat chamfer
  kSteep,   // chamfer that rises fast then flattens: a crisp metal edge
};
// A height field 0..1 from the shape's edge (0) rising over bevel_px pixels to the flat
// face (1); 0 outside the shape.
Field BevelHeight(const Field& coverage, float bevel_px, BevelProfile profile);
// Unit surface normals of a height field where a height of 1 stands `depth_px` pixels
// above 0 (y down; pixels are 1.2 times taller than wide, accounted for).
std::vector<Vec3> HeightNormals(const Field& height, float depth_px);
// Diffuse and Phong specular terms for one light, viewer straight in front.
float Diffuse(Vec3 normal, Vec3 light);
float Specular(Vec3 normal, Vec3 light, float shininess);
// The chrome environment seen in a normal at height v of the object (0 top .. 1 bottom):
// 0..1 along a chrome ramp (0 = deep ground, 0.5 = the horizon, 1 = bright sky). Sky is
// reflected by the upper half and by faces turned up, ground by the lower half and by
// faces turned down, with a hard horizon between them.
float ChromeReflection(Vec3 normal, float v);

// --------------------------------------------------------------------- colour -----
struct Rgb {
  float r = 0, g = 0, b = 0;  // 0..1
};
inline Rgb Mix(Rgb a, Rgb b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
// From 8-bit-per-channel notation, 0xRRGGBB.
constexpr Rgb Hex(uint32_t rgb) {
  return {static_cast<float>((rgb >> 16) & 255) / 255.0f,
          static_cast<float>((rgb >> 8) & 255) / 255.0f, static_cast<float>(rgb & 255) / 255.0f};
}
struct Stop {
  float at;  // 0..1 along the ramp
  Rgb colour;
};
// A multi-stop gradient at t (clamped to 0..1), smooth (linear in each component).
Rgb GradientAt(std::span<const Stop> stops, float t);
Rgb GradientAt(std::initializer_list<Stop> stops, float t);

// Entry `index` of the record's palette (components 0..1 rounded to the DAC's 0..63).
void SetEntry(driver::PictureRecord& record, int index, Rgb colour);
Rgb GetEntry(const driver::PictureRecord& record, int index);
// Lays the gradient over entries first..first+count-1 (first entry at t 0, last at t 1).
void SetRamp(driver::PictureRecord& record, int first, int count, std::span<const Stop> stops);
void SetRamp(driver::PictureRecord& record, int first, int count,
             std::initializer_list<Stop> stops);

// Ramp positions of simple gradients: t along the line from (x0, y0) to (x1, y1), clamped;
// and radial distance from (cx, cy) over radii rx, ry, unclamped.
float LinearT(float x, float y, float x0, float y0, float x1, float y1);
float RadialT(float x, float y, float cx, float cy, float rx, float ry);

// ---------------------------------------------------------------------- noise -----
// A hash of (x, y, seed) to [0, 1).
float Hash2(int x, int y, uint32_t seed);
// Smooth value noise in [0, 1), one lattice cell per unit.
float ValueNoise(float x, float y, uint32_t seed);
// Gradient (Perlin) noise, roughly -1..1, zero on the lattice.
float GradientNoise(float x, float y, uint32_t seed);
// Octave sums normalised to [0, 1): value noise, and gradient noise remapped.
float ValueFbm(float x, float y, int octaves, uint32_t seed);
float GradientFbm(float x, float y, int octaves, uint32_t seed);

// ----------------------------------------------------------------- dithering ------
// Ordered thresholds in [0, 1).
float Bayer4(int x, int y);
float Bayer8(int x, int y);
// The entry of a ramp first..first+count-1 for t in 0..1: nearest, or ordered-dithered
// between the two neighbouring entries (4x4 Bayer) so long gradients show no bands.
uint8_t RampNearest(int first, int count, float t);
uint8_t RampOrdered(int first, int count, float t, int x, int y);
// Floyd-Steinberg error diffusion of a field of ramp positions (0..1) into the ramp
// first..first+count-1, written into the record where mask > 0.5 (everywhere when mask is
// null). Error does not cross into unmasked pixels.
void RampDiffused(const Field& t, int first, int count, driver::PictureRecord& record,
                  const Field* mask = nullptr);

// ------------------------------------------------------------------------ png -----
// An 8-bit palette PNG of width x height indices with a 256-entry palette of 6-bit
// components (768 bytes, expanded to 8 bits as 63 -> 255). False, with a message.
bool WriteIndexedPng(const std::filesystem::path& path, int width, int height,
                     std::span<const uint8_t> pixels, std::span<const uint8_t> palette_6bit,
                     std::string& message);
// An 8-bit RGB PNG from width*height*3 bytes.
bool WriteRgbPng(const std::filesystem::path& path, int width, int height,
                 std::span<const uint8_t> rgb, std::string& message);
// A record as an indexed 320x200 PNG.
bool WriteRecordPng(const std::filesystem::path& path, const driver::PictureRecord& record,
                    std::string& message);

}  // namespace forge::raster
