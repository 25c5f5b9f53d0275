// MeltTransition: the old picture slides down the screen in 160 two-pixel columns, each
// at its own random pace, over the new picture, in frames drawn alternately into pages 0
// and 1 and shown on the vertical retrace.
#include <cmath>
#include <cstdint>

#include "modex/modex.h"
#include "pc/access.h"
#include "pc/services.h"
#include "toolkit/transitions.h"

namespace {

constexpr uint16_t kScreenPage = 0;
constexpr uint16_t kOldPage = 2;
constexpr uint16_t kNewPage = 3;
constexpr int kColumnCount = 160;  // two pixels wide each
constexpr int16_t kBottomRow = 199;

}  // namespace

void MeltTransition() {
  pc::Report(pc::DemoEventKind::kTransitionStart, 0, "MeltTransition");
  MxCopyPage(kOldPage, kScreenPage);
  MxShowPage(kScreenPage);

  // Height[c]: the bottom row of the old picture still on screen in column c, which is
  // also how far the column has yet to fall.
  int16_t Height[kColumnCount];
  for (int16_t& h : Height) h = kBottomRow;
  uint16_t Buffer = 0;
  double Speed = 20.0;
  int16_t Sum = 0;  // at most 160 x 199 = 31,840
  do {
    // Shows the frame drawn in the previous pass (the old picture in page 0 the first time).
    MxShowPage(Buffer);
    Buffer = static_cast<uint16_t>(1 - Buffer);
    MxSetDrawPage(Buffer);
    MxCopyPage(kNewPage, Buffer);
    Speed += 0.5;
    // Nearest integer, halves to the even neighbour: 20.5 gives 20, 21.5 gives 22.
    const uint16_t Range = static_cast<uint16_t>(std::nearbyint(Speed));
    Sum = 0;
    for (int c = 0; c < kColumnCount; ++c) {
      int16_t h = Height[c];
      if (h > 0) h = static_cast<int16_t>(h - static_cast<int16_t>(pc::Random(Range)));
      if (h <= 0) h = 0;
      Height[c] = h;
      // The top h + 1 rows of the old column, ending at the bottom row: a finished column
      // still shows the old top row in row 199.
      const uint16_t X = static_cast<uint16_t>(2 * c);
      MxCopyRect(kOldPage, X, 0, static_cast<uint16_t>(X + 1), static_cast<uint16_t>(h), Buffer, X,
                 static_cast<uint16_t>(kBottomRow - h));
      Sum = static_cast<int16_t>(Sum + h);
    }
  } while (Sum != 0);

  // The last frame drawn is never shown: the clean new picture replaces it.
  MxCopyPage(kNewPage, kScreenPage);
  MxShowPage(kScreenPage);
  pc::Report(pc::DemoEventKind::kTransitionEnd, 0, "MeltTransition");
}
