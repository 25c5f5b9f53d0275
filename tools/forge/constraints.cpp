// The per-record rules. Each names the record and what is wrong, with the first offending
// pixel or entry so a painter can find it.
#include "forge/constraints.h"

#include <vector>

#include "forge/constraint_rules.h"

namespace forge {

using namespace forge::rules;

Faults CheckCaptions(const PictureRecord& record) {
  Rules r(0, record);
  r.SixBit();
  r.Pixels(
      0, 0, kW - 1, 99, [](int v) { return v == 0 || (v >= 1 && v <= 43); },
      "caption 1 (rows 0..99) uses colours 0 and 1..43 only");
  r.Pixels(
      0, 100, kW - 1, kH - 1, [](int v) { return v == 0 || (v >= 101 && v <= 121); },
      "caption 2 (rows 100..199) uses colours 0 and 101..121 only");
  r.Black(0, "the captions' background");
  if (r.Count(0, 0, kW - 1, 99, In(1, 43)) < 1000) r.Fail("caption 1 is missing or tiny");
  if (r.Count(0, 100, kW - 1, kH - 1, In(101, 121)) < 1000) r.Fail("caption 2 is missing or tiny");
  return r.Take();
}

Faults CheckSwingFrame(int index, Store store) {
  const PictureRecord& record = store[index];
  Rules r(index, record);
  r.SixBit();
  r.Everywhere(In(2, 176), "the loop frames use pixel values 2..176 only");
  r.Distinct(24);
  if (index != 1 && !SamePalette(record, store[1])) {
    r.Fail("the four loop frames share one palette; this one differs from record 1's");
  }
  if (index > 1 && record.pixels == store[index - 1].pixels) {
    r.Fail(Format("frame equals record %d: the loop would not move", index - 1));
  }
  return r.Take();
}

Faults CheckGlassBackground(const PictureRecord& record) {
  Rules r(5, record);
  r.SixBit();
  r.Everywhere(In(98, 121), "the glass background uses colours 98..121 only");
  const int band = r.Count(0, 8, kW - 1, 142, In(101, 121));
  const int total = kW * (142 - 8 + 1);
  if (band * 10 < total * 9) {
    r.Fail(
        Format("rows 8..142, which the glass text crosses, are only %d%% in 101..121 "
               "(the tint needs 90%%)",
               band * 100 / total));
  }
  r.Distinct(12);
  // The glass adds (10, 10, 20) to the colour under it, a fixed luma step of 0.176: over
  // a black sky that is a dim slate blue. The rows the text crosses carry enough light
  // of their own for the glass to read bright.
  int dark = 0;
  float under = 0;
  for (int y = 10; y <= 141; ++y) {
    for (int x = 0; x < kW; ++x) {
      under += r.Luma(x, y);
      dark += r.Luma(x, y) < 0.10f;
    }
  }
  const int band_pixels = kW * (141 - 10 + 1);
  under /= band_pixels;
  if (under < 0.18f || dark * 20 > band_pixels) {
    r.Fail(
        Format("rows 10..141 under the glass text average luma %.3f (0.18 needed), %d%% "
               "near black (5%% allowed): the glass would be a dim slate blue",
               under, dark * 100 / band_pixels));
  }
  return r.Take();
}

Faults CheckStrips(const PictureRecord& record) {
  Rules r(6, record);
  r.SixBit();
  r.Pixels(3, 0, 92, kH - 1, In(1, 95), "the left strip (columns 3..92) uses colours 1..95");
  r.Pixels(267, 0, kW - 1, kH - 1, In(1, 95), "the right strip (columns 267..319) uses 1..95");
  const auto gap = [](int v) { return v == 95; };
  r.Pixels(0, 0, 2, kH - 1, gap, "columns 0..2 are colour 95");
  r.Pixels(93, 0, 266, kH - 1, gap, "columns 93..266 are colour 95");
  if (r.Count(3, 0, 92, 198, In(1, 94)) < 2000) r.Fail("the left strip is missing or tiny");
  if (r.Count(267, 0, kW - 1, 198, In(1, 94)) < 2000) r.Fail("the right strip is missing or tiny");
  return r.Take();
}

Faults CheckHiddenLayers(const PictureRecord& record) {
  Rules r(7, record);
  r.SixBit();
  r.Everywhere(In(100, 115), "the hidden layers use values 100 (background) to 115 only");
  r.Black(0, "the only entry the part loads, its frame background");
  r.Layers(100, 1500, "layer of bit");
  return r.Take();
}

Faults CheckSwingingLogo(const PictureRecord& record) {
  Rules r(8, record);
  r.SixBit();
  r.Everywhere([](int v) { return v == 0 || (v >= 15 && v <= 33); },
               "the swinging logo uses colour 0 and 15..33 only");
  const auto blank = [](int v) { return v == 0; };
  r.Pixels(259, 0, kW - 1, kH - 1, blank, "the logo stays in columns 0..258");
  r.Pixels(0, 49, 258, kH - 1, blank, "the logo stays in rows 0..48");
  r.Black(0, "the logo's background, loaded into the DAC");
  if (r.Count(0, 0, 258, 48, In(15, 33)) < 2500) r.Fail("the logo is missing or tiny");
  return r.Take();
}

// Record 9: constraints_dots.cpp.

Faults CheckTorusTile(const PictureRecord& record) {
  Rules r(10, record);
  r.SixBit();
  r.Everywhere(In(0, 199), "the tiled picture uses colours 0..199 only");
  r.Distinct(48);
  // The grey wire torus (luma 0.1..0.95) is drawn over the tiles: the picture stays dark
  // and muted so even its dim back edges read.
  float luma = 0, saturation = 0, brightest = 0;
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      const int v = record.Pixel(x, y);
      const int hi =
          std::max({record.palette[3 * v], record.palette[3 * v + 1], record.palette[3 * v + 2]});
      const int lo =
          std::min({record.palette[3 * v], record.palette[3 * v + 1], record.palette[3 * v + 2]});
      const float l = r.Luma(x, y);
      luma += l;
      brightest = std::max(brightest, l);
      saturation += static_cast<float>(hi - lo) / 63.0f;
    }
  }
  luma /= kW * kH;
  saturation /= kW * kH;
  if (luma > 0.18f)
    r.Fail(Format("mean luma %.3f is above 0.18: too bright for the wireframe", luma));
  if (brightest > 0.50f) {
    r.Fail(Format("a pixel reaches luma %.2f, above 0.50: it outshines the wireframe", brightest));
  }
  if (saturation > 0.20f) {
    r.Fail(
        Format("mean chroma %.3f is above 0.20: the tiles turn into a noisy carpet", saturation));
  }
  // The part zooms the half-size copy (every second pixel): along its rows the cells
  // between two lead (colour 0) runs stay wide enough to read as cells when tiled.
  int runs = 0, run_pixels = 0;
  for (int y = 0; y < kH; y += 2) {
    int run = 0;
    for (int x = 0; x < kW; x += 2) {
      if (record.Pixel(x, y) != 0) {
        ++run;
      } else if (run > 0) {
        ++runs;
        run_pixels += run;
        run = 0;
      }
    }
  }
  if (runs == 0 || run_pixels < 11 * runs) {
    r.Fail(Format("the cells average %.1f pixels across in the half-size copy, under 11",
                  runs ? static_cast<float>(run_pixels) / runs : 0.0f));
  }
  return r.Take();
}

