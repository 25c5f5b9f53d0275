// The review spectrogram of a render: Hann-windowed 2048-point transforms of the mono mix,
// one column per hop, 256 rows on a logarithmic scale from 40 Hz (bottom) to half the card
// rate, coloured from black through blue and red to yellow over -90..0 dB.
#include <algorithm>
#include <cmath>
#include <complex>

#include "forge/music/render_check.h"
#include "host/files/png_writer.h"

namespace forge {

namespace {

// Turns a stereo render into a picture, column by column: a windowed stretch of the mono mix goes
// through Fft, each row takes the strongest bin in its frequency band, and Heat colours its level.
// One buffer of bins is refilled for each column, since Fft overwrites its input.
constexpr size_t kFftSize = 2048;
constexpr double kLowestHz = 40;
constexpr int kRows = 256;
constexpr int kMaxColumns = 1600;

// Forward transform in place, unscaled. The length must be a power of two, because the passes
// double the block size up to n.
void Fft(std::vector<std::complex<double>>& a) {
  const size_t n = a.size();
  for (size_t i = 1, j = 0; i < n; ++i) {
    // j counts in bit-reversed order: the carry runs down from the top bit. For n = 8 it goes 4,
    // 2, 6, 1 and so on.
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    // Swapping only when i < j keeps a pair from being swapped back.
    if (i < j) std::swap(a[i], a[j]);
  }
  for (size_t len = 2; len <= n; len <<= 1) {
    const std::complex<double> w = std::polar(1.0, -2 * M_PI / double(len));
    for (size_t i = 0; i < n; i += len) {
      std::complex<double> wn = 1;
      for (size_t k = 0; k < len / 2; ++k) {
        const std::complex<double> u = a[i + k], v = a[i + k + len / 2] * wn;
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
        wn *= w;
      }
    }
  }
}

// Level 0.5 gives half red and three quarters blue; at 1 blue has gone and red plus green make
// yellow.
uint32_t Heat(double level) {  // level 0..1
  const double r = std::clamp(level * 3 - 1, 0.0, 1.0);
  const double g = std::clamp(level * 3 - 2, 0.0, 1.0);
  const double b = std::clamp(level < 0.5 ? level * 2 : 2 - level * 2.5, 0.0, 1.0);
  return uint32_t(r * 255) << 16 | uint32_t(g * 255) << 8 | uint32_t(b * 255);
}

}  // namespace

bool WriteSpectrogram(const CardRender& render, const std::filesystem::path& path,
                      std::string& error) {
  const size_t frames = render.samples.size() / 2;
  // One full window is needed; this also keeps the subtraction below from wrapping and gives at
  // least 8 columns.
  if (frames < kFftSize) {
    error = "nothing rendered";
    return false;
  }
  const int columns = static_cast<int>(std::min<size_t>(kMaxColumns, frames / 256));
  // The hop is fractional so the columns span the whole render: 480000 frames give 1600 columns
  // 298.72 frames apart, and the last window still ends inside the samples.
  const double hop = double(frames - kFftSize) / columns;
  pc::Frame image;
  image.width = columns;
  image.height = kRows;
  image.pixels.assign(size_t(columns) * kRows, 0);
  std::vector<std::complex<double>> bins(kFftSize);
  for (int x = 0; x < columns; ++x) {
    const size_t first = static_cast<size_t>(x * hop);
    for (size_t i = 0; i < kFftSize; ++i) {
      const double window = 0.5 - 0.5 * std::cos(2 * M_PI * double(i) / kFftSize);
      const size_t f = first + i;
      bins[i] = window * (render.samples[2 * f] + render.samples[2 * f + 1]) / 65536.0;
    }
    Fft(bins);
    const double nyquist = render.rate_hz / 2.0;
    for (int y = 0; y < kRows; ++y) {
      // The strongest bin between this row's frequency and the next one's.
      const auto bin_of = [&](int row) {
        const double hz = kLowestHz * std::pow(nyquist / kLowestHz, double(row) / kRows);
        return std::min(kFftSize / 2 - 1, static_cast<size_t>(hz / nyquist * (kFftSize / 2)));
      };
      double magnitude = 0;
      // Low rows can share a bin, so the upper end is never below the row's own bin.
      for (size_t b = bin_of(y); b <= std::max(bin_of(y), bin_of(y + 1) - 1); ++b) {
        magnitude = std::max(magnitude, std::abs(bins[b]));
      }
      // A full-scale sine peaks at a quarter of the window length under a Hann window, which makes
      // it 0 dB; the floor avoids the logarithm of zero.
      const double db = 20 * std::log10(std::max(magnitude / (kFftSize / 4.0), 1e-9));
      image.pixels[size_t(kRows - 1 - y) * columns + x] =
          Heat(std::clamp((db + 90) / 90, 0.0, 1.0));
    }
  }
  return host::WritePng(path, image, error);
}

}  // namespace forge
