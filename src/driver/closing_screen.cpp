// The closing text screen: the production's title in block characters, a frame and a
// one-line note, written in the console's colours after the last part.
#include "driver/closing_screen.h"

#include <array>
#include <string>
#include <string_view>

#include "pc/services.h"

namespace {

constexpr uint8_t kBannerColor = 10;  // light green
constexpr uint8_t kFrameColor = 7;    // light grey

constexpr char kFullBlock = '\xDB';
constexpr char kLowerHalf = '\xDC';
constexpr char kUpperHalf = '\xDF';

// The title as a bitmap of 58 by 16 pixels; one text cell shows two pixels stacked, as a
// full, upper-half or lower-half block. The last four rows pair up into full blocks only.
constexpr int kTitleLeftColumn = 11;
constexpr std::array<std::string_view, 16> kTitleBitmap = {
    "  ######    ##      ##  ##########  ########    ###     ##",
    " ########   ##      ##  ##########  #########   ####    ##",
    "###    ###  ##      ##     ####     ##     ###  #####   ##",
    "##      ##  ##      ##     ####     ##      ##  ## ##   ##",
    "##      ##  ##      ##     ####     ##      ##  ##  ##  ##",
    "##      ##  ##      ##     ####     ##     ###  ##  ##  ##",
    "##      ##  ##      ##     ####     #########   ##   ## ##",
    "##      ##  ##      ##     ####     ########    ##   ## ##",
    "##      ##  ##      ##     ####     ##   ###    ##    ####",
    "##      ##  ##      ##     ####     ##    ###   ##    ####",
    "##   ## ##  ##      ##     ####     ##     ###  ##     ###",
    "##    ####  ###    ###     ####     ##      ##  ##     ###",
    "##     ###  ###    ###     ####     ##      ##  ##      ##",
    "##     ###  ###    ###     ####     ##      ##  ##      ##",
    " #########   ########   ##########  ##      ##  ##      ##",
    " #########   ########   ##########  ##      ##  ##      ##",
};

// Row 13, columns 6-73.
constexpr std::string_view kNote =
    "QUIRN was first shown at the Frostbyte 1994 demo party held in Oulu.";
static_assert(kNote.size() == 68);

// Banner row k (0-7) of the title, spanning screen columns first_column..last_column.
std::string BannerRow(int k, int first_column, int last_column) {
  std::string row(static_cast<size_t>(last_column - first_column + 1), ' ');
  const std::string_view top = kTitleBitmap[2 * k];
  const std::string_view bottom = kTitleBitmap[2 * k + 1];
  for (size_t x = 0; x < top.size(); ++x) {
    const bool upper = top[x] == '#';
    const bool lower = bottom[x] == '#';
    if (!upper && !lower) continue;
    row[kTitleLeftColumn - first_column + x] =
        upper && lower ? kFullBlock : (upper ? kUpperHalf : kLowerHalf);
  }
  return row;
}

// Rows 10-11 open with a frame mark in column 3 and close with it in column 76.
void WriteBannerBaseRow(int k, std::string_view mark) {
  pc::TextColor(kFrameColor);
  pc::Write("  ");
  pc::Write(mark);
  pc::TextColor(kBannerColor);
  pc::Write(BannerRow(k, 4, 75));
  pc::TextColor(kFrameColor);
  pc::WriteLn(mark);
}

}  // namespace

void WriteClosingScreen() {
  pc::TextColor(kBannerColor);
  for (int row = 1; row <= 3; ++row) pc::WriteLn();
  for (int k = 0; k < 6; ++k) pc::WriteLn(BannerRow(k, 1, 76));
  WriteBannerBaseRow(6, ".");
  WriteBannerBaseRow(7, ":");
  pc::WriteLn("  |" + std::string(72, ' ') + "|");
  pc::WriteLn(std::string("  \xB3  ").append(kNote).append("  \xB3"));
  std::string bottom = "  \xC0";
  for (int pair = 0; pair < 36; ++pair) bottom += "\xC4-";
  pc::WriteLn(bottom + "\xD9");
  pc::WriteLn();
}
