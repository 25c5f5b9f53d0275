// The host keyboard as a PC keyboard with a US layout: each key press becomes the ASCII
// code and scan code the BIOS would put in its buffer (INT 16h AH=00h), with shift, caps
// lock, num lock, Ctrl and Alt as the BIOS applies them.
#pragma once

#include <SDL_scancode.h>

#include <cstdint>
#include <optional>

namespace host {

struct PcKey {
  uint8_t ascii = 0;  // 0 for an extended key
  uint8_t scan = 0;
  bool operator==(const PcKey&) const = default;
};

struct KeyModifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool caps_lock = false;
  bool num_lock = false;
};

// The BIOS key for a press of the physical key code, or nullopt when the BIOS stores
// nothing for it (a modifier alone, or a combination without a code such as Alt+;).
std::optional<PcKey> MapKey(SDL_Scancode code, const KeyModifiers& modifiers);

}  // namespace host
