// Models of the sampled instruments a 1990s tracker musician had on disk: a string section
// (many bowed saws, each with its own slow vibrato, through the resonances of a wooden
// body), a choir (formant-filtered voices of their own pitch and vibrato), a brass section
// (saws whose filter opens with the breath and a pitch that settles), a piano (stretched,
// individually decaying partials of two strings and the hammer's thump), an electric piano
// (two-operator FM with a tine), an FM bass and a fingered bass (additive partials that
// settle into a steady, whole-period loop). Ensembles loop over a long crossfaded stretch
// of their sustain; struck sounds are one-shot.
#include <algorithm>
#include <cmath>

#include "forge/music/dsp.h"
#include "forge/music/sample_loop.h"

namespace forge {

namespace {

constexpr double kHiRateHz = 16726;

// Chord shapes a single sample can hold, as for the pads: 0 a single note, 1 major,
// 2 minor, 3 sus4, 4 minor 7th, 5 dominant 7th, 6 major 7th, 7 half-diminished,
// 8 fifth and octave (a power chord), 9 minor add 9.
const std::vector<int>& ChordOf(Params& p) {
  static const std::vector<std::vector<int>> kChords = {
      {0},           {0, 4, 7},     {0, 3, 7},     {0, 5, 7},  {0, 3, 7, 10},
      {0, 4, 7, 10}, {0, 4, 7, 11}, {0, 3, 6, 10}, {0, 7, 12}, {0, 3, 7, 14}};
  const int chord = static_cast<int>(p.Get("chord", 0));
  return kChords[static_cast<size_t>(std::clamp(chord, 0, 9))];
}

// A slow, smooth random walk for one player's vibrato and bow pressure: the sum of two
// sines at unrelated rates.
double Wander(double t, double rate_hz, double phase) {
  return 0.7 * std::sin(dsp::kTwoPi * rate_hz * t + phase) +
         0.3 * std::sin(dsp::kTwoPi * rate_hz * 0.37 * t + 2.1 * phase);
}

SynthSample Strings(Params& p) {
  const Voicing v = ReadVoicing(p, kHiRateHz);
  const int players = std::max(1, static_cast<int>(p.Get("players", 6)));
  const double detune = p.Get("detune", 9), attack = p.Get("attack", 0.35);
  const double vibrato = p.Get("vibrato", 14), body = p.Get("body", 0.8);
  const double bright = p.Get("bright", 3200), loop_s = p.Get("loop", 0.8);
  const std::vector<int>& chord = ChordOf(p);
  const double loop_at = attack + 0.05;
  const size_t n = static_cast<size_t>(v.rate_hz * (loop_at + loop_s) + 4);
  std::vector<dsp::Oscillator> bows;
  for (size_t k = 0; k < size_t(players) * chord.size(); ++k) {
    bows.emplace_back(dsp::Wave::kSaw, v.rate_hz, v.rate_hz * 0.42);
    bows.back().set_phase(0.618 * double(k));
  }
  // The body: three wooden resonances over a gentle low pass.
  dsp::Biquad low1, low2, air, wood, plate;
  low1.LowPass(bright, 0.6, v.rate_hz);
  low2.LowPass(bright * 1.6, 0.5, v.rate_hz);
  air.BandPass(290, 1.4, v.rate_hz);
  wood.BandPass(980, 1.8, v.rate_hz);
  plate.BandPass(2500, 2.2, v.rate_hz);
  std::vector<double> out(n);
  for (size_t i = 0; i < n; ++i) {
    const double t = double(i) / v.rate_hz;
    double sum = 0;
    for (size_t k = 0; k < bows.size(); ++k) {
      const int player = static_cast<int>(k) % players;
      const double spread = players > 1 ? (2.0 * player / (players - 1) - 1) : 0;
      const double wobble = vibrato * Wander(t, 4.6 + 0.45 * player, 1.3 * double(k));
      const double hz =
          v.tone_hz * Cents(spread * detune + wobble + 100.0 * chord[k / size_t(players)]);
      const double pressure = 1 + 0.15 * Wander(t, 1.1 + 0.2 * player, 0.7 * double(k));
      sum += bows[k].Next(hz) * pressure;
    }
    const double dry = low2.Run(low1.Run(sum));
    const double x = dry + body * (air.Run(dry) + 0.8 * wood.Run(dry) + 0.5 * plate.Run(dry));
    // The bows dig in: a swell with a slight overshoot.
    const double swell = std::sin(std::min(1.0, t / attack) * dsp::kPi / 2);
    out[i] = x * swell * (1 + 0.1 * std::exp(-std::pow((t - attack) / (0.3 * attack), 2)));
  }
  return FinishLooped(out, v.rate_hz * loop_at, v.rate_hz * loop_s, v.rate_hz * loop_s * 0.45,
                      true);
}

SynthSample Choir(Params& p) {
  const Voicing v = ReadVoicing(p, kHiRateHz);
  const int singers = std::max(1, static_cast<int>(p.Get("singers", 5)));
  const double detune = p.Get("detune", 11), attack = p.Get("attack", 0.25);
  const double vibrato = p.Get("vibrato", 16), loop_s = p.Get("loop", 0.7);
  const int vowel = std::clamp(static_cast<int>(p.Get("vowel", 0)), 0, 2);
  const double breath = p.Get("breath", 0.08);
  struct Formant {
    double hz, q, gain;
  };
  // "ah", "oo" and "eh" of a mixed choir.
  constexpr Formant kVowels[3][4] = {
      {{760, 7, 1.0}, {1150, 9, 0.6}, {2500, 14, 0.25}, {3400, 16, 0.1}},
      {{350, 6, 1.0}, {700, 8, 0.45}, {2400, 14, 0.08}, {3100, 16, 0.04}},
      {{520, 7, 1.0}, {1850, 11, 0.5}, {2550, 14, 0.3}, {3500, 16, 0.12}}};
  const Formant* formants = kVowels[vowel];
  const std::vector<int>& chord = ChordOf(p);
  const double loop_at = attack + 0.05;
  const size_t n = static_cast<size_t>(v.rate_hz * (loop_at + loop_s) + 4);
  std::vector<dsp::Oscillator> voices;
  for (size_t k = 0; k < size_t(singers) * chord.size(); ++k) {
    voices.emplace_back(dsp::Wave::kSaw, v.rate_hz, v.rate_hz * 0.4);
    voices.back().set_phase(0.41 * double(k));
  }
  std::vector<dsp::Biquad> bands(4);
  for (size_t f = 0; f < 4; ++f) bands[f].BandPass(formants[f].hz, formants[f].q, v.rate_hz);
  dsp::Noise noise(static_cast<uint32_t>(131 + vowel));
  std::vector<double> out(n);
  for (size_t i = 0; i < n; ++i) {
    const double t = double(i) / v.rate_hz;
    double source = breath * noise.Next();
    for (size_t k = 0; k < voices.size(); ++k) {
      const int singer = static_cast<int>(k) % singers;
      const double spread = singers > 1 ? (2.0 * singer / (singers - 1) - 1) : 0;
      const double wobble = vibrato * Wander(t, 5.1 + 0.37 * singer, 2.3 * double(k));
      source += voices[k].Next(
          v.tone_hz * Cents(spread * detune + wobble + 100.0 * chord[k / size_t(singers)]));
    }
    double sum = 0;
    for (size_t f = 0; f < 4; ++f) sum += formants[f].gain * bands[f].Run(source);
    out[i] = sum * std::sin(std::min(1.0, t / attack) * dsp::kPi / 2);
  }
  return FinishLooped(out, v.rate_hz * loop_at, v.rate_hz * loop_s, v.rate_hz * loop_s * 0.45,
                      true);
}

SynthSample Brass(Params& p) {
  const Voicing v = ReadVoicing(p, kHiRateHz);
  const int players = std::max(1, static_cast<int>(p.Get("players", 3)));
  const double detune = p.Get("detune", 6), blat = p.Get("blat", 3.0);
  const double cutoff = p.Get("cutoff", 1400), attack = p.Get("attack", 0.05);
  const double scoop = p.Get("scoop", 40), loop_s = p.Get("loop", 0.5);
  const std::vector<int>& chord = ChordOf(p);
  const double loop_at = std::max(0.25, attack * 4);
  const size_t n = static_cast<size_t>(v.rate_hz * (loop_at + loop_s) + 4);
  std::vector<dsp::Oscillator> horns;
  for (size_t k = 0; k < size_t(players) * chord.size(); ++k) {
    horns.emplace_back(dsp::Wave::kSaw, v.rate_hz, v.rate_hz * 0.42);
    horns.back().set_phase(0.29 * double(k));
  }
  dsp::Biquad low1, low2;
  std::vector<double> out(n);
  for (size_t i = 0; i < n; ++i) {
    const double t = double(i) / v.rate_hz;
    // The lip buzz opens the tone, overshoots and settles; the pitch scoops up into tune.
    const double breath = std::min(1.0, t / attack);
    const double open = cutoff * (1 + blat * breath * std::exp(-t / (attack * 2.5)) + 0.6 * breath);
    low1.LowPass(std::min(open, v.rate_hz * 0.45), 1.1, v.rate_hz);
    low2.LowPass(std::min(open * 1.3, v.rate_hz * 0.45), 0.7, v.rate_hz);
    const double bend = -scoop * std::exp(-t / 0.03);
    double sum = 0;
    for (size_t k = 0; k < horns.size(); ++k) {
      const int player = static_cast<int>(k) % players;
      const double spread = players > 1 ? (2.0 * player / (players - 1) - 1) : 0;
      const double wobble = 5 * Wander(t, 5.5 + 0.6 * player, 1.7 * double(k));
      sum += horns[k].Next(
          v.tone_hz * Cents(bend + spread * detune + wobble + 100.0 * chord[k / size_t(players)]));
    }
    out[i] = dsp::Saturate(low2.Run(low1.Run(sum)), 0.6) * breath;
  }
  return FinishLooped(out, v.rate_hz * loop_at, v.rate_hz * loop_s, v.rate_hz * loop_s * 0.4, true);
}

SynthSample Piano(Params& p) {
  const Voicing v = ReadVoicing(p, kHiRateHz);
  const double decay = p.Get("decay", 1.2), stiffness = p.Get("stiffness", 0.0004);
  const double hammer = p.Get("hammer", 0.6), bright = p.Get("bright", 1.0);
  const double beat = p.Get("beat", 1.2);
  const size_t n = static_cast<size_t>(v.rate_hz * p.Get("len", 1.0));
  const int partials = std::max(1, static_cast<int>(v.rate_hz * 0.42 / v.tone_hz));
  std::vector<double> out(n, 0.0);
  for (int k = 1; k <= std::min(partials, 24); ++k) {
    // A stiff string's partials stretch upwards; the higher ones die sooner.
    const double hz = v.tone_hz * k * std::sqrt(1 + stiffness * k * k);
    if (hz > v.rate_hz * 0.45) break;
    const double level = std::pow(double(k), -0.9) * std::exp(-double(k) / (6 * bright));
    const double tau = decay / (1 + 0.35 * (k - 1));
    for (size_t i = 0; i < n; ++i) {
      const double t = double(i) / v.rate_hz;
      // Two strings of a unison, a cent or so apart, beat against each other.
      const double w = dsp::kTwoPi * hz * t;
      const double strings = std::sin(w + k) + std::sin(w * Cents(beat) + 2 * k);
      // The sound lives long (the slow decay of the strings once the fast one is gone).
      const double env = 0.7 * std::exp(-t / tau) + 0.3 * std::exp(-t / (tau * 3));
      out[i] += level * strings * env;
    }
  }
  dsp::Noise noise(173);
  dsp::Biquad thump;
  thump.LowPass(v.tone_hz * 4 + 300, 0.7, v.rate_hz);
  for (size_t i = 0; i < n; ++i) {
    const double t = double(i) / v.rate_hz;
    out[i] = out[i] * std::min(1.0, t / 0.002) +
             hammer * 3 * thump.Run(noise.Next()) * std::exp(-t / 0.006);
  }
  return FinishOneShot(std::move(out), v.rate_hz);
}

SynthSample ElectricPiano(Params& p) {
  const Voicing v = ReadVoicing(p, kHiRateHz);
  const double index = p.Get("index", 1.8), decay = p.Get("decay", 1.0);
  const double tine = p.Get("tine", 0.5), tremolo = p.Get("tremolo", 0.0);
  const size_t n = static_cast<size_t>(v.rate_hz * p.Get("len", 1.0));
  std::vector<double> out(n);
  for (size_t i = 0; i < n; ++i) {
    const double t = double(i) / v.rate_hz;
    const double w = dsp::kTwoPi * v.tone_hz * t;
    // The bark of the hammer is a modulation index that falls away; the tine rings high.
    const double mod = index * (0.3 + 0.7 * std::exp(-t / 0.15)) * std::sin(w);
    const double body = std::sin(w + mod) * std::exp(-t / decay);
    const double ring = tine * std::sin(14 * w) * std::exp(-t / 0.05);
    const double trem = 1 - tremolo * (0.5 - 0.5 * std::cos(dsp::kTwoPi * 4.5 * t));
    out[i] = (body + ring) * trem * std::min(1.0, t / 0.001);
  }
  return FinishOneShot(std::move(out), v.rate_hz);
}

SynthSample FmBass(Params& p) {
  const Voicing v = ReadVoicing(p, kBaseRateHz);
  const double ratio = std::max(0.5, std::round(p.Get("ratio", 1) * 2) / 2);
  const double peak = p.Get("index", 4), sustain = p.Get("sustain", 1.2);
  const double index_decay = p.Get("index_decay", 0.08), drive = p.Get("drive", 0.3);
  const double loop_at = p.Get("loop_at", 0.35);
  // With a ratio of whole or half numbers the wave repeats every (two) periods.
  const auto [loop, tone_hz] = WholePeriods(p.Get("loop", 0.1), v.tone_hz / 2, v.rate_hz);
  const size_t n = static_cast<size_t>(v.rate_hz * loop_at + loop + 4);
  std::vector<double> out(n);
  double phase = 0;
  for (size_t i = 0; i < n; ++i) {
    const double t = double(i) / v.rate_hz;
    phase += 2 * tone_hz / v.rate_hz;
    // The index and level settle to constants before the loop begins.
    const double settle = t < loop_at * 0.9 ? std::exp(-t / index_decay) : 0.0;
    const double fall = std::max(0.0, 1 - t / (loop_at * 0.9));
    const double index = sustain + (peak - sustain) * settle * fall;
    const double w = dsp::kTwoPi * phase;
    const double level = 0.75 + 0.25 * std::exp(-t / 0.05) * fall;
    out[i] = dsp::Saturate(std::sin(w + index * std::sin(ratio * w)), drive) * level *
             std::min(1.0, t / 0.002);
  }
  return FinishLooped(out, v.rate_hz * loop_at, loop, loop / 2, false);
}

SynthSample FingerBass(Params& p) {
  const Voicing v = ReadVoicing(p, kBaseRateHz);
  const double pluck = p.Get("pluck", 0.6), sustain = p.Get("sustain", 0.5);
  const double tone = p.Get("tone", 0.5), loop_at = p.Get("loop_at", 0.3);
  const auto [loop, tone_hz] = WholePeriods(p.Get("loop", 0.1), v.tone_hz, v.rate_hz);
  const size_t n = static_cast<size_t>(v.rate_hz * loop_at + loop + 4);
  std::vector<double> out(n, 0.0);
  const int partials = std::max(1, static_cast<int>(v.rate_hz * 0.4 / tone_hz));
  for (int k = 1; k <= std::min(partials, 16); ++k) {
    // Plucked near the bridge: the upper partials are strong at first and fade to a round
    // sustain that holds from the loop on.
    const double start = std::pow(double(k), -1.0) * (k == 1 ? 1.0 : pluck);
    const double held = std::pow(double(k), -1.0) * std::exp(-(k - 1) / (2.5 * tone)) * sustain;
    for (size_t i = 0; i < n; ++i) {
      const double t = double(i) / v.rate_hz;
      const double mix =
          t < loop_at * 0.85 ? std::exp(-t * (3 + k)) * (1 - t / (loop_at * 0.85)) : 0.0;
      out[i] += (held + (start - held) * mix) * std::sin(dsp::kTwoPi * tone_hz * k * t + 0.3 * k);
    }
  }
  for (size_t i = 0; i < n; ++i) out[i] *= std::min(1.0, double(i) / (v.rate_hz * 0.003));
  return FinishLooped(out, v.rate_hz * loop_at, loop, loop / 2, false);
}

}  // namespace

bool SynthesizeEnsemble(const std::string& kind, Params& p, SynthSample& out) {
  if (kind == "strings") {
    out = Strings(p);
  } else if (kind == "choir") {
    out = Choir(p);
  } else if (kind == "brass") {
    out = Brass(p);
  } else if (kind == "piano") {
    out = Piano(p);
  } else if (kind == "epiano") {
    out = ElectricPiano(p);
  } else if (kind == "fmbass") {
    out = FmBass(p);
  } else if (kind == "fingerbass") {
    out = FingerBass(p);
  } else {
    return false;
  }
  return true;
}

}  // namespace forge
