// A recording's pictures against the PNG snapshots of the same run: for each snapshot
// at-T.png, the frame on screen at T (the newest whose end is at or before T) is decoded
// and compared with the snapshot scaled to the recording's size by nearest neighbour.
// Prints the mean absolute error per colour component and the PSNR over R, G and B.
//   record_compare VIDEO ORIGIN_S SHOT.png...   (ORIGIN_S: the virtual time the recording
//   starts at, 0 from power-on, or the start of the part it was recorded from)
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/record/frame_scaler.h"
#include "support/media_read.h"
#include "support/png_read.h"

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: record_compare VIDEO ORIGIN_S SHOT.png...\n");
    return 2;
  }
  const double origin_s = std::atof(argv[2]);
  const testing_support::DecodedMedia media =
      testing_support::DecodeMedia(argv[1], testing_support::Pixels::kKeep);
  if (!media.ok || media.frames.size() < 2) {
    std::fprintf(stderr, "record_compare: %s: %s\n", argv[1], media.error.c_str());
    return 1;
  }
  const double frame_s = media.frames[1].time_s - media.frames[0].time_s;
  double total_error = 0, total_squared = 0;
  size_t total_values = 0;
  for (int i = 3; i < argc; ++i) {
    const std::string shot_path = argv[i];
    const size_t at = shot_path.rfind("at-");
    if (at == std::string::npos) return 2;
    const double t = std::atof(shot_path.c_str() + at + 3) - origin_s;
    size_t index = 0;
    size_t values = 0;
    while (index + 1 < media.frames.size() &&
           media.frames[index + 1].time_s + frame_s <= t + 1e-6) {
      ++index;
    }
    testing_support::RgbImage shot;
    if (!testing_support::ReadPng(shot_path, shot)) return 1;
    // ORIGIN_S may be a part's start, which the first frame follows by less than a frame:
    // the best of the neighbouring frames counts.
    double error = -1, squared = 0;
    for (size_t candidate = index > 0 ? index - 1 : 0;
         candidate <= index + 1 && candidate < media.frames.size(); ++candidate) {
      const testing_support::DecodedFrame& frame = media.frames[candidate];
      std::vector<uint32_t> scaled(static_cast<size_t>(frame.width) * frame.height);
      host::FrameScaler scaler;
      scaler.Scale(shot.pixels.data(), shot.width, shot.height, scaled.data(), frame.width,
                   frame.height);
      double e = 0, s2 = 0;
      for (size_t p = 0; p < scaled.size(); ++p) {
        for (int shift : {0, 8, 16}) {
          const int a = static_cast<int>((scaled[p] >> shift) & 0xFF);
          const int b = static_cast<int>((frame.pixels[p] >> shift) & 0xFF);
          e += std::abs(a - b);
          s2 += static_cast<double>(a - b) * (a - b);
        }
      }
      if (error < 0 || e < error) {
        error = e;
        squared = s2;
        values = scaled.size() * 3;
      }
    }
    total_error += error;
    total_squared += squared;
    total_values += values;
  }
  const double mse = total_squared / static_cast<double>(total_values);
  std::printf("mean error %.3f, PSNR %.2f dB over %d pictures\n",
              total_error / static_cast<double>(total_values),
              mse > 0 ? 10 * std::log10(255.0 * 255.0 / mse) : 99.0, argc - 3);
  return 0;
}
