// FourPicturePart: the mode is set again so the four pages start from a known layout;
// picture k lies in page k - 1 for the whole part and only the CRTC start address changes
// during playback.
#include "parts/four_picture.h"

#include "driver/demo_driver.h"
#include "driver/picture_loader.h"
#include "modex/modex.h"
#include "pc/access.h"
#include "pc/services.h"
#include "toolkit/shadow_palette.h"

const std::array<uint16_t, 6> FourPicturePageSequence = {0, 1, 2, 3, 2, 1};

uint16_t FourPicturePageAtStep(int n) {
  return FourPicturePageSequence[static_cast<size_t>((n - 1) % 6)];
}

void FourPicturePart() {
  ScreenWidth = 320;
  ScreenHeight = 200;
  if (!MxSetMode(0, ScreenWidth, ScreenHeight, 4)) FatalError("Unable to SET DA FUCKIN' VGA MODE ");
  MxSetDrawPage(0);
  MxClearPage(0);
  MxShowPage(0);
  MxSetDrawPage(0);
  BlackPalette();

  // Each picture writes the whole shadow palette (they share one) and no DAC entry.
  LoadPicture("KOE1.DAT", 1, 0, 0, 0, 255, 3, 255);
  MxSetDrawPage(1);
  LoadPicture("KOE2.DAT", 2, 0, 0, 0, 255, 3, 255);
  MxSetDrawPage(2);
  LoadPicture("KOE3.DAT", 3, 0, 0, 0, 255, 3, 255);
  MxSetDrawPage(3);
  LoadPicture("KOE4.DAT", 4, 0, 0, 0, 255, 3, 255);
  FadeRange(0, 255, 62, 1, 0);

  int position = 0;
  int steps = 0;
  pc::Report(pc::DemoEventKind::kFrameLoopStart);
  do {
    ++position;
    MxShowPage(FourPicturePageSequence[static_cast<size_t>(position - 1)]);
    pc::Delay(kFourPictureStepMs);
    ++steps;
    if (position > 5) position = 0;
  } while (!pc::KeyPressed() && steps != kFourPictureSteps);
  pc::Report(pc::DemoEventKind::kFrameLoopEnd);

  if (pc::KeyPressed()) pc::ReadKey();
  FadeRange(0, 255, 62, 0, 0);
  BlackPalette();
}
