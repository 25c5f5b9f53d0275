// FreeType rendering of one line of text into a coverage map.
#include "forge/scenes/text_mask.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <string>

namespace forge::scenes {

// Makes two passes over the text: the first sums the advances so the line can be centred, the
// second renders each glyph and merges it into the map. Once opened, the library and face are
// released on every way out.
Coverage RenderText(std::string_view font_file, std::string_view text, int size_x, int size_y,
                    int width, int height, float centre_x, float baseline_y) {
  Coverage out;
  out.width = width;
  out.height = height;
  out.value.assign(static_cast<size_t>(width) * height, 0.0f);
  FT_Library library;
  if (FT_Init_FreeType(&library) != 0) return out;
  FT_Face face;
  std::string path(font_file);
  if (FT_New_Face(library, path.c_str(), 0, &face) != 0) {
    FT_Done_FreeType(library);
    return out;
  }
  FT_Set_Pixel_Sizes(face, static_cast<FT_UInt>(size_x), static_cast<FT_UInt>(size_y));
  // First pass: the advance of the whole line, for centring.
  long advance = 0;
  for (char ch : text) {
    // Each byte is one character code; the cast keeps bytes above 127 from turning negative.
    if (FT_Load_Char(face, static_cast<unsigned char>(ch), FT_LOAD_DEFAULT) == 0)
      advance += face->glyph->advance.x;
  }
  // Advances come in 1/64 pixel, so dividing by 128 gives half the width: a sum of 6400 is 100
  // pixels, and the pen starts 50 left of centre_x.
  float pen = centre_x - advance / 128.0f;
  for (char ch : text) {
    if (FT_Load_Char(face, static_cast<unsigned char>(ch), FT_LOAD_RENDER) != 0) continue;
    const FT_GlyphSlot g = face->glyph;
    const FT_Bitmap& bm = g->bitmap;
    int left = static_cast<int>(std::lround(pen)) + g->bitmap_left;
    int top = static_cast<int>(std::lround(baseline_y)) - g->bitmap_top;
    for (unsigned row = 0; row < bm.rows; ++row) {
      for (unsigned col = 0; col < bm.width; ++col) {
        int x = left + static_cast<int>(col), y = top + static_cast<int>(row);
        if (x < 0 || y < 0 || x >= width || y >= height) continue;
        float v = bm.buffer[row * bm.pitch + col] / 255.0f;
        float& dst = out.value[y * width + x];
        // Glyph boxes can overlap; the maximum keeps one glyph's empty margin from wiping out its
        // neighbour.
        dst = std::max(dst, v);
      }
    }
    pen += g->advance.x / 64.0f;
  }
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  return out;
}

}  // namespace forge::scenes
