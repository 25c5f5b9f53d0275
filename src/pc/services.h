// The BIOS, DOS and console services the demo calls, as free functions on the current
// machine. Each call is a safe point and costs the profile's service time (besides the bus
// accesses a service makes itself, such as the ports a BIOS mode set programs).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace pc {

// --- Video BIOS (INT 10h) -------------------------------------------------------------
// AH=00h: set mode 3 (80x25 text) or 0x13 (320x200x256), with the standard register set,
// the default palette, video memory cleared (unless bit 7 of mode is set) and, for text
// mode, the 8x16 font loaded into plane 2. Other modes are ignored.
void BiosSetVideoMode(uint8_t mode);
// AX=1130h: the far address of a ROM font. BH=3: the 8x8 font's characters 0-127,
// BH=4: its characters 128-255 (8 bytes per character, top row first, bit 7 leftmost).
// Other BH values return nullptr.
const uint8_t* BiosGetFontPointer(uint8_t bh);
// AH=02h: the text cursor to (row, column) of page 0, programmed into CRTC 0E/0F.
void BiosSetCursor(uint8_t row, uint8_t column);
// The time-of-day tick count at 0040:006C.
uint32_t BiosTickCount();

// --- DOS (INT 21h) --------------------------------------------------------------------
// Files are opened read-only by 8.3 name, case-insensitively, in the program's directory;
// "QUIRN.EXE" is the running program's own file. -1 when the file cannot be opened.
int DosOpen(std::string_view name);
// The file's size in bytes (seek to the end), -1 for a bad handle.
int64_t DosFileSize(int handle);
// Seek to an absolute position; false for a bad handle or a negative position.
bool DosSeek(int handle, int64_t position);
// Read up to count bytes; the number read (0 at the end of the file, -1 for a bad handle).
int64_t DosRead(int handle, void* destination, size_t count);
void DosClose(int handle);
// The standard output text stream: characters go to the screen at the cursor through the
// BIOS teletype, as DOS writes them (CR, LF and BS are controls).
void DosWriteStdout(std::string_view text);
// INT 21h AH=4Ch: ends the program with exit_code. Does not return.
[[noreturn]] void DosExit(int exit_code);
// INT 21h AH=2Ch: the time of day from the BIOS tick count.
struct DosTime {
  uint8_t hour, minute, second, hundredths;
};
DosTime DosGetTime();

// --- Heap -----------------------------------------------------------------------------
// Heap blocks; HeapFree gives a block back. The machine counts what is in use.
uint8_t* HeapAlloc(size_t size_bytes);
void HeapFree(uint8_t* block);

// --- Console runtime ------------------------------------------------------------------
// Text colours are the 16 standard colours; the background takes 0-7 (blink bit off).
void TextColor(uint8_t color);
void TextBackground(uint8_t color);
void ClrScr();
// Writes CP437 bytes at the cursor in the current attribute, within the window; CR and LF
// move the cursor, and writing past the last row scrolls the window up.
void Write(std::string_view text);
void WriteLn(std::string_view text = {});
// Text mode 3 through the BIOS; restores the start-up text attribute and the full window.
void TextMode(uint8_t mode);
// Busy delay of exactly delay_ms virtual milliseconds.
void Delay(uint32_t delay_ms);
// A busy loop of the program's own that lasts duration_ps (not a whole number of
// milliseconds, so not the console's Delay): events fire on the way as in Delay.
void BusyWait(int64_t duration_ps);
// True when a key is waiting; never waits.
bool KeyPressed();
// The next key: its ASCII code, or 0 and then the scan code on the next call for an
// extended key. Waits (in virtual time) when no key is waiting.
uint8_t ReadKey();
// A uniform integer in 0..range-1 (0 when range is 0) from the 32-bit linear congruential
// generator; Randomize reseeds it from the DOS time of day.
uint16_t Random(uint16_t range);
void Randomize();

}  // namespace pc
