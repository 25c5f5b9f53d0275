// The on-screen display's text and its drawing with the ROM font.
#include "host/window/overlay.h"

#include <algorithm>
#include <cstdio>

#include "pc/bios/rom_fonts.h"
#include "pc/time.h"

namespace host {
namespace {

// Colours are 0xAARRGGBB with straight alpha, which BlendOverlay weighs against the picture. Only
// the panel lets it through; text, band and meters are opaque and replace the panel pixels they
// are drawn on.
constexpr uint32_t kPanel = 0xC0000000u;  // three quarters black over the picture
constexpr uint32_t kText = 0xFFE0E0E0u;
constexpr uint32_t kDim = 0xFF808890u;
constexpr uint32_t kPlaying = 0xFF204878u;  // the playing row's band
constexpr uint32_t kMeter = 0xFF40C060u;
constexpr uint32_t kMeterHot = 0xFFE0C040u;

const char* const kNoteNames[12] = {"C-", "C#", "D-", "D#", "E-", "F-",
                                    "F#", "G-", "G#", "A-", "A#", "B-"};
// Amiga periods of octave 1's notes (finetune 0); octaves 2 and 3 halve them.
constexpr int kOctaveOnePeriods[12] = {856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453};

// "C-2" for a MOD period, "---" for none, "???" for one off the note grid.
std::string NoteName(int period) {
  // Zero must be caught before the search, which would otherwise measure it against the grid like
  // a real period.
  if (period == 0) return "---";
  int best = -1, best_distance = 1 << 30;
  for (int octave = 0; octave < 3; ++octave) {
    for (int note = 0; note < 12; ++note) {
      const int distance = std::abs((kOctaveOnePeriods[note] >> octave) - period);
      if (distance < best_distance) {
        best_distance = distance;
        best = octave * 12 + note;
      }
    }
  }
  if (best_distance > period / 32 + 1) return "???";
  return std::string(kNoteNames[best % 12]) + static_cast<char>('1' + best / 12);
}

// Unpacks one four-byte MOD cell, whose sample number is split between the high nibbles of bytes 0
// and 2. Bytes 01 AC 1C 20 give sample 1, period 0x1AC = 428, effect C and parameter 20, so "C-2
// 01 C20". Each field keeps its width when empty, so the channels stay aligned.
std::string Cell(const uint8_t* b, bool compact) {
  const int sample = (b[0] & 0xF0) | (b[2] >> 4);
  const int period = ((b[0] & 0x0F) << 8) | b[1];
  const int effect = b[2] & 0x0F;
  const int param = b[3];
  std::string text = NoteName(period);
  if (compact) return text;
  char rest[16];
  if (sample != 0) {
    std::snprintf(rest, sizeof rest, " %02X", sample);
  } else {
    std::snprintf(rest, sizeof rest, " ..");
  }
  text += rest;
  // Effect 0 with a non-zero parameter is still shown; only when both are zero does the cell count
  // as having no effect.
  if (effect != 0 || param != 0) {
    std::snprintf(rest, sizeof rest, " %X%02X", effect, param);
  } else {
    std::snprintf(rest, sizeof rest, " ...");
  }
  return text + rest;
}

// Minutes, seconds and tenths, cut off rather than rounded: 754 tenths become 1:15.4.
std::string Time(int64_t time_ps) {
  const int64_t tenths = time_ps / (pc::kPsPerSecond / 10);
  char text[32];
  std::snprintf(text, sizeof text, "%d:%02d.%d", static_cast<int>(tenths / 600),
                static_cast<int>(tenths / 10 % 60), static_cast<int>(tenths % 10));
  return text;
}

// The characters of a cell plus the blank after it: 3 + 1 compact, 10 + 1 full. It must match what
// Cell returns, since the channel numbers and the meters are placed by it.
int CellWidth(bool compact) {
  return compact ? 4 : 11;
}
constexpr int kRowLabel = 3;  // "12 "

// Writes without clipping, so the caller must make sure the whole scaled cell lies inside the
// image. The top bit of each glyph byte is the leftmost pixel, and unlit pixels leave the
// background as it is.
void DrawGlyph(OverlayImage& out, int x, int y, unsigned char c, int scale, int glyph_height,
               uint32_t colour) {
  const uint8_t* glyph =
      glyph_height == pc::kRomFont8x16Height ? &pc::kRomFont8x16[c * 16] : &pc::kRomFont8x8[c * 8];
  for (int gy = 0; gy < glyph_height; ++gy) {
    for (int gx = 0; gx < 8; ++gx) {
      if ((glyph[gy] & (0x80 >> gx)) == 0) continue;
      for (int sy = 0; sy < scale; ++sy) {
        uint32_t* row = &out.pixels[static_cast<size_t>(y + gy * scale + sy) * out.width];
        std::fill_n(row + x + gx * scale, scale, colour);
      }
    }
  }
}

void FillRect(OverlayImage& out, int x, int y, int w, int h, uint32_t colour) {
  x = std::clamp(x, 0, out.width);
  y = std::clamp(y, 0, out.height);
  w = std::min(w, out.width - x);
  h = std::min(h, out.height - y);
  for (int row = y; row < y + h; ++row) {
    std::fill_n(&out.pixels[static_cast<size_t>(row) * out.width + x], std::max(w, 0), colour);
  }
}

}  // namespace

// DrawOverlay finds lines by their index, so their order is fixed: status, frame count, module,
// channel numbers, then the tracker rows from index 4. Without music it stops after three lines.
std::vector<std::string> OverlayLines(const ViewerStatus& status, const OverlayInfo& info,
                                      bool compact, int tracker_rows) {
  std::vector<std::string> lines;
  std::string line;
  if (status.part_order > 0) {
    line = std::to_string(status.part_order) + "/" + std::to_string(info.part_count) + " " +
           status.part_name.data();
  } else {
    line = "starting";
  }
  line += "  " + Time(status.time_ps) + "  " + info.profile;
  if (info.paused) line += "  paused";
  if (info.fast_forward) line += "  >>";
  lines.push_back(line);
  char text[128];
  // At least 1, so that the percentage does not divide by zero before the first frame is counted.
  const uint64_t total = std::max<uint64_t>(status.frames_total, 1);
  std::snprintf(text, sizeof text, "frames shown %llu of %llu (%d%%)",
                static_cast<unsigned long long>(status.frames_rendered),
                static_cast<unsigned long long>(status.frames_total),
                static_cast<int>(status.frames_rendered * 100 / total));
  lines.push_back(text);
  if (!status.music) {
    lines.push_back(status.module_name[0] != '\0' ? std::string(status.module_name.data())
                                                  : std::string("no music"));
    return lines;
  }
  const pc::MusicRow& row = status.row;
  std::snprintf(text, sizeof text, "%s  order %d/%d  pattern %d  row %d  speed %d  tempo %d",
                status.module_name.data(), row.order, row.song_length, row.pattern, row.row,
                row.speed, row.tempo_bpm);
  lines.push_back(text);
  // The meters' line is drawn as bars; its text is the channel numbers.
  line = std::string(kRowLabel, ' ');
  for (int c = 0; c < row.channel_count; ++c) {
    std::snprintf(text, sizeof text, "%-*d", CellWidth(compact), c + 1);
    line += text;
  }
  lines.push_back(line);
  const int half = tracker_rows / 2;
  for (int r = row.row - half; r < row.row - half + tracker_rows; ++r) {
    // Rows outside the 64 of the pattern become empty lines, which keeps the playing row in the
    // middle. With nine rows and row 2 playing, r runs from -2 to 6 and the first two lines are
    // blank.
    if (r < 0 || r >= 64) {
      lines.emplace_back();
      continue;
    }
    std::snprintf(text, sizeof text, "%02d ", r);
    line = text;
    for (int c = 0; c < row.channel_count; ++c) {
      // Cells are stored row by row, four bytes per channel: with four channels, row 2's second
      // channel starts at (2 * 4 + 1) * 4 = 36.
      const uint8_t* cell = &status.cells[(static_cast<size_t>(r) * row.channel_count + c) * 4];
      line += Cell(cell, compact);
      if (c + 1 < row.channel_count) line += compact ? " " : " ";
    }
    lines.push_back(line);
  }
  return lines;
}

void DrawOverlay(const ViewerStatus& status, const OverlayInfo& info, int window_width,
                 int window_height, OverlayImage& out) {
  constexpr int kTrackerRows = 9;
  const int channels = status.music ? status.row.channel_count : 0;
  bool compact = false;
  int glyph_height = pc::kRomFont8x16Height;
  std::vector<std::string> lines = OverlayLines(status, info, compact, kTrackerRows);
  auto columns_of = [](const std::vector<std::string>& text) {
    size_t widest = 0;
    for (const std::string& line : text) widest = std::max(widest, line.size());
    // One blank column on each side; the extra row counted below is likewise split into half a
    // line above and half below.
    return static_cast<int>(widest) + 2;
  };
  int columns = columns_of(lines);
  // The compact form shortens only the channel and tracker lines, so the width has to be measured
  // again and may still exceed the window.
  if (columns * 8 > window_width) {
    compact = true;
    lines = OverlayLines(status, info, compact, kTrackerRows);
    columns = columns_of(lines);
  }
  // The 8x8 font halves the height only; glyphs stay 8 pixels wide, and text still too wide is cut
  // at the right edge while drawing.
  if (columns * 8 > window_width || static_cast<int>(lines.size() + 1) * 16 > window_height) {
    glyph_height = pc::kRomFont8x8Height;
  }
  const int rows = static_cast<int>(lines.size()) + 1;
  int scale = 1;
  // Larger windows get larger letters, the panel staying within half the window.
  while ((scale + 1) * columns * 8 <= window_width &&
         (scale + 1) * rows * glyph_height * 2 <= window_height) {
    ++scale;
  }
  const int char_w = 8 * scale, char_h = glyph_height * scale;
  out.width = std::min(columns * char_w, window_width);
  out.height = std::min(rows * char_h, window_height);
  // Refills the whole panel, so nothing remains from an earlier drawing in the same image.
  out.pixels.assign(static_cast<size_t>(out.width) * out.height, kPanel);
  const int x0 = char_w, y0 = char_h / 2;
  const int first_tracker_line = 4;
  for (size_t i = 0; i < lines.size(); ++i) {
    const int y = y0 + static_cast<int>(i) * char_h;
    // Drops a line that would not fit whole, because DrawGlyph does not clip; the column test
    // further down does the same for characters.
    if (y + char_h > out.height) break;
    const bool tracker = channels > 0 && static_cast<int>(i) >= first_tracker_line;
    if (tracker && static_cast<int>(i) == first_tracker_line + kTrackerRows / 2) {
      // The band has to come before the text, which it would otherwise paint over.
      FillRect(out, 0, y, out.width, char_h, kPlaying);
    }
    if (channels > 0 && static_cast<int>(i) == first_tracker_line - 1) {
      // The meters: a bar under each channel's column, as long as its level.
      for (int c = 0; c < channels; ++c) {
        // The bar starts two characters into the column, leaving room for the channel number. A
        // full cell gives it 11 - 3 = 8 characters, so level 0.5 at scale 1 draws 32 pixels; a
        // compact cell leaves one character.
        const int bar_x = x0 + (kRowLabel + c * CellWidth(compact) + 2) * char_w;
        const int full = (CellWidth(compact) - 3) * char_w;
        const float level = status.meter[c];
        FillRect(out, bar_x, y + char_h / 4, static_cast<int>(full * level), char_h / 2,
                 level > 0.8f ? kMeterHot : kMeter);
      }
    }
    const uint32_t colour =
        (tracker && static_cast<int>(i) != first_tracker_line + kTrackerRows / 2) ? kDim : kText;
    const std::string& line = lines[i];
    for (size_t k = 0; k < line.size(); ++k) {
      const int x = x0 + static_cast<int>(k) * char_w;
      if (x + char_w > out.width) break;
      if (line[k] != ' ')
        DrawGlyph(out, x, y, static_cast<unsigned char>(line[k]), scale, glyph_height, colour);
    }
  }
}

// Clips pixel by pixel, so the image may lie partly or wholly outside the picture. pitch counts
// pixels, not bytes, as it is added to a uint32_t pointer.
void BlendOverlay(const OverlayImage& image, uint32_t* pixels, int pitch, int width, int height,
                  int x, int y) {
  for (int row = 0; row < image.height; ++row) {
    const int ty = y + row;
    if (ty < 0 || ty >= height) continue;
    const uint32_t* src = &image.pixels[static_cast<size_t>(row) * image.width];
    uint32_t* dst = pixels + static_cast<size_t>(ty) * pitch;
    for (int col = 0; col < image.width; ++col) {
      const int tx = x + col;
      if (tx < 0 || tx >= width) continue;
      const uint32_t a = src[col] >> 24;
      if (a == 0) continue;
      const uint32_t d = dst[tx];
      uint32_t result = 0;
      for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t s_c = (src[col] >> shift) & 0xFF;
        const uint32_t d_c = (d >> shift) & 0xFF;
        // A weighted mean per channel: the panel's black at alpha 192 over a value of 200 gives
        // 200 * 63 / 255 = 49. At alpha 255 the source comes through exactly. The unused top byte
        // of the result stays 0.
        result |= ((s_c * a + d_c * (255 - a)) / 255) << shift;
      }
      dst[tx] = result;
    }
  }
}

}  // namespace host
