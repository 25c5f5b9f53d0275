// Sample-rate conversion of the card's stereo 16-bit output to a fixed device rate with a
// band-limited (Kaiser-windowed sinc, polyphase) converter. Every input frame is used
// exactly once, in order; the input rate may change between blocks: the old rate's stream
// is ended at the change and the new rate applies from that block's first frame on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace host {

// The instruction sets the filter's sums can run on. Every path adds in the same order and
// rounds identically; kAuto takes the fastest the CPU has.
enum class ResamplerPath { kAuto, kPlain, kAvx, kAvx512 };
// Whether this CPU can run path.
bool ResamplerPathSupported(ResamplerPath path);
// Makes every resampler use path from now on (for tests that compare the paths); a path the
// CPU cannot run falls back to kAuto.
void ForceResamplerPath(ResamplerPath path);

class Resampler {
 public:
  explicit Resampler(int output_rate_hz);
  Resampler(const Resampler&) = delete;
  Resampler& operator=(const Resampler&) = delete;

  int output_rate_hz() const { return output_rate_hz_; }
  // False when the converter could not be made (the error text says why).
  bool ok() const { return output_rate_hz_ > 0; }
  const char* error() const;

  // Converts frame_count stereo frames (left, right, ...) taken at input_rate_hz and appends
  // the output frames to out (2 values per frame). The filter looks half its length ahead,
  // so the output lags the input by about a millisecond until Finish.
  void Process(int input_rate_hz, const int16_t* samples, size_t frame_count,
               std::vector<int16_t>& out);
  // The end of the stream: appends what the history still holds.
  void Finish(std::vector<int16_t>& out);

  // Input frames consumed and output frames produced so far.
  uint64_t input_frames() const { return input_frames_; }
  uint64_t output_frames() const { return output_frames_; }

 private:
  // A new stream at input_rate_hz: the filter's phase table (made once per rate) and a
  // history of silence.
  void Start(int input_rate_hz);
  // Appends every output frame whose filter window the history covers, up to limit.
  void Produce(uint64_t limit, std::vector<int16_t>& out);

  int output_rate_hz_ = 0;
  int input_rate_hz_ = 0;  // 0 between streams

  // Output frame n of a stream sits at input position n * step_ / phases_ (the rate ratio
  // in lowest terms). The table holds table_phases_ + 1 filters of taps_ coefficients, for
  // the fractional positions 0, 1 / table_phases_ ... 1; with table_phases_ == phases_
  // each output uses one filter exactly, otherwise two neighbours blended.
  uint64_t phases_ = 1;
  uint64_t step_ = 1;
  uint64_t table_phases_ = 1;
  int taps_ = 0;
  std::vector<float> table_;
  std::vector<uint32_t> advance_;  // exact phases: frames the window moves on after each row
  // Exact phases with small tables: outputs in groups whose sums run lane by lane over the
  // group's frames (resampler.cpp); group_span_ 0 when not used.
  void BuildGroups();
  std::vector<float> group_tables_;
  size_t group_table_start_ = 0;  // the first 64-byte aligned float of group_tables_
  std::vector<int32_t> group_class_of_;
  std::vector<uint32_t> group_advance_;
  int group_span_ = 0;
  int table_rate_hz_ = 0;  // the input rate the table was made for

  // The stream's input not yet passed, per channel; index 0 is the first tap of the next
  // output, whose fractional position is phase_ / phases_.
  std::vector<float> left_;
  std::vector<float> right_;
  uint64_t phase_ = 0;
  uint64_t row_ = 0;  // exact phases: the table row of the next output
  uint64_t stream_inputs_ = 0;
  uint64_t stream_outputs_ = 0;

  uint64_t input_frames_ = 0;
  uint64_t output_frames_ = 0;
};

}  // namespace host
