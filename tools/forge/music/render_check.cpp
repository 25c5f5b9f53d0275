// Rendering a module through PlayModule on a fresh machine, and its peak and loudness.
#include "forge/music/render_check.h"

#include <algorithm>
#include <cmath>

#include "music/music.h"
#include "pc/gus/gus.h"
#include "pc/machine.h"
#include "pc/observer.h"
#include "pc/time.h"

namespace forge {

namespace {

// Appends each audio block to the render it was given. It holds a reference, so that CardRender
// must outlive the tap.
class CardTap : public pc::MachineObserver {
 public:
  explicit CardTap(CardRender& render) : render_(render) {}
  void OnAudio(const pc::AudioBlock& block) override {
    render_.rate_hz = block.rate_hz;
    render_.samples.insert(render_.samples.end(), block.samples,
                           block.samples + block.frame_count * 2);
  }

 private:
  CardRender& render_;
};

// One second-order section in direct form I, for the loudness weighting.
struct Section {
  double b0, b1, b2, a1, a2;
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  double Run(double x) {
    const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
  }
};

// The K-weighting of BS.1770 at any rate: a high shelf of +4 dB, then a 38 Hz high pass.
std::pair<Section, Section> KWeighting(double rate) {
  // The tangent maps the corner frequency onto the digital filter at the given rate, so the
  // coefficients are computed per rate. The shelf's gain is 1 at DC and vh, about 1.585, at half
  // the rate.
  const double k1 = std::tan(M_PI * 1681.974450955533 / rate);
  const double q1 = 0.7071752369554196;
  const double vh = std::pow(10.0, 3.999843853973347 / 20);
  const double vb = std::pow(vh, 0.4996667741545416);
  const double d1 = 1 + k1 / q1 + k1 * k1;
  Section shelf{(vh + vb * k1 / q1 + k1 * k1) / d1, 2 * (k1 * k1 - vh) / d1,
                (vh - vb * k1 / q1 + k1 * k1) / d1, 2 * (k1 * k1 - 1) / d1,
                (1 - k1 / q1 + k1 * k1) / d1};
  const double k2 = std::tan(M_PI * 38.13547087602444 / rate);
  const double q2 = 0.5003270373238773;
  const double d2 = 1 + k2 / q2 + k2 * k2;
  Section high{1, -2, 1, 2 * (k2 * k2 - 1) / d2, (1 - k2 / q2 + k2 * k2) / d2};
  return {shelf, high};
}

}  // namespace

CardRender RenderModule(const std::filesystem::path& directory, const std::string& dos_name,
                        double seconds) {
  CardRender render;
  pc::MachineConfig config;
  config.dos_directory = directory;
  pc::Machine machine(config);
  pc::ScopedCurrentMachine current(machine);
  CardTap tap(render);
  const int64_t call_ps = machine.now_ps();
  music::PlayModule(dos_name);
  render.load_s = pc::PsToSeconds(machine.now_ps() - call_ps);
  // The tap joins only after PlayModule returns, so the time counted in load_s adds no samples to
  // the render.
  machine.AddObserver(&tap);
  const int64_t start_ps = machine.now_ps();
  const int64_t length_ps = static_cast<int64_t>(seconds * double(pc::kPsPerSecond));
  while (machine.now_ps() - start_ps < length_ps) machine.Delay(pc::kPsPerSecond / 100);
  // Flushing comes before the tap is removed, so that audio handed over by the flush is still
  // recorded.
  machine.gus().Flush();
  machine.RemoveObserver(&tap);
  music::StopModule();
  return render;
}

Loudness MeasureLoudness(const CardRender& render) {
  Loudness result;
  if (render.samples.empty()) return result;
  int peak = 0;
  // Widening to int first lets -32768 have a magnitude, 32768, which 16 bits cannot hold.
  for (int16_t v : render.samples) peak = std::max(peak, std::abs(int(v)));
  // The floor of 1 keeps the logarithm finite: an all-zero render reads about -90.3 dBFS.
  result.peak_dbfs = 20 * std::log10(std::max(peak, 1) / 32768.0);
  // Mean squares of 100 ms steps; 400 ms blocks are four consecutive steps.
  const size_t frames = render.samples.size() / 2;
  const size_t step = static_cast<size_t>(render.rate_hz / 10);
  // Left and right need their own filter pairs because each section remembers its past samples.
  auto [shelf_l, high_l] = KWeighting(render.rate_hz);
  auto [shelf_r, high_r] = KWeighting(render.rate_hz);
  std::vector<double> steps;
  double sum = 0;
  for (size_t i = 0; i < frames; ++i) {
    const double l = high_l.Run(shelf_l.Run(render.samples[2 * i] / 32768.0));
    const double r = high_r.Run(shelf_r.Run(render.samples[2 * i + 1] / 32768.0));
    // Channel powers are added, not averaged, so the same signal on both sides measures 3 dB above
    // one side alone.
    sum += l * l + r * r;
    if ((i + 1) % step == 0) {
      steps.push_back(sum / double(step));
      sum = 0;
    }
  }
  std::vector<double> blocks;
  // Blocks start 100 ms apart and overlap by three steps. With fewer than four full steps there
  // are no blocks, and the result falls to the floor near -200.7.
  for (size_t i = 3; i < steps.size(); ++i) {
    blocks.push_back((steps[i - 3] + steps[i - 2] + steps[i - 1] + steps[i]) / 4);
  }
  const auto lufs = [](double power) { return -0.691 + 10 * std::log10(std::max(power, 1e-20)); };
  // Averages the power of the blocks louder than the gate, not their decibel values; 0 when none
  // passes.
  const auto gated_mean = [&](double gate) {
    double total = 0;
    int count = 0;
    for (double b : blocks) {
      if (lufs(b) > gate) total += b, ++count;
    }
    return count > 0 ? total / count : 0.0;
  };
  const double absolute = gated_mean(-70);
  // The second gate lies 10 dB under the loudness of the blocks that passed -70: if those average
  // -20, blocks at -30 or quieter drop out, so quiet passages do not pull the figure down.
  result.lufs = lufs(gated_mean(lufs(absolute) - 10));
  return result;
}

}  // namespace forge
