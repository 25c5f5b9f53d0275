/*
 * Turns a PlayerView into lines of text, shows them on the terminal and reads keys from it. Draw
 * updates the meters, has RenderTrackerView lay out lines for the current terminal size and sends
 * the screen as one string; the layout itself touches no terminal. Meters and the last row seen
 * stay in TerminalView between calls, so how fast a meter falls depends on how often Draw is
 * called.
 */
#include "tracker_view.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "music/player_state.h"
#include "music/tables.h"

namespace modplay {
namespace {

constexpr const char* kReverse = "\x1b[7m";
constexpr const char* kPlain = "\x1b[0m";
constexpr int kMeterCells = 10;  // as wide as a cell
constexpr int kMaxLevel = 64;

// Text cut to width visible columns (escape sequences take none).
std::string Fit(const std::string& line, int width) {
  std::string out;
  int columns = 0;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '\x1b') {
      // Relies on each escape sequence ending in 'm', as kReverse and kPlain do.
      const size_t end = line.find('m', i);
      out += line.substr(i, end - i + 1);
      i = end;
      continue;
    }
    // Goes on past the cut instead of stopping, so that the kPlain at the end of a highlighted row
    // is still copied; without it the highlight would run into the next lines.
    if (columns >= width) continue;
    out.push_back(line[i]);
    ++columns;
  }
  return out;
}

void WriteAll(const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    // write may accept only part of the text, so the loop sends the rest. On an error the
    // remainder of this screen is dropped.
    const ssize_t n = write(STDOUT_FILENO, text.data() + done, text.size() - done);
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

}  // namespace

std::string NoteName(int period) {
  if (period == 0) return "---";
  static constexpr const char* kNames[12] = {"C-", "C#", "D-", "D#", "E-", "F-",
                                             "F#", "G-", "G#", "A-", "A#", "B-"};
  if (period > music::kMaxNotePeriod) return "???";
  const int note = music::NoteOfPeriod[static_cast<size_t>(period)];
  // Twelve notes make an octave and octaves count from 1: note 14 is "D-" (14 % 12 = 2) in octave
  // 2, so "D-2".
  return std::string(kNames[note % 12]) + std::to_string(1 + note / 12);
}

std::string CellText(const CellView& cell) {
  char text[16];
  const std::string note = cell.period == 0 ? "..." : NoteName(cell.period);
  char sample[4] = "..";
  if (cell.sample != 0) std::snprintf(sample, sizeof sample, "%02d", cell.sample);
  char effect[4] = "...";
  // Effect 0 with a parameter is still shown: 0 and 0x37 give "037". Only when both are 0 do the
  // dots stay.
  if (cell.effect != 0 || cell.param != 0) {
    std::snprintf(effect, sizeof effect, "%X%02X", cell.effect, cell.param);
  }
  std::snprintf(text, sizeof text, "%s %s %s", note.c_str(), sample, effect);
  return text;
}

std::vector<std::string> RenderTrackerView(const PlayerView& view, const std::vector<int>& meters,
                                           const std::string& elapsed, bool paused, int width,
                                           int height) {
  std::vector<std::string> lines;
  char head[160];
  const double bpm = view.ticks_per_second * 2.5;  // 50 ticks a second is 125 BPM
  std::snprintf(head, sizeof head,
                "order %3d/%d  pattern %3d  row %2d  speed %2d  tempo %3.0f  %s%s",
                view.position.order, view.song_length, view.pattern, view.position.row,
                view.position.speed, bpm, elapsed.c_str(), paused ? "  [paused]" : "");
  lines.push_back(head);
  std::string meter_line = "    ";
  for (int c = 0; c < view.channels; ++c) {
    const int level = c < static_cast<int>(meters.size()) ? meters[c] : 0;
    // Rounds up, so even the faintest sound lights a cell: level 1 gives 73 / 64 = 1, level 32
    // gives 5 and level 64 gives 10.
    const int lit = (std::clamp(level, 0, kMaxLevel) * kMeterCells + kMaxLevel - 1) / kMaxLevel;
    meter_line += "|" + std::string(static_cast<size_t>(lit), '#') +
                  std::string(static_cast<size_t>(kMeterCells - lit), ' ') + " ";
  }
  lines.push_back(meter_line);
  lines.push_back("");
  // Four lines go to the header, meters, blank line and key help: a height of 23 leaves 19 rows.
  const int rows_shown = std::max(1, std::min(music::kRowsPerPattern, height - 4));
  // With 19 rows shown, the playing row is the tenth. At row 0 the nine lines above it stay blank,
  // so the highlight never moves.
  const int first = view.position.row - rows_shown / 2;
  for (int i = 0; i < rows_shown; ++i) {
    const int row = first + i;
    if (row < 0 || row >= music::kRowsPerPattern) {
      lines.push_back("");
      continue;
    }
    char number[8];
    std::snprintf(number, sizeof number, "%02d  ", row);
    std::string line = number;
    for (int c = 0; c < view.channels; ++c) {
      const size_t at = static_cast<size_t>(row * view.channels + c);
      line +=
          "|" + (at < view.cells.size() ? CellText(view.cells[at]) : std::string(10, ' ')) + " ";
    }
    if (row == view.position.row) line = kReverse + line + kPlain;
    lines.push_back(line);
  }
  lines.push_back("Space pause  Left/Right order  q quit");
  for (std::string& line : lines) line = Fit(line, width);
  // At least one row is laid out, which makes five lines; a height below that is met by cutting
  // from the bottom.
  if (static_cast<int>(lines.size()) > height)
    lines.resize(static_cast<size_t>(std::max(height, 1)));
  return lines;
}

