// An instrument as a song declares it: a kind (kick, bass, pad ...) and named parameters,
// and the 8-bit sample the synthesis makes of it. Pitched kinds are tuned so that note C-2
// sounds middle C (261.6 Hz) whatever rate the sample is rendered at.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace forge {

constexpr double kBaseRateHz = 8363;     // playback rate of C-2 (period 428)
constexpr double kMiddleCHz = 261.6256;  // what C-2 sounds

struct InstrumentRecipe {
  std::string kind;
  std::map<std::string, double> params;
};

// The parameters of one synthesis: each read is recorded, so that a parameter the kind does
// not know can be reported as a typing error.
class Params {
 public:
  explicit Params(const InstrumentRecipe& recipe) : recipe_(recipe) {}
  double Get(const std::string& name, double fallback);
  // Names given in the song that no synthesis step read.
  std::vector<std::string> Unused() const;

 private:
  const InstrumentRecipe& recipe_;
  std::set<std::string> read_;
};

struct SynthSample {
  std::vector<int8_t> data;  // even length
  uint32_t loop_start = 0;   // bytes, even
  uint32_t loop_length = 0;  // bytes, even; 0 = one-shot
};

// Renders one instrument; false with a reason in error for an unknown kind or parameter.
bool Synthesize(const InstrumentRecipe& recipe, SynthSample& out, std::string& error);

// Sample rate and pitch common to every kind: rate (Hz), octave (of the tone against C-2).
struct Voicing {
  double rate_hz;
  double tone_hz;  // the pitch heard at C-2 times rate_hz / kBaseRateHz
};
Voicing ReadVoicing(Params& params, double default_rate_hz);

// The families of synthesis, each a table of kinds.
bool SynthesizeDrum(const std::string& kind, Params& params, SynthSample& out);
bool SynthesizeTone(const std::string& kind, Params& params, SynthSample& out);
// The sampled sounds of the period modelled: strings, choir, brass, pianos and basses.
bool SynthesizeEnsemble(const std::string& kind, Params& params, SynthSample& out);

}  // namespace forge
