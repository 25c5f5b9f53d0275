// The text-console runtime: a text attribute and window over direct writes to the 80x25
// screen at B800, the cursor kept through the BIOS, busy delays, key reading over the BIOS
// key buffer (two codes for an extended key) and the 32-bit linear congruential generator.
#pragma once

#include <cstdint>
#include <string_view>

#include "pc/bios/bios.h"

namespace pc {

class Machine;

class Crt {
 public:
  static constexpr uint8_t kBlink = 0x80;
  // ReadKey's wait for a key, in steps of virtual time.
  static constexpr int64_t kIdleStepPs = 1'000'000'000;  // 1 ms

  explicit Crt(Machine& machine);
  // Start-up: takes the attribute under the cursor as the normal attribute, the whole
  // screen as the window.
  void Init();

  void TextColor(uint8_t color);
  void TextBackground(uint8_t color);
  // Clears the window in the current attribute and puts the cursor in its top-left corner.
  void ClrScr();
  void Write(std::string_view text);
  void WriteLn(std::string_view text);
  // The window, columns 1-80 and rows 1-25 inclusive; ignored unless it fits the screen.
  void Window(uint8_t left, uint8_t top, uint8_t right, uint8_t bottom);
  // The cursor, 1-based within the window; ignored outside it.
  void GotoXY(uint8_t x, uint8_t y);
  // BIOS mode set; then the full window and the normal attribute.
  void TextMode(uint8_t mode);
  void Delay(uint32_t delay_ms);
  bool KeyPressed();
  uint8_t ReadKey();
  uint16_t Random(uint16_t range);
  void Randomize();

  uint8_t text_attr() const { return text_attr_; }
  uint8_t normal_attr() const { return normal_attr_; }
  const TextRect& window() const { return window_; }
  uint32_t rand_seed() const { return rand_seed_; }
  void set_rand_seed(uint32_t seed) { rand_seed_ = seed; }

 private:
  TextRect FullScreen() const;
  void LineFeed(uint8_t& row);

  Machine& machine_;
  uint8_t text_attr_ = 0x07;
  uint8_t normal_attr_ = 0x07;
  TextRect window_{};
  uint8_t pending_scan_code_ = 0;  // the second code of an extended key
  bool has_pending_scan_code_ = false;
  uint32_t rand_seed_ = 0;
};

}  // namespace pc
