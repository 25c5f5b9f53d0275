// BigLogoPart: the screen dissolves to black, the logo (picture 16) dissolves in, and every
// frame rebuilds rows 1..184 of the drawing page from single-row latched copies of the
// logo kept on page 2, each logo row repeated as often as its entry of the rolling profile.
#include "parts/big_logo_part.h"

#include <cmath>

#include "driver/picture_loader.h"
#include "modex/modex.h"
#include "pc/access.h"
#include "pc/services.h"
#include "toolkit/tables.h"
#include "toolkit/transitions.h"

namespace {

constexpr uint16_t kLogoPage = 2;
constexpr uint16_t kPicturePage = 3;
constexpr uint16_t kFrameCount = 155;
// The logo occupies picture rows 2..46; logo row r is copied from picture row r + 2.
constexpr uint16_t kLogoRowOffset = 2;
constexpr uint16_t kRightColumn = 319;

}  // namespace

int16_t LogoRowHeight(int p) {
  const int32_t steps = TrigTable[4 * p].Sin / int32_t{150'000};
  return static_cast<int16_t>(std::nearbyint(static_cast<double>(steps) + 0.5));
}

void FillLogoRowHeights() {
  for (int p = 1; p <= kLogoRows; ++p) LogoRowHeights[p] = LogoRowHeight(p);
}

int32_t NextLogoPhase(int32_t Phase) {
  ++Phase;
  return Phase >= kLogoRows ? 1 : Phase;
}

void BigLogoPart() {
  uint16_t FrameCounter = 0;

  // Whatever page 2 holds dissolves away to black.
  MxSetDrawPage(kPicturePage);
  MxClearPage(0);
  TileDissolveTransition();
  MxCopyPage(0, kLogoPage);

  MxSetDrawPage(kPicturePage);
  MxClearPage(0);
  LoadPicture("LOGO_BIG.DAT", 16, 0, 0, 0, 139, 1, 0);
  TileDissolveTransition();
  MxCopyPage(0, kLogoPage);
  MxSetDrawPage(0);

  uint16_t p = 0;
  int32_t Phase = 0;
  FillLogoRowHeights();

  pc::Report(pc::DemoEventKind::kFrameLoopStart);
  do {
    MxShowPage(p);
    p = static_cast<uint16_t>(1 - p);
    MxSetDrawPage(p);
    MxClearPage(0);

    Phase = NextLogoPhase(Phase);
    uint16_t y = 0;
    for (int16_t r = 1; r <= kLogoRows; ++r) {
      const int16_t h = LogoRowHeights[Wrap45(static_cast<int16_t>(r + Phase))];
      const uint16_t source_row = static_cast<uint16_t>(r + kLogoRowOffset);
      for (int16_t k = 0; k < h; ++k) {
        ++y;
        MxCopyRect(kLogoPage, 0, source_row, kRightColumn, source_row, p, 0, y);
      }
    }
    ++FrameCounter;
  } while (!pc::KeyPressed() && FrameCounter < kFrameCount);
  pc::Report(pc::DemoEventKind::kFrameLoopEnd);

  if (pc::KeyPressed()) pc::ReadKey();
  // The page on screen becomes the old picture of the next part's opening transition.
  MxCopyPage(static_cast<uint16_t>(1 - p), kLogoPage);
}
