// The Mode-X graphics layer: the only code that programs the VGA for graphics. Eight
// unchained 256-colour modes with a chosen virtual size and page count, page flips and
// panning on the vertical retrace, pixels, rectangles, lines, the DAC, latch copies,
// bitmaps and 8x8 text. Nothing is clipped; offsets wrap at 64 KB.
#pragma once

#include <cstdint>

// --- Mode set, pages and retrace ------------------------------------------------------
// Sets mode Mode (0-7) with a Width x Height virtual screen and Pages pages; false, with
// nothing touched, when the arguments do not fit the mode or video memory.
bool MxSetMode(uint16_t Mode, uint16_t Width, uint16_t Height, uint16_t Pages);
// The mode with its visible size as the virtual size and as many pages as fit.
bool MxSetModeDefault(uint16_t Mode);
// Fills every pixel of the draw page with Color.
void MxClearPage(uint8_t Color);

void MxSetDrawPage(uint16_t Page);
uint16_t MxGetDrawPage();
// Shows Page with the current view offset; returns when the next vertical retrace begins.
void MxShowPage(uint16_t Page);
uint16_t MxGetShownPage();
// Shows Page with its visible window at virtual pixel (X, Y); returns in the next retrace.
void MxSetView(uint16_t Page, uint16_t X, uint16_t Y);
uint16_t MxViewX();
uint16_t MxViewY();
// Returns when a new vertical retrace begins.
void MxWaitRetrace();

// --- Pixels, rectangles, lines and colour registers -----------------------------------
void MxPutPixel(uint16_t X, uint16_t Y, uint8_t Color);
// MxPutPixel for Count pixels of row Y from column X on, skipping those of colour Transparent.
void MxPutPixelRow(uint16_t X, uint16_t Y, const uint8_t* Colors, uint16_t Count,
                   uint8_t Transparent);
uint8_t MxGetPixel(uint16_t X, uint16_t Y);
// Corners in either order, both included.
void MxFillRect(uint16_t X1, uint16_t Y1, uint16_t X2, uint16_t Y2, uint8_t Color);
// Both ends included; every line is drawn from its upper end downwards.
void MxDrawLine(uint16_t X1, uint16_t Y1, uint16_t X2, uint16_t Y2, uint8_t Color);
void MxSetColor(uint8_t Index, uint8_t R, uint8_t G, uint8_t B);
void MxGetColor(uint8_t Index, uint16_t& R, uint16_t& G, uint16_t& B);
// Source and Dest hold (Last - First + 1) x 3 bytes, R, G, B per entry from entry First.
void MxLoadColors(const uint8_t* Source, uint8_t First, uint8_t Last, uint16_t WaitRetrace);
void MxReadColors(uint8_t* Dest, uint8_t First, uint8_t Last);

// --- Bitmaps, page copies and built-in text -------------------------------------------
void MxCopyPage(uint16_t Source, uint16_t Dest);
// Copies X1..X2 x Y1..Y2 (X1 <= X2, Y1 <= Y2) of SourcePage to (DestX, DestY) of
// DestPage; X1 and DestX must lie in the same plane.
void MxCopyRect(uint16_t SourcePage, uint16_t X1, uint16_t Y1, uint16_t X2, uint16_t Y2,
                uint16_t DestPage, uint16_t DestX, uint16_t DestY);
// A linear Width x Height bitmap onto the draw page; the transparent one skips bytes of 0.
void MxDrawBitmapTransparent(const uint8_t* Bitmap, uint16_t X, uint16_t Y, uint16_t Width,
                             uint16_t Height);
void MxDrawBitmap(const uint8_t* Bitmap, uint16_t X, uint16_t Y, uint16_t Width, uint16_t Height);
void MxDrawChar(uint8_t Ch, uint16_t X, uint16_t Y, uint8_t Color, uint8_t BackColor);
void MxDrawCharTransparent(uint8_t Ch, uint16_t X, uint16_t Y, uint8_t Color);
// Up to Count characters, stopping at a zero byte, 8 pixels apart.
void MxDrawText(const uint8_t* Text, uint16_t Count, uint16_t X, uint16_t Y, uint8_t Color,
                uint8_t BackColor);
void MxDrawTextTransparent(const uint8_t* Text, uint16_t Count, uint16_t X, uint16_t Y,
                           uint8_t Color);
// Bit 0 of Which clear: Glyphs become characters 0-127, set: characters 128-255.
void MxSetFont(const uint8_t* Glyphs, uint16_t Which);
