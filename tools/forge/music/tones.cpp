// Pitched instruments: bass (filtered saw or pulse with a filter envelope), sub (sine),
// pad (detuned saws, slow attack), lead (pulse-width-modulated square or detuned saws),
// chip (plain pulse for arpeggios), aah (formant-filtered voices), all looped over a
// steady part whose length is a whole number of the tone's periods (and of the modulation's
// cycles), with the loop's second half crossfaded into what preceded it so that envelopes
// still settling leave no step; pluck (Karplus-Strong) and bell (two-operator FM) are
// one-shot.
#include <algorithm>
#include <cmath>

#include "forge/music/dsp.h"
#include "forge/music/sample_loop.h"

namespace forge {

namespace {

// Builds instrument samples from named parameters: SynthesizeTone picks a generator by kind, which
// reads its settings with defaults, fills a buffer of doubles and passes it to FinishLooped or
// FinishOneShot. Bass and Sub hand ReadVoicing the base rate, the others this higher one. Most
// looped tones get their loop length, in samples, and their pitch together from WholePeriods and
// must use both, or the wave would not meet itself at the loop; Pad sets its loop directly in
// seconds.
constexpr double kHiRateHz = 16726;

// Runs a saw or pulse through a low-pass whose cutoff falls from cutoff + env towards cutoff, then
// through saturation and a level envelope. With the defaults the cutoff starts at 3000 Hz, is
// about 1420 Hz after 0.07 s and about 534 Hz when the loop begins at 0.3 s.
SynthSample Bass(Params& p, bool pulse) {
  const Voicing v = ReadVoicing(p, kBaseRateHz);
  const double cutoff = p.Get("cutoff", 500), peak = p.Get("env", 2500);
  const double env_decay = p.Get("env_decay", 0.07), q = p.Get("q", 1.4);
  const double sustain = p.Get("sustain", 0.7), drive = p.Get("drive", 0.8);
  const double width = p.Get("width", 0.35);
  const double loop_at = p.Get("loop_at", 0.3);
  const auto [loop, tone_hz] = WholePeriods(p.Get("loop", 0.12), v.tone_hz, v.rate_hz);
  // The four extra samples keep the truncation to a whole count from cutting into the loop's end.
  const size_t n = static_cast<size_t>(v.rate_hz * loop_at + loop + 4);
  dsp::Oscillator osc(pulse ? dsp::Wave::kSquare : dsp::Wave::kSaw, v.rate_hz, v.rate_hz * 0.45);
  dsp::Biquad low;
  std::vector<double> out(n);
  for (size_t i = 0; i < n; ++i) {
    const double t = double(i) / v.rate_hz;
    // Filter and level settle well before the loop, so the loop repeats a steady wave.
    low.LowPass(cutoff + peak * std::exp(-t / env_decay), q, v.rate_hz);
    // Falls from 1 to the sustain level with a 60 ms time constant, so at 0.3 s less than one
    // percent of the drop remains.
    const double level = sustain + (1 - sustain) * std::exp(-t / 0.06);
    // The level is applied after the saturation, so the distortion does not thin out as the note
    // falls. The 2 ms ramp starts the sample from zero without a click.
    out[i] =
        dsp::Saturate(low.Run(osc.Next(tone_hz, width)), drive) * level * std::min(1.0, t / 0.002);
  }
  return FinishLooped(out, v.rate_hz * loop_at, loop, loop / 2, false);
}

// Computes a sine and its octave directly from time, then saturates their sum. The octave
// completes twice as many periods in the loop, so both come round together.
SynthSample Sub(Params& p) {
  const Voicing v = ReadVoicing(p, kBaseRateHz);
  const double second = p.Get("second", 0.2), drive = p.Get("drive", 0.5);
  const auto [loop, tone_hz] = WholePeriods(0.05, v.tone_hz, v.rate_hz);
  // A 100 ms lead-in lets most of the initial accent decay before the loop: the level goes from 1
  // to about 0.83, on its way to 0.8.
  const size_t lead = static_cast<size_t>(v.rate_hz * 0.1);
  std::vector<double> out(lead + static_cast<size_t>(loop) + 4);
  for (size_t i = 0; i < out.size(); ++i) {
    const double t = double(i) / v.rate_hz;
    const double w = dsp::kTwoPi * tone_hz * t;
    out[i] = dsp::Saturate(std::sin(w) + second * std::sin(2 * w), drive) *
             std::min(1.0, t / 0.003) * (0.8 + 0.2 * std::exp(-t / 0.05));
  }
  return FinishLooped(out, double(lead), loop, loop / 2, false);
}

// Sums a group of detuned saws for each chord note, with optional squares an octave below, and
// smooths the sum with two low-passes in series under a slow attack.
SynthSample Pad(Params& p) {
  const Voicing v = ReadVoicing(p, kHiRateHz);
  const int voices = static_cast<int>(p.Get("voices", 4));
  const double detune = p.Get("detune", 7), attack = p.Get("attack", 0.3);
  const double cutoff = p.Get("cutoff", 2600), loop_s = p.Get("loop", 0.7);
  const double square = p.Get("square", 0);
  // A chord sample lets one channel hold a chord: 1 major, 2 minor, 3 sus4, 4 minor 7th,
  // 5 dominant 7th, 6 major 7th, 7 half-diminished.
  const int chord = static_cast<int>(p.Get("chord", 0));
  static const std::vector<std::vector<int>> kChords = {{0},           {0, 4, 7},     {0, 3, 7},
                                                        {0, 5, 7},     {0, 3, 7, 10}, {0, 4, 7, 10},
                                                        {0, 4, 7, 11}, {0, 3, 6, 10}};
  // Numbers outside the table are held at its ends: a negative chord plays the single note, and 8
  // or more plays the last chord.
  const std::vector<int>& intervals = kChords[static_cast<size_t>(std::clamp(chord, 0, 7))];
  const double loop_at = attack + 0.05;
  const size_t n = static_cast<size_t>(v.rate_hz * (loop_at + loop_s) + 4);
  std::vector<dsp::Oscillator> oscs;
  std::vector<dsp::Oscillator> squares;
  // Oscillators are stored note by note: k / voices picks the chord note and k % voices the voice.
  // With 4 voices, k = 6 is voice 2 of the second note.
  for (size_t k = 0; k < size_t(voices) * intervals.size(); ++k) {
    oscs.emplace_back(dsp::Wave::kSaw, v.rate_hz, v.rate_hz * 0.42);
    // Different starting phases keep the voices from beginning in step, which would give a sharp
    // peak at the start.
    oscs.back().set_phase(0.37 * double(k));
    squares.emplace_back(dsp::Wave::kSquare, v.rate_hz, v.rate_hz * 0.42);
    squares.back().set_phase(0.21 * double(k));
  }
  dsp::Biquad low1, low2;
  low1.LowPass(cutoff, 0.6, v.rate_hz);
  low2.LowPass(cutoff * 1.5, 0.6, v.rate_hz);
  std::vector<double> out(n);
  for (size_t i = 0; i < n; ++i) {
    const double t = double(i) / v.rate_hz;
    double sum = 0;
    for (size_t k = 0; k < oscs.size(); ++k) {
      // Voices spread evenly over -detune .. +detune cents around each chord note.
      const int voice = static_cast<int>(k) % voices;
      // A single voice stays in tune and avoids dividing by zero. Voice 2 of 4 has spread 1/3,
      // which is 2.33 cents at the default detune of 7.
      const double spread = voices > 1 ? (2.0 * voice / (voices - 1) - 1) : 0;
      const double hz = v.tone_hz * Cents(spread * detune + 100.0 * intervals[k / size_t(voices)]);
      sum += oscs[k].Next(hz);
      if (square > 0) sum += square * squares[k].Next(hz * 0.5, 0.5);
    }
    // A quarter sine reaches full level at the end of the attack, 50 ms before the loop starts, so
    // the loop holds no rising part.
    const double env = std::sin(std::min(1.0, t / attack) * dsp::kPi / 2);
    out[i] = low2.Run(low1.Run(sum)) * env;
  }
  // Detuned voices share no short common period, so the loop length comes straight from the
  // parameter and a large share of it, 45 percent, is passed along.
  return FinishLooped(out, v.rate_hz * loop_at, v.rate_hz * loop_s, v.rate_hz * loop_s * 0.45,
                      true);
}

// The square version sweeps its pulse width, the saw version the detuning of a second saw; both
// follow one slow sine that takes exactly one loop per cycle.
SynthSample Lead(Params& p, bool saw) {
  const Voicing v = ReadVoicing(p, kHiRateHz);
  const double cutoff = p.Get("cutoff", 4500), depth = p.Get("pwm", 0.3);
  const double detune = p.Get("detune", 9), attack = p.Get("attack", 0.01);
  // One cycle of the modulation is the loop, so modulation and wave both come round.
  const auto [loop, tone_hz] = WholePeriods(p.Get("lfo", 0.4), v.tone_hz, v.rate_hz);
  // Starts the loop at twice the attack or later, so the attack ramp is over by then.
  const double loop_at = std::max(0.08, attack * 2);
  const size_t n = static_cast<size_t>(v.rate_hz * loop_at + loop + 4);
  dsp::Oscillator a(saw ? dsp::Wave::kSaw : dsp::Wave::kSquare, v.rate_hz, v.rate_hz * 0.4);
  dsp::Oscillator b(dsp::Wave::kSaw, v.rate_hz, v.rate_hz * 0.4);
  b.set_phase(0.3);
  dsp::Biquad low;
  low.LowPass(cutoff, 0.8, v.rate_hz);
  std::vector<double> out(n);
  // Rounds to an odd index, so the loop start passed below is even: at 16726 Hz and 0.08 s this is
  // 1337, and the loop starts at 1338.
  const double loop_begin = std::round(v.rate_hz * loop_at / 2) * 2 - 1;
  for (size_t i = 0; i < n; ++i) {
    const double t = double(i) / v.rate_hz;
    const double lfo = std::sin(dsp::kTwoPi * (double(i) - loop_begin) / loop);
    // The default depth of 0.3 moves the width between 0.2 and 0.8.
    double x = a.Next(tone_hz, 0.5 + depth * lfo);
    // The second saw stays above the first, by 6.3 to 11.7 cents at the default detune of 9.
    if (saw) x = 0.6 * x + 0.6 * b.Next(tone_hz * Cents(detune * (1 + 0.3 * lfo)));
    out[i] = low.Run(x) * std::min(1.0, t / attack) * (0.85 + 0.15 * std::exp(-t / 0.05));
  }
  return FinishLooped(out, loop_begin + 1, loop, loop * 0.3, false);
}

// The bare pulse has no envelope or filter, so it is steady from its first sample; hence the short
// lead-in and the 0 where the other looped tones pass a share of the loop.
SynthSample Chip(Params& p) {
  const Voicing v = ReadVoicing(p, kHiRateHz);
  const double width = p.Get("width", 0.5);
  const auto [loop, tone_hz] = WholePeriods(0.03, v.tone_hz, v.rate_hz);
  const size_t lead = static_cast<size_t>(v.rate_hz * 0.02);
  dsp::Oscillator osc(dsp::Wave::kSquare, v.rate_hz, v.rate_hz * 0.3);
  std::vector<double> out(lead + static_cast<size_t>(loop) + 4);
  for (size_t i = 0; i < out.size(); ++i) out[i] = osc.Next(tone_hz, width);
  return FinishLooped(out, double(lead), loop, 0, false);
}

// Sends two saws through four band-passes side by side and adds their weighted outputs. The band
// centres are fixed in Hz, so the vowel stays put when the pitch changes.
SynthSample Aah(Params& p) {
  const Voicing v = ReadVoicing(p, kHiRateHz);
  const double attack = p.Get("attack", 0.12);
  const double vibrato_hz = p.Get("vibrato", 5), vibrato_cents = p.Get("depth", 12);
  // The loop spans whole vibrato cycles and whole periods: both return to their phase.
  const double cycles_of_vibrato = std::max(1.0, std::round(p.Get("loop", 0.4) * vibrato_hz));
  const auto [loop, tone_hz] = WholePeriods(cycles_of_vibrato / vibrato_hz, v.tone_hz, v.rate_hz);
  const double loop_at = attack + 0.05;
  const size_t n = static_cast<size_t>(v.rate_hz * loop_at + loop + 4);
  struct Formant {
    double hz, q, gain;
  };
  constexpr Formant kAh[] = {{750, 8, 1.0}, {1180, 10, 0.55}, {2600, 16, 0.2}, {3300, 18, 0.1}};
  std::vector<dsp::Biquad> bands(std::size(kAh));
  for (size_t k = 0; k < bands.size(); ++k) bands[k].BandPass(kAh[k].hz, kAh[k].q, v.rate_hz);
  dsp::Oscillator voice1(dsp::Wave::kSaw, v.rate_hz, v.rate_hz * 0.4);
  dsp::Oscillator voice2(dsp::Wave::kSaw, v.rate_hz, v.rate_hz * 0.4);
  voice2.set_phase(0.5);
  std::vector<double> out(n);
  const double loop_begin = std::round(v.rate_hz * loop_at / 2) * 2 - 1;
  for (size_t i = 0; i < n; ++i) {
    const double t = double(i) / v.rate_hz;
    // The phase is derived from the loop length WholePeriods returned, not from vibrato_hz, so the
    // cycles fit the loop exactly even if that length differs from the one asked for.
    const double wobble = Cents(vibrato_cents * std::sin(dsp::kTwoPi * (double(i) - loop_begin) *
                                                         cycles_of_vibrato / loop));
    // Multiplying one voice and dividing the other bends them in opposite directions, up to 24
    // cents apart at the default depth.
    const double source = voice1.Next(tone_hz * wobble) + voice2.Next(tone_hz / wobble);
    double sum = 0;
    for (size_t k = 0; k < bands.size(); ++k) sum += kAh[k].gain * bands[k].Run(source);
    out[i] = sum * std::sin(std::min(1.0, t / attack) * dsp::kPi / 2);
  }
  return FinishLooped(out, loop_begin + 1, loop, loop * 0.25, false);
}

// Fills a ring with noise and keeps replacing each sample with the damped mean of itself and its
// successor. The averaging wears down high frequencies first, so the tone darkens as it fades.
SynthSample Pluck(Params& p) {
  const Voicing v = ReadVoicing(p, kHiRateHz);
  const double decay = p.Get("decay", 0.996), bright = p.Get("bright", 0.7);
  const size_t n = static_cast<size_t>(v.rate_hz * p.Get("len", 0.8));
  // The two-point average delays by half a sample: the line is that much shorter.
  const size_t size =
      std::max<size_t>(2, static_cast<size_t>(std::lround(v.rate_hz / v.tone_hz - 0.5)));
  // At least two slots, so the mean always has two different samples.
  std::vector<double> line(size);
  dsp::Noise noise(97);
  double smooth = 0;
  // A one-pole low-pass on the noise: bright 1 leaves it raw, lower values dull it, and 0 leaves
  // silence.
  for (double& x : line) x = smooth = bright * noise.Next() + (1 - bright) * smooth;
  std::vector<double> out(n);
  for (size_t i = 0; i < n; ++i) {
    const double y = decay * 0.5 * (line[i % size] + line[(i + 1) % size]);
    // The old value must go out before y overwrites it; y is heard one trip round the ring later.
    out[i] = line[i % size];
    line[i % size] = y;
  }
  return FinishOneShot(std::move(out), v.rate_hz);
}

// One sine shifts the phase of another. The shift decays 2.5 times as fast as the level, so the
// strike is bright and the tail nearly a pure sine: at 0.28 s the default index has dropped from
// 3.5 to about 1.29, the level only to 0.67.
SynthSample Bell(Params& p) {
  const Voicing v = ReadVoicing(p, kHiRateHz);
  const double ratio = p.Get("ratio", 3.5), index = p.Get("index", 3.5);
  const double decay = p.Get("decay", 0.7);
  const size_t n = static_cast<size_t>(v.rate_hz * p.Get("len", 1.1));
  std::vector<double> out(n);
  for (size_t i = 0; i < n; ++i) {
    const double t = double(i) / v.rate_hz;
    const double modulator =
        index * std::exp(-t / (decay * 0.4)) * std::sin(dsp::kTwoPi * v.tone_hz * ratio * t);
    out[i] = std::sin(dsp::kTwoPi * v.tone_hz * t + modulator) * std::exp(-t / decay) *
             std::min(1.0, t / 0.001);
  }
  return FinishOneShot(std::move(out), v.rate_hz);
}

}  // namespace

// A kind not named here goes to SynthesizeEnsemble, whose result is returned as it is; the bool
// passed to Bass and Lead picks their waveform.
bool SynthesizeTone(const std::string& kind, Params& p, SynthSample& out) {
  if (kind == "bass") {
    out = Bass(p, false);
  } else if (kind == "pulsebass") {
    out = Bass(p, true);
  } else if (kind == "sub") {
    out = Sub(p);
  } else if (kind == "pad") {
    out = Pad(p);
  } else if (kind == "lead") {
    out = Lead(p, false);
  } else if (kind == "sawlead") {
    out = Lead(p, true);
  } else if (kind == "chip") {
    out = Chip(p);
  } else if (kind == "aah") {
    out = Aah(p);
  } else if (kind == "pluck") {
    out = Pluck(p);
  } else if (kind == "bell") {
    out = Bell(p);
  } else {
    return SynthesizeEnsemble(kind, p, out);
  }
  return true;
}

}  // namespace forge