Faults CheckSpaceScene(const PictureRecord& record) {
  Rules r(11, record);
  r.SixBit();
  r.Everywhere(In(0, 252), "the space scene uses colours 0..252 (253 and 254 are the text's)");
  r.Distinct(24);
  // The text band: mostly dark and without busy detail.
  int bright = 0;
  float steps = 0;
  for (int y = 81; y <= 94; ++y) {
    for (int x = 0; x < kW; ++x) {
      bright += r.Luma(x, y) > 0.45f;
      if (x + 1 < kW) steps += std::abs(r.Luma(x, y) - r.Luma(x + 1, y));
    }
  }
  const int band = kW * 14;
  if (bright * 50 > band) r.Fail("rows 81..94 behind the text are too bright (over 2% light)");
  if (steps / band > 0.05f) r.Fail("rows 81..94 behind the text are too busy");
  return r.Take();
}

Faults CheckPortrait(const PictureRecord& record) {
  Rules r(12, record);
  r.SixBit();
  for (int y = 0; y < kH; ++y) {
    for (int x = 171; x < kW; ++x) {
      if (!r.EntryBlack(record.Pixel(x, y))) {
        r.Fail(
            Format("the credit panel (columns 171..319) must show black: colour %d at "
                   "(%d, %d)",
                   record.Pixel(x, y), x, y));
        return r.Take();
      }
    }
  }
  r.Everywhere([](int v) { return v < 240 || v > 250; },
               "colours 240..250 are the credits' and stay unused");
  r.Distinct(32);
  return r.Take();
}

