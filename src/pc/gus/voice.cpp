// Voice position rules of the GF1: what happens when a voice passes its end or start
// address (loop wrap, bidirectional reflection, one-shot stop, rollover) and the values the
// mixer derives from the voice control register.
#include "pc/gus/voice.h"

namespace pc {

namespace {

// Brings a position that overshot a loop by more than one period back inside (start, end].
int32_t FoldIntoLoop(int32_t start, int32_t end, int32_t position) {
  const int32_t length = end - start;
  if (length <= 0) return start;
  if (position > end) return start + (position - end - 1) % length + 1;
  if (position < start) return end - (start - position - 1) % length - 1;
  return position;
}

}  // namespace

void GusVoiceUpdateControl(GusVoice& voice) {
  voice.moving = (voice.control & (kGusStopped | kGusStop)) == 0;
  if ((voice.control & kGusData16) != 0) {
    // 16-bit data: the address counts words inside the 256 KB bank its bits 19..18 name.
    voice.bank_mask = 0xC0000;
    voice.word_mask = 0x1FFFF;
    voice.word_shift = 1;
    voice.low_byte_mask = 0xFF;
    voice.high_byte_offset = 1;
  } else {
    voice.bank_mask = 0;
    voice.word_mask = 0xFFFFF;
    voice.word_shift = 0;
    voice.low_byte_mask = 0;
    voice.high_byte_offset = 0;
  }
}

void GusVoicePastEnd(GusVoice& voice, int32_t next) {
  if ((voice.control & kGusIrqEnable) != 0) voice.control |= kGusIrqPending;
  const bool loop = (voice.control & kGusLoop) != 0;
  if (!loop && (voice.ramp_control & kGusRollover) != 0) {
    // Rollover: the end only raises the interrupt; the voice plays on through memory.
    voice.position = next & kGusPositionMask;
    return;
  }
  if (!loop) {
    // One-shot end: the voice stops at its last position not past the end.
    voice.control |= kGusStopped;
    voice.moving = false;
    return;
  }
  if ((voice.control & kGusBidirectional) != 0) {
    voice.control ^= kGusDecreasing;
    voice.position =
        FoldIntoLoop(voice.loop_start, voice.loop_end, voice.loop_end - (next - voice.loop_end));
    return;
  }
  voice.position =
      FoldIntoLoop(voice.loop_start, voice.loop_end, voice.loop_start + (next - voice.loop_end));
}

void GusVoicePastStart(GusVoice& voice, int32_t next) {
  if ((voice.control & kGusIrqEnable) != 0) voice.control |= kGusIrqPending;
  const bool loop = (voice.control & kGusLoop) != 0;
  if (!loop && (voice.ramp_control & kGusRollover) != 0) {
    voice.position = next & kGusPositionMask;
    return;
  }
  if (!loop) {
    voice.control |= kGusStopped;
    voice.moving = false;
    return;
  }
  if ((voice.control & kGusBidirectional) != 0) {
    voice.control ^= kGusDecreasing;
    voice.position = FoldIntoLoop(voice.loop_start, voice.loop_end,
                                  voice.loop_start + (voice.loop_start - next));
    return;
  }
  voice.position =
      FoldIntoLoop(voice.loop_start, voice.loop_end, voice.loop_end - (voice.loop_start - next));
}

}  // namespace pc
