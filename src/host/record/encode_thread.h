// The recording's encoding threads: the machine's thread hands over each frame (as the VGA
// scanned it) with the sound that belongs up to its end. Converter threads scale and
// convert the pictures, several frames at once; the encoding thread hands them, in order,
// with their sound to the encoders, so it does no pixel work itself and the machine runs on
// while the encoders work. A few slots are in flight at most; when all are, the machine's
// thread waits for one.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/record/media_encoder.h"

namespace host {

class EncodeThread {
 public:
  struct Job {
    bool has_picture = false;
    int width = 0;  // the source size; the encoder scales to its own
    int height = 0;
    std::vector<uint32_t> pixels;
    int64_t pts = 0;
    int64_t duration = 0;
    std::vector<int16_t> audio;      // interleaved stereo at the stream's rate
    std::vector<uint8_t> converted;  // the picture as the encoder takes it
  };

  static constexpr size_t kSlots = 8;
  // Enough for the encoder never to wait on a picture at 1600x1200.
  static constexpr int kConverters = 2;

  // encoder is open.
  explicit EncodeThread(MediaEncoder& encoder);
  ~EncodeThread();
  EncodeThread(const EncodeThread&) = delete;
  EncodeThread& operator=(const EncodeThread&) = delete;

  // A free slot for the next job (cleared of its last picture and sound, storage kept).
  Job& Acquire();
  // The slot from Acquire goes to the encoder.
  void Submit();
  // Waits until every submitted job is encoded; false if the encoder failed.
  bool Drain();
  bool failed() const { return failed_.load(std::memory_order_acquire); }
  // Valid once failed().
  const std::string& error() const { return error_; }

 private:
  void Run();
  void RunConverter();
  void Encode(Job& job);

  MediaEncoder& encoder_;

  std::array<Job, kSlots> jobs_{};
  std::mutex mutex_;
  std::condition_variable changed_;
  size_t submitted_ = 0;              // jobs handed over so far; slot = count % kSlots
  size_t taken_ = 0;                  // jobs a converter has started on
  size_t done_ = 0;                   // jobs encoded so far
  std::array<bool, kSlots> ready_{};  // converted, waiting for the encoder
  bool stop_ = false;
  std::atomic<bool> failed_{false};
  std::string error_;
  std::thread thread_;
  std::vector<std::thread> converters_;
};

}  // namespace host
