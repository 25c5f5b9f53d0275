// quirn-modplay on a terminal: the playing pattern as a tracker shows it (row numbers, then
// per channel note, sample, effect), the playing row highlighted and kept in the middle,
// a level meter per channel, and the keys: Space pauses, Left and Right go to the previous
// and next order, q quits. Drawn on the terminal's alternate screen, which is given back
// (with the terminal's modes) when the view goes.
#pragma once

#include <termios.h>

#include <string>
#include <vector>

#include "song_link.h"

namespace modplay {

// "C-2", "D#3" ... for a period the player knows, "???" for one it does not, "---" for none.
std::string NoteName(int period);
// One cell: "C-2 01 A0F", dots where the cell is empty.
std::string CellText(const CellView& cell);

// The screen for view: lines no wider than width, no more than height of them.
// elapsed: the time played, "m:ss.t"; paused adds a mark to the header.
std::vector<std::string> RenderTrackerView(const PlayerView& view, const std::vector<int>& meters,
                                           const std::string& elapsed, bool paused, int width,
                                           int height);

enum class Key { kNone, kQuit, kPause, kPrevious, kNext };

class TerminalView {
 public:
  // Takes the terminal (stdin raw, the alternate screen on stdout); both must be terminals.
  TerminalView();
  ~TerminalView();
  TerminalView(const TerminalView&) = delete;
  TerminalView& operator=(const TerminalView&) = delete;

  // The next key waiting, without blocking.
  Key ReadKey();
  // Draws view; meters decay between calls and jump up with new notes.
  void Draw(const PlayerView& view, const std::string& elapsed, bool paused);

 private:
  termios saved_{};
  bool raw_ = false;
  std::string pending_;  // bytes of an escape sequence read so far
  std::vector<int> meters_;
  int last_row_ = -1;
};

}  // namespace modplay
