// The song text format and its parser. One file per module, line by line (a '#' that
// begins a word starts a comment):
//   title "text"                        the module's title
//   format M.K. | FLT4 | 6CHN | 8CHN | OCTA | 15   (15: 15 samples, no signature, 4 channels)
//   plays SECONDS                        the song must run this long before it repeats
//   stretch SECONDS                      the show plays it this long (load included)
//   section NAME ORDER                   a part of the form starts at that order entry
//   sample N KIND "name" vol=V [finetune=F] [role=R] [key=value ...]   an instrument
//   track NAME [from OTHER]              one channel's 64 rows (a copy of OTHER to start)
//     ROWS NOTE [II] [EPP]               ROWS: 12 | 0,16,40 | 4/8 (from 4, every 8) | 1-7
//                                        NOTE: C-2, F#1, --- ; II: 01..31 or ..; EPP: C40, ...
//                                        (---, .. and ... keep what the row already holds)
//     repeat N                           rows 0..N-1 again, over the rest of the track
//     clear A-B                          empties rows A..B
//     use N                              every sample number so far becomes N
//   end
//   pattern P: TRACK[+/-semitones] ...   one track (or -) per channel
//   order P P P ...                      the order list (may span several order lines)
#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "forge/music/instrument.h"

namespace forge {

struct TrackCell {
  int note = -1;  // 0..35 = C-1..B-3, -1 = none
  int sample = 0;
  int effect = 0;
  int param = 0;
  bool operator==(const TrackCell&) const = default;
};

struct Track {
  std::array<TrackCell, 64> rows{};
};

struct TrackRef {
  std::string name;  // empty = a silent channel
  int transpose = 0;
};

struct SampleDecl {
  int number = 0;
  std::string name;
  int volume = 64;
  int finetune = 0;
  std::string role;  // bass, lead, drums, chords or colour: what the mix rules weigh it as
  InstrumentRecipe recipe;
};

// A stretch of the song's form (intro, verse, build, hook, climax, ending ...) from an
// order entry to the next section's.
struct Section {
  std::string name;
  int first_order = 0;
};

struct SongText {
  std::string title;
  std::string signature = "M.K.";  // empty for the 15-sample layout
  int channels = 4;
  double plays_s = 0;
  double stretch_s = 0;  // how long the show plays it, from its start to the next module's
  std::vector<Section> sections;
  std::vector<SampleDecl> samples;
  std::map<std::string, Track> tracks;
  std::map<int, std::vector<TrackRef>> patterns;
  std::vector<int> orders;
};

// Parses a song; on failure returns nothing and sets error to "line N: reason".
std::optional<SongText> ParseSongText(const std::string& text, std::string& error);

// "C-2" -> 12, "---" -> -1; nothing for anything else.
std::optional<int> ParseNote(const std::string& token);

}  // namespace forge
