// The wire torus of RagePart: four rings of eighteen vertices whose radii breathe with two
// shared steps, each ring joined to the next and along itself in grey shades 200..219
// chosen by the angle of the edge.
#include <cmath>

#include "modex/modex.h"
#include "parts/rage_part.h"
#include "pc/access.h"
#include "toolkit/tables.h"

namespace {

constexpr double kTrigScale = 1000000.0;
constexpr uint8_t kTorusBaseColor = 200;
constexpr int16_t kVertexAngle = 20;  // degrees between neighbouring vertices

int16_t RoundToInt(double Value) {
  return static_cast<int16_t>(std::nearbyint(Value));
}

}  // namespace

void StepWireRing(WireRing& ring, int8_t& StepX, int8_t& StepY) {
  ring.RadiusX = static_cast<uint8_t>(ring.RadiusX + StepX);
  if (ring.RadiusX <= 2 || ring.RadiusX >= 100) StepX = static_cast<int8_t>(-StepX);
  ring.RadiusY = static_cast<uint8_t>(ring.RadiusY + StepY);
  if (ring.RadiusY <= 2 || ring.RadiusY >= 60) StepY = static_cast<int8_t>(-StepY);
}

RingPoint WireRingPoint(int16_t a, uint8_t hx, uint8_t vy) {
  // Two divisions, two multiplications and two roundings on the x87.
  pc::Compute(pc::CpuWork::kRealOp, 6);
  const double Sin = TrigTable[a].Sin / kTrigScale;
  const double Cos = TrigTable[a].Cos / kTrigScale;
  const int16_t X = RoundToInt(Sin * hx);
  const int16_t Y = static_cast<int16_t>(-RoundToInt(Cos * vy));
  // Division truncates towards zero, as the tilt term is meant to.
  return {X, static_cast<int16_t>(X / 2 + Y)};
}

uint8_t WireEdgeColor(int16_t a) {
  return static_cast<uint8_t>(kTorusBaseColor + RingShadeTable[a / 10]);
}

void DrawWireTorus(WireRings& Rings, int8_t& StepX, int8_t& StepY, int16_t B) {
  for (int q = 0; q < kWireRingCount; ++q) {
    WireRing& Ring = Rings[q];
    StepWireRing(Ring, StepX, StepY);
    // Ring 0 is already stepped when ring 3 joins it; rings 1..3 still hold last frame's
    // radii when the ring before them joins them.
    const WireRing& Next = Rings[(q + 1) % kWireRingCount];
    for (int16_t v = 0; v < kWireRingVertices; ++v) {
      const int16_t a = WrapDegrees(static_cast<int16_t>(kVertexAngle * v + B));
      const int16_t a2 =
          WrapDegrees(static_cast<int16_t>(kVertexAngle * ((v + 1) % kWireRingVertices) + B));
      const RingPoint P1 = WireRingPoint(a, Ring.RadiusX, Ring.RadiusY);
      const RingPoint P2 = WireRingPoint(a, Next.RadiusX, Next.RadiusY);
      const RingPoint P3 = WireRingPoint(a2, Ring.RadiusX, Ring.RadiusY);
      const uint16_t X1 = static_cast<uint16_t>(Ring.CenterX + P1.X);
      const uint16_t Y1 = static_cast<uint16_t>(Ring.CenterY + P1.Y);
      MxDrawLine(X1, Y1, static_cast<uint16_t>(Next.CenterX + P2.X),
                 static_cast<uint16_t>(Next.CenterY + P2.Y), WireEdgeColor(a));
      MxDrawLine(X1, Y1, static_cast<uint16_t>(Ring.CenterX + P3.X),
                 static_cast<uint16_t>(Ring.CenterY + P3.Y), WireEdgeColor(a2));
    }
  }
}
