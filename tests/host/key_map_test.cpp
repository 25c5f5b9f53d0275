// The key table: BIOS ASCII and scan codes of a US keyboard, with the modifiers applied as
// the BIOS applies them.
#include "host/window/key_map.h"

#include <SDL_keyboard.h>
#include <gtest/gtest.h>

namespace host {
namespace {

// The tests pass an SDL scancode and a set of modifiers to MapKey and check the optional PcKey
// that comes back. A value holds the ASCII and scan code pair; an empty optional means the
// combination gives no key at all, which differs from a key whose ASCII is 0. A table covers
// chosen keys and modifiers, a second one the combinations without a code, and loops cover the
// regular runs of letters, digits and function keys.
constexpr KeyModifiers kNone{};
constexpr KeyModifiers kShift{.shift = true};
constexpr KeyModifiers kCtrl{.ctrl = true};
constexpr KeyModifiers kAlt{.alt = true};
constexpr KeyModifiers kCaps{.caps_lock = true};
// For letters the two cancel out: A gives 'a' again, as with neither.
constexpr KeyModifiers kCapsShift{.shift = true, .caps_lock = true};
constexpr KeyModifiers kNum{.num_lock = true};
// On the keypad shift turns num lock around, so 8 gives ASCII 0 and scan code 0x48, the same pair
// as the Up arrow.
constexpr KeyModifiers kNumShift{.shift = true, .num_lock = true};

TEST(KeyMap, BiosCodes) {
  struct Case {
    SDL_Scancode code;
    KeyModifiers modifiers;
    uint8_t ascii, scan;
  };
  // ASCII 0 leaves only the scan code to tell keys apart, and a modifier can change that as well:
  // F1 is 0x3B but 0x54 with shift, Left is 0x4B but 0x73 with ctrl. Letters keep their scan code
  // under every modifier listed here.
  const Case kCases[] = {
      {SDL_SCANCODE_A, kNone, 'a', 0x1E},
      {SDL_SCANCODE_A, kShift, 'A', 0x1E},
      {SDL_SCANCODE_A, kCaps, 'A', 0x1E},
      {SDL_SCANCODE_A, kCapsShift, 'a', 0x1E},
      {SDL_SCANCODE_A, kCtrl, 0x01, 0x1E},
      {SDL_SCANCODE_A, kAlt, 0x00, 0x1E},
      {SDL_SCANCODE_Z, kNone, 'z', 0x2C},
      {SDL_SCANCODE_Q, kNone, 'q', 0x10},
      {SDL_SCANCODE_M, kShift, 'M', 0x32},
      {SDL_SCANCODE_1, kNone, '1', 0x02},
      {SDL_SCANCODE_1, kShift, '!', 0x02},
      {SDL_SCANCODE_1, kCaps, '1', 0x02},  // caps lock changes letters only
      {SDL_SCANCODE_2, kShift, '@', 0x03},
      {SDL_SCANCODE_0, kNone, '0', 0x0B},
      {SDL_SCANCODE_0, kShift, ')', 0x0B},
      {SDL_SCANCODE_MINUS, kShift, '_', 0x0C},
      {SDL_SCANCODE_EQUALS, kNone, '=', 0x0D},
      {SDL_SCANCODE_LEFTBRACKET, kShift, '{', 0x1A},
      {SDL_SCANCODE_SEMICOLON, kShift, ':', 0x27},
      {SDL_SCANCODE_APOSTROPHE, kShift, '"', 0x28},
      {SDL_SCANCODE_GRAVE, kShift, '~', 0x29},
      {SDL_SCANCODE_BACKSLASH, kNone, '\\', 0x2B},
      {SDL_SCANCODE_COMMA, kShift, '<', 0x33},
      {SDL_SCANCODE_PERIOD, kNone, '.', 0x34},
      {SDL_SCANCODE_SLASH, kShift, '?', 0x35},
      {SDL_SCANCODE_RETURN, kNone, 0x0D, 0x1C},
      {SDL_SCANCODE_KP_ENTER, kNone, 0x0D, 0x1C},
      {SDL_SCANCODE_ESCAPE, kNone, 0x1B, 0x01},
      {SDL_SCANCODE_BACKSPACE, kNone, 0x08, 0x0E},
      {SDL_SCANCODE_TAB, kNone, 0x09, 0x0F},
      {SDL_SCANCODE_TAB, kShift, 0x00, 0x0F},
      {SDL_SCANCODE_SPACE, kNone, 0x20, 0x39},
      {SDL_SCANCODE_SPACE, kShift, 0x20, 0x39},
      {SDL_SCANCODE_F1, kNone, 0x00, 0x3B},
      {SDL_SCANCODE_F10, kNone, 0x00, 0x44},
      {SDL_SCANCODE_F1, kShift, 0x00, 0x54},
      {SDL_SCANCODE_F12, kNone, 0x00, 0x86},
      {SDL_SCANCODE_F11, kNone, 0x00, 0x85},
      {SDL_SCANCODE_UP, kNone, 0x00, 0x48},
      {SDL_SCANCODE_DOWN, kNone, 0x00, 0x50},
      {SDL_SCANCODE_LEFT, kNone, 0x00, 0x4B},
      {SDL_SCANCODE_RIGHT, kNone, 0x00, 0x4D},
      {SDL_SCANCODE_UP, kNum, 0x00, 0x48},  // the grey arrows ignore num lock
      {SDL_SCANCODE_HOME, kNone, 0x00, 0x47},
      {SDL_SCANCODE_END, kNone, 0x00, 0x4F},
      {SDL_SCANCODE_PAGEUP, kNone, 0x00, 0x49},
      {SDL_SCANCODE_PAGEDOWN, kNone, 0x00, 0x51},
      {SDL_SCANCODE_INSERT, kNone, 0x00, 0x52},
      {SDL_SCANCODE_DELETE, kNone, 0x00, 0x53},
      {SDL_SCANCODE_LEFT, kCtrl, 0x00, 0x73},
      {SDL_SCANCODE_KP_8, kNone, 0x00, 0x48},
      {SDL_SCANCODE_KP_8, kNum, '8', 0x48},
      {SDL_SCANCODE_KP_8, kNumShift, 0x00, 0x48},  // shift undoes num lock
      {SDL_SCANCODE_KP_0, kNum, '0', 0x52},
      {SDL_SCANCODE_KP_PERIOD, kNum, '.', 0x53},
      {SDL_SCANCODE_KP_MINUS, kNone, '-', 0x4A},
      {SDL_SCANCODE_KP_PLUS, kNone, '+', 0x4E},
  };
  for (const Case& c : kCases) {
    const std::optional<PcKey> key = MapKey(c.code, c.modifiers);
    // Stops the test before the optional is dereferenced, which is undefined when it is empty.
    ASSERT_TRUE(key) << SDL_GetScancodeName(c.code);
    // The int casts make the message show numbers; a uint8_t would be streamed as a character.
    EXPECT_EQ(*key, (PcKey{c.ascii, c.scan}))
        << SDL_GetScancodeName(c.code) << ": got " << int{key->ascii} << "/" << int{key->scan};
  }
}

// Modifier keys alone give nothing, and a key may have a code in one state but not in another:
// semicolon has one with shift but none with alt, and 1 has one plain but none with ctrl.
TEST(KeyMap, KeysWithoutACode) {
  struct Case {
    SDL_Scancode code;
    KeyModifiers modifiers;
  };
  const Case kCases[] = {
      {SDL_SCANCODE_LSHIFT, kNone},   {SDL_SCANCODE_LCTRL, kNone},    {SDL_SCANCODE_RALT, kNone},
      {SDL_SCANCODE_CAPSLOCK, kNone}, {SDL_SCANCODE_SEMICOLON, kAlt}, {SDL_SCANCODE_KP_5, kNone},
      {SDL_SCANCODE_1, kCtrl},
  };
  for (const Case& c : kCases) {
    EXPECT_FALSE(MapKey(c.code, c.modifiers)) << SDL_GetScancodeName(c.code);
  }
}

TEST(KeyMap, EveryLetterAndDigitHasItsCharacter) {
  for (int i = 0; i < 26; ++i) {
    // SDL numbers its letter scancodes A to Z without a gap, so adding i walks the alphabet.
    const auto code = static_cast<SDL_Scancode>(SDL_SCANCODE_A + i);
    ASSERT_TRUE(MapKey(code, kNone));
    EXPECT_EQ(MapKey(code, kNone)->ascii, 'a' + i);
    EXPECT_EQ(MapKey(code, kShift)->ascii, 'A' + i);
    // Ctrl gives the letter's place in the alphabet: A is 1, Z is 26.
    EXPECT_EQ(MapKey(code, kCtrl)->ascii, 1 + i);
    EXPECT_EQ(MapKey(code, kAlt)->ascii, 0);
    EXPECT_EQ(MapKey(code, kAlt)->scan, MapKey(code, kNone)->scan);
  }
  // SDL orders the digit keys 1..9, 0, as the keyboard's top row.
  for (int i = 0; i < 10; ++i) {
    const auto code = static_cast<SDL_Scancode>(SDL_SCANCODE_1 + i);
    ASSERT_TRUE(MapKey(code, kNone));
    // At i = 9 the key is 0, whose scan code 0x02 + 9 = 0x0B still follows on from the others.
    EXPECT_EQ(MapKey(code, kNone)->ascii, i == 9 ? '0' : '1' + i);
    EXPECT_EQ(MapKey(code, kNone)->scan, 0x02 + i);
  }
  // Only F1 to F10 form a run, 0x3B to 0x44; F11 and F12 are 0x85 and 0x86 and stand in the table
  // above.
  for (int i = 0; i < 10; ++i) {
    const auto code = static_cast<SDL_Scancode>(SDL_SCANCODE_F1 + i);
    // An empty optional compares unequal to any PcKey, so no check is needed first. The cast is
    // required because braces do not allow narrowing an int to uint8_t.
    EXPECT_EQ(MapKey(code, kNone), (PcKey{0, static_cast<uint8_t>(0x3B + i)}));
  }
}

}  // namespace
}  // namespace host
