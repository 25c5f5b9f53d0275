// RagePart: a 5 x 5 grid of zoomed tiles of a half-size picture, the view circling and the
// zoom swinging, under a grey wire torus of four breathing rings; 300 frames or a key.
#pragma once

#include <array>
#include <cstdint>

void RagePart();

// One ring of the torus: its centre and its two radii.
struct WireRing {
  uint16_t CenterX = 0;
  uint16_t CenterY = 0;
  uint8_t RadiusX = 0;  // horizontal radius
  uint8_t RadiusY = 0;  // vertical radius
};

constexpr int kWireRingCount = 4;
constexpr int kWireRingVertices = 18;
using WireRings = std::array<WireRing, kWireRingCount>;

constexpr WireRings kInitialWireRings = {{
    {160, 80, 60, 30},
    {160, 100, 80, 37},
    {160, 120, 60, 30},
    {160, 100, 40, 23},
}};

// The corner of the sampled window at pan angle A (whole degrees): columns 0..80, rows 0..50.
int16_t RagePanX(int16_t A);
int16_t RagePanY(int16_t A);

// The source span of the tile at zoom z: columns SX..SX + width, rows SY..SY + height.
int16_t RageSourceWidth(int16_t z);
int16_t RageSourceHeight(int16_t z);
// The zoom after a finished frame; the step turns at 10 and at 49.
void StepRageZoom(int16_t& z, int16_t& step);

// Steps ring's radii by the shared steps (8-bit wrap-around); a radius that reaches 2 or
// less, or 100 (horizontal) / 60 (vertical) or more, turns its shared step.
void StepWireRing(WireRing& ring, int8_t& StepX, int8_t& StepY);

// Where vertex angle a puts a point of a ring with radii (hx, vy), relative to the centre:
// x = round(sin a x hx), y = x div 2 - round(cos a x vy), the half-x term tilting the ring.
struct RingPoint {
  int16_t X = 0;
  int16_t Y = 0;
};
RingPoint WireRingPoint(int16_t a, uint8_t hx, uint8_t vy);

// The torus colour of an edge whose shading angle is a: 200 + its ring shade.
uint8_t WireEdgeColor(int16_t a);

// One frame of the torus at turn angle B on the draw page: each ring in turn is stepped,
// then joined vertex by vertex to the next ring (ring 3 to ring 0) and to itself.
void DrawWireTorus(WireRings& Rings, int8_t& StepX, int8_t& StepY, int16_t B);
