// Effect arithmetic: arpeggio, portamento, tone portamento, vibrato, volume slides, and the
// song commands (sync, sample offset, position jump, set volume, pattern break, speed).
// Every handler that changes a period ends by setting Frequency from the new period.
#include "music/effects.h"

#include <algorithm>

#include "music/music.h"
#include "music/sequencer.h"
#include "music/tables.h"

namespace music {

// The last note of a finetune row has the smallest period, so this is the floor for upward slides;
// both limits depend on the channel's finetune.
uint16_t LowestPeriod(const ChannelState& channel) {
  return PeriodTable[channel.FinetuneRow][kNotesPerRow - 1];
}

uint16_t HighestPeriod(const ChannelState& channel) {
  return PeriodTable[channel.FinetuneRow][0];
}

namespace {

// Takes a signed int and clamps it, so a period outside the table cannot index past either end.
uint16_t FrequencyOf(int period) {
  return FreqOfPeriod[std::clamp(period, 0, kMaxTablePeriod)];
}

// Periods beyond the note lookup (reachable by portamento down on negative finetunes)
// count as the lowest note.
int NoteOf(uint16_t period) {
  return period > kMaxNotePeriod ? 0 : NoteOfPeriod[period];
}

// The high nibble adds and the low nibble subtracts. The sum is signed so that it can go below
// zero before the clamp: volume 4 with x = 0x0A gives -6, stored as 0.
void VolumeSlide(ChannelState& channel, uint8_t x) {
  const int volume = channel.Volume + (x >> 4) - (x & 0x0F);
  channel.Volume = static_cast<uint16_t>(std::clamp(volume, 0, 63));
}

// Stops exactly on the target: period 400, target 410 and speed 16 give 416, held to 410.
void TonePortamento(ChannelState& channel, uint8_t speed) {
  const int period = channel.Period;
  const int target = channel.TargetPeriod;
  if (period < target) {
    channel.Period = static_cast<uint16_t>(std::min(period + speed, target));
  } else if (period > target) {
    channel.Period = static_cast<uint16_t>(std::max(period - speed, target));
  }
  channel.Frequency = FrequencyOf(channel.Period);
}

// Swings Frequency around Period without changing Period, so the offset never accumulates. The
// 8-bit position wraps by itself: its low seven bits pick one of 32 sine entries and bit 7 picks
// the sign. At rate 4 it moves 16 a call, a full cycle in 16 calls.
void Vibrato(ChannelState& channel, uint8_t rate_nibble, uint8_t depth) {
  channel.VibratoPos = static_cast<uint8_t>(channel.VibratoPos + 4 * rate_nibble);
  const int sine = VibratoSine[(channel.VibratoPos / 4) % 32];
  int delta = sine * depth / 128;
  // The first half of the cycle lowers the period, that is raises the pitch.
  if ((channel.VibratoPos & 0x80) == 0) delta = -delta;
  const int period =
      std::clamp(channel.Period + delta, int{LowestPeriod(channel)}, int{HighestPeriod(channel)});
  channel.Frequency = FrequencyOf(period);
}

}  // namespace

// Resolves the row's parameter once; TickEffect then relies on the stored EffectParam and
// ArpPeriods.
void RowEffect(ChannelState& channel) {
  const uint8_t x = channel.EffectParam;
  const uint8_t hx = x >> 4;
  const uint8_t lx = x & 0x0F;
  PlayerState& p = g_player;
  switch (channel.EffectCommand) {
    case 0x0: {
      // Parameter 0x47 stores the periods of notes n, n + 4 and n + 7, each capped at the row's
      // last note.
      const int n = NoteOf(channel.Period);
      const uint16_t* row = PeriodTable[channel.FinetuneRow];
      channel.ArpPeriods = {row[n], row[std::min(n + hx, kNotesPerRow - 1)],
                            row[std::min(n + lx, kNotesPerRow - 1)]};
      break;
    }
    case 0x3: {
      const uint8_t speed = x == 0 ? channel.PortaSpeed : x;
      channel.PortaSpeed = speed;
      channel.EffectParam = speed;
      break;
    }
    case 0x4: {
      const uint8_t depth = lx == 0 ? channel.VibratoDepth : lx;
      // The rate stays in the high nibble so it can be joined to the depth: parameter 0x05 with a
      // remembered rate of 0x30 becomes 0x35.
      const uint8_t rate = (x & 0xF0) == 0 ? channel.VibratoRate : static_cast<uint8_t>(x & 0xF0);
      channel.VibratoDepth = depth;
      channel.VibratoRate = rate;
      channel.EffectParam = static_cast<uint8_t>(rate | depth);
      break;
    }
    case 0x8:
      p.SyncWord = static_cast<uint16_t>(x << 8 | 8);
      break;
    case 0x9: {
      const uint32_t offset = static_cast<uint32_t>(x) << 8;
      // An offset at or past the end is held to the last position; the zero test keeps an empty
      // sample from wrapping below 0.
      channel.StartOffset =
          offset >= channel.EndOffset
              ? static_cast<uint16_t>(channel.EndOffset == 0 ? 0 : channel.EndOffset - 1)
              : static_cast<uint16_t>(offset);
      break;
    }
    case 0xB:
      p.NextOrder = x;
      p.CurrentRow = kRowsPerPattern - 1;
      break;
    case 0xC:
      channel.Volume = std::min<uint16_t>(x, 63);
      break;
    case 0xD: {
      p.CurrentRow = kRowsPerPattern - 1;
      // The parameter is packed decimal: 0x25 means row 25, not 37.
      const uint8_t y = x >= 0x64 ? 0x63 : x;
      // Two decimal digits; a low digit above 9 could name rows 64 and 65, kept at 63.
      p.BreakRow = static_cast<uint8_t>(std::min(10 * (y >> 4) + (y & 0x0F), 63));
      break;
    }
    case 0xF:
      if (x >= 1 && x <= 31) {
        p.Speed = x;
        p.TickCountdown = x;
      } else if (x >= 32) {
        // A parameter of 125 asks for 50 ticks a second; 0 changes nothing.
        p.TickIncrement = TickIncrementForRate(2u * x / 5);
      }
      break;
    default:
      break;
  }
}

void TickEffect(ChannelState& channel) {
  // Advances before the early return, so the step keeps cycling whatever the effect.
  channel.ArpStep = static_cast<uint8_t>((channel.ArpStep + 1) % 3);
  const uint8_t x = channel.EffectParam;
  // Command 0 with parameter 0 means no effect, and Frequency must stay as it is.
  if (channel.EffectCommand == 0 && x == 0) return;
  switch (channel.EffectCommand) {
    case 0x0:
      channel.Frequency = FrequencyOf(channel.ArpPeriods[channel.ArpStep]);
      break;
    case 0x1: {
      const int period = channel.Period - x;
      channel.Period = static_cast<uint16_t>(std::max(period, int{LowestPeriod(channel)}));
      channel.Frequency = FrequencyOf(channel.Period);
      break;
    }
    case 0x2: {
      const int period = channel.Period + x;
      channel.Period = static_cast<uint16_t>(std::min(period, int{HighestPeriod(channel)}));
      channel.Frequency = FrequencyOf(channel.Period);
      break;
    }
    case 0x3:
      TonePortamento(channel, x);
      break;
    case 0x4:
      Vibrato(channel, x >> 4, x & 0x0F);
      break;
    case 0x5:
      VolumeSlide(channel, x);
      // The parameter is taken by the volume slide, so the speed comes from the last command 3.
      TonePortamento(channel, channel.PortaSpeed);
      break;
    case 0x6:
      VolumeSlide(channel, x);
      // Likewise, rate and depth are those command 4 remembered.
      Vibrato(channel, channel.VibratoRate >> 4, channel.VibratoDepth);
      break;
    case 0xA:
      VolumeSlide(channel, x);
      break;
    default:
      break;
  }
}

}  // namespace music
