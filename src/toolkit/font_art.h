// Turns glyphs written as pixel art (one string per pixel row, one character per pixel)
// into the byte tables of the fonts, at compile time. "." is transparent, "#" the body
// colour, "1".."7" the shades body + 1 .. body + 7.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

template <size_t Glyphs, size_t Height>
using GlyphArt = std::array<std::array<std::string_view, Height>, Glyphs>;

// True when every row is Width characters long and uses only ".", "#" and shades up to
// MaxShade ("0" for a plain mask).
template <size_t Width, size_t Height, size_t Glyphs>
constexpr bool ArtIsValid(const GlyphArt<Glyphs, Height>& art, char max_shade) {
  for (const auto& glyph : art) {
    for (std::string_view row : glyph) {
      if (row.size() != Width) return false;
      for (char c : row) {
        const bool shade = c >= '1' && c <= max_shade;
        if (c != '.' && c != '#' && !shade) return false;
      }
    }
  }
  return true;
}

template <size_t Width, size_t Height, size_t Glyphs>
constexpr std::array<uint8_t, Glyphs * Width * Height> PixelsFromArt(
    const GlyphArt<Glyphs, Height>& art, uint8_t body) {
  std::array<uint8_t, Glyphs * Width * Height> pixels{};
  size_t at = 0;
  for (const auto& glyph : art) {
    for (std::string_view row : glyph) {
      for (char c : row) {
        uint8_t value = 0;
        if (c == '#') value = body;
        if (c >= '1' && c <= '7') value = static_cast<uint8_t>(body + (c - '0'));
        pixels[at++] = value;
      }
    }
  }
  return pixels;
}
