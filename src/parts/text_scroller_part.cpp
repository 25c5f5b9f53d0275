// TextScrollerPart: picture 11 stays clean in page 3. Each cycle renders the next line on
// the scratch page 2, turns every lit pixel of its band into a particle that starts at a
// random spot below and rises one row per frame onto its glyph pixel, and runs fifty
// frames in which the previous line, drawn solid at the same place, fades out.
#include "parts/text_scroller_part.h"

#include <cmath>
#include <cstdint>
#include <string_view>

#include "driver/picture_loader.h"
#include "modex/modex.h"
#include "pc/access.h"
#include "pc/services.h"
#include "toolkit/fonts.h"
#include "toolkit/transitions.h"

namespace {

constexpr uint16_t kScratchPage = 2;
constexpr uint16_t kCleanPage = 3;

constexpr uint8_t kFadingColor = 253;
constexpr uint8_t kParticleColor = 254;

constexpr int kFirstAssembled = 4;  // the first cycle raises entry 4 over entry 3
constexpr int kLastLine = 52;
constexpr int kFramesPerCycle = 50;

constexpr uint16_t kBandRows = 18;  // rows 0..17 of the scratch page are scanned
constexpr uint16_t kBandColumns = 320;
constexpr uint16_t kTextRow = 80;  // the band's row 0 on the screen
constexpr uint8_t kLowestStart = 19;
constexpr uint16_t kStartRowSpan = 30;  // start rows 19..48

}  // namespace

TextParticle MakeTextParticle(uint16_t x, uint8_t y, uint16_t start_x, uint8_t start_row) {
  TextParticle Particle{};
  Particle.TargetX = x;
  Particle.TargetRow = y;
  Particle.CurrentX = static_cast<float>(start_x);
  Particle.CurrentRow = start_row;
  // The divisor is negative (the start lies below the target) and never 0.
  const double Step = (static_cast<double>(start_x) - x) / (static_cast<double>(y) - start_row);
  Particle.XStep = static_cast<float>(Step);
  return Particle;
}

void MoveTextParticle(TextParticle& particle) {
  if (particle.CurrentRow == particle.TargetRow) return;
  particle.CurrentX = particle.CurrentX + particle.XStep;
  --particle.CurrentRow;
}

uint16_t TextParticleColumn(const TextParticle& particle) {
  return static_cast<uint16_t>(std::nearbyint(particle.CurrentX));
}

uint8_t FadingLineLevel(int l) {
  const int v = 63 - l;
  return static_cast<uint8_t>(v < 1 ? 0 : v);
}

uint16_t RestoredBottomRow(int l) {
  const int Bottom = 200 - l;
  return static_cast<uint16_t>(Bottom > 199 ? 199 : Bottom);
}

void TextScrollerPart() {
  auto* Particles =
      reinterpret_cast<TextParticle*>(pc::HeapAlloc(kTextParticleCapacity * sizeof(TextParticle)));
  MxShowPage(0);
  MxSetDrawPage(0);
  MxClearPage(0);
  MxSetDrawPage(kScratchPage);
  MxClearPage(0);
  MxSetDrawPage(kCleanPage);
  MxClearPage(0);
  LoadPicture("STARWARS.DAT", 11, 0, 0, 0, 254, 2, 255);
  TileDissolveTransition();

  int n = kFirstAssembled - 1;
  MxSetColor(kFadingColor, 63, 63, 63);
  uint16_t p = 0;
  MxCopyPage(kCleanPage, 1);
  MxCopyPage(kCleanPage, 0);

  pc::Report(pc::DemoEventKind::kFrameLoopStart);
  for (;;) {
    ++n;
    // The page drawn last, which the first frame of the cycle shows, is bare again.
    MxCopyPage(kCleanPage, p);
    MxSetDrawPage(kScratchPage);
    MxClearPage(0);
    MxSetColor(kParticleColor, 63, 63, 63);
    DrawLargeText(ParticleTextLines[n - 1], 0, 0, kParticleColor, 4);

    pc::Randomize();
    int Count = 0;
    for (uint16_t y = 0; y < kBandRows; ++y) {
      for (uint16_t x = 0; x < kBandColumns; ++x) {
        if (MxGetPixel(x, y) == 0 || Count == kTextParticleCapacity) continue;
        const uint16_t StartX = pc::Random(320);
        const uint8_t StartRow = static_cast<uint8_t>(pc::Random(kStartRowSpan) + kLowestStart);
        Particles[Count++] = MakeTextParticle(x, static_cast<uint8_t>(y), StartX, StartRow);
      }
    }

    for (int l = 0; l < kFramesPerCycle; ++l) {
      MxShowPage(p);
      p = static_cast<uint16_t>(1 - p);
      MxSetDrawPage(p);
      // Wipes the particles and text of the frame drawn on this page two frames ago.
      MxCopyRect(kCleanPage, 0, kTextRow, 319, RestoredBottomRow(l), p, 0, kTextRow);
      DrawLargeText(ParticleTextLines[n - 2], 0, kTextRow, kFadingColor, 4);
      const uint8_t v = FadingLineLevel(l);
      MxSetColor(kFadingColor, v, v, v);
      for (int k = 0; k < Count; ++k) {
        TextParticle& Particle = Particles[k];
        MoveTextParticle(Particle);
        MxPutPixel(TextParticleColumn(Particle),
                   static_cast<uint16_t>(Particle.CurrentRow + kTextRow), kParticleColor);
      }
    }
    // A key is only looked at once the cycle's fifty frames are done.
    if (pc::KeyPressed() || n == kLastLine) break;
  }
  pc::Report(pc::DemoEventKind::kFrameLoopEnd);

  if (pc::KeyPressed()) pc::ReadKey();
  pc::HeapFree(reinterpret_cast<uint8_t*>(Particles));
  MxCopyPage(p, kScratchPage);
  MxSetDrawPage(kCleanPage);
  MxClearPage(0);
  MeltTransition();
}
