// What the hosts can see of a running machine: finished VGA frames, the frame boundaries
// (rendered or not) and the events the demo reports at its own boundaries. Observers run on
// the machine's thread, inside the safe point that produced the event; reporting never
// changes what the demo does or how long it takes in virtual time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace pc {

// One displayed frame as the monitor would see it: every scanline, every pixel, 0xRRGGBB.
struct Frame {
  int width = 0;   // pixels per scanline (320, 360, 720 ...)
  int height = 0;  // scanlines (400, 480 ...)
  std::vector<uint32_t> pixels;
  int64_t start_ps = 0;  // when the beam started the first displayed line
  int64_t end_ps = 0;    // when the frame (with its retrace) was complete
  uint64_t number = 0;   // frames since power-on
};

// A run of the sound card's output: stereo 16-bit samples, left then right, at the card's
// own rate, the first of them at start_ps.
struct AudioBlock {
  int rate_hz = 0;
  int64_t start_ps = 0;
  const int16_t* samples = nullptr;  // frame_count * 2 values, valid during the call
  size_t frame_count = 0;
};

enum class DemoEventKind {
  kPartStart,  // index = position in the part sequence, name = procedure name
  kPartEnd,
  kTransitionStart,  // name = transition procedure name
  kTransitionEnd,
  kModuleStart,     // name = module file name, value = 1 when it loaded
  kPageShown,       // an accepted MxShowPage or MxSetView
  kKeyRead,         // the console's ReadKey returned a code
  kFrameLoopStart,  // a part enters its frame loop (the shows paced one per frame)
  kFrameLoopEnd,    // and leaves it
};

struct DemoEvent {
  DemoEventKind kind = DemoEventKind::kPartStart;
  int64_t time_ps = 0;
  int index = 0;
  std::string_view name;  // valid during the call only: an observer that keeps it copies it
  int value = 0;
};

// The music player's position, reported by the player at each row it plays (inside the
// timer interrupt): where the song is and what each channel does from this row on.
constexpr int kMusicRowChannels = 8;
struct MusicRow {
  int64_t time_ps = 0;
  int order = 0;        // order list entry playing
  int song_length = 0;  // entries in the order list
  int pattern = 0;
  int row = 0;            // 0..63, the row just played
  int speed = 0;          // ticks per row
  int tempo_bpm = 0;      // from the song tick rate (125 at 50 ticks per second)
  int channel_count = 0;  // at most kMusicRowChannels
  // The playing pattern as the module stores it: 64 rows of channel_count four-byte cells
  // (sample, period, effect, parameter). Valid during the call only; null if out of range.
  const uint8_t* pattern_cells = nullptr;
  int volume[kMusicRowChannels] = {};         // 0..64, after the master volume
  bool note_started[kMusicRowChannels] = {};  // a note was struck on this row
};

class MachineObserver {
 public:
  virtual ~MachineObserver() = default;
  // Asked when a frame starts: should the VGA render it? Rendering costs host time only.
  virtual bool WantsFrame(int64_t /*start_ps*/, int64_t /*end_ps*/) { return false; }
  // A rendered frame, once it is complete.
  virtual void OnFrame(const Frame& /*frame*/) {}
  // Every frame end, rendered or not: where window hosts pace and inject keys.
  virtual void OnFrameBoundary(int64_t /*time_ps*/) {}
  virtual void OnDemoEvent(const DemoEvent& /*event*/) {}
  virtual void OnMusicRow(const MusicRow& /*row*/) {}
  // The sound card's output, in order and without gaps, a block at each flush.
  virtual void OnAudio(const AudioBlock& /*block*/) {}
};

}  // namespace pc
