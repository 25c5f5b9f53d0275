// Record 12: a stylised portrait for the credits part, head and shoulders turned a little
// to the left, in the left 171 columns: dark hair with a sheen, a softly lit face shaded
// from a height field (light from the upper left), a red garment with gold trim and a gold
// pattern, on a dark gradient. Columns 171..319 are colour 0 (black), the credits' panel;
// the credit colours 240..250 are not used.
#include <cmath>

#include "forge/scenes/noise.h"
#include "forge/scenes/paint.h"
#include "forge/scenes/scenes.h"

namespace forge {

using namespace scenes;

namespace {

constexpr int kBack = 1, kBackN = 24;
constexpr int kSkin = 25, kSkinN = 40;
constexpr int kHair = 65, kHairN = 24;
constexpr int kLips = 89, kLipsN = 16;
constexpr int kWhite = 105, kWhiteN = 8;
constexpr int kIris = 113, kIrisN = 12;
constexpr int kCloth = 125, kClothN = 32;
constexpr int kGold = 157, kGoldN = 32;
constexpr int kPanelX = 171;

// Display units: u across (one per column), w down (1.2 per row, the pixel's height).
constexpr float kCx = 84, kCw = 100;       // head centre
constexpr float kHalfW = 26, kHalfH = 35;  // head half-width and half-height
constexpr float kTurn = -4;                // features shift left: a three-quarter turn
constexpr float kEyeW = 92, kLeftEyeU = kCx + kTurn - 12.5f, kRightEyeU = kCx + kTurn + 12.0f;

// Screen to model: the figure is modelled at one size and drawn kScale larger, its head
// centred at column kCx.
constexpr float kScale = 1.22f, kScreenCw = 92;
void Model(int x, int y, float* u, float* w) {
  *u = kCx + (x + 0.5f - kCx) / kScale;
  *w = kCw + ((y + 0.5f) * 1.2f - kScreenCw) / kScale;
}

float Gauss(float du, float dw, float su, float sw) {
  return std::exp(-(du * du) / (su * su) - (dw * dw) / (sw * sw));
}

// The face as a height field: an egg narrowing to the chin, with brow, nose, cheeks,
// eye sockets, lips and chin modelled by soft bumps. Returns < 0 outside the face.
float FaceHeight(float u, float w) {
  float t = (w - kCw) / kHalfH;
  float half = kHalfW * (1.0f - 0.28f * std::pow(std::fmax(0.0f, t), 2.2f)) *
               (1.0f - 0.06f * std::fmax(0.0f, -t));
  float nu = (u - kCx - kTurn * 0.3f) / half;
  float r2 = nu * nu + t * t;
  if (r2 >= 1) return -1;
  float h = std::sqrt(1 - r2);
  float fu = u - (kCx + kTurn);
  h += 0.10f * Gauss(fu + 2.0f, w - 108, 3.2f, 9);        // nose ridge
  h += 0.08f * Gauss(fu + 3.0f, w - 111, 4.0f, 3.0f);     // nose tip
  h -= 0.10f * Gauss(u - kLeftEyeU, w - kEyeW, 8, 4.5f);  // eye sockets
  h -= 0.09f * Gauss(u - kRightEyeU, w - kEyeW, 8, 4.5f);
  h += 0.05f * Gauss(fu, w - 84, 20, 3.0f);              // brow
  h += 0.06f * Gauss(u - kLeftEyeU + 2, w - 104, 7, 5);  // cheeks
  h += 0.06f * Gauss(u - kRightEyeU - 2, w - 104, 7, 5);
  h += 0.05f * Gauss(fu, w - 122.5f, 8, 3.2f);  // lips
  h += 0.05f * Gauss(fu, w - 131, 6, 3.0f);     // chin
  return h;
}

float FaceLight(float u, float w) {
  const float e = 0.5f;
  float h = FaceHeight(u, w);
  float hx = FaceHeight(u + e, w), hy = FaceHeight(u, w + e);
  // At the rim, step back inside so the slope stays that of the surface.
  if (hx < 0) hx = 2 * h - std::fmax(0.0f, FaceHeight(u - e, w));
  if (hy < 0) hy = 2 * h - std::fmax(0.0f, FaceHeight(u, w - e));
  float nx = -(hx - h) / e * 26, ny = -(hy - h) / e * 26, nz = 1;
  float len = std::sqrt(nx * nx + ny * ny + nz * nz);
  float d = (-0.5f * nx - 0.55f * ny + 0.67f * nz) / len;
  float wrap = Clamp01(0.35f + 0.65f * d);
  float rim = 0.72f + 0.28f * Smoothstep(0.0f, 0.35f, h);  // the cheek turns away at the edge
  return Clamp01((0.1f + 0.88f * std::pow(wrap, 1.6f)) * rim);
}

// The head of hair: a mass behind the face falling to the shoulders.
bool InHair(float u, float w) {
  float du = (u - kCx + 2) / 36.0f, dw = (w - 88) / 44.0f;
  if (du * du + dw * dw < 1) return true;
  // Long hair down both sides to the shoulders.
  float side = std::fabs(u - kCx + 1);
  float ends = 184 - 0.3f * side + 6 * (Fbm(u * 0.35f, 3, 2, 241) - 0.5f);
  return w > 88 && w < ends && side < 36 - (w - 88) * 0.04f && side > 8;
}

// The lower edge of the fringe over the forehead, swept from a parting at the left.
float Hairline(float u) {
  return 76 + 6 * std::sin((u - (kCx - 26)) / 52 * kPi) * 0.6f +
         5 * std::fabs((u - (kCx - 12)) / 30) + 2.5f * (Fbm(u * 0.45f, 1, 2, 231) - 0.5f);
}
bool InFringe(float u, float w) {
  return w < Hairline(u);
}

uint8_t HairShade(int x, int y, float u, float w) {
  // Strands flow down and outwards; a sheen band arcs over the crown, brighter on the left.
  float angle = std::atan2(u - kCx, 40.0f);
  float strand = Fbm(angle * 22 + u * 0.05f, w * 0.03f, 4, 211);
  float r = std::hypot((u - kCx) / 36.0f, (w - 88) / 44.0f);
  float sheen = std::exp(-std::pow((r - 0.72f) / 0.1f, 2.0f)) * Smoothstep(kCx + 20, kCx - 20, u) *
                Smoothstep(74, 58, w);
  float t = 0.18f + 0.35f * (strand - 0.4f) + 0.55f * sheen * (0.6f + 0.8f * strand);
  t *= 1.0f - 0.35f * Smoothstep(100, 160, w);
  return RampDithered(kHair, kHairN, t, x, y);
}

void PaintEye(driver::PictureRecord& r, float cu, float width, float look) {
  const float half_h = 4.0f;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < kPanelX; ++x) {
      float u, w;
      Model(x, y, &u, &w);
      if (std::fabs(w - kEyeW) > 8 || std::fabs(u - cu) > width + 3) continue;
      float du = (u - cu) / width, dw = w - kEyeW;
      if (std::fabs(du) > 1.15f) continue;
      float upper = -half_h * std::pow(std::fmax(0.0f, 1 - du * du), 0.7f) - 0.4f * du;
      float lower = half_h * 0.7f * std::pow(std::fmax(0.0f, 1 - du * du), 0.9f);
      // The upper lid line and a lash flick at the outer corner.
      bool lid = dw >= upper - 1.5f && dw < upper + 0.3f && std::fabs(du) < 1.08f;
      bool flick =
          du < -0.85f && du > -1.15f && dw > upper - 2.2f - (-du - 0.85f) * 5 && dw < upper + 0.2f;
      if (std::fabs(du) <= 1 && dw >= upper + 0.3f && dw <= lower) {
        float iu = u - (cu + look), iw = w - (kEyeW + 0.2f);
        float id = std::hypot(iu, iw);
        if (id < 2.7f) {
          uint8_t v =
              RampDithered(kIris, kIrisN, 0.85f - id * 0.22f + (iw > 0 ? 0.15f : -0.25f), x, y);
          if (id < 1.2f) v = kIris;  // pupil
          if (iu < -0.2f && iu > -1.5f && iw < -0.3f && iw > -1.6f) v = kWhite + kWhiteN - 1;
          r.Pixel(x, y) = v;
        } else {
          float t =
              0.85f - 0.4f * Clamp01((upper + 2.5f - dw) / 2.5f + 0.5f) - 0.25f * std::fabs(du);
          r.Pixel(x, y) = RampDithered(kWhite, kWhiteN, t, x, y);
        }
      } else if (lid || (du < 0 && flick)) {
        r.Pixel(x, y) = RampNearest(kHair, kHairN, 0.04f);
      }
    }
  }
}

