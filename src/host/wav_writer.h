// A 16-bit stereo PCM WAV file written as a stream: a header with placeholder sizes first,
// the sample frames as they come, and the RIFF and data sizes filled in when it is closed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

namespace host {

constexpr size_t kWavHeaderBytes = 44;

// The 44-byte canonical header for frame_count stereo 16-bit frames at rate_hz.
void BuildWavHeader(int rate_hz, uint64_t frame_count, uint8_t* header);

class WavWriter {
 public:
  WavWriter() = default;
  ~WavWriter() { Close(); }
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;

  // Creates (or truncates) path and writes the header; false with error set otherwise.
  bool Open(const std::filesystem::path& path, int rate_hz);
  // Appends frame_count frames (left, right, ...). Failures are remembered for Close.
  void Write(const int16_t* samples, size_t frame_count);
  // Fixes the sizes and closes; false with error set if anything failed on the way.
  bool Close();

  bool is_open() const { return file_ != nullptr; }
  uint64_t frame_count() const { return frame_count_; }
  const std::string& error() const { return error_; }

 private:
  void Fail(const char* what);

  std::FILE* file_ = nullptr;
  std::filesystem::path path_;
  int rate_hz_ = 0;
  uint64_t frame_count_ = 0;
  bool failed_ = false;
  std::string error_;
};

}  // namespace host