Faults CheckSmallLogo(const PictureRecord& record) {
  Rules r(13, record);
  r.SixBit();
  r.Everywhere([](int v) { return v == 99 || (v >= 101 && v <= 130); },
               "the small logo uses background 99 and colours 101..130 only");
  const auto background = [](int v) { return v == 99; };
  r.Pixels(0, 0, kW - 1, 93, background, "rows 0..93 are background");
  r.Pixels(0, 188, kW - 1, kH - 1, background, "rows 188..199 are background");
  if (r.Count(0, 94, kW - 1, 187, In(101, 130)) < 1500) r.Fail("the logo is missing or tiny");
  return r.Take();
}

Faults CheckTitleWords(const PictureRecord& record) {
  Rules r(14, record);
  r.Everywhere(In(1, 16), "the title uses values 1..16 only");
  r.Layers(1, 1500, "word of bit");
  const auto both = [&](int a, int b) {
    return r.Count(0, 0, kW - 1, kH - 1, [&](int v) {
      const int m = v - 1;
      return v >= 1 && v <= 16 && (m >> a & 1) && (m >> b & 1);
    });
  };
  if (both(0, 1) == 0)
    r.Fail("words 0 and 1 do not overlap (the cross ramp morphs one into the other)");
  if (both(2, 3) == 0) r.Fail("words 2 and 3 do not overlap");
  // Word 1 is shown while the lower band (rows 95..199) is replaced by the small logo.
  r.Pixels(
      0, 95, kW - 1, kH - 1, [](int v) { return v < 1 || v > 16 || !((v - 1) & 2); },
      "word 1 stays in rows 0..94, above the small logo");
  return r.Take();
}

Faults CheckGreenLogo(const PictureRecord& record) {
  Rules r(15, record);
  r.SixBit();
  r.Everywhere(In(0, 59), "the green logo uses colours 0..59 only");
  r.Pixels(
      0, 143, kW - 1, kH - 1, [](int v) { return v == 0; }, "the logo stays in rows 0..142");
  r.Black(0, "the logo's background");
  if (r.Count(0, 0, kW - 1, 142, In(1, 59)) < 4000) r.Fail("the logo is missing or tiny");
  // The credits' top glyph rows land in rows 106..112, above the wave that would erase
  // them; only the logo band's opaque pixels cover them each frame, so colour 0 there
  // leaves a smear of old text under the logo.
  r.Pixels(
      0, 106, kW - 1, 112, [](int v) { return v != 0; },
      "rows 106..112 hold no colour 0 (the band must cover the credits' top rows)");
  // Rows 113..144 are drawn over the red wave with colour 0 transparent: a near-black
  // anti-aliasing fringe there would outline the logo in black on red.
  for (int y = 113; y <= 142; ++y) {
    for (int x = 0; x < kW; ++x) {
      const int v = record.Pixel(x, y);
      const int brightest =
          std::max({record.palette[3 * v], record.palette[3 * v + 1], record.palette[3 * v + 2]});
      if (v != 0 && brightest < 8) {
        r.Fail(
            Format("pixel (%d, %d) in rows 113..142 is near black (colour %d) and would "
                   "show as a dark fringe over the red wave",
                   x, y, v));
        return r.Take();
      }
    }
  }
  return r.Take();
}

