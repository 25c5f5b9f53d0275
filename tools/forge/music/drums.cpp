// Drum synthesis: kick (sine with a falling pitch and a click), snare (tone and band-passed
// noise), hats and crash (high-passed noise with metallic square partials), clap (three
// bursts and a tail), tom (pitched sweep) and sleigh bells. All one-shot, rendered at
// 16,726 Hz by default so that note C-3 plays them at their own rate.
#include <algorithm>
#include <cmath>

#include "forge/music/dsp.h"
#include "forge/music/sample_loop.h"

namespace forge {

namespace {

constexpr double kDrumRateHz = 16726;

// A small room, as the drums of a sampled kit were recorded in one: four damped combs in
// parallel and two all-passes after them (a Schroeder reverberator), mixed under the dry
// hit. size scales the room's delays, time is its decay to -60 dB in seconds.
void AddRoom(std::vector<double>& signal, double rate, double mix, double size, double time) {
  if (mix <= 0) return;
  constexpr double kCombMs[] = {29.7, 37.1, 41.1, 43.7};
  constexpr double kAllPassMs[] = {5.0, 1.7};
  std::vector<double> wet(signal.size(), 0.0);
  for (double ms : kCombMs) {
    const size_t delay = std::max<size_t>(1, static_cast<size_t>(ms * size * rate / 1000));
    const double feedback = std::pow(10.0, -3.0 * (double(delay) / rate) / std::max(time, 0.01));
    std::vector<double> line(delay, 0.0);
    double damp = 0;
    for (size_t i = 0; i < signal.size(); ++i) {
      const double out = line[i % delay];
      damp = 0.6 * out + 0.4 * damp;  // the walls take the highs first
      line[i % delay] = signal[i] + feedback * damp;
      wet[i] += out * 0.25;
    }
  }
  for (double ms : kAllPassMs) {
    const size_t delay = std::max<size_t>(1, static_cast<size_t>(ms * size * rate / 1000));
    std::vector<double> line(delay, 0.0);
    for (size_t i = 0; i < wet.size(); ++i) {
      const double delayed = line[i % delay];
      const double in = wet[i];
      line[i % delay] = in + 0.5 * delayed;
      wet[i] = delayed - 0.5 * in;
    }
  }
  for (size_t i = 0; i < signal.size(); ++i) signal[i] += mix * wet[i];
}

// Each kit draws its own noise: the seed parameter, offset per kind.
uint32_t Seed(Params& p, uint32_t kind) {
  return kind * 2654435761u + static_cast<uint32_t>(p.Get("seed", 0)) * 40503u;
}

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
  const double beater = p.Get("beater", 0.3), beater_hz = p.Get("beater_hz", 1800);
  const double knock = p.Get("knock", 0.2);
  const size_t n = static_cast<size_t>(rate * p.Get("len", 0.42));
  dsp::Noise noise(Seed(p, 11));
  dsp::Biquad click_filter;
  click_filter.HighPass(1500, 0.7, rate);
  std::vector<double> out(n);
  double phase = 0;
  for (size_t i = 0; i < n; ++i) {
    const double t = double(i) / rate;
    const double hz = end + (start - end) * std::exp(-t / sweep);
    phase += hz / rate;
    // The body: the swept fundamental with a knock of its second harmonic, dying faster.
    const double body = (std::sin(dsp::kTwoPi * phase) +
                         knock * std::sin(2 * dsp::kTwoPi * phase) * std::exp(-t / 0.03)) *
                        std::exp(-t / decay);
    // The transient: a burst of noise and the beater's short tone.
    const double snap = click_filter.Run(noise.Next()) * std::exp(-t / 0.002) * click +
                        beater * std::sin(dsp::kTwoPi * beater_hz * t) * std::exp(-t / 0.004);
    out[i] = dsp::Saturate(body + snap, drive);
  }
  return out;
}

std::vector<double> Snare(Params& p, double rate) {
  const double tone = p.Get("tone", 200), tone_decay = p.Get("tone_decay", 0.05);
  const double noise_decay = p.Get("noise_decay", 0.13), snap = p.Get("snap", 0.8);
  const double centre = p.Get("centre", 3000), rim = p.Get("rim", 0.3);
  const double wires = p.Get("wires", 0.0), wire_decay = p.Get("wire_decay", 0.25);
  const size_t n = static_cast<size_t>(rate * p.Get("len", 0.26));
  dsp::Noise noise(Seed(p, 23));
  dsp::Biquad wire_band;
  wire_band.BandPass(centre * 1.8, 0.9, rate);
  dsp::Biquad band, high;
  band.BandPass(centre, 0.6, rate);
  high.HighPass(700, 0.7, rate);
  std::vector<double> out(n);
  for (size_t i = 0; i < n; ++i) {
    const double t = double(i) / rate;
    const double body =
        (std::sin(dsp::kTwoPi * tone * t) + 0.5 * std::sin(dsp::kTwoPi * tone * 1.65 * t)) *
        std::exp(-t / tone_decay);
    const double white = noise.Next();
    const double hiss = high.Run(band.Run(white) * 2.5) * std::exp(-t / noise_decay);
    // The snare wires rattle on after the head; the stick on the rim is the transient.
    const double rattle = wire_band.Run(white) * std::exp(-t / wire_decay) * wires;
    const double crack = rim * std::sin(dsp::kTwoPi * tone * 4.1 * t) * std::exp(-t / 0.003);
    out[i] = dsp::Saturate(0.8 * body + snap * hiss + rattle + crack, 0.6);
  }
  return out;
}

std::vector<double> Hat(Params& p, double rate, double default_decay, double default_len) {
  const double decay = p.Get("decay", default_decay), metal = p.Get("metal", 0.5);
  const double cutoff = p.Get("cutoff", 6000), scale = p.Get("scale", 8);
  const size_t n = static_cast<size_t>(rate * p.Get("len", default_len));
  dsp::Noise noise(Seed(p, 37));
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
  dsp::Noise noise(Seed(p, 41));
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
  dsp::Noise noise(Seed(p, 53));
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
  dsp::Noise noise(Seed(p, 67));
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
  dsp::Noise noise(Seed(p, 79));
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
  dsp::Normalise(signal, 1.0);
  AddRoom(signal, rate, p.Get("room", 0), p.Get("room_size", 1.0), p.Get("room_time", 0.35));
  out = FinishOneShot(std::move(signal), rate);
  return true;
}

}  // namespace forge
