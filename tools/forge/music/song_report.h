// What a module sounds like in the show, by measure: the level of each section of its form
// and of each instrument when it plays (from solo renders through the card, every other
// sample silenced), each sample's DC, the balance of its low end between left and right,
// the lead against the bass, and where its arc ends against the stretch the show gives it.
// The rules the forge holds every module to are checked here too.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "forge/music/module_writer.h"
#include "forge/music/render_check.h"
#include "forge/music/song_text.h"
#include "forge/music/song_timing.h"

namespace forge {

// The limits of the rules.
struct MixRules {
  double max_low_end_tilt_db = 2.0;  // left against right below 150 Hz
  double max_lead_to_bass_db = 3.0;  // either way, where both play
  double min_build_over_verse_db = 1.5;
  double min_climax_over_verse_db = 3.0;
  double max_loop_dc = 0.5;         // mean of a loop's bytes, in 8-bit steps
  double max_one_shot_dc = 1.0;     // mean of a one-shot's bytes
  double max_ending_early_s = 2.0;  // the ending's last row before the stretch ends
};

struct SectionLevel {
  std::string name;
  int first_order = 0, last_order = 0;
  double start_s = 0, end_s = 0;  // from the first row; end_s < 0 if it never ends
  double rms_dbfs = -200;
};

struct InstrumentLevel {
  int number = 0;
  std::string name, role;
  double level_dbfs = -200;  // RMS over the 100 ms blocks in which it sounds
  double playing = 0;        // share of the heard stretch in which it sounds
  double dc = 0;
};

struct SongReport {
  std::string file;
  double stretch_s = 0;  // the show's stretch, loading included
  double load_s = 0;
  double heard_s = 0;     // music heard in it: stretch minus loading
  double arc_end_s = -1;  // end of the climax (of the ending for the finale)
  std::vector<SectionLevel> sections;
  std::vector<InstrumentLevel> instruments;
  double low_end_tilt_db = 0;  // positive: more on the right
  double lead_to_bass_db = 0;  // positive: lead louder
  double both_playing = 0;     // share of the stretch with lead and bass together
  std::vector<std::string> faults;
};

// Measures a module whose full render (from its first row) is given; solo renders are made
// in directory under a scratch name. finale: the arc ends in an "ending" section.
SongReport ReportSong(const std::string& file, const SongText& text, const Module& module,
                      const SongTiming& timing, const CardRender& render,
                      const std::filesystem::path& directory, bool finale,
                      const MixRules& rules = {});

// The report as the lines the forge prints.
std::string FormatReport(const SongReport& report);

// A sample's bytes that another module also has, as "file sample N = file sample M" lines.
struct SampleBytes {
  std::string file;
  int number;
  const std::vector<int8_t>* data;
};
std::vector<std::string> SharedSamples(const std::vector<SampleBytes>& samples);

// The render's heard part: the first seconds of it.
CardRender FirstSeconds(const CardRender& render, double seconds);

}  // namespace forge
