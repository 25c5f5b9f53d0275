// The browser host: one machine in a WebAssembly instance, run by the page a step at a time.
// The demo runs as one long call (WebRun) that suspends itself at frame boundaries through
// an asynchronous import (Asyncify unwinds the stack into memory and rewinds it when the
// page resumes it), so the page keeps its event loop between steps without threads. The
// page reads the newest frame and the card's output between steps and pushes keys that
// reach the BIOS buffer at the next frame boundary, as in the window host.
//
// Seeking is a fresh instance started at a part: until the first frame boundary after that
// part starts nothing is rendered or heard, and the run suspends only every few dozen
// frames so that the page stays responsive while the parts before it run unpaced.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <vector>

#include "driver/demo_driver.h"
#include "driver/part_sequence.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/observer.h"
#include "pc/time.h"

// The page's resume point: Asyncify suspends the run here until the page asks for more.
extern "C" void quirn_suspend();

namespace {

// While seeking, the run suspends every this many frame boundaries.
constexpr uint64_t kSeekBoundariesPerSlice = 48;
// A frame of implausible length is taken as a 60 Hz one for the rendering window.
constexpr int64_t kFallbackPeriodPs = pc::kPsPerSecond / 60;

struct AudioSegment {
  int rate_hz = 0;
  int64_t start_ps = 0;  // virtual time of the segment's first sample
  std::vector<int16_t> samples;
};

struct WebFrame {
  int width = 0;
  int height = 0;
  int64_t end_ps = 0;
  uint64_t number = 0;
  std::vector<uint32_t> rgba;
};
// The page takes the frames after every step; a page that stalls loses the oldest.
constexpr size_t kMaxQueuedFrames = 24;

struct Key {
  uint8_t ascii = 0;
  uint8_t scan = 0;
};

// Everything the page sees of the running machine.
class WebLink : public pc::MachineObserver {
 public:
  explicit WebLink(int from_part) : from_part_(from_part), open_(from_part <= 0) {}

  bool open() const { return open_; }
  int64_t start_ps() const { return start_ps_; }
  int64_t boundary_ps() const { return boundary_ps_; }
  void set_target_ps(int64_t target_ps) { target_ps_ = target_ps; }
  int current_part() const { return current_part_; }

  // Frames are drawn only if they can still be on screen at or after this time.
  void set_render_from_ps(int64_t render_from_ps) { render_from_ps_ = render_from_ps; }
  // The drawn frames not yet taken by the page, oldest first.
  std::deque<WebFrame>& frames() { return frames_; }

  std::deque<AudioSegment>& audio() { return audio_; }
  void PushKey(uint8_t ascii, uint8_t scan) { keys_.push_back(Key{ascii, scan}); }
  void DropKeys() { keys_.clear(); }

  bool WantsFrame(int64_t start_ps, int64_t end_ps) override {
    if (!open_) return false;
    const int64_t period_ps = end_ps > start_ps ? end_ps - start_ps : kFallbackPeriodPs;
    // A frame that is replaced on screen before the page's clock gets there is not drawn;
    // so a step that covers many frames (catching up) skips most of them. A frame's end can
    // move when the demo reprograms the timing mid-frame: the window is a few periods wide.
    return end_ps + 3 * period_ps > render_from_ps_;
  }

  void OnFrame(const pc::Frame& frame) override {
    if (frames_.size() == kMaxQueuedFrames) frames_.pop_front();
    WebFrame& out = frames_.emplace_back();
    out.width = frame.width;
    out.height = frame.height;
    out.end_ps = frame.end_ps;
    out.number = frame.number;
    out.rgba.resize(frame.pixels.size());
    // 0xRRGGBB to the canvas's R, G, B, A bytes (little-endian words 0xAABBGGRR).
    for (size_t i = 0; i < frame.pixels.size(); ++i) {
      const uint32_t p = frame.pixels[i];
      out.rgba[i] = 0xFF000000u | (p & 0xFFu) << 16 | (p & 0xFF00u) | (p >> 16 & 0xFFu);
    }
  }

