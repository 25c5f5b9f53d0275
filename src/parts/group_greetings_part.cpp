// GroupGreetingsPart: the clean background (picture 5) on page 2, two strips of picture 6
// held in heap buffers, and per frame one latched page copy, sixteen glass glyphs on the
// sine wave and the strips laid over them.
#include "parts/group_greetings_part.h"

#include "driver/picture_loader.h"
#include "modex/modex.h"
#include "pc/access.h"
#include "pc/services.h"
#include "toolkit/fonts.h"
#include "toolkit/shadow_palette.h"
#include "toolkit/tables.h"
#include "toolkit/transitions.h"

namespace {

constexpr uint16_t kBackgroundPage = 2;
constexpr uint16_t kStartPage = 3;

// The strips of picture 6: the left one from columns 3..92, drawn at column 0; the right
// one from columns 267..319, drawn where it lies. Row 199 is captured but never drawn.
constexpr uint16_t kLeftStripWidth = 90;
constexpr uint16_t kLeftStripSource = 3;
constexpr uint16_t kRightStripWidth = 53;
constexpr uint16_t kRightStripX = 267;
constexpr uint16_t kStripRows = 200;
constexpr uint16_t kStripDrawnRows = 199;

constexpr int kGlyphSlots = 16;
constexpr int16_t kGlyphAdvance = 20;
constexpr int16_t kStartOffset = 20;
constexpr int16_t kOffsetStep = 4;
constexpr int16_t kWaveStep = 10;
constexpr int16_t kSlotDegrees = 5;
constexpr int16_t kWaveCentre = 60;
constexpr int32_t kWaveDivisor = 18'928;

// Tinted copies of the background colours 101..121 go 21 entries higher.
constexpr int kTintFirst = 101;
constexpr int kTintLast = 121;
constexpr int kTintShift = 21;

void LoadBackground() {
  LoadPicture("SCROLL1.DAT", 5, 0, 0, 98, 121, 2, 255);
}

void DrawStrips(const uint8_t* Left, const uint8_t* Right) {
  MxDrawBitmapTransparent(Right, kRightStripX, 0, kRightStripWidth, kStripDrawnRows);
  MxDrawBitmapTransparent(Left, 0, 0, kLeftStripWidth, kStripDrawnRows);
}

void SetWorkingText(GreetingScroll& Scroll) {
  std::string_view first = GreetingScrollText[Scroll.L - 1];
  std::string_view second =
      Scroll.L < kGreetingStringCount ? GreetingScrollText[Scroll.L] : std::string_view{};
  size_t n = 0;
  for (char ch : first) Scroll.text[n++] = ch;
  for (char ch : second) {
    if (n == Scroll.text.size() - 1) break;
    Scroll.text[n++] = ch;
  }
  Scroll.length = static_cast<uint8_t>(n);
}

}  // namespace

GreetingScroll StartGreetingScroll() {
  GreetingScroll Scroll;
  SetWorkingText(Scroll);
  return Scroll;
}

void AdvanceGreetingScroll(GreetingScroll& Scroll) {
  Scroll.xo = static_cast<int16_t>(Scroll.xo - kOffsetStep);
  if (Scroll.xo > 0) return;
  Scroll.xo = kStartOffset;
  ++Scroll.pos;
  if (Scroll.pos > static_cast<int16_t>(GreetingScrollText[Scroll.L - 1].size())) {
    ++Scroll.L;
    SetWorkingText(Scroll);
    Scroll.pos = 1;
  }
}

char GreetingCharacter(const GreetingScroll& Scroll, int Slot) {
  const int at = Scroll.pos + Slot;
  return at <= Scroll.length ? Scroll.text[at - 1] : 0;
}

int16_t GreetingGlyphY(int Slot, int16_t W) {
  const int16_t degree = WrapDegrees(static_cast<int16_t>(kSlotDegrees * Slot + W));
  return static_cast<int16_t>(kWaveCentre + TrigTable[degree].Sin / kWaveDivisor);
}

void GroupGreetingsPart() {
  uint8_t* Left = pc::HeapAlloc(size_t{kLeftStripWidth} * kStripRows);
  uint8_t* Right = pc::HeapAlloc(size_t{kRightStripWidth} * kStripRows);
  GreetingScroll Scroll = StartGreetingScroll();

  MxShowPage(0);
  MxSetDrawPage(0);
  MxClearPage(0);
  BlackPalette();
  MxSetDrawPage(kStartPage);
  MxClearPage(0);
  LoadPicture("SCROLL2.DAT", 6, 0, 0, 1, 95, 2, 95);
  MxSetDrawPage(kBackgroundPage);
  LoadBackground();
  MxSetDrawPage(kStartPage);

  for (uint16_t y = 0; y < kStripRows; ++y) {
    for (uint16_t x = 0; x < kLeftStripWidth; ++x) {
      Left[y * kLeftStripWidth + x] = MxGetPixel(static_cast<uint16_t>(x + kLeftStripSource), y);
    }
    for (uint16_t x = 0; x < kRightStripWidth; ++x) {
      Right[y * kRightStripWidth + x] = MxGetPixel(static_cast<uint16_t>(x + kRightStripX), y);
    }
  }
  // The transition starts from black: page 2 becomes a copy of the cleared page 0.
  MxCopyPage(0, kBackgroundPage);

  MxSetDrawPage(kStartPage);
  MxClearPage(0);
  LoadBackground();
  DrawStrips(Left, Right);
  TileSweepTransition();

  MxSetDrawPage(kBackgroundPage);
  LoadBackground();
  for (int m = kTintFirst; m <= kTintLast; ++m) {
    MxSetColor(static_cast<uint8_t>(m + kTintShift),
               static_cast<uint8_t>(ShadowPalette[3 * m] + 10),
               static_cast<uint8_t>(ShadowPalette[3 * m + 1] + 10),
               static_cast<uint8_t>(ShadowPalette[3 * m + 2] + 20));
  }

  MxShowPage(0);
  uint16_t p = 0;
  MxCopyPage(kBackgroundPage, 1);
  MxCopyPage(kBackgroundPage, 0);
  int16_t w = 0;

  pc::Report(pc::DemoEventKind::kFrameLoopStart);
  do {
    MxShowPage(p);
    p = static_cast<uint16_t>(1 - p);
    MxSetDrawPage(p);
    MxCopyPage(kBackgroundPage, p);

    AdvanceGreetingScroll(Scroll);
    w = static_cast<int16_t>(w + kWaveStep);
    if (w >= 360) w = static_cast<int16_t>(w - 360);

    for (int r = 0; r < kGlyphSlots; ++r) {
      const int16_t y = GreetingGlyphY(r, w);
      const char ch = GreetingCharacter(Scroll, r);
      if (ch == 0) continue;
      DrawLargeText(std::string_view(&ch, 1),
                    static_cast<int16_t>(Scroll.xo - kStartOffset + kGlyphAdvance * r), y, 1, 2);
    }
    DrawStrips(Left, Right);
  } while (Scroll.L < kGreetingStringCount && !pc::KeyPressed());
  pc::Report(pc::DemoEventKind::kFrameLoopEnd);

  if (pc::KeyPressed()) pc::ReadKey();
  // The page on screen becomes the old picture of the next part's opening transition.
  MxCopyPage(static_cast<uint16_t>(1 - p), kBackgroundPage);
  pc::HeapFree(Left);
  pc::HeapFree(Right);
}
