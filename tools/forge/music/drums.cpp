// Drum synthesis: kick (sine with a falling pitch and a click), snare (tone and band-passed
// noise), hats and crash (high-passed noise with metallic square partials), clap (three
// bursts and a tail), tom (pitched sweep) and sleigh bells. All one-shot, rendered at
// 16,726 Hz by default so that note C-3 plays them at their own rate.
#include <cmath>

#include "forge/music/dsp.h"
#include "forge/music/sample_loop.h"

namespace forge {

namespace {

constexpr double kDrumRateHz = 16726;

// Six square partials at the inharmonic ratios of a struck cymbal, summed.
double Metal(double t, double scale) {
  constexpr double kPartialsHz[] = {205.3, 304.4, 369.6, 522.7, 540.0, 800.0};
  double sum = 0;
  for (double hz : kPartialsHz) sum += std::sin(dsp::kTwoPi * hz * scale * t) >= 0 ? 1 : -1;
  return sum / 6;
}

std::vector<double> Kick(Params& p, double rate) {
  const double start = p.Get("start", 160), end = p.Get("end", 45);
  const double sweep = p.Get("sweep", 0.035), decay = p.Get("decay", 0.22);
  const double click = p.Get("click", 0.5), drive = p.Get("drive", 1.0);
  const size_t n = static_cast<size_t>(rate * p.Get("len", 0.42));
  dsp::Noise noise(11);
  dsp::Biquad click_filter;
  click_filter.HighPass(1500, 0.7, rate);
  std::vector<double> out(n);
  double phase = 0;
  for (size_t i = 0; i < n; ++i) {
    const double t = double(i) / rate;
    const double hz = end + (start - end) * std::exp(-t / sweep);
    phase += hz / rate;
    const double body = std::sin(dsp::kTwoPi * phase) * std::exp(-t / decay);
    const double snap = click_filter.Run(noise.Next()) * std::exp(-t / 0.002) * click;
    out[i] = dsp::Saturate(body + snap, drive);
  }
  return out;
}

std::vector<double> Snare(Params& p, double rate) {
  const double tone = p.Get("tone", 200), tone_decay = p.Get("tone_decay", 0.05);
  const double noise_decay = p.Get("noise_decay", 0.13), snap = p.Get("snap", 0.8);
  const double centre = p.Get("centre", 3000);
  const size_t n = static_cast<size_t>(rate * p.Get("len", 0.26));
  dsp::Noise noise(23);
  dsp::Biquad band, high;
  band.BandPass(centre, 0.6, rate);
  high.HighPass(700, 0.7, rate);
  std::vector<double> out(n);
  for (size_t i = 0; i < n; ++i) {
    const double t = double(i) / rate;
    const double body =
        (std::sin(dsp::kTwoPi * tone * t) + 0.5 * std::sin(dsp::kTwoPi * tone * 1.65 * t)) *
        std::exp(-t / tone_decay);
    const double hiss = high.Run(band.Run(noise.Next()) * 2.5) * std::exp(-t / noise_decay);
    out[i] = dsp::Saturate(0.8 * body + snap * hiss, 0.6);
  }
  return out;
}

std::vector<double> Hat(Params& p, double rate, double default_decay, double default_len) {
  const double decay = p.Get("decay", default_decay), metal = p.Get("metal", 0.5);
  const double cutoff = p.Get("cutoff", 6000), scale = p.Get("scale", 8);
  const size_t n = static_cast<size_t>(rate * p.Get("len", default_len));
  dsp::Noise noise(37);
  dsp::Biquad high1, high2;
  high1.HighPass(cutoff, 0.7, rate);
  high2.HighPass(cutoff, 0.7, rate);
  std::vector<double> out(n);
  for (size_t i = 0; i < n; ++i) {
    const double t = double(i) / rate;
    const double source = noise.Next() + metal * Metal(t, scale);
    // A 1 ms attack, then the exponential ring.
    const double env = std::min(1.0, t / 0.001) * std::exp(-t / decay);
    out[i] = high2.Run(high1.Run(source)) * env;
  }
  return out;
}

std::vector<double> Clap(Params& p, double rate) {
  const double tail = p.Get("tail", 0.12), centre = p.Get("centre", 1200);
  const size_t n = static_cast<size_t>(rate * p.Get("len", 0.3));
  dsp::Noise noise(41);
  dsp::Biquad band;
  band.BandPass(centre, 1.1, rate);
  std::vector<double> out(n);
  for (size_t i = 0; i < n; ++i) {
    const double t = double(i) / rate;
    double env = std::exp(-std::max(0.0, t - 0.02) / tail) * 0.7;
    for (int burst = 0; burst < 3; ++burst) {
      const double since = t - 0.01 * burst;
      if (since >= 0 && since < 0.01) env = std::max(env, std::exp(-since / 0.004));
    }
    out[i] = band.Run(noise.Next()) * env;
  }
  return out;
}

std::vector<double> Tom(Params& p, double rate) {
  const double start = p.Get("start", 200), end = p.Get("end", 120);
  const double decay = p.Get("decay", 0.28);
  const size_t n = static_cast<size_t>(rate * p.Get("len", 0.5));
  dsp::Noise noise(53);
  dsp::Biquad low;
  low.LowPass(3000, 0.7, rate);
  std::vector<double> out(n);
  double phase = 0;
  for (size_t i = 0; i < n; ++i) {
    const double t = double(i) / rate;
    phase += (end + (start - end) * std::exp(-t / 0.08)) / rate;
    const double hit = low.Run(noise.Next()) * std::exp(-t / 0.01) * 0.4;
    out[i] = dsp::Saturate((std::sin(dsp::kTwoPi * phase) + hit) * std::exp(-t / decay), 0.5);
  }
  return out;
}

std::vector<double> Crash(Params& p, double rate) {
  const double decay = p.Get("decay", 0.9), metal = p.Get("metal", 0.7);
  const size_t n = static_cast<size_t>(rate * p.Get("len", 1.3));
  dsp::Noise noise(67);
  dsp::Biquad high, soft;
  high.HighPass(p.Get("cutoff", 3500), 0.7, rate);
  soft.LowPass(rate * 0.45, 0.7, rate);
  std::vector<double> out(n);
  for (size_t i = 0; i < n; ++i) {
    const double t = double(i) / rate;
    // Ring modulation of two partial sets gives the clangorous spread of a crash.
    const double clang = Metal(t, 9) * Metal(t, 13.7);
    const double env = std::min(1.0, t / 0.002) * std::exp(-t / decay);
    out[i] = soft.Run(high.Run(noise.Next() + metal * clang)) * env;
  }
  return out;
}

std::vector<double> Sleigh(Params& p, double rate) {
  const double shake = p.Get("shake", 0.07);
  const size_t n = static_cast<size_t>(rate * p.Get("len", 0.45));
  dsp::Noise noise(79);
  dsp::Biquad high;
  high.HighPass(4500, 0.8, rate);
  constexpr double kBellsHz[] = {4125, 4980, 5630, 6210, 7050};
  std::vector<double> out(n);
  for (size_t i = 0; i < n; ++i) {
    const double t = double(i) / rate;
    double env = 0;
    for (int hit = 0; hit < 4; ++hit) {
      const double since = t - shake * hit * (1 + 0.13 * hit);
      if (since >= 0) env += std::exp(-since / 0.05) / (1 + hit);
    }
    double bells = 0;
    for (double hz : kBellsHz) bells += std::sin(dsp::kTwoPi * hz * t + hz);
    out[i] = (high.Run(noise.Next()) * 0.6 + bells * 0.15) * env;
  }
  return out;
}

}  // namespace

bool SynthesizeDrum(const std::string& kind, Params& p, SynthSample& out) {
  std::vector<double> signal;
  double rate = 0;
  const auto rate_of = [&p] { return p.Get("rate", kDrumRateHz); };
  if (kind == "kick") {
    signal = Kick(p, rate = rate_of());
  } else if (kind == "snare") {
    signal = Snare(p, rate = rate_of());
  } else if (kind == "hat") {
    signal = Hat(p, rate = rate_of(), 0.025, 0.09);
  } else if (kind == "openhat") {
    signal = Hat(p, rate = rate_of(), 0.2, 0.5);
  } else if (kind == "clap") {
    signal = Clap(p, rate = rate_of());
  } else if (kind == "tom") {
    signal = Tom(p, rate = rate_of());
  } else if (kind == "crash") {
    signal = Crash(p, rate = rate_of());
  } else if (kind == "sleigh") {
    signal = Sleigh(p, rate = rate_of());
  } else {
    return false;
  }
  out = FinishOneShot(std::move(signal), rate);
  return true;
}

}  // namespace forge
