// The callback's account for the machine thread and the ring's consumer side. Kept apart
// from the device itself (audio_output.cpp) so that a program can pace by a device it
// opens its own way without linking the sound library.
#include "host/audio/audio_output.h"

#include <algorithm>
#include <chrono>

namespace host {

AudioLatency SplitAudioLatency(int latency_ms) {
  const int total = std::max(1, latency_ms) * kAudioRateHz / 1000;
  int device = 128;  // about 2.7 ms: below that callbacks come too often to be kept up
  while (device * 2 <= total / 2 && device < 8192) device *= 2;
  AudioLatency latency;
  latency.device_frames = device;
  latency.ring_target_frames = std::max(device, total - device);
  return latency;
}

int FillAudio(AudioRing& ring, StereoFrame* out, int frame_count) {
  const int from_ring = static_cast<int>(ring.PopMany(out, static_cast<size_t>(frame_count)));
  for (int i = from_ring; i < frame_count; ++i) out[i] = StereoFrame{};
  return from_ring;
}

int64_t SteadyNowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void Playout::Record(int64_t now_ns) {
  // The odd count goes out before the pair (each release keeps what came before it ahead),
  // the even one after it.
  const uint32_t sequence = sequence_.load(std::memory_order_relaxed);
  sequence_.store(sequence + 1, std::memory_order_relaxed);
  shared_taken_.store(taken_frames_, std::memory_order_release);
  shared_at_ns_.store(now_ns, std::memory_order_release);
  sequence_.store(sequence + 2, std::memory_order_release);
}

PlayoutReading Playout::Read() const {
  PlayoutReading reading;
  for (;;) {
    const uint32_t before = sequence_.load(std::memory_order_acquire);
    // Acquire loads: the second look at the count cannot move ahead of them.
    reading.taken_frames = shared_taken_.load(std::memory_order_acquire);
    reading.at_ns = shared_at_ns_.load(std::memory_order_acquire);
    if ((before & 1) == 0 && sequence_.load(std::memory_order_relaxed) == before) return reading;
  }
}

int Playout::Fill(AudioRing& ring, StereoFrame* out, int frame_count, int64_t now_ns) {
  const uint64_t mark = flush_mark_.load(std::memory_order_acquire);
  int from_ring = 0;
  if (mark > taken_frames_) {
    // Everything up to the mark is in the ring already (it was pushed before the request).
    // A few milliseconds of it fade to silence, so that the cut does not click.
    const uint64_t to_drop = mark - taken_frames_;
    const int fade = static_cast<int>(std::min<uint64_t>(
        to_drop, static_cast<uint64_t>(std::min(frame_count, kAudioFadeFrames))));
    from_ring = static_cast<int>(ring.PopMany(out, static_cast<size_t>(fade)));
    for (int i = 0; i < from_ring; ++i) {
      const int gain = from_ring - i;  // from_ring / (from_ring + 1) down to 1 / (from_ring + 1)
      out[i].left = static_cast<int16_t>(out[i].left * gain / (from_ring + 1));
      out[i].right = static_cast<int16_t>(out[i].right * gain / (from_ring + 1));
    }
    taken_frames_ += static_cast<uint64_t>(from_ring);
    StereoFrame scratch[256];
    while (taken_frames_ < mark) {
      const size_t n = ring.PopMany(scratch, std::min<uint64_t>(256, mark - taken_frames_));
      if (n == 0) break;
      taken_frames_ += n;
    }
    for (int i = from_ring; i < frame_count; ++i) out[i] = StereoFrame{};
  } else {
    from_ring = FillAudio(ring, out, frame_count);
    taken_frames_ += static_cast<uint64_t>(from_ring);
  }
  Record(now_ns);
  return from_ring;
}

}  // namespace host
