// Jobs go round a ring of slots: the machine's thread fills slot submitted % kSlots, the
// encoding thread empties slot done % kSlots; each waits on the other only when the ring
// is full or empty.
#include "host/record/encode_thread.h"

namespace host {

EncodeThread::EncodeThread(MediaEncoder& encoder) : encoder_(encoder) {
  thread_ = std::thread([this] { Run(); });
}

EncodeThread::~EncodeThread() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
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

void EncodeThread::Run() {
  for (;;) {
    Job* job = nullptr;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [this] { return stop_ || done_ < submitted_; });
      if (done_ == submitted_) return;  // stopping with nothing left
      job = &jobs_[done_ % kSlots];
    }
    // After a failure the jobs are only taken off the ring.
    if (!failed()) Encode(*job);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ++done_;
    }
    changed_.notify_all();
  }
}

void EncodeThread::Encode(Job& job) {
  bool ok = true;
  if (job.has_picture) {
    ok = encoder_.WriteVideo(job.pixels.data(), job.width, job.height, job.pts, job.duration);
  }
  if (ok && !job.audio.empty()) ok = encoder_.WriteAudio(job.audio.data(), job.audio.size() / 2);
  if (!ok) {
    error_ = encoder_.error();
    failed_.store(true, std::memory_order_release);
  }
}

}  // namespace host