TerminalView::TerminalView() {
  raw_ = tcgetattr(STDIN_FILENO, &saved_) == 0;
  if (raw_) {
    termios raw = saved_;
    // Keys arrive without Enter and are not echoed. ISIG stays on, so Ctrl-C still raises SIGINT.
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    // With both at 0, read returns at once when no key waits, which keeps ReadKey from blocking.
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  }
  WriteAll("\x1b[?1049h\x1b[?25l\x1b[2J");  // alternate screen, no cursor
}

TerminalView::~TerminalView() {
  WriteAll("\x1b[?25h\x1b[?1049l");
  if (raw_) tcsetattr(STDIN_FILENO, TCSANOW, &saved_);
}

Key TerminalView::ReadKey() {
  char c = 0;
  while (read(STDIN_FILENO, &c, 1) == 1) {
    // An arrow key is three bytes, ESC [ and a letter, which may be split between calls; pending_
    // carries the start over to the next one.
    if (!pending_.empty() || c == '\x1b') {
      pending_.push_back(c);
      if (pending_ == "\x1b[D") return pending_.clear(), Key::kPrevious;
      if (pending_ == "\x1b[C") return pending_.clear(), Key::kNext;
      // Gives up on a sequence that cannot become an arrow key, so later keys are not swallowed.
      if (pending_.size() >= 3 || (pending_.size() == 2 && c != '[')) pending_.clear();
      continue;
    }
    if (c == 'q' || c == 'Q') return Key::kQuit;
    if (c == ' ') return Key::kPause;
  }
  return Key::kNone;
}

void TerminalView::Draw(const PlayerView& view, const std::string& elapsed, bool paused) {
  meters_.resize(static_cast<size_t>(view.channels), 0);
  // last_row_ starts at -1, so the first Draw counts as a new row.
  const bool new_row = view.position.row != last_row_;
  last_row_ = view.position.row;
  const size_t row_at = static_cast<size_t>(view.position.row * view.channels);
  for (int c = 0; c < view.channels; ++c) {
    int& meter = meters_[static_cast<size_t>(c)];
    const int level = view.levels[static_cast<size_t>(c)];
    // Only the first Draw on a row counts its note as struck. Later ones lower the meter by 6 a
    // call: from 40 towards level 10 it goes 34, 28, 22, 16, 10.
    const bool struck =
        new_row && row_at + c < view.cells.size() && view.cells[row_at + c].period != 0;
    // A struck note shows its level at once; otherwise the meter falls towards the level.
    meter = struck || level > meter ? level : std::max(level, meter - 6);
    if (paused) meter = 0;
  }
  winsize size{};
  int width = 80;
  int height = 24;
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
    width = size.ws_col;
    height = size.ws_row;
  }
  // Goes to the top left and overwrites in place, since clearing first would flicker. The erase
  // codes below remove what a longer earlier line or screen left behind.
  std::string screen = "\x1b[H";
  // One line fewer than the terminal has: the last line break would scroll the screen.
  for (const std::string& line :
       RenderTrackerView(view, meters_, elapsed, paused, width, std::max(1, height - 1))) {
    screen += line + "\x1b[K\r\n";
  }
  screen += "\x1b[J";
  WriteAll(screen);
}

}  // namespace modplay
