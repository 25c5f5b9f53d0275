// Listening by measure: a module file played through the show's own player on the virtual
// card, its output measured (peak after the card's saturation, gated K-weighted loudness)
// and drawn as a spectrogram for review.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace forge {

struct CardRender {
  double load_s = 0;  // virtual time PlayModule took: the show stands still for it
  int rate_hz = 0;
  std::vector<int16_t> samples;  // interleaved stereo, from the module's first row
};

// Plays dos_name from directory for seconds of virtual time; empty if it did not load.
CardRender RenderModule(const std::filesystem::path& directory, const std::string& dos_name,
                        double seconds);

struct Loudness {
  double peak_dbfs = -200;
  double lufs = -200;  // integrated loudness, ITU-R BS.1770 gating, full scale = 0 LUFS
};
Loudness MeasureLoudness(const CardRender& render);

// A spectrogram (time across, frequency up, 0..rate/2, -90..0 dB) written as a PNG.
bool WriteSpectrogram(const CardRender& render, const std::filesystem::path& path,
                      std::string& error);

}  // namespace forge