void PaintBrow(driver::PictureRecord& r, float cu, float width, float tilt) {
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < kPanelX; ++x) {
      float u, w;
      Model(x, y, &u, &w);
      float du = (u - cu) / width;
      if (std::fabs(w - kEyeW + 10) > 6) continue;
      if (std::fabs(du) > 1) continue;
      float centre = kEyeW - 8.8f - 2.2f * (1 - du * du) + tilt * du;
      float thick = 1.5f * (1 - 0.6f * std::fabs(du + 0.3f));
      if (std::fabs(w - centre) < thick) r.Pixel(x, y) = RampDithered(kHair, kHairN, 0.12f, x, y);
    }
  }
}

}  // namespace

void PaintPortrait(driver::PictureRecord& record) {
  record.pixels.fill(0);
  record.palette.fill(0);
  SetRamp(record, kBack, kBackN,
          {{0.0f, Hex(0x030308)},
           {0.45f, Hex(0x141a36)},
           {0.7f, Hex(0x2e3a5c)},
           {1.0f, Hex(0xd8c8a8)}});
  SetRamp(record, kSkin, kSkinN,
          {{0.0f, Hex(0x2a120e)},
           {0.3f, Hex(0x84463a)},
           {0.6f, Hex(0xd49878)},
           {0.85f, Hex(0xf0ceb2)},
           {1.0f, Hex(0xfce6d2)}});
  SetRamp(record, kHair, kHairN,
          {{0.0f, Hex(0x020104)},
           {0.4f, Hex(0x1a1220)},
           {0.75f, Hex(0x4a3a5a)},
           {1.0f, Hex(0xa0a0c8)}});
  SetRamp(record, kLips, kLipsN,
          {{0.0f, Hex(0x3a0810)}, {0.6f, Hex(0xb02838)}, {1.0f, Hex(0xf49090)}});
  SetRamp(record, kWhite, kWhiteN, {{0.0f, Hex(0x4a3c44)}, {1.0f, Hex(0xf0ecec)}});
  SetRamp(record, kIris, kIrisN,
          {{0.0f, Hex(0x050304)}, {0.6f, Hex(0x4a2a12)}, {1.0f, Hex(0x9a6a38)}});
  SetRamp(record, kCloth, kClothN,
          {{0.0f, Hex(0x140204)},
           {0.45f, Hex(0x8a0a18)},
           {0.8f, Hex(0xe02c3c)},
           {1.0f, Hex(0xff9a88)}});
  SetRamp(record, kGold, kGoldN,
          {{0.0f, Hex(0x2a1602)},
           {0.45f, Hex(0xa06a10)},
           {0.8f, Hex(0xffd050)},
           {1.0f, Hex(0xfffce0)}});

  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < kPanelX; ++x) {
      float u, w;
      Model(x, y, &u, &w);
      const float su_screen = x + 0.5f, sw_screen = (y + 0.5f) * 1.2f;
      // Background: a glow behind the head fading into the dark, and into the panel.
      float glow = 0.85f - std::hypot((su_screen - 70) / 120.0f, (sw_screen - 80) / 150.0f) * 1.1f;
      float back = (glow * Smoothstep(171, 130, su_screen) + 0.05f) * 0.7f;
      // A pale full moon behind the head frames the face.
      float moon = std::hypot(su_screen - 104, sw_screen - 84) / 58.0f;
      if (moon < 1) {
        float haze = Fbm(su_screen * 0.04f, sw_screen * 0.04f, 4, 251);
        back = 0.86f + 0.12f * (1 - moon * moon) - 0.1f * Smoothstep(0.5f, 0.7f, haze);
      } else {
        back += 0.22f * std::exp(-(moon - 1) * 6);
      }
      uint8_t v = RampDithered(kBack, kBackN, back, x, y);
      if (InHair(u, w)) v = HairShade(x, y, u, w);
      // Neck, shadowed under the jaw.
      float neck = std::fabs(u - (kCx + kTurn * 0.5f));
      if (w > 118 && w < 175 && neck < 14.0f + std::fmax(0.0f, w - 146) * 0.5f) {
        float t = 0.5f - 0.3f * (u - kCx) / 12 - 0.4f * Smoothstep(146, 132, w);
        v = RampDithered(kSkin, kSkinN, t, x, y);
      }
      // Shoulders and the garment.
      float su = (u - kCx) / 70.0f;
      float shoulder = 147 + 26 * Smoothstep(0.14f, 0.9f, std::fabs(su)) +
                       40 * Smoothstep(0.95f, 1.15f, std::fabs(su));
      if (w > shoulder && std::fabs(su) < 1.15f) {
        float fold = 0.1f * std::sin(u * 0.21f + std::sin(w * 0.05f) * 2) +
                     0.08f * (Fbm(u * 0.06f, w * 0.04f, 3, 221) - 0.5f);
        float t = 0.6f - 0.3f * su - 0.2f * Smoothstep(0.6f, 1.0f, std::fabs(su)) + fold;
        // Gold pattern: small rosettes on a staggered grid.
        float gu = u / 15.0f, gw = w / 15.0f + (static_cast<int>(std::floor(u / 15.0f)) & 1) * 0.5f;
        float pu = gu - std::floor(gu) - 0.5f, pw = gw - std::floor(gw) - 0.5f;
        float pr = std::hypot(pu, pw);
        // A ring with a centre pearl: a brocade roundel.
        float petals = 0.24f;
        if ((pr < petals && pr > 0.16f) || pr < 0.07f) {
          v = RampDithered(kGold, kGoldN, 0.35f + 0.5f * (1 - pr / petals) + 0.6f * (t - 0.5f), x,
                           y);
        } else {
          v = RampDithered(kCloth, kClothN, t, x, y);
        }
        // Collar band and the diagonal opening, both trimmed in gold.
        float collar = std::fabs(u - kCx);
        bool collar_band = w < 156 - 4 * (collar / 18) * (collar / 18) && collar < 18;
        float diag = (u - kCx - 6) - (w - 158) * 0.9f;
        if (collar_band || (w > 157 && std::fabs(diag) < 2.4f && u > kCx)) {
          v = RampDithered(kGold, kGoldN,
                           0.75f - 0.3f * (u - kCx) / 40 - 0.2f * std::fabs(diag) / 2.4f, x, y);
        }
      }
      if (InHair(u, w) && w > 150 && std::fabs(u - kCx) > 16) v = HairShade(x, y, u, w);
      // The face.
      if (FaceHeight(u, w) >= 0 && w > 64) {
        // The fringe shades the forehead just under it.
        float shade = 1.0f - 0.35f * Smoothstep(7, 0, w - Hairline(u));
        // The nose casts a soft shadow to its right and catches light along its ridge.
        float fu = u - (kCx + kTurn);
        shade *= 1.0f - 0.3f * Gauss(fu - 0.5f, w - 107, 2.2f, 6.5f);
        float ridge = 0.1f * Gauss(fu + 3.2f, w - 104, 1.1f, 6.0f);
        v = RampDithered(kSkin, kSkinN, FaceLight(u, w) * shade + ridge, x, y);
      }
      bool temple = std::fabs(u - kCx + 1) > 20.5f - (w - 80) * 0.12f && w < 96;
      if (InHair(u, w) && (InFringe(u, w) || temple) && w < 100) v = HairShade(x, y, u, w);
      record.Pixel(x, y) = v;
    }
  }
  // A gold hairpin with a red jewel above the right temple, and two beads hanging from it.
  struct Bead {
    float u, w, r;
    bool jewel;
  };
  const Bead kPin[] = {
      {kCx + 22, 70, 5.0f, true}, {kCx + 25, 80, 1.8f, false}, {kCx + 28, 87, 1.8f, false}};
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < kPanelX; ++x) {
      float u, w;
      Model(x, y, &u, &w);
      for (const Bead& b : kPin) {
        float du = (u - b.u) / b.r, dw = (w - b.w) / b.r, d = std::hypot(du, dw);
        if (d >= 1) continue;
        float nz = std::sqrt(1 - d * d);
        float light = Clamp01(-0.5f * du - 0.5f * dw + 0.7f * nz);
        bool stone = b.jewel && d < 0.45f;
        record.Pixel(x, y) = stone ? RampDithered(kLips, kLipsN, 0.3f + 0.7f * light, x, y)
                                   : RampDithered(kGold, kGoldN, 0.15f + 0.85f * light, x, y);
      }
    }
  }
  PaintBrow(record, kLeftEyeU - 0.5f, 8.2f, 0.8f);
  PaintBrow(record, kRightEyeU + 0.5f, 8.8f, -0.8f);
  PaintEye(record, kLeftEyeU, 6.0f, -1.0f);
  PaintEye(record, kRightEyeU, 6.8f, -1.0f);
  // Nostrils and the shadow under the nose.
  const float nose_u = kCx + kTurn - 3;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < kPanelX; ++x) {
      float u, w;
      Model(x, y, &u, &w);
      float d1 = std::hypot((u - (nose_u - 3.2f)) / 1.6f, (w - 113.2f) / 1.0f);
      float d2 = std::hypot((u - (nose_u + 3.4f)) / 1.6f, (w - 113.2f) / 1.0f);
      if (d1 < 1 || d2 < 1) record.Pixel(x, y) = RampNearest(kSkin, kSkinN, 0.1f);
    }
  }
  // Lips: a cupid's bow above, a fuller lower lip catching the light.
  const float mouth_u = kCx + kTurn - 1.5f, mouth_w = 123;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < kPanelX; ++x) {
      float u, w;
      Model(x, y, &u, &w);
      float du = (u - mouth_u) / 9.5f;
      if (std::fabs(du) >= 1) continue;
      float bow = 2.6f * (1 - du * du) - 0.9f * std::exp(-du * du * 40);
      float top = mouth_w - bow - 0.3f, bottom = mouth_w + 3.6f * std::pow(1 - du * du, 0.8f);
      if (w < top || w > bottom) continue;
      float t;
      if (std::fabs(w - mouth_w) < 0.6f) {
        t = 0.05f;
      } else if (w < mouth_w) {
        t = 0.35f - 0.15f * du;
      } else {
        float k = (w - mouth_w) / (bottom - mouth_w);
        t = 0.5f + 0.4f * std::exp(-std::pow((k - 0.35f) / 0.25f, 2.0f)) * (1 - std::fabs(du)) -
            0.15f * du;
      }
      record.Pixel(x, y) = RampDithered(kLips, kLipsN, t, x, y);
    }
  }
}

}  // namespace forge
