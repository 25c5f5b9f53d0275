// The closing text screen: the production's banner in block characters, a frame and a
// one-line note, written in the console's colours after the last part.
#include "driver/closing_screen.h"

#include <string>
#include <string_view>

#include "pc/services.h"

namespace {

constexpr uint8_t kBannerColor = 10;  // light green
constexpr uint8_t kFrameColor = 7;    // light grey

// Rows 4-9: 76 characters each, columns 1-76.
constexpr std::string_view kBannerRows[] = {
    "           \xDC\xDB\xDB\xDB\xDB\xDB\xDB\xDC   \xDB\xDB      \xDB\xDB  \xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB  \xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDC   \xDB\xDB\xDB\xDC    \xDB\xDB        ",
    "          \xDB\xDB\xDF    \xDF\xDB\xDB  \xDB\xDB      \xDB\xDB     \xDB\xDB\xDB\xDB     \xDB\xDB     \xDF\xDB\xDB  \xDB\xDB\xDF\xDB\xDB   \xDB\xDB        ",
    "          \xDB\xDB      \xDB\xDB  \xDB\xDB      \xDB\xDB     \xDB\xDB\xDB\xDB     \xDB\xDB     \xDC\xDB\xDB  \xDB\xDB  \xDB\xDB  \xDB\xDB        ",
    "          \xDB\xDB      \xDB\xDB  \xDB\xDB      \xDB\xDB     \xDB\xDB\xDB\xDB     \xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDF   \xDB\xDB   \xDB\xDB \xDB\xDB        ",
    "          \xDB\xDB      \xDB\xDB  \xDB\xDB      \xDB\xDB     \xDB\xDB\xDB\xDB     \xDB\xDB   \xDF\xDB\xDB\xDC   \xDB\xDB    \xDB\xDB\xDB\xDB        ",
    "          \xDB\xDB   \xDF\xDB\xDC\xDB\xDB  \xDB\xDB\xDC    \xDC\xDB\xDB     \xDB\xDB\xDB\xDB     \xDB\xDB     \xDF\xDB\xDB  \xDB\xDB     \xDB\xDB\xDB        ",
};

// Rows 10-11: 72 characters each, columns 4-75, full blocks and spaces only.
constexpr std::string_view kBannerBaseRows[] = {
    "       \xDB\xDB     \xDB\xDB\xDB  \xDB\xDB\xDB    \xDB\xDB\xDB     \xDB\xDB\xDB\xDB     \xDB\xDB      \xDB\xDB  \xDB\xDB      \xDB\xDB       ",
    "        \xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB   \xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB   \xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB  \xDB\xDB      \xDB\xDB  \xDB\xDB      \xDB\xDB       ",
};

// Row 13, columns 6-73.
constexpr std::string_view kNote = "QUIRN was first shown at the Frostbyte 1994 demo party held in Oulu.";

static_assert(kNote.size() == 68);

// Rows 10-11 open with a frame corner mark in column 3 and close with it in column 76.
void WriteBannerBaseRow(std::string_view banner, std::string_view mark) {
  pc::TextColor(kFrameColor);
  pc::Write("  ");
  pc::Write(mark);
  pc::TextColor(kBannerColor);
  pc::Write(banner);
  pc::TextColor(kFrameColor);
  pc::WriteLn(mark);
}

}  // namespace

void WriteClosingScreen() {
  pc::TextColor(kBannerColor);
  for (int row = 1; row <= 3; ++row) pc::WriteLn();
  for (std::string_view row : kBannerRows) pc::WriteLn(row);
  WriteBannerBaseRow(kBannerBaseRows[0], ".");
  WriteBannerBaseRow(kBannerBaseRows[1], ":");
  pc::WriteLn("  |" + std::string(72, ' ') + "|");
  pc::WriteLn(std::string("  \xB3  ").append(kNote).append("  \xB3"));
  std::string bottom = "  \xC0";
  for (int pair = 0; pair < 36; ++pair) bottom += "\xC4-";
  pc::WriteLn(bottom + "\xD9");
  pc::WriteLn();
}
