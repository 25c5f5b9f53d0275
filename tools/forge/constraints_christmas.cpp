// The rules of the two Christmas records (19 lower, 20 upper). They are checked on the
// 320x400 screen the snow part composes from them, and by letting snow fall on it the
// way the part does: the snow must reach the village and settle on its ledges.
#include "forge/constraint_rules.h"
#include "forge/constraints.h"

namespace forge {

using namespace forge::rules;

namespace {

constexpr int kUpperRow = 20, kLowerRow = 210;  // where the part loads records 20 and 19
// Screen rows 0..99 are sky (the moon, the tops of spire and trees), rows 100..299 the
// village's roofs and trees, rows 300..399 the ground and the banner in front of it.
constexpr int kRoofRow = 100, kGroundRow = 300;
constexpr uint8_t kFlake = 254, kWall = 255;

// The part's single page as the snow sees it: columns 0..321 (walls at 0 and 321),
// rows 0..399, 0 where a flake may pass.
struct Screen {
  static constexpr int kWidth = 322, kHeight = 400;
  std::array<uint8_t, kWidth * kHeight> pixel{};
  uint8_t& At(int x, int y) { return pixel[y * kWidth + x]; }
  bool Free(int x, int y) const {
    return x >= 0 && x < kWidth && y >= 0 && y < kHeight && pixel[y * kWidth + x] == 0;
  }
};

// The lower picture at row 210 (its rows past 399 cut off), the upper over it at row 20,
// colour 0 transparent in both, inside the two walls.
Screen Compose(Store store) {
  Screen s;
  const auto draw = [&](const PictureRecord& r, int top) {
    for (int y = 0; y < kH && top + y < Screen::kHeight; ++y) {
      for (int x = 0; x < kW; ++x) {
        if (r.Pixel(x, y) != 0) s.At(x, top + y) = r.Pixel(x, y);
      }
    }
  };
  draw(store[19], kLowerRow);
  draw(store[20], kUpperRow);
  for (int y = 0; y < Screen::kHeight; ++y) s.At(0, y) = s.At(321, y) = kWall;
  return s;
}

// The part's snowfall (drift, fall, slide) for its 3,200 releases, then long enough for
// every tracked flake to come to rest; a fixed-seed generator keeps the check repeatable.
// Returns the screen with the settled snow in colour 254.
Screen Snowfall(Screen s) {
  uint32_t seed = 1994;
  const auto random = [&](int n) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 16) % static_cast<uint32_t>(n));
  };
  struct Flake {
    int x = 0, y = 400;
  };
  std::array<Flake, 500> flakes{};
  int slot = 0;
  for (int frame = 1; frame <= 3200 + 500; ++frame) {
    slot = slot % 500 + 1;
    if (frame <= 3200) flakes[slot - 1] = {2 + random(316), 0};
    for (Flake& f : flakes) {
      if (f.y >= 400) continue;
      s.At(f.x, f.y) = 0;
      if (f.y < 399) {
        const int d = random(3) - 1;
        if (s.Free(f.x + d, f.y) && s.Free(f.x, f.y + 1) && f.x + d >= 0 && f.x + d <= 319) {
          f.x += d;
        }
        if (s.Free(f.x, f.y + 1)) {
          ++f.y;
        } else {
          if (s.Free(f.x - 1, f.y + 1) && s.Free(f.x + 1, f.y + 1)) {
            ++f.y;
            f.x += random(2) ? 1 : -1;
          } else if (s.Free(f.x - 1, f.y + 1)) {
            --f.x;
          }
          if (s.Free(f.x + 1, f.y + 1)) ++f.x;
        }
      }
      s.At(f.x, f.y) = kFlake;
    }
  }
  return s;
}

struct Settled {
  int sky = 0, roofs = 0, ground = 0;  // snow in the three bands of the screen
  int total() const { return sky + roofs + ground; }
};

Settled WhereSnowSettles(Store store) {
  const Screen s = Snowfall(Compose(store));
  Settled n;
  for (int y = 0; y < Screen::kHeight; ++y) {
    for (int x = 0; x < Screen::kWidth; ++x) {
      if (s.pixel[y * Screen::kWidth + x] != kFlake) continue;
      (y < kRoofRow ? n.sky : y < kGroundRow ? n.roofs : n.ground) += 1;
    }
  }
  return n;
}

// Entry `v` looks like the sky's entry 0: snow would pile on what seems to be open sky.
bool LooksLikeSky(const PictureRecord& r, int v) {
  for (int c = 0; c < 3; ++c) {
    if (std::abs(r.palette[3 * v + c] - r.palette[c]) > 3) return false;
  }
  return true;
}

void NothingLooksLikeSky(Rules& r) {
  const PictureRecord& record = r.record();
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      const int v = record.Pixel(x, y);
      if (v != 0 && LooksLikeSky(record, v)) {
        r.Fail(
            Format("colour %d at (%d, %d) looks like the sky (entry 0) but stops the snow: "
                   "paint open sky in colour 0",
                   v, x, y));
        return;
      }
    }
  }
}

}  // namespace

Faults CheckChristmasLower(Store store) {
  Rules r(19, store[19]);
  r.SixBit();
  if (!SamePalette(store[19], store[20])) r.Fail("its palette differs from record 20's");
  r.Unused(kFlake, "the snowflakes' colour");
  NothingLooksLikeSky(r);
  r.Distinct(16);
  // The village's roofs and trees hold snow (they do not shed it all to the ground), and
  // snow reaches the ground and the banner too.
  const Settled n = WhereSnowSettles(store);
  if (n.roofs * 4 < n.total()) {
    r.Fail(
        Format("only %d of %d settled flakes rest on the roofs and trees (screen rows "
               "100..299): give them flat or gently sloped tops",
               n.roofs, n.total()));
  }
  if (n.ground * 10 < n.total()) {
    r.Fail(Format("only %d of %d settled flakes reach the ground (screen rows 300..399)", n.ground,
                  n.total()));
  }
  return r.Take();
}

Faults CheckChristmasUpper(Store store) {
  const PictureRecord& record = store[20];
  Rules r(20, record);
  r.SixBit();
  if (record.palette[3 * 255] != 63 || record.palette[3 * 255 + 1] != 63 ||
      record.palette[3 * 255 + 2] != 63) {
    r.Fail("palette entry 255 (the walls) is not white");
  }
  r.Unused(kFlake, "the snowflakes' colour");
  // Entry 0 is the sky and what the closing wipe leaves on the whole screen.
  const int red = record.palette[0], green = record.palette[1], blue = record.palette[2];
  if (blue < 10 || blue > 40 || red + 6 > blue || green + 6 > blue) {
    r.Fail(Format("palette entry 0 (%d, %d, %d), the sky, is not a deep night blue", red, green,
                  blue));
  }
  NothingLooksLikeSky(r);
  // The top of the sky is open: snow starts falling there.
  const int open = r.Count(0, 0, kW - 1, 29, [](int v) { return v == 0; });
  if (open * 100 < kW * 30 * 95) {
    r.Fail(
        Format("rows 0..29, the top of the sky, are only %d%% colour 0: snow would pile "
               "there instead of falling",
               open * 100 / (kW * 30)));
  }
  // A clear path: the snow falls past the sky to the village.
  const Settled n = WhereSnowSettles(store);
  if (n.sky * 5 > n.total()) {
    r.Fail(
        Format("%d of %d settled flakes stop in screen rows 0..99: the sky holds the snow "
               "back from the village",
               n.sky, n.total()));
  }
  r.Distinct(16);
  return r.Take();
}

}  // namespace forge
