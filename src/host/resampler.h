// Sample-rate conversion of the card's stereo 16-bit output to a fixed device rate with a
// band-limited (windowed-sinc) converter. Every input frame is used exactly once, in order;
// the input rate may change between blocks: the old rate's stream is ended at the change
// and the new rate applies from that block's first frame on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

typedef struct SRC_STATE_tag SRC_STATE;

namespace host {

class Resampler {
 public:
  explicit Resampler(int output_rate_hz);
  ~Resampler();
  Resampler(const Resampler&) = delete;
  Resampler& operator=(const Resampler&) = delete;

  int output_rate_hz() const { return output_rate_hz_; }
  // False when the converter could not be made (the error text says why).
  bool ok() const { return state_ != nullptr; }
  const char* error() const;

  // Converts frame_count stereo frames (left, right, ...) taken at input_rate_hz and appends
  // the output frames to out (2 values per frame). The converter keeps a short history, so
  // the output lags the input by a few milliseconds until Finish.
  void Process(int input_rate_hz, const int16_t* samples, size_t frame_count,
               std::vector<int16_t>& out);
  // The end of the stream: appends what the history still holds.
  void Finish(std::vector<int16_t>& out);

  // Input frames consumed and output frames produced so far.
  uint64_t input_frames() const { return input_frames_; }
  uint64_t output_frames() const { return output_frames_; }

 private:
  void Run(size_t frame_count, bool end_of_input, std::vector<int16_t>& out);

  int output_rate_hz_ = 0;
  int input_rate_hz_ = 0;  // 0 until the first block
  SRC_STATE* state_ = nullptr;
  int error_ = 0;
  std::vector<float> input_;   // the block as floats
  std::vector<float> output_;  // one pass of output as floats
  uint64_t input_frames_ = 0;
  uint64_t output_frames_ = 0;
};

}  // namespace host
