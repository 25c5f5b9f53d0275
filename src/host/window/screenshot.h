// F12 in the window: the frame on screen saved as a PNG at 1600x1200 (nearest neighbour,
// the scaling of --record-size 1600x1200) under the next free numbered name in the working
// directory (quirn-0001.png, quirn-0002.png ...; an existing file is never overwritten).
// Scaling and compression run on a thread of their own, so the window never waits for them.
#pragma once

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "pc/observer.h"

namespace host {

constexpr int kScreenshotWidth = 1600;
constexpr int kScreenshotHeight = 1200;

// "quirn-0001.png" for 1; more digits past 9999.
std::string ScreenshotName(int number);

// Saves frame, scaled, under the first free name in dir numbered from *next_number on, and
// moves *next_number past it. The chosen name is claimed atomically, so that neither another
// program nor an earlier screenshot is overwritten. False with a reason in error.
bool SaveScreenshot(const pc::Frame& frame, const std::filesystem::path& dir, int* next_number,
                    std::string& name, std::string& error);

class Screenshots {
 public:
  // Files go to dir; one line per screenshot ("quirn: saved quirn-0001.png" or the reason it
  // failed) goes to out.
  explicit Screenshots(std::filesystem::path dir = ".", std::FILE* out = stderr);
  // Writes what is still queued, then ends the thread.
  ~Screenshots();
  Screenshots(const Screenshots&) = delete;
  Screenshots& operator=(const Screenshots&) = delete;

  // Main thread: queues a copy of frame (or reports that there is no picture yet).
  void Take(const pc::Frame* frame);
  // Waits until everything queued is written (for tests and the end of the run).
  void Flush();

 private:
  // More than this many waiting means F12 is held down: further presses are refused.
  static constexpr size_t kMaxQueued = 4;

  void Run();

  std::filesystem::path dir_;
  std::FILE* out_;
  int next_number_ = 1;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<pc::Frame> queue_;
  bool busy_ = false;
  bool quit_ = false;
  std::thread thread_;  // last: starts once everything above exists
};

}  // namespace host
