// The screenshot writer: a copy of the frame crosses to the writer thread under a mutex
// (the main thread holds it only to queue), which scales it with the recorder's scaler and
// writes it with the snapshots' PNG writer.
#include "host/window/screenshot.h"

#include <sys/stat.h>

#include "host/files/png_writer.h"
#include "host/record/frame_scaler.h"

namespace host {

std::string ScreenshotName(int number) {
  char name[32];
  std::snprintf(name, sizeof name, "quirn-%04d.png", number);
  return name;
}

bool SaveScreenshot(const pc::Frame& frame, const std::filesystem::path& dir, int* next_number,
                    std::string& name, std::string& error) {
  const size_t pixel_count = static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height);
  if (frame.width <= 0 || frame.height <= 0 || frame.pixels.size() < pixel_count) {
    error = "no picture to save";
    return false;
  }
  pc::Frame scaled;
  scaled.width = kScreenshotWidth;
  scaled.height = kScreenshotHeight;
  scaled.pixels.resize(static_cast<size_t>(kScreenshotWidth) * kScreenshotHeight);
  FrameScaler scaler;
  scaler.Scale(frame.pixels.data(), frame.width, frame.height, scaled.pixels.data(),
               kScreenshotWidth, kScreenshotHeight);
  // A name taken by anyone, even while this one was being written, is skipped: the file goes
  // in place only under a name that is still free (Existing::kKeep).
  for (;; ++*next_number) {
    name = ScreenshotName(*next_number);
    const std::filesystem::path path = dir / name;
    struct stat info {};
    if (lstat(path.c_str(), &info) == 0) continue;
    std::string reason;
    if (WritePng(path, scaled, reason, Existing::kKeep)) {
      ++*next_number;
      return true;
    }
    if (lstat(path.c_str(), &info) == 0) continue;
    error = name + ": " + reason;
    return false;
  }
}

Screenshots::Screenshots(std::filesystem::path dir, std::FILE* out)
    : dir_(std::move(dir)), out_(out), thread_([this] { Run(); }) {}

Screenshots::~Screenshots() {
  {
    std::lock_guard lock(mutex_);
    quit_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void Screenshots::Take(const pc::Frame* frame) {
  if (frame == nullptr || frame->width <= 0) {
    std::fprintf(out_, "quirn: cannot save a screenshot: no picture yet\n");
    return;
  }
  {
    std::lock_guard lock(mutex_);
    if (queue_.size() >= kMaxQueued) return;
    queue_.push_back(*frame);
  }
  wake_.notify_one();
}

void Screenshots::Flush() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return queue_.empty() && !busy_; });
}

void Screenshots::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return quit_ || !queue_.empty(); });
    if (queue_.empty()) return;  // quit, and nothing left to write
    pc::Frame frame = std::move(queue_.front());
    queue_.pop_front();
    busy_ = true;
    lock.unlock();
    std::string name;
    std::string error;
    if (SaveScreenshot(frame, dir_, &next_number_, name, error)) {
      std::fprintf(out_, "quirn: saved %s\n", name.c_str());
    } else {
      std::fprintf(out_, "quirn: cannot save a screenshot: %s\n", error.c_str());
    }
    std::fflush(out_);
    lock.lock();
    busy_ = false;
    if (queue_.empty()) idle_.notify_all();
  }
}

}  // namespace host
