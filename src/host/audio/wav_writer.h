// A 16-bit stereo PCM WAV file written as a stream: a header with placeholder sizes first,
// the sample frames as they come (in large buffered writes), and the RIFF and data sizes
// filled in when it is closed. It is an OutputFile: written under a temporary name and put
// in place by Close only when complete; abandoned (or destroyed unclosed) it leaves the
// previous file as it was. CardWavRecorder writes the sound card's output into one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/audio/resampler.h"
#include "host/files/output_file.h"
#include "pc/observer.h"

namespace host {

constexpr size_t kWavHeaderBytes = 44;

// The 44-byte canonical header for frame_count stereo 16-bit frames at rate_hz.
void BuildWavHeader(int rate_hz, uint64_t frame_count, uint8_t* header);

class WavWriter {
 public:
  WavWriter() = default;
  ~WavWriter() = default;  // unclosed: abandoned
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;

  // Checks path (CheckOutputTarget), creates the temporary and writes the header; false with
  // error set otherwise. Errors read "<program>: <path>: what went wrong".
  bool Open(const std::filesystem::path& path, int rate_hz, std::string_view program = "quirn");
  // The rate the header states when the file is closed (for a stream whose rate is known
  // only once it has begun).
  void set_rate_hz(int rate_hz) { rate_hz_ = rate_hz; }
  // Appends frame_count frames (left, right, ...). Failures are remembered for Close.
  void Write(const int16_t* samples, size_t frame_count);
  // Appends frame_count frames of silence.
  void WriteSilence(uint64_t frame_count);
  // Fixes the sizes and puts the file in place; false with error set if anything failed on
  // the way (the target is then untouched).
  bool Close();
  // Drops what was written; the target is untouched.
  void Abandon() { file_.Abandon(); }

  bool is_open() const { return file_.is_open(); }
  int rate_hz() const { return rate_hz_; }
  uint64_t frame_count() const { return frame_count_; }
  const std::string& error() const { return error_; }

 private:
  void Fail(const char* what);

  // The stream's buffer (the disk sees large writes only); before file_, which uses it until
  // it is destroyed.
  std::unique_ptr<char[]> buffer_;
  OutputFile file_;
  int rate_hz_ = 0;
  uint64_t frame_count_ = 0;
  bool failed_ = false;
  std::string error_;
};

// The card's output for a whole run as a WAV file, virtual time 0 being the file's first
// frame. At kCardRate the file holds the very frames the card's DAC produced, at the card's
// own rate (617,400 / active voices), which its header states: silence before the first
// sound counts as time only, so the rate in force when the sound begins is the file's, and
// a later change of the voice count is converted back to it. At any other rate every block
// goes through the band-limited Resampler, the lead-in silence at the first block's rate.
class CardWavRecorder : public pc::MachineObserver {
 public:
  static constexpr int kCardRate = 0;

  explicit CardWavRecorder(int output_rate_hz = kCardRate);

  // Creates the file; false with a one-line error() ("<program>: ...") otherwise.
  bool Open(const std::filesystem::path& path, std::string_view program = "quirn");
  void OnAudio(const pc::AudioBlock& block) override;
  // Writes what is still held back, fixes the header and puts the file in place; false with
  // a one-line error().
  bool Finish();
  // Drops the file (a run that did not finish); the previous file stays.
  void Abandon() { writer_.Abandon(); }

  // The file's rate: the requested one, or the card's once the first sound has come.
  int rate_hz() const { return writer_.rate_hz(); }
  uint64_t frame_count() const { return writer_.frame_count(); }
  const std::string& error() const { return writer_.error(); }

 private:
  void Convert(int rate_hz, const int16_t* samples, size_t frame_count);
  void FinishConversion();
  void OnCardRateAudio(const pc::AudioBlock& block);

  int output_rate_hz_;
  WavWriter writer_;
  // Converting: always at a chosen rate; at the card's rate only while the card runs at
  // another rate than the file's.
  std::unique_ptr<Resampler> resampler_;
  bool converting_ = false;
  std::vector<int16_t> converted_;
  bool started_ = false;
  // The card's rate, before its first sound: the rate and the end of the latest silence.
  int silent_rate_hz_ = 0;
  int64_t silent_until_ps_ = 0;
};

}  // namespace host
