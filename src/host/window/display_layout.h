// Where a frame goes in the window: the base size a picture is whole multiples of (4:3 or
// square pixels), the window's opening size, the picture rectangle (fit or whole multiples,
// centred between black bars), the CPU scaler's taps and rows (sharp bilinear or nearest),
// and the scanline structure the crt filter draws.
#pragma once

#include <cstdint>
#include <vector>

#include "host/cli/options.h"

namespace host {

struct PictureSize {
  int width = 0, height = 0;
  bool operator==(const PictureSize&) const = default;
};

// The picture rectangle in drawable pixels, origin at the top left.
struct DisplayLayout {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const DisplayLayout&) const = default;
};

// A frame with more scanlines than pixels per line shows each of its rows twice (the 200-
// and 240-row modes scan out 400 and 480 lines): its pixels are two scanlines tall.
bool IsDoubleScanned(int frame_width, int frame_height);

// The 1x picture: 320x240 at 4:3 for every mode (a monitor stretched each mode over the same
// tube); with square pixels the frame's own pixels, one row per pixel (320x400 scanlines are
// 320x200 pixels, 720x400 text stays 720x400).
PictureSize BaseSize(Aspect aspect, int frame_width, int frame_height);

// The window's size when it opens, in window units: scale x 320 by scale x 240 at 4:3; with
// square pixels scale x 320 by scale x 200, the 256-colour mode the show opens with.
PictureSize OpeningWindowSize(Aspect aspect, int scale);
// The opening size fitted to the screen: the largest scale up to the one asked for whose
// window, with room for the title bar and borders (kDecoration*), fits in the usable
// bounds (the desktop without panels); 1 when not even that fits. usable_* 0: no limit.
constexpr int kDecorationWidth = 16;
constexpr int kDecorationHeight = 48;
int FittingScale(Aspect aspect, int scale, int usable_width, int usable_height);
// The smallest window: the 1x picture of the opening mode.
PictureSize MinimumWindowSize(Aspect aspect);

// output_* the drawable's size in pixels (on HiDPI screens larger than the window's size).
// whole_multiples (--scale N): the largest whole multiple of the base size that fits, and
// when not even 1x fits, the fit size. Otherwise the largest rectangle of the base's shape.
DisplayLayout ComputeDisplayLayout(int output_width, int output_height, int frame_width,
                                   int frame_height, Aspect aspect, bool whole_multiples);

// Scaling on the CPU (the picture without OpenGL, or where OpenGL itself renders on the
// CPU): one tap per output pixel along one axis, computed once per size. Sharp: a pixel
// whose footprint lies inside one texel shows it flat; a pixel across a texel edge mixes the
// next texel by the part of the footprint it covers (next_weight of 256); below one pixel
// per texel, plain bilinear. Nearest: the texel under the pixel's centre, no mixing.
struct ScaleTap {
  int index = 0;        // the texel
  int next_weight = 0;  // 0..256: the share of texel index + 1
  bool operator==(const ScaleTap&) const = default;
};
void ComputeScaleTaps(int source, int target, Filter filter, std::vector<ScaleTap>& taps);

// Scales source (source_width x source_height, 0x00RRGGBB) through the taps into out, one
// row of columns.size() pixels per rows entry, out_pitch pixels apart. row_a and row_b are
// scratch rows (resized to the output width once). With changed_rows (one flag per source
// row), only the output rows that show a changed source row are written; the others keep
// what out holds, which is the same picture when out holds the previous source's.
void ScaleWithTaps(const uint32_t* source, int source_width, const std::vector<ScaleTap>& columns,
                   const std::vector<ScaleTap>& rows, uint32_t* out, int out_pitch,
                   std::vector<uint32_t>& row_a, std::vector<uint32_t>& row_b,
                   const std::vector<uint8_t>* changed_rows = nullptr);
// Whether the output row of this tap shows a changed source row (one flag per source row).
inline bool ShowsChangedRow(const ScaleTap& tap, const std::vector<uint8_t>& changed_rows) {
  return changed_rows[static_cast<size_t>(tap.index)] != 0 ||
         (tap.next_weight != 0 && changed_rows[static_cast<size_t>(tap.index) + 1] != 0);
}

// The crt filter's beam lines: a double-scanned frame shows its pixel rows as lines until
// there are enough window pixels for each of its scanlines to have a gap of its own; below
// two pixels per line the gaps fade out (strength 0..1) instead of beating against the
// window's pixel grid.
struct Scanlines {
  int line_count = 0;
  float strength = 0.0f;
  bool operator==(const Scanlines&) const = default;
};
Scanlines ComputeScanlines(int frame_width, int frame_height, int picture_height);

}  // namespace host
