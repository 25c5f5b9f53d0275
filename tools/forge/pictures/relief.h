// Bevelled shapes for logos and captions: a path rendered at a multiple of the picture's
// resolution, its distance-field bevel lit and shaded there, and brought down to one
// coverage and one shade value per picture pixel; then mapped into a palette range with
// the anti-aliased edge mixed towards the background inside that range.
#pragma once

#include <functional>

#include "driver/picture_store.h"
#include "forge/raster/raster.h"

namespace forge::pictures {

struct ReliefStyle {
  int supersample = 4;  // render at this multiple of the picture's resolution
  float bevel_px = 3;   // bevel width in picture pixels
  raster::BevelProfile profile = raster::BevelProfile::kRound;
  float depth_px = 3;  // how high the face stands, in picture pixels
};
// What a shader sees at one sample: the surface normal, the position in the shape's
// bounding box (u, v in 0..1, v down), and the bevel height (0 edge .. 1 face).
struct Surface {
  raster::Vec3 normal;
  float u, v, height;
};
using Shader = std::function<float(const Surface&)>;  // a ramp position 0..1

struct Relief {
  raster::Field coverage;  // picture resolution
  raster::Field shade;     // ramp position, coverage-weighted mean over each pixel
};
Relief RenderRelief(const raster::Path& path, int width, int height, const ReliefStyle& style,
                    const Shader& shader);

// The palette entry of first..last nearest to `colour` (perceptually weighted RGB).
uint8_t NearestEntry(const driver::PictureRecord& record, int first, int last, raster::Rgb colour);

// Writes the relief into the record over rows y0..y1: each pixel with coverage becomes the
// entry of first..last nearest to the ramp colour at its shade mixed with `background` by
// its coverage; pixels with coverage below `min_coverage` are left alone.
void PlaceRelief(driver::PictureRecord& record, const Relief& relief,
                 std::span<const raster::Stop> ramp, int first, int last, raster::Rgb background,
                 float min_coverage = 0.08f, int y0 = 0, int y1 = driver::kPictureHeight - 1);

}  // namespace forge::pictures
