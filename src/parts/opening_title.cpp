// OpeningTitlePart: nothing moves; every change is a DAC register written over pictures
// that stay put. The title picture's pixel 1 + m carries the layer mask m of the four
// words, so lighting the colours of one mask bit shows one word alone.
#include "parts/opening_title.h"

#include <span>

#include "driver/picture_loader.h"
#include "modex/modex.h"
#include "music/music.h"
#include "pc/services.h"
#include "toolkit/shadow_palette.h"
#include "toolkit/tables.h"

const std::array<uint8_t, 4> TitleWord1In = {2, 6, 10, 14};
const std::array<uint8_t, 4> TitleWord0Out = {1, 5, 9, 13};
const std::array<uint8_t, 8> TitleAllButWord2 = {0, 1, 2, 3, 8, 9, 10, 11};
const std::array<uint8_t, 4> TitleWord3In = {8, 9, 10, 11};
const std::array<uint8_t, 4> TitleWord2Out = {4, 5, 6, 7};

namespace {

void SetGrey(uint8_t mask, uint8_t grey) {
  MxSetColor(static_cast<uint8_t>(mask + 1), grey, grey, grey);
}

// Levels 1..63, every colour of the list in list order, a short wait after each colour.
void Ramp(std::span<const uint8_t> masks, bool ramp_in) {
  for (int level = 1; level <= 63; ++level) {
    for (uint8_t mask : masks) {
      SetGrey(mask, TitleRampGrey(level, ramp_in));
      pc::Delay(kTitleRampStepMs);
    }
  }
}

// One word turns into another: the incoming colour rises while the outgoing one falls,
// position by position, so pixels both words share never dim.
void CrossRamp(std::span<const uint8_t, 4> in, std::span<const uint8_t, 4> out) {
  for (int level = 1; level <= 63; ++level) {
    for (size_t i = 0; i < in.size(); ++i) {
      SetGrey(in[i], TitleRampGrey(level, true));
      SetGrey(out[i], TitleRampGrey(level, false));
      pc::Delay(kTitleRampStepMs);
    }
  }
}

}  // namespace

void OpeningTitlePart() {
  MxShowPage(0);
  MxSetDrawPage(2);
  MxClearPage(0);
  for (int c = 0; c <= 255; ++c) MxSetColor(static_cast<uint8_t>(c), 0, 0, 0);

  // The title picture keeps page 2; its palette stays out of both palettes.
  LoadPicture("TITLTEXT.DAT", 14, 0, 0, 0, 1, 0, 0);
  // The small logo keeps page 1 over black; its colours wait in the shadow palette.
  MxSetDrawPage(1);
  MxClearPage(0);
  LoadPicture("TITLLOGO.DAT", 13, 0, 0, 99, 130, 3, 99);

  MxCopyPage(2, 0);
  MxShowPage(0);
  music::PlayModule("quirn01.dat");

  Ramp(LayerMaskTable[0], true);
  pc::Delay(kTitleHoldMs);
  CrossRamp(TitleWord1In, TitleWord0Out);
  pc::Delay(kTitleHoldMs);

  // Page 1's rows 90..194 land on rows 95..199: the dark logo under word 1, and the title
  // picture's lower band blanked.
  MxCopyRect(1, 0, 90, 319, 194, 0, 0, 95);
  FadeRange(100, 130, 62, 1, 15);
  pc::Delay(6 * kTitleHoldMs);

  // The flash: colour 1 goes white before the shown page is filled with it, then every
  // title colour follows, so the title picture comes back all white.
  MxSetDrawPage(0);
  MxSetColor(1, 63, 63, 63);
  MxClearPage(1);
  for (int c = 1; c <= 16; ++c) MxSetColor(static_cast<uint8_t>(c), 63, 63, 63);
  MxCopyPage(2, 0);

  Ramp(TitleAllButWord2, false);
  pc::Delay(4 * kTitleHoldMs);
  CrossRamp(TitleWord3In, TitleWord2Out);
  pc::Delay(5 * kTitleHoldMs);
  Ramp(LayerMaskTable[3], false);

  MxSetDrawPage(2);
  MxClearPage(0);
}
