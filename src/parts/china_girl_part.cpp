// ChinaGirlPart: picture 12 halved into a heap buffer and drawn as a mosaic of shrinking
// squares straight onto the shown page, then the credits written line by line into the
// panel of page 2 and scrolled there and onto the drawing page by latched copies.
#include "parts/china_girl_part.h"

#include "driver/picture_loader.h"
#include "modex/modex.h"
#include "parts/mosaic_blit.h"
#include "parts/scaled_blit.h"
#include "pc/access.h"
#include "pc/services.h"
#include "toolkit/fonts.h"

namespace {

constexpr uint16_t kPanelPage = 2;
constexpr uint16_t kPicturePage = 3;
constexpr int kHalfPictureBytes = 160 * 100;
constexpr int16_t kHalfWidth = 160;
constexpr int16_t kHalfHeight = 100;
constexpr int16_t kCoarsestBlock = 80;

constexpr int16_t kFramesPerLine = 12;
constexpr uint16_t kPanelLeft = 171;
constexpr uint16_t kPanelRight = 319;
constexpr uint16_t kPanelBottom = 199;
constexpr int16_t kLineRow = 180;  // glyph rows 181..186
// The band hides the rows a new line is written into until it has risen above them.
constexpr uint16_t kBandTop = 182;
constexpr uint16_t kBandBottom = 191;
constexpr uint32_t kFrameDelayMs = 5;

}  // namespace

void ChinaGirlPart() {
  uint8_t* Half = pc::HeapAlloc(kHalfPictureBytes + 1);

  MxShowPage(0);
  MxClearPage(0);
  MxSetDrawPage(kPicturePage);
  LoadPicture("CHINGIRL.DAT", 12, 0, 0, 0, 255, 2, 255);
  for (uint16_t y = 0; y < 100; ++y) {
    for (uint16_t x = 0; x < 160; ++x) {
      Half[y * kHalfPictureStride + x] =
          MxGetPixel(static_cast<uint16_t>(2 * x), static_cast<uint16_t>(2 * y));
    }
  }

  // Onto the shown page, unpaced: each pass paints over the one before.
  MxSetDrawPage(0);
  for (int16_t n = kCoarsestBlock; n >= 1; --n) MosaicBlit(n, n, kHalfWidth, kHalfHeight, Half);
  MxCopyPage(kPicturePage, 0);
  MxCopyPage(kPicturePage, 1);
  pc::HeapFree(Half);

  for (int k = 0; k < kCreditColorCount; ++k) {
    MxSetColor(static_cast<uint8_t>(kCreditColorFirst + k), kCreditColors[k][0],
               kCreditColors[k][1], kCreditColors[k][2]);
  }

  // Whatever earlier parts left on page 2 would scroll up the panel in this picture's
  // colours; cleared, the panel starts black whichever pictures the store holds, and the
  // next part's opening transition starts from a black page 2.
  MxSetDrawPage(kPanelPage);
  MxClearPage(0);
  uint8_t p = 0;
  int16_t j = 0;
  int16_t Countdown = kFramesPerLine;
  pc::Report(pc::DemoEventKind::kFrameLoopStart);
  do {
    MxShowPage(p);
    p = static_cast<uint8_t>(1 - p);
    MxSetDrawPage(p);

    --Countdown;
    if (Countdown <= 0) {
      Countdown = kFramesPerLine;
      ++j;
      if (j <= kCreditLineCount) {
        MxSetDrawPage(kPanelPage);
        DrawSmallText(CreditLines[j - 1], static_cast<int16_t>(kPanelLeft), kLineRow, 0, 2);
        MxSetDrawPage(p);
      }
    }
    // Rows 1..199 up by one, copied from the top down so each row is read before it is
    // overwritten; row 199 keeps its content.
    MxCopyRect(kPanelPage, kPanelLeft, 1, kPanelRight, kPanelBottom, kPanelPage, kPanelLeft, 0);
    MxCopyRect(kPanelPage, kPanelLeft, 0, kPanelRight, kPanelBottom, p, kPanelLeft, 0);
    MxFillRect(kPanelLeft, kBandTop, kPanelRight, kBandBottom, 0);
    pc::Delay(kFrameDelayMs);
  } while (!pc::KeyPressed() && j <= kCreditLineCount);
  pc::Report(pc::DemoEventKind::kFrameLoopEnd);

  if (pc::KeyPressed()) pc::ReadKey();
}
