// The card as a machine device: power-on state, the output clock (frame k of a run at
// epoch + k * N / 617,400 s), lazy mixing up to the machine's now, and the delivery of the
// mixed frames to the observers at each flush.
#include "pc/gus/gus.h"

#include <algorithm>

#include "pc/machine.h"
#include "pc/observer.h"
#include "pc/time.h"

namespace pc {

namespace {

// Fewer than 14 active voices run at the 14-voice rate.
constexpr int kMinActiveVoices = 14;

}  // namespace

Gus::Gus(Machine& machine) : machine_(machine) {}
Gus::~Gus() = default;

void Gus::PowerOn() {
  dram_.Clear();
  for (GusVoice& voice : voices_) {
    voice = GusVoice{};
    GusVoiceUpdateControl(voice);
    GusVoiceUpdatePan(voice);
    GusVoiceUpdateRampRate(voice);
  }
  mix_control_ = 0x03;
  voice_select_ = 0;
  register_select_ = 0;
  data_low_latch_ = 0;
  reset_ = 0;
  active_voices_register_ = 0xCD;
  active_voices_ = kMinActiveVoices;
  dma_control_ = 0;
  timer_control_ = 0;
  sampling_control_ = 0;
  dram_address_ = 0;
  static_voices_stale_ = true;
  segment_epoch_ps_ = machine_.now_ps();
  next_frame_ = 0;
  next_frame_ps_ = FrameTimePs(next_frame_);
  segment_frames_before_ = 0;
  pending_first_frame_ = 0;
  pending_.clear();
  // Room for a flush interval at the fastest rate, so mixing never allocates.
  pending_.reserve(static_cast<size_t>(
      2 * (kVoiceSlotRateHz / kMinActiveVoices * kFlushIntervalPs / kPsPerSecond + 64)));
  next_flush_ps_ = machine_.now_ps() + kFlushIntervalPs;
  machine_.Schedule(EventSlot::kAudioFlush, next_flush_ps_);
}

int Gus::output_rate_hz() const {
  return static_cast<int>(kVoiceSlotRateHz / active_voices_);
}

int64_t Gus::FrameTimePs(int64_t frame) const {
  // floor(frame * 1e12 * N / R) in 64 bits: with frame = a * R + b and b * N = c * R + d it
  // is a * 1e12 * N + c * 1e12 + floor(d * 1e12 / R).
  const int64_t voices = active_voices_;
  const int64_t a = frame / kVoiceSlotRateHz;
  const int64_t bn = (frame % kVoiceSlotRateHz) * voices;
  const int64_t c = bn / kVoiceSlotRateHz;
  const int64_t d = bn % kVoiceSlotRateHz;
  return segment_epoch_ps_ + a * kPsPerSecond * voices + c * kPsPerSecond +
         d * kPsPerSecond / kVoiceSlotRateHz;
}

void Gus::MixToNow() {
  // Most port accesses come before the next output frame is due: one comparison.
  if (machine_.now_ps() < next_frame_ps_) return;
  const int64_t elapsed_ps = machine_.now_ps() - segment_epoch_ps_;
  if (elapsed_ps < 0) return;
  // Frames k with floor(k * 1e12 * N / R) <= elapsed: k < (elapsed + 1) * R / (1e12 * N).
  // With elapsed + 1 = q * 1e12 + r and q * R = u * N + w that is
  // u + (w * 1e12 + r * R) / (1e12 * N), whose parts all fit in 64 bits.
  const int64_t voices = active_voices_;
  const int64_t seconds = (elapsed_ps + 1) / kPsPerSecond;
  const int64_t rest_ps = (elapsed_ps + 1) % kPsPerSecond;
  const int64_t whole = seconds * kVoiceSlotRateHz;
  const int64_t denominator = kPsPerSecond * voices;
  const int64_t frame_end = whole / voices + ((whole % voices) * kPsPerSecond +
                                              rest_ps * kVoiceSlotRateHz + denominator - 1) /
                                                 denominator;
  const int64_t count = frame_end - next_frame_;
  if (count <= 0) return;
  if (machine_.observers().empty()) {
    // Nobody listens: the voices still advance exactly as they would when heard.
    pending_.clear();
    RenderFrames(nullptr, count);
  } else {
    if (pending_.empty()) pending_first_frame_ = next_frame_;
    const size_t offset = pending_.size();
    pending_.resize(offset + static_cast<size_t>(count) * 2);
    RenderFrames(pending_.data() + offset, count);
  }
  next_frame_ = frame_end;
  next_frame_ps_ = FrameTimePs(next_frame_);
}

void Gus::Deliver() {
  if (pending_.empty()) return;
  AudioBlock block;
  block.rate_hz = output_rate_hz();
  block.start_ps = FrameTimePs(pending_first_frame_);
  block.samples = pending_.data();
  block.frame_count = pending_.size() / 2;
  for (MachineObserver* observer : machine_.observers()) observer->OnAudio(block);
  pending_.clear();
}

void Gus::SetActiveVoices(uint8_t value) {
  active_voices_register_ = value;
  const int voices = std::max(kMinActiveVoices, (value & 0x1F) + 1);
  if (voices == active_voices_) return;
  // A block carries one rate: what was mixed at the old rate goes out first. The frame in
  // progress still completes at the old rate; the new period counts from it.
  Deliver();
  const int64_t next_frame_ps = FrameTimePs(next_frame_);
  segment_frames_before_ += next_frame_;
  segment_epoch_ps_ = next_frame_ps;
  next_frame_ = 0;
  active_voices_ = voices;
  next_frame_ps_ = FrameTimePs(next_frame_);
}

void Gus::OnFlushEvent() {
  Flush();
  const int64_t now_ps = machine_.now_ps();
  while (next_flush_ps_ <= now_ps) next_flush_ps_ += kFlushIntervalPs;
  machine_.Schedule(EventSlot::kAudioFlush, next_flush_ps_);
}

void Gus::Flush() {
  MixToNow();
  Deliver();
}

}  // namespace pc
