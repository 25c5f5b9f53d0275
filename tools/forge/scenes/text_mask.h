// Text for the painted records through FreeType: a line of text rendered into a coverage
// map (0..1 per pixel, FreeType's own anti-aliasing), for signs and banners in pictures.
#pragma once

#include <string_view>
#include <vector>

#include "forge/raster/raster.h"

namespace forge::scenes {

struct Coverage {
  int width = 0, height = 0;
  std::vector<float> value;
  float At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return 0.0f;
    return value[y * width + x];
  }
};

// The Debian font files, defined once with the rasteriser's text.
using raster::kSansBold;
using raster::kSerifBold;

// Renders `text` in a width x height map, its advance centred on column centre_x and its
// baseline on row baseline_y. Glyphs are size_x pixels wide and size_y tall per em, so a
// picture shown with tall pixels can squeeze them. An empty map (all 0) when the font
// cannot be loaded.
Coverage RenderText(std::string_view font_file, std::string_view text, int size_x, int size_y,
                    int width, int height, float centre_x, float baseline_y);

}  // namespace forge::scenes
