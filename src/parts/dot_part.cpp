// DotPart: the caption fades, then the dot loop. Page 3 keeps the clean background and
// is the source of every restored pixel; pages 0 and 1 take turns as frame buffers; page 2
// shows the captions and at the end receives the last frame for the next part.
#include "parts/dot_part.h"

#include <cmath>

#include "driver/picture_loader.h"
#include "modex/modex.h"
#include "pc/access.h"
#include "pc/services.h"
#include "toolkit/shadow_palette.h"
#include "toolkit/tables.h"

namespace {

// The dot records live in the parts' state, so a program run starts them at zero.
auto& Dots = g_parts.Dots;

int16_t Nearest(double value) {
  return static_cast<int16_t>(std::nearbyint(value));
}

}  // namespace

namespace {

void Captions() {
  MxShowPage(0);
  MxClearPage(0);
  MxSetDrawPage(3);
  LoadPicture("PLAYDOT1.DAT", 0, 0, 0, 0, 254, 3, 255);

  // The upper half of page 3 is the first caption, the lower half the second; each is
  // shown centred on page 2.
  MxSetDrawPage(2);
  MxClearPage(0);
  MxCopyRect(3, 0, 0, 319, 99, 2, 0, 50);
  MxShowPage(2);
  FadeRange(1, 43, 62, 1, 15);
  pc::Delay(1000);
  FadeRange(1, 43, 62, 0, 15);
  MxCopyRect(3, 0, 100, 319, 199, 2, 0, 50);
  FadeRange(101, 121, 62, 1, 15);

  // The background replaces the captions on page 3 while the second caption is still up.
  MxSetDrawPage(3);
  LoadPicture("PLAYDOT2.DAT", 9, 0, 0, 0, 254, 3, 255);
  FadeRange(101, 121, 62, 0, 15);
  MxShowPage(3);
  FadeRange(0, 254, 62, 1, 15);
}

}  // namespace

int16_t DotBounceHeight(int16_t bounce) {
  return Nearest(TrigTable[bounce].Sin / 1000000.0 * 300);
}

DotPlace DotPosition(int q, int r, int16_t rotation, int16_t h) {
  // Four scalings of the table values and their roundings on the x87, about five
  // multiplications or divisions' worth.
  pc::Compute(pc::CpuWork::kRealOp, 5);
  const double S = TrigTable[10 * q].Sin;
  const int16_t rx = Nearest(S / 10000000.0 * 10 * 140);
  const int16_t ry = Nearest(S / 10000000.0 * 5 * 120);
  const int16_t a = WrapDegrees(static_cast<int16_t>(10 * r + rotation));
  const int16_t dx = Nearest(TrigTable[a].Sin / 1000000.0 * rx);
  const int16_t dy = static_cast<int16_t>(-Nearest(TrigTable[a].Cos / 1000000.0 * ry));
  DotPlace place;
  place.X = static_cast<int16_t>(160 + dx);
  place.Y = MinInt(static_cast<int16_t>(dy + 150 - (q * h) / 40 + h / 20), 199);
  place.Color = static_cast<uint8_t>(200 + RingShadeTable[36 + a / 10]);
  return place;
}

void DotPart() {
  Captions();

  for (auto& ring : Dots) {
    for (DotRecord& dot : ring) dot = DotRecord{};
  }
  // Greens 6, 9, .. 60: the shade steps of the rings, darkest at the back.
  for (int k = 1; k <= 19; ++k) {
    MxSetColor(static_cast<uint8_t>(200 + k), 0, static_cast<uint8_t>(3 * (k + 1)), 0);
  }
  MxCopyPage(3, 1);
  MxCopyPage(3, 0);

  int b = 0;
  int16_t rotation = 0;
  int16_t bounce = 200;
  int frame = 0;
  pc::Report(pc::DemoEventKind::kFrameLoopStart);
  do {
    ++frame;
    MxShowPage(static_cast<uint16_t>(b));
    b = 1 - b;
    MxSetDrawPage(static_cast<uint16_t>(b));

    // This buffer last held the dots of two frames ago; put back what they covered.
    for (auto& ring : Dots) {
      for (const DotRecord& dot : ring) {
        MxPutPixel(static_cast<uint16_t>(dot.X[b]), static_cast<uint16_t>(dot.Y[b]),
                   static_cast<uint8_t>(dot.Saved[b]));
      }
    }

    rotation = static_cast<int16_t>((rotation + 358) % 360);
    bounce = static_cast<int16_t>((bounce + 1) % 180);
    const int16_t h = DotBounceHeight(bounce);

    for (int q = 1; q <= kDotRings; ++q) {
      for (int r = 1; r <= kDotsPerRing; ++r) {
        const DotPlace place = DotPosition(q, r, rotation, h);
        DotRecord& dot = Dots[q - 1][r - 1];
        // The colour saved comes from the clean page, so a dot landing on another dot
        // still restores the background.
        MxSetDrawPage(3);
        dot.X[b] = place.X;
        dot.Y[b] = place.Y;
        dot.Saved[b] = MxGetPixel(static_cast<uint16_t>(place.X), static_cast<uint16_t>(place.Y));
        MxSetDrawPage(static_cast<uint16_t>(b));
        MxPutPixel(static_cast<uint16_t>(place.X), static_cast<uint16_t>(place.Y), place.Color);
      }
    }
  } while (!pc::KeyPressed() && frame < kDotFrames);
  pc::Report(pc::DemoEventKind::kFrameLoopEnd);

  if (pc::KeyPressed()) pc::ReadKey();
  MxCopyPage(static_cast<uint16_t>(b), 2);
  MxShowPage(0);
}
