// Song compilation: samples first (each synthesised from its declaration), then every
// pattern from its channel tracks, then the order list.
#include "forge/music/song_compiler.h"

#include <fstream>
#include <sstream>

namespace forge {

namespace {

// Turns a parsed song into a Module and stops at the first problem it meets. CompileSongFile
// passes the file's text to ParseSongText and the result to CompileSong, which fills the sample
// table, calls CompilePattern for each pattern number from 0 and then checks the order entries.
// CompilePattern answers with an empty string for success; the two functions below it return
// nothing on failure and leave the reason in error, which gains context such as the sample or file
// name on its way up.
std::string CompilePattern(const SongText& song, int number, const std::vector<TrackRef>& refs,
                           Pattern& pattern) {
  const std::string where = "pattern " + std::to_string(number) + ": ";
  for (int c = 0; c < song.channels; ++c) {
    const TrackRef& ref = refs[static_cast<size_t>(c)];
    if (ref.name.empty()) continue;
    const auto found = song.tracks.find(ref.name);
    if (found == song.tracks.end()) return where + "no track " + ref.name;
    for (int row = 0; row < kRowsPerPattern; ++row) {
      const TrackCell& source = found->second.rows[static_cast<size_t>(row)];
      Cell& cell = pattern.At(row, c);
      if (source.note >= 0) {
        // Must be checked before it indexes the period table: C-2 is 12, so +7 gives 19 (G-2),
        // while B-3 (35) with +1 falls outside.
        const int note = source.note + ref.transpose;
        if (note < 0 || note >= kNoteCount)
          return where + ref.name + " row " + std::to_string(row) + " leaves C-1..B-3";
        cell.period = kNotePeriods[static_cast<size_t>(note)];
      }
      if (source.sample > 0) {
        bool declared = false;
        // The declarations are searched because the sample table also has slots for numbers that
        // were skipped.
        for (const SampleDecl& decl : song.samples) declared |= decl.number == source.sample;
        if (!declared)
          return where + ref.name + " uses undeclared sample " + std::to_string(source.sample);
      }
      cell.sample = static_cast<uint8_t>(source.sample);
      cell.effect = static_cast<uint8_t>(source.effect);
      cell.param = static_cast<uint8_t>(source.param);
    }
  }
  return "";
}

}  // namespace

std::optional<Module> CompileSong(const SongText& song, std::string& error) {
  Module module;
  module.title = song.title;
  module.signature = song.signature;
  module.channels = song.channels;
  const size_t slots = song.signature.empty() ? 15 : 31;
  int highest = 0;
  for (const SampleDecl& decl : song.samples) highest = std::max(highest, decl.number);
  if (static_cast<size_t>(highest) > slots) {
    error = "sample " + std::to_string(highest) + " does not fit the layout";
    return std::nullopt;
  }
  // Numbers are one-based: samples 1 and 5 alone give five slots, with 2 to 4 left at their
  // defaults.
  module.samples.resize(static_cast<size_t>(highest));
  for (const SampleDecl& decl : song.samples) {
    SynthSample synth;
    if (!Synthesize(decl.recipe, synth, error)) {
      error = "sample " + std::to_string(decl.number) + " (" + decl.name + "): " + error;
      return std::nullopt;
    }
    ModuleSample& sample = module.samples[static_cast<size_t>(decl.number - 1)];
    sample.name = decl.name;
    sample.data = std::move(synth.data);
    sample.volume = static_cast<uint8_t>(decl.volume);
    sample.finetune = static_cast<uint8_t>(decl.finetune);
    sample.loop_start = synth.loop_start;
    sample.loop_length = synth.loop_length;
  }
  if (song.patterns.empty()) {
    error = "no patterns";
    return std::nullopt;
  }
  // The map is sorted, so its last key is the highest number. Patterns 0, 1 and 3 give a count of
  // 4, and the loop then stops at the missing 2.
  const int pattern_count = song.patterns.rbegin()->first + 1;
  for (int p = 0; p < pattern_count; ++p) {
    module.patterns.emplace_back(song.channels);
    const auto found = song.patterns.find(p);
    if (found == song.patterns.end()) {
      error = "pattern " + std::to_string(p) + " is missing (patterns are numbered from 0)";
      return std::nullopt;
    }
    error = CompilePattern(song, p, found->second, module.patterns.back());
    if (!error.empty()) return std::nullopt;
  }
  for (int order : song.orders) {
    if (order >= pattern_count) {
      error = "order entry " + std::to_string(order) + " names no pattern";
      return std::nullopt;
    }
    module.orders.push_back(static_cast<uint8_t>(order));
  }
  return module;
}

std::optional<Module> CompileSongFile(const std::string& path, SongText* parsed,
                                      std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = path + ": cannot read";
    return std::nullopt;
  }
  std::stringstream text;
  text << in.rdbuf();
  std::optional<SongText> song = ParseSongText(text.str(), error);
  std::optional<Module> module;
  if (song) module = CompileSong(*song, error);
  if (!module) {
    error = path + ": " + error;
    return std::nullopt;
  }
  // The song is moved out only after it has compiled, so a failure leaves the caller's copy
  // untouched.
  if (parsed != nullptr) *parsed = std::move(*song);
  return module;
}

}  // namespace forge
