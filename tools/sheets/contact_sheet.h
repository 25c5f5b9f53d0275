// A contact sheet: frames of the show laid out in a grid, each reduced to 320x200 and
// captioned with its virtual time, under a title line; drawn with the ROM's 8x16 font.
#pragma once

#include <string>
#include <vector>

#include "pc/observer.h"

namespace sheets {

struct CaptionedFrame {
  pc::Frame frame;
  std::string caption;
};

// Tiles of 320x200 (a frame of any size is sampled to fit), `columns` to a row.
pc::Frame ComposeSheet(const std::string& title, const std::vector<CaptionedFrame>& frames,
                       int columns);

}  // namespace sheets
