// Parser of the song text format (see song_text.h): a line-by-line reader with one handler
// per keyword and the track body's cell syntax.
#include "forge/music/song_text.h"

#include <cctype>
#include <sstream>

#include "forge/music/module_writer.h"

namespace forge {

namespace {

// Reads song text into a SongText, one line at a time. Split cuts a line into words, keeping
// quoted spaces together, and Parser::Run hands them to TopLine, or to TrackLine while a track is
// open. A track is edited in track_ and joins the song only at its end line. Handlers return a
// fault as text, empty for success, and Run adds the line number and stops at the first. Order
// matters in places: a base track must be finished before it is copied, and the format must be set
// before the patterns whose width depends on it.
std::vector<std::string> Split(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  bool quoted = false;
  for (char c : line) {
    if (c == '"') {
      quoted = !quoted;
      word += c;
    } else if (!quoted && std::isspace(static_cast<unsigned char>(c))) {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

// The whole word must be a number: "12x" uses two of its three characters and gives nothing.
// std::stoi throws on text without digits or out of range, and the catch turns that into nothing
// too.
std::optional<int> ParseInt(const std::string& text, int base = 10) {
  if (text.empty()) return std::nullopt;
  size_t used = 0;
  int value = 0;
  try {
    value = std::stoi(text, &used, base);
  } catch (...) {
    return std::nullopt;
  }
  if (used != text.size()) return std::nullopt;
  return value;
}

// Needs no test for empty text, since std::stod throws on it and the catch answers with nothing.
std::optional<double> ParseNumber(const std::string& text) {
  size_t used = 0;
  double value = 0;
  try {
    value = std::stod(text, &used);
  } catch (...) {
    return std::nullopt;
  }
  if (used != text.size()) return std::nullopt;
  return value;
}

// Split leaves the quotes on the word. The length test keeps a lone quote mark from being taken
// for both ends.
std::string Unquote(const std::string& word) {
  if (word.size() >= 2 && word.front() == '"' && word.back() == '"')
    return word.substr(1, word.size() - 2);
  return word;
}

// "12", "0,16,40", "4/8" (4, 12, 20 ... 60), "1-7".
std::optional<std::vector<int>> ParseRows(const std::string& text) {
  std::vector<int> rows;
  std::stringstream list(text);
  std::string item;
  while (std::getline(list, item, ',')) {
    const size_t dash = item.find('-');
    if (dash != std::string::npos) {
      const auto a = ParseInt(item.substr(0, dash));
      const auto b = ParseInt(item.substr(dash + 1));
      // Both ends belong to the range, so "1-7" gives seven rows and "5-5" gives one.
      if (!a || !b || *a < 0 || *b > 63 || *a > *b) return std::nullopt;
      for (int row = *a; row <= *b; ++row) rows.push_back(row);
      continue;
    }
    const size_t slash = item.find('/');
    // Without a slash the position is npos, so substr returns the whole item and a plain row
    // number takes the same path.
    const auto first = ParseInt(item.substr(0, slash));
    if (!first || *first < 0 || *first > 63) return std::nullopt;
    if (slash == std::string::npos) {
      rows.push_back(*first);
      continue;
    }
    const auto step = ParseInt(item.substr(slash + 1));
    // A step of 0 would keep the loop below from ending. A step past the last row is fine: "60/8"
    // gives just row 60.
    if (!step || *step <= 0) return std::nullopt;
    for (int row = *first; row < 64; row += *step) rows.push_back(row);
  }
  if (rows.empty()) return std::nullopt;
  return rows;
}

// Holds the state of a single parse: the song so far, the open track and the line count. It is
// never reset, so each text needs a fresh Parser, as ParseSongText makes.
class Parser {
 public:
  std::optional<SongText> Run(const std::string& text, std::string& error) {
    std::stringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
      ++line_number_;
      // A comment starts at a '#' that begins a word (the sharp of F#2 does not).
      for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '#' && (i == 0 || std::isspace(static_cast<unsigned char>(line[i - 1])))) {
          line.erase(i);
          break;
        }
      }
      const std::vector<std::string> words = Split(line);
      if (words.empty()) continue;
      const std::string fault = track_ ? TrackLine(words) : TopLine(words);
      if (!fault.empty()) {
        error = "line " + std::to_string(line_number_) + ": " + fault;
        return std::nullopt;
      }
    }
    // The text ran out inside a track, which would otherwise be dropped without a word because
    // only its end line stores it.
    if (track_) {
      error = "track \"" + track_name_ + "\" has no end";
      return std::nullopt;
    }
    return song_;
  }

 private:
  std::string TopLine(const std::vector<std::string>& w) {
    const std::string& key = w[0];
    if (key == "title" && w.size() == 2) {
      song_.title = Unquote(w[1]);
    } else if (key == "format" && w.size() == 2) {
      // The 15-sample layout is stored as an empty signature, which CompileSong later reads to
      // pick its sample limit. A channel count of 0 marks a format that is not known.
      song_.signature = w[1] == "15" ? "" : w[1];
      song_.channels = ChannelsOfSignature(song_.signature);
      if (song_.channels == 0) return "unknown format " + w[1];
    } else if (key == "plays" && w.size() == 2) {
      const auto seconds = ParseNumber(w[1]);
      if (!seconds) return "plays needs seconds";
      song_.plays_s = *seconds;
    } else if (key == "stretch" && w.size() == 2) {
      const auto seconds = ParseNumber(w[1]);
      if (!seconds || *seconds <= 0) return "stretch needs seconds";
      song_.stretch_s = *seconds;
    } else if (key == "section" && w.size() == 3) {
      const auto order = ParseInt(w[2]);
      if (!order || *order < 0 || *order > 127) return "section needs an order entry";
      // An equal entry is refused too, so every section spans at least one order entry and
      // ReportSong can end it one before the next.
      if (!song_.sections.empty() && song_.sections.back().first_order >= *order)
        return "sections must follow the order list";
      song_.sections.push_back({w[1], *order});
    } else if (key == "sample" && w.size() >= 4) {
      return SampleLine(w);
    } else if (key == "track" && (w.size() == 2 || (w.size() == 4 && w[2] == "from"))) {
      if (song_.tracks.count(w[1])) return "track " + w[1] + " is defined twice";
      // Giving track_ a value is what sends the following lines to TrackLine. With "from", the
      // base is copied, so edits here do not change the base track.
      track_ = Track{};
      track_name_ = w[1];
      if (w.size() == 4) {
        const auto base = song_.tracks.find(w[3]);
        if (base == song_.tracks.end()) return "no track " + w[3] + " to start from";
        track_ = base->second;
      }
    } else if (key == "pattern" && w.size() >= 2 && w[1].back() == ':') {
      return PatternLine(w);
    } else if (key == "order") {
      for (size_t i = 1; i < w.size(); ++i) {
        const auto p = ParseInt(w[i]);
        if (!p || *p < 0 || *p > 127) return "bad order entry " + w[i];
        // Entries are appended, so several order lines join in the order they are written. Whether
        // the pattern exists is checked in CompileSong, which lets the order line come before the
        // patterns.
        song_.orders.push_back(*p);
      }
    } else {
      return "cannot read \"" + key + "\" here";
    }
    return "";
  }

  std::string SampleLine(const std::vector<std::string>& w) {
    SampleDecl decl;
    const auto number = ParseInt(w[1]);
    if (!number || *number < 1 || *number > 31) return "sample number must be 1..31";
    decl.number = *number;
    decl.recipe.kind = w[2];
    decl.name = Unquote(w[3]);
    for (size_t i = 4; i < w.size(); ++i) {
      const size_t eq = w[i].find('=');
      // Taken before the number parsing below because its value is a word.
      if (eq != std::string::npos && w[i].substr(0, eq) == "role") {
        decl.role = w[i].substr(eq + 1);
        if (decl.role != "bass" && decl.role != "lead" && decl.role != "drums" &&
            decl.role != "chords" && decl.role != "colour")
          return "role is one of bass, lead, drums, chords, colour";
        continue;
      }
      const auto value = eq == std::string::npos ? std::nullopt : ParseNumber(w[i].substr(eq + 1));
      if (!value) return "expected key=value, got " + w[i];
      const std::string name = w[i].substr(0, eq);
      if (name == "vol") {
        // The value was read as a double, so a fraction is dropped here, while the recipe
        // parameters below keep theirs.
        decl.volume = static_cast<int>(*value);
      } else if (name == "finetune") {
        decl.finetune = static_cast<int>(*value);
      } else {
        // Any other key is passed on to the synthesis without a check here, and a key given twice
        // keeps its last value.
        decl.recipe.params[name] = *value;
      }
    }
    for (const SampleDecl& other : song_.samples) {
      if (other.number == decl.number) return "sample " + w[1] + " is declared twice";
    }
    song_.samples.push_back(decl);
    return "";
  }

  std::string PatternLine(const std::vector<std::string>& w) {
    const auto number = ParseInt(w[1].substr(0, w[1].size() - 1));
    if (!number || *number < 0 || *number > 127) return "pattern number must be 0..127";
    if (song_.patterns.count(*number)) return "pattern " + std::to_string(*number) + " twice";
    std::vector<TrackRef> refs;
    for (size_t i = 2; i < w.size(); ++i) {
      TrackRef ref;
      if (w[i] != "-") {
        // The first sign ends the name and stays with the number: "bass-12" becomes bass with -12,
        // and "lead+7" becomes lead with 7. A track name holding either sign therefore cannot be
        // used in a pattern.
        const size_t sign = w[i].find_first_of("+-");
        ref.name = w[i].substr(0, sign);
        if (sign != std::string::npos) {
          const auto shift = ParseInt(w[i].substr(sign));
          if (!shift) return "bad transposition in " + w[i];
          ref.transpose = *shift;
        }
      }
      // A "-" is stored as well, with an empty name, so that the position in the list remains the
      // channel number.
      refs.push_back(ref);
    }
    if (static_cast<int>(refs.size()) != song_.channels)
      return "pattern needs one track per channel (" + std::to_string(song_.channels) + ")";
    song_.patterns[*number] = refs;
    return "";
  }

  std::string TrackLine(const std::vector<std::string>& w) {
    Track& track = *track_;
    if (w[0] == "end" && w.size() == 1) {
      // Stored before the reset, which ends the life of the object that track refers to.
      song_.tracks[track_name_] = track;
      track_.reset();
      return "";
    }
    if (w[0] == "repeat" && w.size() == 2) {
      const auto n = ParseInt(w[1]);
      if (!n || *n < 1 || *n > 63) return "repeat needs 1..63 rows";
      // The source row is always below n and so is never overwritten: with n = 16, row 20 copies
      // row 4 and row 63 copies row 15.
      for (int row = *n; row < 64; ++row) track.rows[row] = track.rows[row % *n];
      return "";
    }
    if (w[0] == "use" && w.size() == 2) {
      const auto sample = ParseInt(w[1]);
      if (!sample || *sample < 1 || *sample > 31) return "use needs a sample 1..31";
      for (TrackCell& cell : track.rows) {
        // Rows without a sample number stay without one, so a row holding only an effect is not
        // given an instrument.
        if (cell.sample != 0) cell.sample = *sample;
      }
      return "";
    }
    if (w[0] == "clear" && w.size() == 2) {
      const size_t dash = w[1].find('-');
      const auto a = ParseInt(w[1].substr(0, dash));
      // A single number clears just that row, as both ends are then the same.
      const auto b = dash == std::string::npos ? a : ParseInt(w[1].substr(dash + 1));
      if (!a || !b || *a < 0 || *b > 63 || *a > *b) return "clear needs rows A-B";
      for (int row = *a; row <= *b; ++row) track.rows[row] = TrackCell{};
      return "";
    }
    // Whatever is not one of the keywords above is read as a row line.
    const auto rows = ParseRows(w[0]);
    if (!rows || w.size() < 2 || w.size() > 4) return "expected ROWS NOTE [II] [EPP]";
    // A line fills the fields it names and keeps the others: "---", ".." and "..." (or a
    // missing field) leave the note, sample and effect already in the row.
    const auto note = ParseNote(w[1]);
    // "---" parses to -1, a valid answer meaning no new note; only an empty result is a fault.
    if (!note) return "bad note " + w[1];
    std::optional<int> sample, effect, param;
    for (size_t i = 2; i < w.size(); ++i) {
      if (w[i] == ".." || w[i] == "...") continue;
      // The width tells the fields apart: two characters are a decimal sample number, three are
      // one hex digit of effect and two of parameter. So "12" is sample 12, and "C40" is effect 12
      // with parameter 64.
      if (w[i].size() == 2) {
        sample = ParseInt(w[i]);
        if (!sample || *sample < 1 || *sample > 31) return "bad sample " + w[i];
      } else if (w[i].size() == 3) {
        effect = ParseInt(w[i].substr(0, 1), 16);
        param = ParseInt(w[i].substr(1), 16);
        if (!effect || !param) return "bad effect " + w[i];
      } else {
        return "cannot read " + w[i];
      }
    }
    // On a row holding C-2 with sample 3, the line "--- .. C40" adds the effect and keeps both.
    // Effect and parameter are replaced together.
    for (int row : *rows) {
      TrackCell& cell = track.rows[static_cast<size_t>(row)];
      if (*note >= 0) cell.note = *note;
      if (sample) cell.sample = *sample;
      if (effect) {
        cell.effect = *effect;
        cell.param = *param;
      }
    }
    return "";
  }

  SongText song_;
  // Holds a value only between a track line and its end, and so doubles as the flag for being
  // inside a track.
  std::optional<Track> track_;
  std::string track_name_;
  int line_number_ = 0;
};

}  // namespace

// Twelve notes per octave, counted from C-1 as 0: "F#2" is name 6 in the second octave, so 12 + 6
// = 18. Octaves outside 1 to 3 and lower-case names give nothing.
std::optional<int> ParseNote(const std::string& token) {
  if (token == "---") return -1;
  static const char* const kNames[] = {"C-", "C#", "D-", "D#", "E-", "F-",
                                       "F#", "G-", "G#", "A-", "A#", "B-"};
  if (token.size() != 3 || token[2] < '1' || token[2] > '3') return std::nullopt;
  for (int n = 0; n < 12; ++n) {
    if (token.compare(0, 2, kNames[n]) == 0) return (token[2] - '1') * 12 + n;
  }
  return std::nullopt;
}

std::optional<SongText> ParseSongText(const std::string& text, std::string& error) {
  return Parser().Run(text, error);
}

}  // namespace forge
