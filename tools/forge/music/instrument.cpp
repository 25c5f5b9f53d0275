// Dispatch of an instrument declaration to its synthesis, and the parameter bookkeeping.
#include "forge/music/instrument.h"

#include <cmath>

namespace forge {

double Params::Get(const std::string& name, double fallback) {
  // The name is recorded even when the song omits it and the fallback is returned, so Unused()
  // only reports names that no synthesis step asked for.
  read_.insert(name);
  const auto found = recipe_.params.find(name);
  return found == recipe_.params.end() ? fallback : found->second;
}

std::vector<std::string> Params::Unused() const {
  std::vector<std::string> unused;
  for (const auto& [name, value] : recipe_.params) {
    if (read_.count(name) == 0) unused.push_back(name);
  }
  return unused;
}

Voicing ReadVoicing(Params& params, double default_rate_hz) {
  Voicing voicing;
  voicing.rate_hz = params.Get("rate", default_rate_hz);
  // The rate cancels at playback: rate 16726 doubles the rendered tone to 523.25 Hz, and C-2 plays
  // the sample at 8363 Hz, half speed, which gives 261.6 Hz again.
  voicing.tone_hz =
      kMiddleCHz * voicing.rate_hz / kBaseRateHz * std::pow(2.0, params.Get("octave", 0));
  return voicing;
}

bool Synthesize(const InstrumentRecipe& recipe, SynthSample& out, std::string& error) {
  Params params(recipe);
  if (!SynthesizeDrum(recipe.kind, params, out) && !SynthesizeTone(recipe.kind, params, out)) {
    error = "unknown instrument kind \"" + recipe.kind + "\"";
    return false;
  }
  // This has to follow the synthesis, because the reads that Unused() checks against happen there.
  // Only the first stray name in alphabetical order is reported.
  const std::vector<std::string> unused = params.Unused();
  if (!unused.empty()) {
    error = "kind " + recipe.kind + " has no parameter \"" + unused.front() + "\"";
    return false;
  }
  if (out.data.size() > 0xFFFE) {
    error = "the sample is longer than 65,534 bytes";
    return false;
  }
  return true;
}

}  // namespace forge
