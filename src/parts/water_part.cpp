// WaterPart: picture 21 in page 3, DAC 0..100 from its palette, a warm ramp for the letters
// and a blue one for their reflections; pages 0 and 1 alternate. Each line lasts 144 frames
// and the part ends after line 17 or at a key.
#include "parts/water_part.h"

#include <cstdint>
#include <string_view>

#include "driver/picture_loader.h"
#include "modex/modex.h"
#include "pc/access.h"
#include "pc/services.h"
#include "toolkit/fonts.h"
#include "toolkit/tables.h"

namespace {

constexpr uint16_t kCleanPage = 3;
constexpr uint16_t kHandOverPage = 2;

constexpr uint8_t kWarmBase = 200;  // letters in 201..214
constexpr uint8_t kBlueBase = 220;  // reflections in 221..234
constexpr int kRampSteps = 20;

constexpr int16_t kWaveStep = 10;         // degrees per frame
constexpr int16_t kLetterPhase = 32;      // degrees between neighbouring letters
constexpr int32_t kWaveDivisor = 45'000;  // sin x 1,000,000 to +-22 rows
constexpr int16_t kWaveRow = 100;
constexpr int16_t kLeftColumn = 30;
// The reflection's glyph rows run downwards from (254 - y) + 6: mirrored about row 137.5.
constexpr int16_t kMirrorSum = 254;
constexpr int8_t kUnfoldedAt = 18;
constexpr int8_t kTurnAt = 72;

}  // namespace

int16_t WaterLetterRow(int16_t w, int16_t r) {
  const int16_t a = WrapDegrees(WrapDegrees(static_cast<int16_t>(kLetterPhase * r + w)));
  return static_cast<int16_t>(kWaveRow + TrigTable[a].Sin / kWaveDivisor);
}

void StepWaterLine(WaterLineState& State) {
  State.c = static_cast<int8_t>(State.c + State.d);
  if (State.c > 0 && State.c <= kUnfoldedAt) State.s = static_cast<int8_t>(State.s + State.d);
  if (State.c <= 0 || State.c >= kTurnAt) State.d = static_cast<int8_t>(-State.d);
  if (State.c <= 0) ++State.L;
}

void WaterPart() {
  MxShowPage(0);
  MxSetDrawPage(0);
  MxClearPage(0);
  MxSetDrawPage(kCleanPage);
  MxClearPage(0);
  // Entries 0..100 straight to the DAC; the shadow palette keeps what the flag left.
  LoadPicture("WATER.DAT", 21, 0, 0, 0, 100, 1, 0);
  uint16_t p = 0;
  MxCopyPage(kCleanPage, 1);
  MxCopyPage(kCleanPage, 0);
  // The warm loop also sets entry 220, which the blue loop then takes over.
  for (int q = 0; q <= kRampSteps; ++q) {
    MxSetColor(static_cast<uint8_t>(kWarmBase + q), 63, static_cast<uint8_t>(2 * q + 20), 0);
  }
  for (int q = 0; q <= kRampSteps; ++q) {
    MxSetColor(static_cast<uint8_t>(kBlueBase + q), 0, 20, static_cast<uint8_t>(2 * q + 20));
  }

  WaterLineState Line;
  int16_t w = 0;
  pc::Report(pc::DemoEventKind::kFrameLoopStart);
  do {
    MxShowPage(p);
    p = static_cast<uint16_t>(1 - p);
    MxSetDrawPage(p);
    MxCopyPage(kCleanPage, p);
    w = WrapDegrees(static_cast<int16_t>(w + kWaveStep));
    const std::string_view Text = WaterTextLines[Line.L - 1];
    for (int16_t r = 0; r < kWaterLineLength; ++r) {
      const int16_t y = WaterLetterRow(w, r);
      const int16_t x = static_cast<int16_t>(Line.s * r + kLeftColumn);
      const std::string_view Letter = Text.substr(r, 1);
      DrawLargeText(Letter, x, static_cast<int16_t>(kMirrorSum - y), kBlueBase, 9);
      DrawLargeText(Letter, x, y, kWarmBase, 8);
    }
    StepWaterLine(Line);
  } while (!pc::KeyPressed() && Line.L != kWaterLineCount + 1);
  pc::Report(pc::DemoEventKind::kFrameLoopEnd);

  if (pc::KeyPressed()) pc::ReadKey();
  MxSetDrawPage(kHandOverPage);
  MxClearPage(0);
}
