// Jobs go round a ring of slots: the machine's thread fills slot submitted % kSlots, a
// converter takes slot taken % kSlots and marks it ready, the encoding thread empties slot
// done % kSlots once it is ready; each waits on the others only when there is nothing to
// do. Converters may finish out of order; the encoder still takes the slots in order.
#include "host/record/encode_thread.h"

#include <optional>

namespace host {

EncodeThread::EncodeThread(MediaEncoder& encoder) : encoder_(encoder) {
  thread_ = std::thread([this] { Run(); });
  for (int i = 0; i < kConverters; ++i) converters_.emplace_back([this] { RunConverter(); });
}

EncodeThread::~EncodeThread() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  for (std::thread& converter : converters_) converter.join();
  thread_.join();
}

EncodeThread::Job& EncodeThread::Acquire() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return submitted_ - done_ < kSlots; });
  Job& job = jobs_[submitted_ % kSlots];
  job.has_picture = false;
  job.audio.clear();
  return job;
}

void EncodeThread::Submit() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ++submitted_;
  }
  changed_.notify_all();
}

bool EncodeThread::Drain() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return done_ == submitted_; });
  return !failed();
}

void EncodeThread::RunConverter() {
  const MediaSettings& settings = encoder_.settings();
  PictureConverter converter(settings.kind, settings.width, settings.height,
                             settings.picture_width);
  for (;;) {
    Job* job = nullptr;
    size_t slot = 0;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [this] { return stop_ || taken_ < submitted_; });
      if (taken_ == submitted_) return;  // stopping with nothing left
      slot = taken_ % kSlots;
      job = &jobs_[slot];
      ++taken_;
    }
    // After a failure the pictures are only passed on.
    if (job->has_picture && !failed()) {
      converter.Convert(job->pixels.data(), job->width, job->height, job->converted);
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ready_[slot] = true;
    }
    changed_.notify_all();
  }
}

void EncodeThread::Run() {
  for (;;) {
    Job* job = nullptr;
    size_t slot = 0;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [this] {
        return (stop_ && done_ == submitted_) || (done_ < submitted_ && ready_[done_ % kSlots]);
      });
      if (done_ == submitted_) return;  // stopping with nothing left
      slot = done_ % kSlots;
      job = &jobs_[slot];
    }
    // After a failure the jobs are only taken off the ring.
    if (!failed()) Encode(*job);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ready_[slot] = false;
      ++done_;
    }
    changed_.notify_all();
  }
}

void EncodeThread::Encode(Job& job) {
  bool ok = true;
  if (job.has_picture) ok = encoder_.WriteConverted(job.converted.data(), job.pts, job.duration);
  if (ok && !job.audio.empty()) ok = encoder_.WriteAudio(job.audio.data(), job.audio.size() / 2);
  if (!ok) {
    error_ = encoder_.error();
    failed_.store(true, std::memory_order_release);
  }
}

}  // namespace host
