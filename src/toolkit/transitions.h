// The three full-screen wipes the parts open and close with. Each starts from the old
// picture in page 2, reveals the new picture of page 3 and ends with it in page 0, the
// shown page; pages 2 and 3 and the palette are left as they were.
#pragma once

// The old picture runs down the screen in two-pixel columns at random, growing speeds,
// one frame per vertical retrace, drawn alternately into pages 0 and 1. The draw page is
// left at whichever of them received the last frame.
void MeltTransition();

// In every 20 x 20 cell two strips sweep towards each other along the cell's diagonal,
// straight into the shown page, 30 ms per step. The draw page is not changed.
void TileSweepTransition();

// Every cell fills one pixel per millisecond from its lower right, straight into the shown
// page; a final page copy completes it. The draw page is not changed.
void TileDissolveTransition();
