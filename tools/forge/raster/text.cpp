// Text outlines through FreeType: glyph outlines decomposed into paths at the requested
// size (unhinted, so letters keep their designed shapes at any size), kerned.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <string>

#include "forge/raster/raster.h"

namespace forge::raster {
namespace {

// Outlines are loaded at this many units per em and scaled down by the transform.
constexpr float kUnitsPerEm = 2048.0f;

// Passed through FreeType's untyped user pointer to the four callbacks below. The path is borrowed
// from TextPath, and m carries the pen position of the glyph being drawn.
struct Decompose {
  Path* path;
  Affine m;
};

Point Map(const Decompose& d, const FT_Vector* v) {
  return d.m.Apply({static_cast<float>(v->x), static_cast<float>(v->y)});
}

// Returning 0 lets FreeType go on with the outline; any other value would stop it partway.
int OnMove(const FT_Vector* to, void* user) {
  auto& d = *static_cast<Decompose*>(user);
  const Point p = Map(d, to);
  d.path->MoveTo(p.x, p.y);
  return 0;
}
int OnLine(const FT_Vector* to, void* user) {
  auto& d = *static_cast<Decompose*>(user);
  const Point p = Map(d, to);
  d.path->LineTo(p.x, p.y);
  return 0;
}
int OnConic(const FT_Vector* control, const FT_Vector* to, void* user) {
  auto& d = *static_cast<Decompose*>(user);
  const Point c = Map(d, control), p = Map(d, to);
  d.path->QuadTo(c.x, c.y, p.x, p.y);
  return 0;
}
int OnCubic(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
  auto& d = *static_cast<Decompose*>(user);
  const Point a = Map(d, c1), b = Map(d, c2), p = Map(d, to);
  d.path->CubicTo(a.x, a.y, b.x, b.y, p.x, p.y);
  return 0;
}

// Decodes UTF-8 (the pictures' texts are ASCII with the odd Latin-1 letter).
std::u32string Decode(std::string_view text) {
  std::u32string out;
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
    // The shift leaves a lead byte's payload bits: 0x1F, 0x0F or 0x07 for one, two or three extra
    // bytes. For C3 A9, 0xC3 gives 3, then 3 << 6 | 0x29 gives U+00E9.
    char32_t cp = extra == 0 ? c : (c & (0x3F >> extra));
    // The size check keeps a sequence cut off at the end of the text from reading past it.
    for (int k = 1; k <= extra && i + k < text.size(); ++k) {
      cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    }
    out.push_back(cp);
    i += 1 + extra;
  }
  return out;
}

}  // namespace

// Returns an empty path if FreeType or the font fails to open. The library and face live only for
// this call, so calls share no state.
Path TextPath(const TextStyle& style, std::string_view text, float x, float baseline_y) {
  Path path;
  FT_Library library;
  if (FT_Init_FreeType(&library) != 0) return path;
  FT_Face face;
  const std::string file(style.font_file);
  if (FT_New_Face(library, file.c_str(), 0, &face) != 0) {
    FT_Done_FreeType(library);
    return path;
  }
  // At 72 dpi a point is a pixel, so the em is 2048 pixels, or 131072 in FreeType's 26.6 units.
  // Dividing by that makes a size_x of 46 span 46 pixels per em.
  FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(kUnitsPerEm * 64), 72, 72);
  const float sx = style.size_x / (kUnitsPerEm * 64), sy = style.size_y / (kUnitsPerEm * 64);
  FT_Outline_Funcs funcs{};
  funcs.move_to = OnMove;
  funcs.line_to = OnLine;
  funcs.conic_to = OnConic;
  funcs.cubic_to = OnCubic;
  float pen = x;
  FT_UInt previous = 0;
  for (char32_t cp : Decode(text)) {
    const FT_UInt glyph = FT_Get_Char_Index(face, cp);
    if (previous != 0 && glyph != 0 && FT_HAS_KERNING(face)) {
      FT_Vector kern;
      if (FT_Get_Kerning(face, previous, glyph, FT_KERNING_UNSCALED, &kern) == 0) {
        // Unscaled kerning comes in font units, hence units_per_EM and not sx: -100 in a 1000-unit
        // em at size 46 moves the pen by -4.6.
        pen += static_cast<float>(kern.x) * style.size_x / face->units_per_EM;
      }
    }
    if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0 &&
        face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
      // Font units have y up; the picture has y down.
      Decompose d{&path, {sx, 0, pen, 0, -sy, baseline_y}};
      FT_Outline_Decompose(&face->glyph->outline, &funcs, &d);
      pen += face->glyph->advance.x * sx + style.tracking;
    }
    previous = glyph;
  }
  // The face belongs to the library, so it must go first.
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  return path;
}

// Centres the box of the drawn outlines, not the advance widths, so side bearings and trailing
// tracking don't shift the text.
Path TextPathCentred(const TextStyle& style, std::string_view text, float cx, float cy) {
  const Path p = TextPath(style, text, 0, 0);
  const Bounds b = PathBounds(p);
  return p.Transformed(Affine::Translate(cx - (b.x0 + b.x1) / 2, cy - (b.y0 + b.y1) / 2));
}

Path TextPathFitted(const TextStyle& style, std::string_view text, float cx, float cy,
                    float ink_width, float ink_height) {
  const Bounds b = PathBounds(TextPath(style, text, 0, 0));
  // Text without ink stops here, before the divisions below.
  if (b.width() <= 0 || b.height() <= 0) return {};
  float kx = ink_width > 0 ? ink_width / b.width() : 0;
  float ky = ink_height > 0 ? ink_height / b.height() : 0;
  // A target of 0 follows the other axis: 80x20 ink fitted to width 160 and height 0 gets a factor
  // of 2 both ways.
  if (kx <= 0) kx = ky;
  if (ky <= 0) ky = kx;
  TextStyle scaled = style;
  scaled.size_x *= kx;
  scaled.size_y *= ky;
  scaled.tracking *= kx;
  return TextPathCentred(scaled, text, cx, cy);
}

}  // namespace forge::raster
