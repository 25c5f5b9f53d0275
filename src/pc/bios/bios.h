// The PC's BIOS: power-on set-up, the video services of INT 10h (mode sets, cursor, scroll,
// teletype, ROM font pointers) and the timer tick handler that counts the time of day.
#pragma once

#include <cstdint>

namespace pc {

class Machine;

// The BIOS data area, as far as the services here use it.
struct BiosData {
  uint8_t video_mode = 3;        // 0040:0049
  uint8_t columns = 80;          // 0040:004A
  uint8_t rows = 25;             // 0040:0084 + 1
  uint8_t cursor_row = 0;        // 0040:0051, page 0
  uint8_t cursor_column = 0;     // 0040:0050, page 0
  uint32_t tick_count = 0;       // 0040:006C, ticks since midnight
  bool midnight_passed = false;  // 0040:0070, set when the count wraps at midnight
};

// A rectangle of text cells, rows and columns counted from 0, both corners inclusive.
struct TextRect {
  uint8_t top = 0, left = 0, bottom = 24, right = 79;
};

class Bios {
 public:
  // 1,573,040 ticks of 65,536 PIT clocks make one day.
  static constexpr uint32_t kTicksPerDay = 0x1800B0;
  static constexpr uint32_t kTextMemory = 0xB8000;
  static constexpr uint32_t kGraphicsMemory = 0xA0000;

  explicit Bios(Machine& machine);

  // POST: text mode 3, the timer at 18.2 Hz with the tick handler on vector 8, the tick
  // count set from the machine's time of day.
  void PowerOn();

  // INT 10h AH=00h: modes 3 and 13h (AL bit 7 keeps video memory); other modes are ignored.
  void SetVideoMode(uint8_t mode);
  // INT 10h AH=02h: the cursor of page 0; in text modes also CRTC 0Eh/0Fh.
  void SetCursor(uint8_t row, uint8_t column);
  // INT 10h AH=06h: scrolls `rect` up by `lines` (0 blanks it), filling with `attribute`
  // (the colour index in graphics modes).
  void ScrollUp(const TextRect& rect, uint8_t lines, uint8_t attribute);
  // INT 10h AH=08h: the character (low byte) and attribute (high byte) under the cursor.
  uint16_t ReadCellAtCursor();
  // INT 10h AH=0Eh: writes one character at the cursor and advances it; CR, LF, BS and BEL
  // are controls, and a line feed on the last row scrolls the screen. Text modes keep the
  // attribute of the cell written; graphics modes draw the 8x8 glyph in `color`.
  void WriteTeletype(uint8_t character, uint8_t color = 7);
  // INT 10h AX=1130h: BH=3 the 8x8 font's characters 00h-7Fh, BH=4 its characters 80h-FFh.
  const uint8_t* FontPointer(uint8_t bh) const;

  // The timer tick: one more tick since midnight.
  void CountTick();

  const BiosData& data() const { return data_; }
  uint32_t tick_count() const { return data_.tick_count; }
  bool text_mode() const { return data_.video_mode != 0x13; }

 private:
  void ProgramRegisters(uint8_t mode);
  void LoadPalette(uint8_t mode);
  void ClearVideoMemory(uint8_t mode);
  void LoadTextFont();
  void DrawGraphicsGlyph(uint8_t row, uint8_t column, uint8_t character, uint8_t color);
  void ScrollTextUp(const TextRect& rect, uint8_t lines, uint8_t attribute);
  void ScrollGraphicsUp(const TextRect& rect, uint8_t lines, uint8_t color);

  Machine& machine_;
  BiosData data_;
};

// The BIOS's IRQ 0 routine on vector 8: counts the tick on the current machine, calls the
// user tick hook on vector 1Ch if one is installed, then sends the end-of-interrupt.
void BiosTimerHandler();

}  // namespace pc
