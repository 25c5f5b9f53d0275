// The GF1's volume ramp: rate decoding and what a ramp does at its bound (stop, loop back
// to the other bound, or turn round when bidirectional), with the ramp interrupt flag.
#include "pc/gus/voice.h"

namespace pc {

void GusVoiceUpdateRampRate(GusVoice& voice) {
  // Bits 5..0: the step; bits 7..6: applied every 1, 8, 64 or 512 frames.
  voice.ramp_step = voice.ramp_rate & 0x3F;
  voice.ramp_period_frames = 1 << (3 * (voice.ramp_rate >> 6));
  if (voice.ramp_countdown > voice.ramp_period_frames) {
    voice.ramp_countdown = voice.ramp_period_frames;
  }
}

void GusRampAtLimit(GusVoice& voice) {
  if ((voice.ramp_control & kGusIrqEnable) != 0) voice.ramp_control |= kGusIrqPending;
  if ((voice.ramp_control & kGusLoop) == 0) {
    // The volume stays at its last value not beyond the bound.
    voice.ramp_control |= kGusStopped;
    voice.ramping = false;
    return;
  }
  if ((voice.ramp_control & kGusBidirectional) != 0) {
    voice.ramp_control ^= kGusDecreasing;
    return;
  }
  const bool decreasing = (voice.ramp_control & kGusDecreasing) != 0;
  voice.volume = decreasing ? voice.ramp_end << 4 : voice.ramp_start << 4;
}

}  // namespace pc
