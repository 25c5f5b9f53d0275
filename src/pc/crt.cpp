// The console runtime. Text goes straight into video memory (one word store per cell) and
// the cursor is handed to the BIOS once a write is done; scrolling and clearing use the
// BIOS scroll service over the window.
#include "pc/crt.h"

#include <algorithm>

#include "pc/control_codes.h"
#include "pc/dos.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/observer.h"

namespace pc {
namespace {

constexpr uint8_t kExtendedPrefix = 0xE0;

constexpr uint32_t kRandomMultiplier = 134775813;

}  // namespace

Crt::Crt(Machine& machine) : machine_(machine) {}

TextRect Crt::FullScreen() const {
  const BiosData& data = machine_.bios().data();
  return TextRect{0, 0, static_cast<uint8_t>(data.rows - 1),
                  static_cast<uint8_t>(data.columns - 1)};
}

void Crt::Init() {
  normal_attr_ = static_cast<uint8_t>(machine_.bios().ReadCellAtCursor() >> 8);
  text_attr_ = normal_attr_;
  window_ = FullScreen();
  has_pending_scan_code_ = false;
}

void Crt::TextColor(uint8_t color) {
  text_attr_ = static_cast<uint8_t>((text_attr_ & 0x70) | (color & 0x0F) | (color & kBlink));
}

void Crt::TextBackground(uint8_t color) {
  text_attr_ = static_cast<uint8_t>((text_attr_ & 0x8F) | ((color & 0x07) << 4));
}

void Crt::ClrScr() {
  Bios& bios = machine_.bios();
  bios.ScrollUp(window_, 0, text_attr_);
  bios.SetCursor(window_.top, window_.left);
}

void Crt::Window(uint8_t left, uint8_t top, uint8_t right, uint8_t bottom) {
  const TextRect full = FullScreen();
  if (left < 1 || top < 1 || left > right || top > bottom || right > full.right + 1 ||
      bottom > full.bottom + 1) {
    return;
  }
  window_ = TextRect{static_cast<uint8_t>(top - 1), static_cast<uint8_t>(left - 1),
                     static_cast<uint8_t>(bottom - 1), static_cast<uint8_t>(right - 1)};
  machine_.bios().SetCursor(window_.top, window_.left);
}

void Crt::GotoXY(uint8_t x, uint8_t y) {
  if (x < 1 || y < 1 || window_.left + x - 1 > window_.right ||
      window_.top + y - 1 > window_.bottom) {
    return;
  }
  machine_.bios().SetCursor(static_cast<uint8_t>(window_.top + y - 1),
                            static_cast<uint8_t>(window_.left + x - 1));
}

void Crt::LineFeed(uint8_t& row) {
  if (row < window_.bottom) {
    ++row;
  } else {
    machine_.bios().ScrollUp(window_, 1, text_attr_);
  }
}

void Crt::Write(std::string_view text) {
  Bios& bios = machine_.bios();
  const BiosData& data = bios.data();
  uint8_t row = data.cursor_row;
  uint8_t column = data.cursor_column;
  // A cursor left outside the window (by the BIOS or DOS) starts at the window's edge.
  row = std::clamp(row, window_.top, window_.bottom);
  column = std::clamp(column, window_.left, window_.right);
  for (const char c : text) {
    const uint8_t character = static_cast<uint8_t>(c);
    switch (character) {
      case kBell:
        break;  // the speaker beeps
      case kBackspace:
        if (column > window_.left) --column;
        break;
      case kCarriageReturn:
        column = window_.left;
        break;
      case kLineFeed:
        LineFeed(row);
        break;
      default: {
        const uint32_t at = Bios::kTextMemory + (row * data.columns + column) * 2u;
        machine_.FillMemory16(at, static_cast<uint16_t>(text_attr_ << 8 | character), 1);
        // Past the right edge the cursor wraps at once, scrolling on the bottom line.
        if (column < window_.right) {
          ++column;
        } else {
          column = window_.left;
          LineFeed(row);
        }
        break;
      }
    }
  }
  bios.SetCursor(row, column);
}

void Crt::WriteLn(std::string_view text) {
  Write(text);
  Write("\r\n");
}

void Crt::TextMode(uint8_t mode) {
  machine_.bios().SetVideoMode(mode);
  window_ = FullScreen();
  text_attr_ = normal_attr_;
  has_pending_scan_code_ = false;
}

void Crt::Delay(uint32_t delay_ms) {
  machine_.Delay(static_cast<int64_t>(delay_ms) * kPsPerMs);
}

bool Crt::KeyPressed() {
  return has_pending_scan_code_ || !machine_.keyboard().empty();
}

uint8_t Crt::ReadKey() {
  uint8_t code = 0;
  if (has_pending_scan_code_) {
    has_pending_scan_code_ = false;
    code = pending_scan_code_;
  } else {
    Keyboard& keyboard = machine_.keyboard();
    // INT 16h AH=00h waits for a key; the machine idles in virtual time meanwhile, so
    // timer ticks, frames and scripted keys go on.
    while (keyboard.empty()) machine_.Delay(kIdleStepPs);
    const uint16_t key = keyboard.Pop();
    const uint8_t ascii = static_cast<uint8_t>(key);
    const uint8_t scan = static_cast<uint8_t>(key >> 8);
    if (ascii == 0 || ascii == kExtendedPrefix) {
      pending_scan_code_ = scan;
      has_pending_scan_code_ = true;
      code = 0;
    } else {
      code = ascii;
    }
  }
  machine_.Report(DemoEvent{DemoEventKind::kKeyRead, machine_.now_ps(), 0, {}, code});
  return code;
}

uint16_t Crt::Random(uint16_t range) {
  rand_seed_ = rand_seed_ * kRandomMultiplier + 1;
  return static_cast<uint16_t>((static_cast<uint64_t>(rand_seed_) * range) >> 32);
}

void Crt::Randomize() {
  const DosTime time = machine_.dos().GetTime();
  rand_seed_ = static_cast<uint32_t>(time.hour) << 24 | static_cast<uint32_t>(time.minute) << 16 |
               static_cast<uint32_t>(time.second) << 8 | time.hundredths;
}

}  // namespace pc
