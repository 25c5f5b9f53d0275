// WormPart: picture 17 in 16 ramp colours is rotated through the palette while each line
// of WormGreetings rises from the bottom centre on a sine arc, its 16 characters fanning
// out into a line and falling back before the next line starts. Text stays in the top 144
// rows (medium font, mode 1). 26 lines or a key, then a melt to black.
#include "parts/worm_part.h"

#include <cstdint>
#include <string_view>

#include "driver/picture_loader.h"
#include "modex/modex.h"
#include "pc/access.h"
#include "pc/services.h"
#include "toolkit/fonts.h"
#include "toolkit/shadow_palette.h"
#include "toolkit/tables.h"
#include "toolkit/transitions.h"

namespace {

constexpr uint16_t kCleanPage = 3;
constexpr uint16_t kHandOverPage = 2;

constexpr uint8_t kRampFirst = 16;
constexpr uint8_t kRampLast = 31;
constexpr uint8_t kShadeFirst = 240;
constexpr uint8_t kShadeLast = 245;
constexpr uint8_t kWhite = 1;

constexpr int16_t kPhaseStep = 2;
constexpr int16_t kPhaseEnd = 140;  // the phase wraps here and the next line starts
constexpr int16_t kFirstLine = 2;
constexpr int16_t kLastLine = 27;
constexpr int16_t kStartRow = 100;
// 49 x 1,450 = 71,050 formed in a 16-bit word: 71,050 - 65,536.
constexpr int32_t kRowDivisor = static_cast<uint16_t>(49 * 1450);
static_assert(kRowDivisor == 5514);

// Moves ramp entries 17..31 down by one and the old entry 16 to 31, in the shadow palette
// and the DAC.
void RotateRamp() {
  uint8_t* Shadow = ShadowPalette;
  const uint8_t R = Shadow[3 * kRampFirst];
  const uint8_t G = Shadow[3 * kRampFirst + 1];
  const uint8_t B = Shadow[3 * kRampFirst + 2];
  for (int k = kRampFirst; k < kRampLast; ++k) {
    Shadow[3 * k] = Shadow[3 * (k + 1)];
    Shadow[3 * k + 1] = Shadow[3 * (k + 1) + 1];
    Shadow[3 * k + 2] = Shadow[3 * (k + 1) + 2];
    MxSetColor(static_cast<uint8_t>(k), Shadow[3 * k], Shadow[3 * k + 1], Shadow[3 * k + 2]);
  }
  Shadow[3 * kRampLast] = R;
  Shadow[3 * kRampLast + 1] = G;
  Shadow[3 * kRampLast + 2] = B;
  MxSetColor(kRampLast, R, G, B);
}

}  // namespace

int16_t WormTextRow(int16_t p) {
  const int32_t Sin = TrigTable[WrapDegrees(static_cast<int16_t>(p + 180))].Sin;
  return static_cast<int16_t>(181 + Sin / kRowDivisor);
}

int16_t WormCharX(int16_t c, int16_t p) {
  return static_cast<int16_t>(140 + ((c - 8) * p) / 7);
}

void WormPart() {
  MxShowPage(0);
  MxClearPage(0);
  MxSetDrawPage(1);
  MxClearPage(0);
  MxSetDrawPage(kCleanPage);
  MxClearPage(0);
  // Palette entries 15..32 into the shadow palette only: the DAC stays black, so the
  // sweep reveals a black picture and the ramp lights with the first rotation.
  LoadPicture("WORM.DAT", 17, 0, 0, 15, 32, 3, 255);
  TileSweepTransition();
  MxShowPage(0);

  uint16_t b = 0;
  MxCopyPage(kCleanPage, 1);
  MxCopyPage(kCleanPage, 0);
  int16_t p = 0;
  for (int i = kShadeFirst; i <= kShadeLast; ++i) {
    MxSetColor(static_cast<uint8_t>(i), FontShadePalette[3 * i], FontShadePalette[3 * i + 1],
               FontShadePalette[3 * i + 2]);
  }
  MxSetColor(kWhite, 63, 63, 63);
  int16_t y = kStartRow;
  int16_t L = kFirstLine;

  pc::Report(pc::DemoEventKind::kFrameLoopStart);
  do {
    MxShowPage(b);
    b = static_cast<uint16_t>(1 - b);
    MxSetDrawPage(b);
    // The band of the previous frame's row: this page last held the line two frames ago,
    // close enough to lie inside it except right after a new line starts.
    const int16_t Top = MaxInt(0, static_cast<int16_t>(y - 10));
    const int16_t Bottom = MinInt(199, static_cast<int16_t>(y + 40));
    MxCopyRect(kCleanPage, 0, static_cast<uint16_t>(Top), 319, static_cast<uint16_t>(Bottom), b, 0,
               static_cast<uint16_t>(Top));
    RotateRamp();

    p = static_cast<int16_t>(p + kPhaseStep);
    if (p >= kPhaseEnd) {
      p = 0;
      ++L;
    }
    y = WormTextRow(p);
    if (L <= kLastLine) {
      const std::string_view Line = WormGreetings[L - 1];
      for (int16_t c = 1; c <= kWormGreetingCapacity; ++c) {
        DrawMediumText(Line.substr(c - 1, 1), WormCharX(c, p), y, 0, 1);
      }
    }
  } while (!pc::KeyPressed() && L <= kLastLine);
  pc::Report(pc::DemoEventKind::kFrameLoopEnd);

  if (pc::KeyPressed()) pc::ReadKey();
  MxCopyPage(b, kHandOverPage);
  MxSetDrawPage(kCleanPage);
  MxClearPage(0);
  MeltTransition();
}
