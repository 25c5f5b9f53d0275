// The per-module measurements and the rules of form, mix and DC.
#include "forge/music/song_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

#include "forge/music/dsp.h"
#include "forge/music/sample_loop.h"

namespace forge {

namespace {

// Measures a module's render against the rules of form, mix and DC, and lays the findings out as
// text. ReportSong takes section levels from the full render, then renders each non-empty sample
// alone and adds its power to the lead or bass totals on a shared grid of blocks of this length,
// and finally weighs the low end. A broken rule adds a line to the faults and the measuring goes
// on, so one run can show several. Power stays linear while it is summed and becomes decibels only
// afterwards, through Db.
constexpr double kBlockS = 0.1;
constexpr double kSoundingDbfs = -50;  // a solo block above this is the instrument playing

// The floor turns silence into -200 dB instead of minus infinity, the same figure used elsewhere
// here for nothing heard. The factor is 10 because the input is already a power.
double Db(double power) {
  return 10 * std::log10(std::max(power, 1e-20));
}

// Mean square of the stereo render (full scale 1) per 100 ms block.
std::vector<double> BlockPower(const CardRender& render) {
  std::vector<double> blocks;
  // Without a rate the step would be 0 and the loop below would never advance.
  if (render.rate_hz <= 0) return blocks;
  const size_t step = static_cast<size_t>(render.rate_hz * kBlockS);
  const size_t frames = render.samples.size() / 2;
  // Only whole blocks count; a shorter tail is dropped. At 44100 Hz a block is 4410 frames, or
  // 8820 interleaved values.
  for (size_t start = 0; start + step <= frames; start += step) {
    double sum = 0;
    for (size_t i = start * 2; i < (start + step) * 2; ++i) {
      const double v = render.samples[i] / 32768.0;
      sum += v * v;
    }
    blocks.push_back(sum / double(step * 2));
  }
  return blocks;
}

// Both ends are clamped to the render, and a span that is empty or lies past its end gives -200.
// The times are converted to unsigned frame counts, so from_s must not be negative.
double RmsDbfs(const CardRender& render, double from_s, double to_s) {
  const size_t frames = render.samples.size() / 2;
  const size_t first = std::min(frames, static_cast<size_t>(from_s * render.rate_hz));
  const size_t last = std::min(frames, static_cast<size_t>(to_s * render.rate_hz));
  if (last <= first) return -200;
  double sum = 0;
  for (size_t i = first * 2; i < last * 2; ++i) {
    const double v = render.samples[i] / 32768.0;
    sum += v * v;
  }
  return Db(sum / double((last - first) * 2));
}

// Left against right below 150 Hz, in dB (positive: the right is louder).
double LowEndTilt(const CardRender& render) {
  dsp::Biquad left1, left2, right1, right2;
  // Two low-pass stages in series make the cut steeper, and each channel has its own pair so that
  // one side's filter history never reaches the other.
  for (dsp::Biquad* b : {&left1, &left2, &right1, &right2}) b->LowPass(150, 0.7071, render.rate_hz);
  double l = 0, r = 0;
  for (size_t i = 0; i + 1 < render.samples.size(); i += 2) {
    const double a = left2.Run(left1.Run(render.samples[i] / 32768.0));
    const double b = right2.Run(right1.Run(render.samples[i + 1] / 32768.0));
    l += a * a;
    r += b * b;
  }
  // The sums need no division by the frame count: it is the same for both sides and cancels in the
  // difference.
  return Db(r) - Db(l);
}

// The module with every sample but number silenced (its bytes zero): whatever the player
// does with the other samples, only this one is heard.
std::vector<uint8_t> SoloImage(const Module& module, int number, std::string& error) {
  // Only the bytes of the copy are cleared. Lengths, loops, patterns and orders stay, so the solo
  // keeps the timing of the full module.
  Module solo = module;
  for (size_t s = 0; s < solo.samples.size(); ++s) {
    if (static_cast<int>(s) + 1 != number) {
      std::fill(solo.samples[s].data.begin(), solo.samples[s].data.end(), int8_t{0});
    }
  }
  return WriteModule(solo, error);
}

}  // namespace

CardRender FirstSeconds(const CardRender& render, double seconds) {
  CardRender out;
  out.load_s = render.load_s;
  out.rate_hz = render.rate_hz;
  // A negative length counts as 0 and one beyond the render is cut to what there is.
  const size_t frames = std::min(render.samples.size() / 2,
                                 static_cast<size_t>(std::max(0.0, seconds) * render.rate_hz));
  out.samples.assign(render.samples.begin(),
                     render.samples.begin() + static_cast<long>(frames * 2));
  return out;
}

SongReport ReportSong(const std::string& file, const SongText& text, const Module& module,
                      const SongTiming& timing, const CardRender& render,
                      const std::filesystem::path& directory, bool finale, const MixRules& rules) {
  SongReport report;
  report.file = file;
  report.stretch_s = text.stretch_s;
  report.load_s = render.load_s;
  report.heard_s = text.stretch_s - render.load_s;
  const auto fault = [&report](const std::string& what) { report.faults.push_back(what); };
  // The parser accepts only positive stretches, so 0 here means that the song text has no stretch
  // line.
  if (text.stretch_s <= 0) fault("no stretch: the song must say how long the show plays it");

  // The form: each section from its order entry to the next section's.
  for (size_t k = 0; k < text.sections.size(); ++k) {
    SectionLevel level;
    level.name = text.sections[k].name;
    level.first_order = text.sections[k].first_order;
    // The last section runs to the end of the order list: with ten entries and sections starting
    // at 0 and 4, the ranges are 0-3 and 4-9.
    level.last_order = k + 1 < text.sections.size() ? text.sections[k + 1].first_order - 1
                                                    : static_cast<int>(module.orders.size()) - 1;
    // Tested before the index into entry_start_s. The section is left out of the report, so if it
    // belongs to the arc it is also named as missing below.
    if (level.first_order >= static_cast<int>(module.orders.size())) {
      fault("section " + level.name + " starts past the order list");
      continue;
    }
    level.start_s = timing.entry_start_s[static_cast<size_t>(level.first_order)];
    const int next = level.last_order + 1;
    level.end_s = next < static_cast<int>(module.orders.size())
                      ? timing.entry_start_s[static_cast<size_t>(next)]
                      : timing.first_pass_s;
    if (level.start_s < 0) fault("section " + level.name + " is never played");
    // A section that is never played has a negative start; it still gets a row, and the clamp
    // keeps that start out of the unsigned conversion in RmsDbfs.
    level.rms_dbfs = RmsDbfs(render, std::max(0.0, level.start_s), level.end_s);
    report.sections.push_back(level);
  }
  // The pointers lead into report.sections, so nothing may be added to it once this is in use. Of
  // two sections with the same name, the first is found.
  const auto find = [&report](const std::string& name) -> const SectionLevel* {
    for (const SectionLevel& s : report.sections) {
      if (s.name == name) return &s;
    }
    return nullptr;
  };
  std::vector<std::string> arc = {"intro", "verse", "build", "hook", "climax"};
  if (finale) arc.push_back("ending");
  // Starting below 0 lets an intro at 0.0 s pass. A missing section leaves this value alone, so
  // the next one is compared with the last that was found.
  double previous = -1;
  for (const std::string& name : arc) {
    const SectionLevel* s = find(name);
    if (s == nullptr) {
      fault("the form has no " + name);
      continue;
    }
    if (s->start_s <= previous) fault(name + " is out of the order of the arc");
    previous = s->start_s;
  }
  const SectionLevel* last = find(finale ? "ending" : "climax");
  if (last != nullptr) {
    report.arc_end_s = last->end_s;
    // The small margin keeps rounding in the two times from turning an exact fit into a fault.
    if (last->end_s > report.heard_s + 1e-6) {
      char line[160];
      std::snprintf(line, sizeof line, "the arc ends at %.1f s, after the %.1f s the show plays",
                    last->end_s, report.heard_s);
      fault(line);
    }
    // With 60 s heard and a limit of 2 s, an ending over at 58.5 s passes and one over at 57 s
    // does not.
    if (finale && last->end_s < report.heard_s - rules.max_ending_early_s) {
      char line[160];
      std::snprintf(line, sizeof line, "the ending is over at %.1f s, %.1f s before the fade",
                    last->end_s, report.heard_s - last->end_s);
      fault(line);
    }
  }
  const SectionLevel* verse = find("verse");
  const SectionLevel* build = find("build");
  const SectionLevel* climax = find("climax");
  // Compared only when both sections exist, as a missing one has its own fault already. With the
  // verse at -20 dB and a limit of 1.5, a build at -18 passes and one at -19 fails.
  if (verse != nullptr && build != nullptr &&
      build->rms_dbfs < verse->rms_dbfs + rules.min_build_over_verse_db) {
    fault("the build is not " + std::to_string(rules.min_build_over_verse_db) +
          " dB above the verse");
  }
  if (verse != nullptr && climax != nullptr &&
      climax->rms_dbfs < verse->rms_dbfs + rules.min_climax_over_verse_db) {
    fault("the climax is not " + std::to_string(rules.min_climax_over_verse_db) +
          " dB above the verse");
  }

  // Each instrument alone, over the heard stretch.
  const double heard = std::max(1.0, std::min(report.heard_s, timing.first_pass_s));
  const size_t blocks = static_cast<size_t>(heard / kBlockS);
  // Samples that share a role add up here block by block, so two lead instruments are weighed as
  // one lead.
  std::vector<double> lead(blocks, 0.0), bass(blocks, 0.0);
  std::vector<bool> lead_on(blocks, false), bass_on(blocks, false);
  const std::string scratch = "solo.dat";
  for (size_t s = 0; s < module.samples.size(); ++s) {
    const ModuleSample& sample = module.samples[s];
    // Skips the unfilled slots, which also keeps the front() call below off an empty vector.
    if (sample.data.empty()) continue;
    InstrumentLevel level;
    level.number = static_cast<int>(s) + 1;
    level.name = sample.name;
    for (const SampleDecl& decl : text.samples) {
      if (decl.number == level.number) level.role = decl.role;
    }
    level.dc = SampleDc(sample.data, sample.loop_start, sample.loop_length);
    // A loop length of 2 or less counts as no loop, so the sample is held to the one-shot limit.
    const double limit = sample.loop_length > 2 ? rules.max_loop_dc : rules.max_one_shot_dc;
    if (std::abs(level.dc) > limit) {
      char line[160];
      std::snprintf(line, sizeof line, "sample %d (%s) has a DC of %+.2f", level.number,
                    sample.name.c_str(), level.dc);
      fault(line);
    }
    if (sample.data.front() != 0) {
      fault("sample " + std::to_string(level.number) + " does not start on a zero byte");
    }
    std::string error;
    const std::vector<uint8_t> image = SoloImage(module, level.number, error);
    {
      // The inner scope closes the stream, so the whole image is on disk before RenderModule opens
      // it. Each solo overwrites the one before.
      std::ofstream out(directory / scratch, std::ios::binary);
      out.write(reinterpret_cast<const char*>(image.data()), static_cast<long>(image.size()));
    }
    const std::vector<double> power = BlockPower(RenderModule(directory, scratch, heard));
    double sum = 0;
    int on = 0;
    // The solo render may hold fewer blocks than the grid, so the shorter of the two sets the end.
    for (size_t b = 0; b < std::min(blocks, power.size()); ++b) {
      // Rests are left out of the level but not of the share: sounding in 4 of 10 blocks gives
      // playing 0.4 and a level averaged over those 4.
      if (Db(power[b]) <= kSoundingDbfs) continue;
      sum += power[b];
      ++on;
      if (level.role == "lead") lead[b] += power[b], lead_on[b] = true;
      if (level.role == "bass") bass[b] += power[b], bass_on[b] = true;
    }
    level.level_dbfs = on > 0 ? Db(sum / on) : -200;
    level.playing = blocks > 0 ? double(on) / double(blocks) : 0;
    report.instruments.push_back(level);
  }
  // The error_code form does not throw, so a failed removal cannot lose the finished report.
  std::error_code ignored;
  std::filesystem::remove(directory / scratch, ignored);
  double lead_sum = 0, bass_sum = 0;
  int both = 0;
  for (size_t b = 0; b < blocks; ++b) {
    // Blocks with only one of the two would skew the balance, so a long bass solo does not count
    // against the lead.
    if (!lead_on[b] || !bass_on[b]) continue;
    lead_sum += lead[b];
    bass_sum += bass[b];
    ++both;
  }
  report.both_playing = blocks > 0 ? double(both) / double(blocks) : 0;
  if (both > 0) {
    // Both sums cover the same blocks, so their ratio equals the ratio of the averages.
    report.lead_to_bass_db = Db(lead_sum) - Db(bass_sum);
    if (std::abs(report.lead_to_bass_db) > rules.max_lead_to_bass_db) {
      char line[160];
      std::snprintf(line, sizeof line, "the lead is %+.1f dB against the bass where both play",
                    report.lead_to_bass_db);
      fault(line);
    }
  } else {
    fault("lead and bass never play together (roles lead and bass)");
  }
  // Cut to the measured stretch first, so that music after it cannot tip the balance.
  report.low_end_tilt_db = LowEndTilt(FirstSeconds(render, heard));
  if (std::abs(report.low_end_tilt_db) > rules.max_low_end_tilt_db) {
    char line[160];
    std::snprintf(line, sizeof line, "the low end leans %.1f dB to the %s",
                  std::abs(report.low_end_tilt_db), report.low_end_tilt_db > 0 ? "right" : "left");
    fault(line);
  }
  return report;
}

std::string FormatReport(const SongReport& r) {
  std::string out;
  char line[256];
  std::snprintf(line, sizeof line,
                "%s: stretch %.2f s in the show, %.2f s of it loading, %.2f s heard; the arc "
                "ends at %.1f s: %s\n",
                r.file.c_str(), r.stretch_s, r.load_s, r.heard_s, r.arc_end_s,
                r.arc_end_s >= 0 && r.arc_end_s <= r.heard_s + 1e-6 ? "inside" : "OUTSIDE");
  out += line;
  out += "  | section | orders | from s | to s | RMS dBFS | heard |\n";
  for (const SectionLevel& s : r.sections) {
    // With 60 s heard, a section from 40 to 60 is "all", one from 50 to 70 is "part" and one from
    // 60 to 80 is "no".
    const char* heard = s.end_s <= r.heard_s + 1e-6 ? "all" : s.start_s < r.heard_s ? "part" : "no";
    std::snprintf(line, sizeof line, "  | %s | %d-%d | %.1f | %.1f | %.1f | %s |\n", s.name.c_str(),
                  s.first_order, s.last_order, s.start_s, s.end_s, s.rms_dbfs, heard);
    out += line;
  }
  out += "  | sample | role | level dBFS when playing | playing | DC |\n";
  for (const InstrumentLevel& i : r.instruments) {
    std::snprintf(line, sizeof line, "  | %d %s | %s | %.1f | %.0f %% | %+.2f |\n", i.number,
                  i.name.c_str(), i.role.empty() ? "-" : i.role.c_str(), i.level_dbfs,
                  i.playing * 100, i.dc);
    out += line;
  }
  std::snprintf(line, sizeof line,
                "  low end right minus left %+.1f dB; lead minus bass %+.1f dB where both play "
                "(%.0f %% of the stretch)\n",
                r.low_end_tilt_db, r.lead_to_bass_db, r.both_playing * 100);
  out += line;
  return out;
}

// Starting b after a reports each pair once and never a sample against itself. The bytes are
// compared through the pointers, which must therefore be non-null and stay valid during the call.
std::vector<std::string> SharedSamples(const std::vector<SampleBytes>& samples) {
  std::vector<std::string> shared;
  for (size_t a = 0; a < samples.size(); ++a) {
    for (size_t b = a + 1; b < samples.size(); ++b) {
      if (samples[a].file == samples[b].file) continue;
      if (*samples[a].data == *samples[b].data) {
        shared.push_back(samples[a].file + " sample " + std::to_string(samples[a].number) + " = " +
                         samples[b].file + " sample " + std::to_string(samples[b].number));
      }
    }
  }
  return shared;
}

}  // namespace forge