Faults CheckBigLogo(const PictureRecord& record) {
  Rules r(16, record);
  r.SixBit();
  r.Everywhere(In(0, 15), "the big logo uses only colours below 16");
  const auto blank = [](int v) { return v == 0; };
  r.Pixels(0, 0, kW - 1, 1, blank, "rows 0..1 are black");
  r.Pixels(0, 47, kW - 1, kH - 1, blank, "rows 47..199 are black");
  r.Black(0, "the background");
  if (r.Count(0, 2, kW - 1, 46, In(1, 15)) < 3000) r.Fail("the logo is missing or tiny");
  return r.Take();
}

Faults CheckRampPicture(const PictureRecord& record) {
  Rules r(17, record);
  r.SixBit();
  r.Everywhere([](int v) { return v == 0 || (v >= 16 && v <= 31); },
               "the ramp picture uses values 0 and 16..31 only");
  const auto entry = [&](int i, int c) { return record.palette[3 * i + c]; };
  if (entry(16, 0) != 0 || entry(16, 1) != 0 || entry(16, 2) != 0)
    r.Fail("entry 16 is not (0, 0, 0)");
  if (entry(31, 0) != 39 || entry(31, 1) != 35 || entry(31, 2) != 24) {
    r.Fail("entry 31 is not (39, 35, 24)");
  }
  for (int i = 17; i <= 31; ++i) {
    for (int c = 0; c < 3; ++c) {
      if (entry(i, c) < entry(i - 1, c)) {
        r.Fail(Format("entries 16..31 are not a rising ramp (entry %d)", i));
        return r.Take();
      }
    }
  }
  // Rotation only shows movement if the picture holds every step of the ramp.
  for (int v = 16; v <= 31; ++v) {
    if (r.Count(0, 0, kW - 1, kH - 1, [&](int p) { return p == v; }) < 200) {
      r.Fail(Format("ramp step %d is (almost) unused: the rotation would not flow", v));
      break;
    }
  }
  // Speckle: a lit pixel whose ramp step jumps by a quarter turn or more against both the
  // next lit pixel to its right and the next one below it (looking past one dithered
  // black pixel). Wall edges jump in one direction only; where the rings grow finer than
  // pixels they jump in every direction, and the rotation turns that into flicker. The
  // tunnel's centre fades to colour 0 before that, so no 32 x 32 block gathers much of it.
  const auto step = [](int a, int b) {
    const int d = std::abs(a - b) % 16;
    return std::min(d, 16 - d);
  };
  const auto next_lit = [&](int x, int y, int dx, int dy) {
    for (int k = 1; k <= 2; ++k) {
      const int xx = x + dx * k, yy = y + dy * k;
      if (xx < kW && yy < kH && record.Pixel(xx, yy) != 0)
        return static_cast<int>(record.Pixel(xx, yy));
    }
    return 0;
  };
  std::vector<int> speckle(kW * kH, 0);
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      const int v = record.Pixel(x, y);
      if (v == 0) continue;
      const int right = next_lit(x, y, 1, 0), down = next_lit(x, y, 0, 1);
      speckle[y * kW + x] = right != 0 && down != 0 && step(v, right) >= 4 && step(v, down) >= 4;
    }
  }
  int worst = 0, worst_x = 0, worst_y = 0;
  for (int y0 = 0; y0 + 32 <= kH; y0 += 8) {
    for (int x0 = 0; x0 + 32 <= kW; x0 += 8) {
      int n = 0;
      for (int y = y0; y < y0 + 32; ++y) {
        for (int x = x0; x < x0 + 32; ++x) n += speckle[y * kW + x];
      }
      if (n > worst) {
        worst = n;
        worst_x = x0;
        worst_y = y0;
      }
    }
  }
  if (worst > 40) {
    r.Fail(
        Format("%d speckled pixels in the 32 x 32 block at (%d, %d), over 40: the rings "
               "alias there instead of fading to colour 0",
               worst, worst_x, worst_y));
  }
  return r.Take();
}

