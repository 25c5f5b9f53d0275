// The village's buildings: houses with snowy gables, chimneys and lit windows, and the
// church with its nave, tower, clock and spire. Every sill, ledge and roof is a place for
// falling snow to settle.
#include "forge/scenes/village_painter.h"

namespace forge::scenes::village {

void Window(Painter& p, float u0, float v0, float w, float h, bool arched) {
  // Warm light with a brighter centre, dark timber bars, and a snowy sill below.
  float cu = u0 + w / 2, cv = v0 + h / 2;
  p.Fill(
      u0 - 1, v0 - w / 2 - 1, u0 + w + 1, v0 + h + 1,
      [=](float u, float v) {
        if (u < u0 || u >= u0 + w || v >= v0 + h) return false;
        if (v >= v0) return true;
        if (!arched) return false;
        float du = (u - cu) / (w / 2), dv = (v - v0) / (w / 2);
        return du * du + dv * dv <= 1;
      },
      [=](int x, int y, float u, float v) {
        if (std::fabs(u - cu) < 0.8f || std::fabs(v - cv) < 0.6f)
          return RampNearest(kTimber, kN16, 0.15f);
        float d = std::hypot((u - cu) / w, (v - cv) / h);
        return RampDithered(kWindow, kN16, 0.95f - d * 0.9f, x, y);
      });
  p.Rect(u0 - 1.5f, v0 + h, u0 + w + 1.5f, v0 + h + 1.8f, SnowCap(v0 + h, 1.8f));
}

void PaintHouse(Painter& p, const House& h) {
  float g = Ground((h.left + h.right) / 2) + 2;
  float cu = (h.left + h.right) / 2, half = (h.right - h.left) / 2 + 5;
  // Wall: lit from the left, a soft glow around the windows painted on top later.
  p.Rect(h.left, h.wall_top - 1, h.right, g, [=](int x, int y, float u, float v) {
    float t = 0.62f - 0.25f * (u - h.left) / (h.right - h.left);
    if (h.wall == kBrick && (static_cast<int>(v / 2.0f) % 2 == 0 ? std::fmod(u, 6.0f) < 0.7f
                                                                 : std::fmod(u + 3, 6.0f) < 0.7f))
      t -= 0.2f;
    if (h.wall == kBrick && std::fmod(v, 2.0f) < 0.6f) t -= 0.2f;
    if (h.wall == kTimber && std::fmod(u - h.left, 9.0f) < 1.2f) t -= 0.25f;
    t += 0.08f * (Fbm(u * 0.3f, v * 0.3f, 2, 5) - 0.5f);
    return RampDithered(h.wall, kN16, t, x, y);
  });
  // Gable: wall inside, tiles along the slopes, snow on top.
  float rise = h.wall_top - h.peak;
  auto slope_v = [=](float u) { return h.peak + rise * std::fabs(u - cu) / half; };
  p.Fill(
      cu - half, h.peak - 1, cu + half, h.wall_top + 2,
      [=](float u, float v) { return v >= slope_v(u) && v < h.wall_top + 1.5f; },
      [=](int x, int y, float u, float v) {
        float depth = v - slope_v(u);
        if (depth < 3.2f)
          return RampDithered(kSnow, kSnowN, 0.95f - depth * 0.1f - (u > cu) * 0.2f, x, y);
        if (depth < 6.5f || v > h.wall_top - 0.5f)
          return RampDithered(kTile, kN16, 0.55f - (u > cu) * 0.25f - (depth - 3.2f) * 0.04f, x, y);
        if (u < h.left + 0.5f || u > h.right - 0.5f) return uint8_t{0};
        return RampDithered(h.wall, kN16, 0.55f - 0.2f * (u - h.left) / (h.right - h.left), x, y);
      });
  // The overhang beyond the walls that lies under no roof stays sky.
  // Chimney on the left slope, with a snow cap.
  float chim_u = cu - half * 0.5f, chim_top = slope_v(chim_u) - 9;
  p.Rect(chim_u - 3, chim_top, chim_u + 3, slope_v(chim_u + 3) + 1,
         [=](int x, int y, float u, float) {
           return RampDithered(kBrick, kN16, 0.5f - (u - chim_u) * 0.05f, x, y);
         });
  p.Rect(chim_u - 4, chim_top - 2.5f, chim_u + 4, chim_top, SnowCap(chim_top - 2.5f, 2.5f));
  // Windows and a door; a taller house gets a second storey of windows.
  float w = (h.right - h.left) * 0.18f, wh = w * 1.1f;
  for (float row = h.wall_top + 7; row + wh < g - 6; row += wh + 6) {
    Window(p, h.left + (h.right - h.left) * 0.14f, row, w, wh, false);
    Window(p, h.right - (h.right - h.left) * 0.14f - w, row, w, wh, false);
  }
  p.Rect(cu - 4, g - 16, cu + 4, g, [=](int x, int y, float u, float) {
    return RampDithered(kTimber, kN16, 0.35f - (u - cu) * 0.02f, x, y);
  });
  p.Rect(cu - 5, g - 17.5f, cu + 5, g - 16, SnowCap(g - 17.5f, 1.5f));
  // Round window in the gable.
  p.Fill(
      cu - 3, h.wall_top - 12, cu + 3, h.wall_top - 4,
      [=](float u, float v) {
        return std::hypot(u - cu, v - (h.wall_top - 7.5f)) < 2.6f && rise > 14;
      },
      Ramp(kWindow, kN16, 0.8f));
}

void PaintChurch(Painter& p) {
  const float tl = 196, tr = 226, ttop = 98;
  float g = Ground(240) + 2;
  // Nave along the street, its snowy roof long and shallow.
  const float nave_end = 282;
  p.Rect(tr, 160, nave_end, g, [=](int x, int y, float u, float v) {
    float t =
        0.5f - 0.15f * (u - tr) / (nave_end - tr) + 0.1f * (Fbm(u * 0.25f, v * 0.4f, 3, 15) - 0.5f);
    if (std::fmod(v, 4.0f) < 0.6f) t -= 0.12f;
    return RampDithered(kStone, kStoneN, t, x, y);
  });
  p.Fill(
      tr - 2, 140, nave_end + 4, 162,
      [=](float u, float v) {
        float top = 146 + std::fmax(0.0f, (u - nave_end + 4)) * 1.2f;
        return v >= top && v < 162 && u < nave_end + 4;
      },
      [=](int x, int y, float, float v) {
        if (v < 152) return RampDithered(kSnow, kSnowN, 0.93f - (v - 146) * 0.05f, x, y);
        return RampDithered(kSlate, kN16, 0.45f - (v - 152) * 0.03f, x, y);
      });
  for (int i = 0; i < 3; ++i) Window(p, 236 + i * 16, 172, 7, 14, true);
  // Tower with a ledge, belfry, clock and a slate spire crowned by a star.
  p.Rect(tl, ttop, tr, g, [=](int x, int y, float u, float v) {
    float t = 0.62f - 0.3f * (u - tl) / (tr - tl) + 0.1f * (Fbm(u * 0.25f, v * 0.4f, 3, 17) - 0.5f);
    if (std::fmod(v, 4.0f) < 0.6f) t -= 0.12f;
    return RampDithered(kStone, kStoneN, t, x, y);
  });
  p.Rect(tl - 3, ttop - 2, tr + 3, ttop + 2, [=](int x, int y, float u, float v) {
    if (v < ttop) return RampDithered(kSnow, kSnowN, 0.92f, x, y);
    return RampDithered(kStone, kStoneN, 0.75f - (u - tl) * 0.01f, x, y);
  });
  p.Rect(tl - 2, 150, tr + 2, 153, [=](int x, int y, float u, float v) {
    if (v < 151.5f) return RampDithered(kSnow, kSnowN, 0.9f, x, y);
    return RampDithered(kStone, kStoneN, 0.7f - (u - tl) * 0.01f, x, y);
  });
  Window(p, 205, 108, 12, 16, true);
  PaintBauble(p, 211, 138, 6.5f, kGold, kGoldN);  // the clock face
  p.Rect(210.4f, 133.5f, 211.6f, 138.5f, Flat(kTimber));
  p.Rect(211, 137.4f, 215, 138.6f, Flat(kTimber));
  p.Rect(205, g - 22, 217, g, Ramp(kTimber, kN16, 0.3f));
  p.Fill(
      205, g - 28, 217, g - 21,
      [=](float u, float v) { return std::hypot(u - 211, (v - (g - 22)) * 1.0f) < 6; },
      Ramp(kTimber, kN16, 0.3f));
  const float apex_v = 64, cu = (tl + tr) / 2;
  p.Fill(
      tl - 3, apex_v, tr + 3, ttop - 2,
      [=](float u, float v) {
        return std::fabs(u - cu) <= (v - apex_v) * (tr - tl + 6) / 2 / (ttop - 2 - apex_v);
      },
      [=](int x, int y, float u, float v) {
        float t = 0.55f - 0.35f * (u - cu) / 16 + 0.05f * std::sin(v * 1.6f);
        return RampDithered(kSlate, kN16, t, x, y);
      });
  // A four-pointed star on the spire.
  p.Fill(
      cu - 6, apex_v - 12, cu + 6, apex_v + 1,
      [=](float u, float v) {
        float du = std::fabs(u - cu), dv = std::fabs(v - (apex_v - 5.5f));
        return std::sqrt(du) + std::sqrt(dv) < 2.5f;
      },
      [=](int x, int y, float u, float v) {
        return RampDithered(kGold, kGoldN, 1.0f - std::hypot(u - cu, v - (apex_v - 5.5f)) * 0.09f,
                            x, y);
      });
}

}  // namespace forge::scenes::village
