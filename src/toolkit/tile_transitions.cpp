// TileSweepTransition and TileDissolveTransition: the new picture of page 3 is copied
// piece by piece into the shown page 0, the same pieces in each of the 16 x 10 cells of
// 20 x 20 pixels, with a fixed delay after each round of pieces.
#include <cstdint>

#include "modex/modex.h"
#include "pc/access.h"
#include "pc/services.h"
#include "toolkit/transitions.h"

namespace {

constexpr uint16_t kScreenPage = 0;
constexpr uint16_t kOldPage = 2;
constexpr uint16_t kNewPage = 3;
constexpr int kCellSize = 20;
constexpr int kCellColumns = 16;
constexpr int kCellRows = 10;
constexpr int kLastX = 319;
constexpr int kLastY = 199;

// Copies X1..X2 x Y1..Y2 of the new picture to the same place on the screen, without the
// part right of column 319 or below row 199: the layer clips nothing, and past the right
// edge its offsets would run into the next row, past the bottom into the next page.
void CopyNewPiece(int X1, int Y1, int X2, int Y2) {
  if (X2 > kLastX) X2 = kLastX;
  if (Y2 > kLastY) Y2 = kLastY;
  if (X2 < X1 || Y2 < Y1) return;
  MxCopyRect(kNewPage, static_cast<uint16_t>(X1), static_cast<uint16_t>(Y1),
             static_cast<uint16_t>(X2), static_cast<uint16_t>(Y2), kScreenPage,
             static_cast<uint16_t>(X1), static_cast<uint16_t>(Y1));
}

}  // namespace

void TileSweepTransition() {
  pc::Report(pc::DemoEventKind::kTransitionStart, 0, "TileSweepTransition");
  MxCopyPage(kOldPage, kScreenPage);
  MxShowPage(kScreenPage);

  for (int s = 0; s <= kCellSize; ++s) {
    for (int j = 0; j < kCellRows; ++j) {
      const int Top = kCellSize * j;
      for (int k = 0; k < kCellColumns; ++k) {
        const int Left = kCellSize * k;
        // Strip one moves down, 21 - s pixels wide; strip two moves up, 20 - s wide. Rows
        // 20 and 21 of a cell and its column 20 belong to the neighbouring cells.
        CopyNewPiece(Left, Top + s, Left + kCellSize - s, Top + s + 1);
        CopyNewPiece(Left + s, Top + kCellSize - s, Left + kCellSize - 1, Top + kCellSize + 1 - s);
      }
    }
    pc::Delay(30);
  }
  MxShowPage(kScreenPage);
  pc::Report(pc::DemoEventKind::kTransitionEnd, 0, "TileSweepTransition");
}

void TileDissolveTransition() {
  pc::Report(pc::DemoEventKind::kTransitionStart, 0, "TileDissolveTransition");
  MxCopyPage(kOldPage, kScreenPage);
  MxShowPage(kScreenPage);

  // Offset a = 20 is the first column of the next cell, so column 0 of the screen and the
  // top row of every cell (b never reaches 0) wait for the final page copy.
  int a = kCellSize;
  int b = kCellSize - 1;
  do {
    for (int j = 0; j < kCellRows; ++j) {
      for (int k = 0; k < kCellColumns; ++k) {
        const int X = kCellSize * k + a;
        const int Y = kCellSize * j + b;
        CopyNewPiece(X, Y, X, Y);
      }
    }
    pc::Delay(1);
    --a;
    if (a == 0) {
      a = kCellSize;
      --b;
    }
  } while (b != 0);

  MxCopyPage(kNewPage, kScreenPage);
  MxShowPage(kScreenPage);
  pc::Report(pc::DemoEventKind::kTransitionEnd, 0, "TileDissolveTransition");
}
