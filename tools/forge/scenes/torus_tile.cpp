// Record 10: the picture tiled and zoomed under the wire torus. A rose window of stained
// glass at dusk: a few rings of large cells around the centre, lead lines three to four
// pixels wide (so the half-size copy keeps them), each pane a dim, muted 25-step ramp of
// one of eight hues (0..199). Dark and soft, so the grey wireframe over it stands out.
#include <cmath>
#include <vector>

#include "forge/scenes/noise.h"
#include "forge/scenes/paint.h"
#include "forge/scenes/scenes.h"

namespace forge {

using namespace scenes;

namespace {

constexpr int kHues = 8, kShades = 25;                  // 8 x 25 = entries 0..199
constexpr float kCentreX = 160, kCentreY = 100 * 1.2f;  // in square units (rows x 1.2)
constexpr float kRingStep = 36.0f;

struct Pane {
  float x, y;
  int hue;
};

std::vector<Pane> RoseWindowPanes() {
  std::vector<Pane> panes;
  panes.push_back({kCentreX, kCentreY, 3});
  for (int ring = 1; ring <= 7; ++ring) {
    int count = 8 * ((ring + 1) / 2 + (ring > 3 ? 1 : 0));
    float radius = ring * kRingStep;
    float offset = (ring & 1) ? 0.5f : 0.0f;
    for (int i = 0; i < count; ++i) {
      float a = (i + offset) * 2 * kPi / count;
      float jitter = (Hash2(ring, i % 8, 3) - 0.5f) * 2.5f;  // symmetric in eight
      float r = radius + jitter;
      // Hues follow the ring and alternate around it, the same in every eighth.
      static constexpr int kRingHues[] = {3, 5, 0, 4, 6, 1, 5, 7, 2, 0, 6, 4, 1, 7};
      int hue = (i & 1) ? kRingHues[(ring + 3) % 14] : kRingHues[ring % 14];
      panes.push_back({kCentreX + r * std::cos(a), kCentreY + r * std::sin(a), hue});
    }
  }
  return panes;
}

}  // namespace

void PaintTorusTile(driver::PictureRecord& record) {
  record.palette.fill(0);
  const Rgb kHueColours[kHues] = {Hex(0x1840e8), Hex(0x18b0d0), Hex(0x30c050), Hex(0xf0d030),
                                  Hex(0xf07818), Hex(0xd81828), Hex(0xb020b0), Hex(0x6030e0)};
  for (int h = 0; h < kHues; ++h) {
    // Half of each hue's saturation goes to a cool grey, and its light stays low.
    Rgb c = Scale(Mix(kHueColours[h], Rgb{0.42f, 0.42f, 0.5f}, 0.5f), 0.62f);
    SetRamp(record, h * kShades, kShades,
            {{0.0f, Scale(c, 0.08f)},
             {0.55f, Scale(c, 0.55f)},
             {0.85f, c},
             {1.0f, Mix(c, Rgb{0.6f, 0.58f, 0.55f}, 0.35f)}});
  }
  SetEntry(record, 0, Hex(0x050408));  // lead

  const std::vector<Pane> panes = RoseWindowPanes();
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      float px = x + 0.5f, py = (y + 0.5f) * 1.2f;
      int best = 0, second = 0;
      float d1 = 1e9f, d2 = 1e9f;
      for (int i = 0; i < static_cast<int>(panes.size()); ++i) {
        float dx = px - panes[i].x, dy = py - panes[i].y, d = dx * dx + dy * dy;
        if (d < d1) {
          d2 = d1;
          second = best;
          d1 = d;
          best = i;
        } else if (d < d2) {
          d2 = d;
          second = i;
        }
      }
      const Pane& a = panes[best];
      const Pane& b = panes[second];
      float sep = std::hypot(a.x - b.x, a.y - b.y);
      float edge = (d2 - d1) / (2 * sep);  // distance to the lead between the two panes
      float radius = std::hypot(px - kCentreX, py - kCentreY);
      // Heavier lead on every third ring boundary gives the window its structure.
      float ring_pos = radius / kRingStep + 0.5f;
      float ring_edge = std::fabs(ring_pos - std::round(ring_pos)) * kRingStep;
      bool heavy = static_cast<int>(std::round(ring_pos)) % 3 == 0;
      if (edge < 1.7f || (heavy && ring_edge < 2.0f)) {
        record.Pixel(x, y) = 0;
        continue;
      }
      // Glass: light from behind, stronger at the centre, streaked and seeded, with a
      // bevelled rim lit from the upper left.
      float glass = Fbm(px * 0.08f, py * 0.05f, 4, 9) - 0.5f;
      float to_x = (px - a.x) / 20.0f, to_y = (py - a.y) / 20.0f;
      float bevel = Clamp01(1.0f - edge / 4.0f) * (-0.6f * to_x - 0.6f * to_y);
      float light = 0.74f - radius * 0.0012f + glass * 0.5f + bevel * 0.4f -
                    0.18f * Clamp01(1.0f - edge / 3.0f);
      int s = 1 + static_cast<int>(Clamp01(light) * (kShades - 2) + Bayer4(x, y) * 0.9f);
      if (s > kShades - 1) s = kShades - 1;
      record.Pixel(x, y) = static_cast<uint8_t>(a.hue * kShades + s);
    }
  }
}

}  // namespace forge