  void OnFrameBoundary(int64_t time_ps) override {
    ++boundaries_;
    boundary_ps_ = time_ps;
    if (!open_) {
      if (part_started_) {
        open_ = true;
        start_ps_ = time_ps;
        quirn_suspend();
      } else if (boundaries_ % kSeekBoundariesPerSlice == 0) {
        quirn_suspend();
      }
      return;
    }
    pc::Machine* machine = pc::CurrentMachine();
    for (const Key& key : keys_) machine->keyboard().Push(key.ascii, key.scan);
    keys_.clear();
    if (time_ps >= target_ps_) quirn_suspend();
  }

  void OnDemoEvent(const pc::DemoEvent& event) override {
    if (event.kind != pc::DemoEventKind::kPartStart) return;
    if (!open_ && event.index == from_part_) part_started_ = true;
    current_part_ = event.index;
  }

  void OnAudio(const pc::AudioBlock& block) override {
    if (!open_ || block.rate_hz <= 0 || block.frame_count == 0) return;
    size_t skip = 0;
    int64_t first_ps = block.start_ps;
    if (block.start_ps < start_ps_) {
      // Only the samples at or after the start of watching are heard, as with --from.
      const __int128 behind_ps = start_ps_ - block.start_ps;
      skip = static_cast<size_t>((behind_ps * block.rate_hz + pc::kPsPerSecond - 1) /
                                 pc::kPsPerSecond);
      if (skip >= block.frame_count) return;
      first_ps = block.start_ps + static_cast<int64_t>(static_cast<__int128>(skip) *
                                                       pc::kPsPerSecond / block.rate_hz);
    }
    if (audio_.empty() || audio_.back().rate_hz != block.rate_hz) {
      audio_.push_back(AudioSegment{block.rate_hz, first_ps, {}});
    }
    std::vector<int16_t>& samples = audio_.back().samples;
    samples.insert(samples.end(), block.samples + skip * 2, block.samples + block.frame_count * 2);
  }

 private:
  int from_part_ = 0;
  bool open_ = true;
  bool part_started_ = false;
  int64_t start_ps_ = 0;
  int64_t boundary_ps_ = 0;
  int64_t target_ps_ = 0;
  uint64_t boundaries_ = 0;
  int current_part_ = 0;

  int64_t render_from_ps_ = 0;
  std::deque<WebFrame> frames_;

  std::deque<AudioSegment> audio_;
  std::vector<Key> keys_;
};

// One run per instance: a seek starts a fresh instance. The link outlives the run so that
// the last frame stays readable.
std::optional<WebLink> g_link_storage;
WebLink* g_link = nullptr;
bool g_finished = false;
int g_exit_code = 0;

}  // namespace

