// The per-record rules. Each names the record and what is wrong, with the first offending
// pixel or entry so a painter can find it.
#include "forge/constraints.h"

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

Faults CheckDotBackground(const PictureRecord& record) {
  Rules r(9, record);
  r.SixBit();
  r.Everywhere([](int v) { return (v >= 40 && v <= 79) || (v >= 143 && v <= 147); },
               "the dot background uses colours 40..79 and 143..147 only");
  r.Distinct(16);
  return r.Take();
}

Faults CheckTorusTile(const PictureRecord& record) {
  Rules r(10, record);
  r.SixBit();
  r.Everywhere(In(0, 199), "the tiled picture uses colours 0..199 only");
  r.Distinct(48);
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
  return r.Take();
}

// Records 19 and 20: constraints_christmas.cpp.

Faults CheckWater(const PictureRecord& record) {
  Rules r(21, record);
  r.SixBit();
  r.Everywhere(In(0, 100), "the water picture uses colours 0..100 only");
  r.Distinct(24);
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
      return CheckDotBackground(rec);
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
