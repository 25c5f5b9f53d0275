// The converter is libsamplerate's medium sinc: about 97 dB of stop-band rejection with
// 90 % of the band passed, fast enough to run far ahead of real time.
#include "host/resampler.h"

#include <samplerate.h>

#include <algorithm>
#include <cmath>

namespace host {
namespace {

constexpr int kChannels = 2;
constexpr int kConverter = SRC_SINC_MEDIUM_QUALITY;
// Output frames per pass: the block is converted in passes of at most this many frames.
constexpr size_t kPassFrames = 4096;

int16_t ToSample(float value) {
  const float scaled = std::nearbyint(value * 32768.0f);
  return static_cast<int16_t>(std::clamp(scaled, -32768.0f, 32767.0f));
}

}  // namespace

Resampler::Resampler(int output_rate_hz) : output_rate_hz_(output_rate_hz) {
  state_ = src_new(kConverter, kChannels, &error_);
  output_.resize(kPassFrames * kChannels);
}

Resampler::~Resampler() {
  if (state_ != nullptr) src_delete(state_);
}

const char* Resampler::error() const {
  return src_strerror(error_);
}

void Resampler::Process(int input_rate_hz, const int16_t* samples, size_t frame_count,
                        std::vector<int16_t>& out) {
  if (state_ == nullptr || frame_count == 0 || input_rate_hz <= 0) return;
  if (input_rate_hz != input_rate_hz_) {
    // The converter still holds the newest frames of the old rate; ending the stream there
    // gives each of them its old spacing, so the output keeps time exactly across the
    // change. The new rate then starts a fresh stream.
    if (input_rate_hz_ != 0) Finish(out);
    src_set_ratio(state_, static_cast<double>(output_rate_hz_) / input_rate_hz);
    input_rate_hz_ = input_rate_hz;
  }
  if (input_.size() < frame_count * kChannels) input_.resize(frame_count * kChannels);
  src_short_to_float_array(samples, input_.data(), static_cast<int>(frame_count * kChannels));
  Run(frame_count, false, out);
}

void Resampler::Finish(std::vector<int16_t>& out) {
  if (state_ == nullptr || input_rate_hz_ == 0) return;
  Run(0, true, out);
  src_reset(state_);
  input_rate_hz_ = 0;
}

void Resampler::Run(size_t frame_count, bool end_of_input, std::vector<int16_t>& out) {
  const double ratio = static_cast<double>(output_rate_hz_) / input_rate_hz_;
  size_t used = 0;
  // Loop until the converter has taken every input frame (and, at the end, given back
  // everything it holds): it stops a pass early when the output room is full.
  for (;;) {
    SRC_DATA data{};
    data.data_in = input_.data() + used * kChannels;
    data.input_frames = static_cast<long>(frame_count - used);
    data.data_out = output_.data();
    data.output_frames = static_cast<long>(kPassFrames);
    data.end_of_input = end_of_input ? 1 : 0;
    data.src_ratio = ratio;
    error_ = src_process(state_, &data);
    if (error_ != 0) return;
    used += static_cast<size_t>(data.input_frames_used);
    const size_t produced = static_cast<size_t>(data.output_frames_gen);
    const size_t base = out.size();
    out.resize(base + produced * kChannels);
    for (size_t i = 0; i < produced * kChannels; ++i) out[base + i] = ToSample(output_[i]);
    output_frames_ += produced;
    if (used >= frame_count && produced == 0) break;
    if (used >= frame_count && !end_of_input && produced < kPassFrames) break;
  }
  input_frames_ += frame_count;
}

}  // namespace host