extern "C" {

// Runs the program from power-on, watched from part from_part (0: from the start), with the
// DOS clock at clock_s. Suspends at each frame boundary at or after the target and returns
// when the program ends. The demo's files are in /quirn.
EMSCRIPTEN_KEEPALIVE int WebRun(int from_part, int clock_s) {
  pc::MachineConfig config;
  config.time_of_day_s = clock_s;
  config.dos_directory = "/quirn";
  config.executable_path = "/quirn/QUIRN.EXE";
  pc::Machine machine(config);
  if (g_link) return -1;
  g_link = &g_link_storage.emplace(from_part);
  machine.AddObserver(g_link);
  g_exit_code = driver::RunProgram(machine);
  machine.RemoveObserver(g_link);
  g_finished = true;
  return g_exit_code;
}

// The next suspension comes at the first frame boundary at or after target_ps; frames that
// leave the screen before render_from_ps are not drawn. Times are picoseconds of virtual
// time (exact in a double for days).
EMSCRIPTEN_KEEPALIVE void WebSetTarget(double target_ps, double render_from_ps) {
  if (!g_link) return;
  g_link->set_target_ps(static_cast<int64_t>(target_ps));
  g_link->set_render_from_ps(static_cast<int64_t>(render_from_ps));
}

EMSCRIPTEN_KEEPALIVE int WebFinished() {
  return g_finished ? 1 : 0;
}
EMSCRIPTEN_KEEPALIVE int WebExitCode() {
  return g_exit_code;
}
// Watching has begun (the seek point is reached).
EMSCRIPTEN_KEEPALIVE int WebOpen() {
  return g_link && g_link->open() ? 1 : 0;
}
// Virtual time of the newest frame boundary and of the start of watching.
EMSCRIPTEN_KEEPALIVE double WebBoundaryPs() {
  return g_link ? static_cast<double>(g_link->boundary_ps()) : 0;
}
EMSCRIPTEN_KEEPALIVE double WebStartPs() {
  return g_link ? static_cast<double>(g_link->start_ps()) : 0;
}

// The drawn frames not yet dropped, oldest first (index 0): count, and per frame its RGBA
// bytes, size, end time and number since power-on; WebFrameDrop drops the oldest count.
EMSCRIPTEN_KEEPALIVE int WebFrameCount() {
  return g_link ? static_cast<int>(g_link->frames().size()) : 0;
}
EMSCRIPTEN_KEEPALIVE const uint32_t* WebFramePixels(int i) {
  return g_link->frames()[static_cast<size_t>(i)].rgba.data();
}
EMSCRIPTEN_KEEPALIVE int WebFrameWidth(int i) {
  return g_link->frames()[static_cast<size_t>(i)].width;
}
EMSCRIPTEN_KEEPALIVE int WebFrameHeight(int i) {
  return g_link->frames()[static_cast<size_t>(i)].height;
}
EMSCRIPTEN_KEEPALIVE double WebFrameEndPs(int i) {
  return static_cast<double>(g_link->frames()[static_cast<size_t>(i)].end_ps);
}
EMSCRIPTEN_KEEPALIVE double WebFrameNumber(int i) {
  return static_cast<double>(g_link->frames()[static_cast<size_t>(i)].number);
}
EMSCRIPTEN_KEEPALIVE void WebFrameDrop(int count) {
  if (!g_link) return;
  std::deque<WebFrame>& frames = g_link->frames();
  frames.erase(
      frames.begin(),
      frames.begin() + std::min<std::ptrdiff_t>(count, static_cast<std::ptrdiff_t>(frames.size())));
}

// The card's output since the last WebAudioPop, as segments of one rate each: the oldest
// segment's rate, start (picoseconds of virtual time), frame count and samples (stereo,
// interleaved), then WebAudioPop drops it.
EMSCRIPTEN_KEEPALIVE int WebAudioSegments() {
  return g_link ? static_cast<int>(g_link->audio().size()) : 0;
}
EMSCRIPTEN_KEEPALIVE int WebAudioRate() {
  return g_link->audio().front().rate_hz;
}
EMSCRIPTEN_KEEPALIVE double WebAudioStartPs() {
  return static_cast<double>(g_link->audio().front().start_ps);
}
EMSCRIPTEN_KEEPALIVE int WebAudioFrames() {
  return static_cast<int>(g_link->audio().front().samples.size() / 2);
}
EMSCRIPTEN_KEEPALIVE const int16_t* WebAudioSamples() {
  return g_link->audio().front().samples.data();
}
EMSCRIPTEN_KEEPALIVE void WebAudioPop() {
  if (g_link && !g_link->audio().empty()) g_link->audio().pop_front();
}

// A key (BIOS ASCII and scan code) for the demo, delivered at the next frame boundary.
EMSCRIPTEN_KEEPALIVE void WebPushKey(int ascii, int scan) {
  if (g_link) g_link->PushKey(static_cast<uint8_t>(ascii), static_cast<uint8_t>(scan));
}
EMSCRIPTEN_KEEPALIVE void WebDropKeys() {
  if (g_link) g_link->DropKeys();
}

// The part table and the part now showing (its order, 0 before the first).
EMSCRIPTEN_KEEPALIVE int WebPartCount() {
  return static_cast<int>(PartSequence().size());
}
EMSCRIPTEN_KEEPALIVE const char* WebPartName(int order) {
  for (const PartEntry& part : PartSequence()) {
    if (part.order == order) return part.name;
  }
  return "";
}
EMSCRIPTEN_KEEPALIVE int WebCurrentPart() {
  return g_link ? g_link->current_part() : 0;
}

}  // extern "C"