Faults CheckFlagBackground(const PictureRecord& record) {
  Rules r(18, record);
  r.SixBit();
  for (int e : {2, 3, 4}) {
    r.Black(e, "the flag's colour, set by the part");
    r.Unused(e, "the flag's colours");
  }
  r.Unused(255, "the loader skips it and would leave colour 0");
  r.Distinct(32);
  // The flagpole, painted in 225..248: the columns where that ramp fills most of rows
  // 30..165. The flag's top-left corner swings over columns 70..90 from row 38 down, so
  // the pole stands inside that swing and rises above row 38, or the flag flies free.
  int pole_columns = 0, top = kH;
  for (int x = 0; x < kW; ++x) {
    if (r.Count(x, 30, x, 165, In(225, 248)) < 100) continue;
    ++pole_columns;
    if (x < 72 || x > 88) {
      r.Fail(
          Format("the flagpole stands at column %d, outside the flag's hoist columns 72..88", x));
      return r.Take();
    }
    for (int y = 0; y < kH; ++y) {
      if (In(225, 248)(record.Pixel(x, y))) {
        top = std::min(top, y);
        break;
      }
    }
  }
  if (pole_columns < 2)
    r.Fail("no flagpole (colours 225..248) in the flag's hoist columns 72..88");
  else if (top > 36)
    r.Fail(Format("the flagpole's top (row %d) is below the flag's highest corner", top));
  return r.Take();
}

// Records 19 and 20: constraints_christmas.cpp.

Faults CheckWater(const PictureRecord& record) {
  Rules r(21, record);
  r.SixBit();
  r.Everywhere(In(0, 100), "the water picture uses colours 0..100 only");
  r.Distinct(24);
  // The letters, orange (63, 22..48, 0) at luma 0.51..0.75, ride rows 80..137: the sky
  // and the sun behind them stay darker, or the letters dissolve where they cross.
  for (int y = 80; y <= 137; ++y) {
    for (int x = 0; x < kW; ++x) {
      if (r.Luma(x, y) > 0.45f) {
        r.Fail(
            Format("pixel (%d, %d) behind the letters has luma %.2f, above 0.45: the "
                   "orange letters lose their contrast there",
                   x, y, r.Luma(x, y)));
        return r.Take();
      }
    }
  }
  return r.Take();
}

Faults CheckExtra(int index, const PictureRecord& record) {
  Rules r(index, record);
  r.SixBit();
  r.Distinct(16);
  return r.Take();
}

Faults CheckRecord(int index, Store store) {
  if (store.size() != driver::kPictureCount) return {"the store does not hold 24 records"};
  const PictureRecord& rec = store[index];
  switch (index) {
    case 0:
      return CheckCaptions(rec);
    case 1:
    case 2:
    case 3:
    case 4:
      return CheckSwingFrame(index, store);
    case 5:
      return CheckGlassBackground(rec);
    case 6:
      return CheckStrips(rec);
    case 7:
      return CheckHiddenLayers(rec);
    case 8:
      return CheckSwingingLogo(rec);
    case 9:
      return CheckDotBackground(store);
    case 10:
      return CheckTorusTile(rec);
    case 11:
      return CheckSpaceScene(rec);
    case 12:
      return CheckPortrait(rec);
    case 13:
      return CheckSmallLogo(rec);
    case 14:
      return CheckTitleWords(rec);
    case 15:
      return CheckGreenLogo(rec);
    case 16:
      return CheckBigLogo(rec);
    case 17:
      return CheckRampPicture(rec);
    case 18:
      return CheckFlagBackground(rec);
    case 19:
      return CheckChristmasLower(store);
    case 20:
      return CheckChristmasUpper(store);
    case 21:
      return CheckWater(rec);
    case 22:
    case 23:
      return CheckExtra(index, rec);
    default:
      return {Format("record %d: no such record (0..23)", index)};
  }
}

Faults CheckStore(Store store) {
  Faults all;
  for (int i = 0; i < driver::kPictureCount; ++i) {
    Faults f = CheckRecord(i, store);
    all.insert(all.end(), f.begin(), f.end());
    if (store.size() != driver::kPictureCount) break;
  }
  return all;
}

}  // namespace forge
