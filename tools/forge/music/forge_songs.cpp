// The forge's song job: compiles quirn01.song .. quirn05.song into quirn01.dat ..
// quirn05.dat, holds each to what the show needs (its length before it repeats, sample
// memory that loads in under a second, no clipping, matching loudness over the stretch the
// show plays it, its arc inside that stretch, a mix and dynamics by the rules of
// song_report.h, no sample shared between two modules), prints a table of its sections and
// instruments, and writes a spectrogram of each render beside it for review.
#include <algorithm>
#include <cstdio>
#include <fstream>

#include "forge/forge.h"
#include "forge/music/render_check.h"
#include "forge/music/song_compiler.h"
#include "forge/music/song_report.h"
#include "forge/music/song_timing.h"

namespace forge {

namespace {

constexpr int kSongCount = 5;
// Loading pauses the show: the card takes the samples a byte at a time, and must be done
// within a second of virtual time on the default profile.
constexpr double kMaxLoadSeconds = 1.0;
constexpr double kMaxPeakDbfs = -0.3;
constexpr double kMaxLoudnessSpreadDb = 3.0;

struct Forged {
  std::string name;
  Loudness loudness;
  Module module;
};

bool ForgeOne(const std::filesystem::path& songs_dir, const std::filesystem::path& out_dir,
              const std::string& name, bool finale, Forged& forged) {
  const auto fault = [&name](const std::string& what) {
    std::fprintf(stderr, "quirn-forge: %s: %s\n", name.c_str(), what.c_str());
    return false;
  };
  std::string error;
  SongText text;
  const std::optional<Module> module =
      CompileSongFile((songs_dir / (name + ".song")).string(), &text, error);
  if (!module) return fault(error);
  const std::vector<uint8_t> bytes = WriteModule(*module, error);
  if (bytes.empty()) return fault(error);
  size_t sample_bytes = 0;
  for (const ModuleSample& sample : module->samples) sample_bytes += sample.data.size();
  const SongTiming timing = TimeSong(*module);
  if (timing.first_pass_s < text.plays_s) {
    return fault("repeats after " + std::to_string(timing.first_pass_s) + " s, needs " +
                 std::to_string(text.plays_s));
  }
  const std::string file = name + ".dat";
  {
    std::ofstream out(out_dir / file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
    if (!out) return fault("cannot write " + (out_dir / file).string());
  }
  const CardRender render =
      RenderModule(out_dir, file, std::max(timing.first_pass_s, text.stretch_s));
  if (render.load_s >= kMaxLoadSeconds) {
    return fault("samples take " + std::to_string(render.load_s) + " s to load, needs under 1 s");
  }
  forged.name = file;
  forged.module = *module;
  // Loudness is what the show plays of it: its stretch after loading.
  forged.loudness = MeasureLoudness(FirstSeconds(render, text.stretch_s - render.load_s));
  if (!WriteSpectrogram(render, out_dir / (name + "_spectrogram.png"), error)) return fault(error);
  std::printf(
      "quirn-forge: %s: %d channels, %zu patterns, %zu orders, %zu sample bytes, %.1f s "
      "(%d rows) before order %d repeats; loads in %.2f s; peak %.2f dBFS, loudness %.1f LUFS\n",
      file.c_str(), module->channels, module->patterns.size(), module->orders.size(), sample_bytes,
      timing.first_pass_s, timing.rows, timing.loop_order, render.load_s, forged.loudness.peak_dbfs,
      forged.loudness.lufs);
  if (forged.loudness.peak_dbfs > kMaxPeakDbfs) return fault("peak above -0.3 dBFS");
  const SongReport report = ReportSong(file, text, *module, timing, render, out_dir, finale);
  std::fputs(FormatReport(report).c_str(), stdout);
  for (const std::string& what : report.faults) fault(what);
  return report.faults.empty();
}

}  // namespace

int ForgeSongs(const std::filesystem::path& songs_dir, const std::filesystem::path& out_dir) {
  std::error_code code;
  std::filesystem::create_directories(out_dir, code);
  bool ok = true;
  std::vector<Forged> forged;
  for (int i = 1; i <= kSongCount; ++i) {
    Forged one;
    const std::string name = "quirn0" + std::to_string(i);
    const bool passed = ForgeOne(songs_dir, out_dir, name, i == kSongCount, one);
    if (!one.name.empty()) forged.push_back(std::move(one));
    ok &= passed;
  }
  // Each module has its own sounds: no sample's bytes appear in two of them.
  std::vector<SampleBytes> samples;
  for (const Forged& f : forged) {
    for (size_t s = 0; s < f.module.samples.size(); ++s) {
      if (!f.module.samples[s].data.empty())
        samples.push_back({f.name, static_cast<int>(s) + 1, &f.module.samples[s].data});
    }
  }
  const std::vector<std::string> shared = SharedSamples(samples);
  for (const std::string& pair : shared) {
    std::fprintf(stderr, "quirn-forge: the same sample bytes twice: %s\n", pair.c_str());
    ok = false;
  }
  std::printf("quirn-forge: %zu samples in %zu modules, %zu byte-identical across modules\n",
              samples.size(), forged.size(), shared.size());
  for (const Forged& a : forged) {
    for (const Forged& b : forged) {
      if (a.loudness.lufs - b.loudness.lufs > kMaxLoudnessSpreadDb) {
        std::fprintf(stderr, "quirn-forge: %s is %.1f dB louder than %s\n", a.name.c_str(),
                     a.loudness.lufs - b.loudness.lufs, b.name.c_str());
        ok = false;
      }
    }
  }
  return ok ? 0 : 1;
}

}  // namespace forge
