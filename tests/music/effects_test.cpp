// Effect arithmetic on one channel record: the row-time and tick-time parts of every
// implemented effect, with their clamps and memories.
#include "music/effects.h"

#include <gtest/gtest.h>

#include <vector>

#include "music/music.h"
#include "music/sequencer.h"
#include "music/tables.h"

namespace {

using music::ChannelState;
using music::FreqOfPeriod;
using music::g_player;

// Drives RowEffect and TickEffect directly on a hand-built channel, without a module or a machine.
// Effects that act on the whole song write the global g_player, so the constructor resets it
// before each test; loops inside a test must set the fields they depend on themselves.
class EffectsTest : public ::testing::Test {
 protected:
  EffectsTest() { music::ResetPlayerState(); }

  // The period indexes FreqOfPeriod, so it must lie within that table. TargetPeriod starts equal
  // to the period, which leaves a tone portamento nothing to do until a test moves the target.
  static ChannelState Channel(uint16_t period, uint8_t effect, uint8_t param) {
    ChannelState channel;
    channel.Period = period;
    channel.TargetPeriod = period;
    channel.Frequency = FreqOfPeriod[period];
    channel.EffectCommand = effect;
    channel.EffectParam = param;
    return channel;
  }
  // Runs the row part and then `ticks` tick parts; returns the Frequency after each tick.
  static std::vector<uint16_t> Run(ChannelState& channel, int ticks) {
    music::RowEffect(channel);
    std::vector<uint16_t> frequencies;
    for (int t = 0; t < ticks; ++t) {
      music::TickEffect(channel);
      frequencies.push_back(channel.Frequency);
    }
    return frequencies;
  }
  // Lets expectations be written as periods although the channel outputs frequencies, by looking
  // them up in the same table.
  static std::vector<uint16_t> Freqs(std::initializer_list<int> periods) {
    std::vector<uint16_t> out;
    for (int p : periods) out.push_back(FreqOfPeriod[p]);
    return out;
  }
};

TEST_F(EffectsTest, Arpeggio) {
  ChannelState chord = Channel(428, 0x0, 0x37);
  // 0x37 adds 3 and 7 semitones to 428, giving 360 and 285. The first tick already plays the +3
  // note, so the base note returns on the third. Only Frequency moves; Period keeps the base note.
  EXPECT_EQ(Run(chord, 5), Freqs({360, 285, 428, 360, 285}));
  EXPECT_EQ(chord.Period, 428);

  ChannelState high = Channel(127, 0x0, 0x0C);  // note 33: +12 is clamped to note 35
  music::RowEffect(high);
  EXPECT_EQ(high.ArpPeriods, (std::array<uint16_t, 3>{127, 127, 113}));

  ChannelState none = Channel(428, 0x0, 0x00);  // 000 computes periods but never plays them
  // 1 is a marker: it survives the ticks only if none of them writes Frequency.
  none.Frequency = 1;
  EXPECT_EQ(Run(none, 3), (std::vector<uint16_t>{1, 1, 1}));

  ChannelState low = Channel(900, 0x0, 0x0C);  // beyond the note lookup: note 0
  low.FinetuneRow = 8;
  music::RowEffect(low);
  // The base entry is note 0 of finetune row 8, 907, and not the channel's own 900; 12 semitones
  // up is 453.
  EXPECT_EQ(low.ArpPeriods[0], 907);
  EXPECT_EQ(low.ArpPeriods[2], 453);
}

TEST_F(EffectsTest, PeriodSlides) {
  struct Case {
    uint16_t period;
    uint8_t effect;
    uint8_t param;
    uint8_t finetune_row;
    std::vector<int> periods;
  };
  // Effect 1 subtracts the parameter on each tick and effect 2 adds it, stopping at the ends of
  // the finetune row: 113 and 856 for row 0, 108 for row 7, 907 for row 8. So 130 with 5 runs 125,
  // 120, 115, then 113 instead of 110. 120 - 255 is below zero and must clamp to 108, not wrap as
  // an unsigned value.
  const Case kCases[] = {
      {120, 0x1, 0x10, 0, {113, 113}}, {130, 0x1, 0x05, 0, {125, 120, 115, 113}},
      {120, 0x1, 0xFF, 7, {108}},      {850, 0x2, 0x10, 0, {856, 856}},
      {900, 0x2, 0x10, 8, {907}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.period << " " << int{c.effect} << " " << int{c.param});
    ChannelState channel = Channel(c.period, c.effect, c.param);
    channel.FinetuneRow = c.finetune_row;
    // The row part must leave the period alone: had it slid too, the first tick from 130 would
    // give 120, not 125.
    music::RowEffect(channel);
    for (int want : c.periods) {
      music::TickEffect(channel);
      EXPECT_EQ(channel.Period, want);
      EXPECT_EQ(channel.Frequency, FreqOfPeriod[want]);
    }
  }
}

TEST_F(EffectsTest, TonePortamentoAndItsMemory) {
  ChannelState channel = Channel(428, 0x3, 0x08);
  channel.TargetPeriod = 400;
  // The last step is cut short: 404 - 8 would pass the target, so the period lands on 400 and
  // stays there.
  EXPECT_EQ(Run(channel, 5), Freqs({420, 412, 404, 400, 400}));
  EXPECT_EQ(channel.PortaSpeed, 8);
  // Parameter 0 takes the remembered speed; the slide also goes down in pitch.
  channel.EffectParam = 0;
  channel.TargetPeriod = 430;
  EXPECT_EQ(Run(channel, 5), Freqs({408, 416, 424, 430, 430}));
  // 5xy: volume slide first, then the remembered tone-portamento speed.
  channel.EffectCommand = 0x5;
  channel.EffectParam = 0x02;
  channel.Volume = 20;
  channel.TargetPeriod = 414;
  // The 02 here is a volume slide of -2 per tick, 20 to 16 over two ticks, and does not replace
  // the speed: the period still moves by 8, from 430 to 422 to 414.
  EXPECT_EQ(Run(channel, 2), Freqs({422, 414}));
  EXPECT_EQ(channel.Volume, 16);
}

TEST_F(EffectsTest, Vibrato) {
  ChannelState channel = Channel(428, 0x4, 0x48);
  music::RowEffect(channel);
  music::TickEffect(channel);
  // The high digit times 4 is the step, so rate 4 moves the position from 0 to 16. The move comes
  // before the sine look-up; at position 0 the delta would be 0. Here the sine is about 97, and
  // (97 x 8) div 128 = 6 takes 428 to 422. Period stays put, so the swing never accumulates.
  EXPECT_EQ(channel.VibratoPos, 16);
  EXPECT_EQ(channel.Frequency, FreqOfPeriod[422]);
  EXPECT_EQ(channel.Period, 428);
  // Parameter 0 keeps the remembered rate and depth.
  channel.EffectParam = 0x00;
  music::RowEffect(channel);
  EXPECT_EQ(channel.EffectParam, 0x48);
  // The largest delta, (255 x 15) div 128 = 29, at the top of the sine.
  ChannelState deep = Channel(428, 0x4, 0x1F);
  deep.VibratoPos = 60;
  music::RowEffect(deep);
  music::TickEffect(deep);
  EXPECT_EQ(deep.VibratoPos, 64);
  EXPECT_EQ(deep.Frequency, FreqOfPeriod[428 - 29]);
  // The second half of the cycle lowers the pitch; results stay within the row's periods.
  ChannelState bottom = Channel(850, 0x4, 0x1F);
  bottom.VibratoPos = 188;
  music::RowEffect(bottom);
  music::TickEffect(bottom);
  // Position 192 is the trough: 850 + 29 = 879, held to row 0's longest period, 856.
  EXPECT_EQ(bottom.Frequency, FreqOfPeriod[856]);
  // 6xy: volume slide, then vibrato with the remembered speed and depth.
  ChannelState six = Channel(428, 0x6, 0x20);
  // The rate is remembered in the high digit's place, 0x40 and not 4, so it matches the 0x48 case
  // above. The parameter 0x20 raises the volume by 2 and leaves the vibrato alone.
  six.VibratoRate = 0x40;
  six.VibratoDepth = 8;
  six.Volume = 10;
  music::RowEffect(six);
  music::TickEffect(six);
  EXPECT_EQ(six.Volume, 12);
  EXPECT_EQ(six.Frequency, FreqOfPeriod[422]);
}

TEST_F(EffectsTest, VolumeSlides) {
  struct Case {
    uint8_t param;
    uint16_t volume;
    std::vector<int> volumes;
  };
  // The high digit raises the volume and the low digit lowers it, and both count when both are
  // set: 0x23 gives +2 - 3 = -1 per tick. Results are held to 0..63, so 60 + 15 stops at 63.
  const Case kCases[] = {
      {0x23, 10, {9, 8, 7}},
      {0xF0, 60, {63, 63}},
      {0x0F, 5, {0, 0}},
      {0x10, 0, {1, 2, 3}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(int{c.param});
    ChannelState channel = Channel(428, 0xA, c.param);
    channel.Volume = c.volume;
    music::RowEffect(channel);
    EXPECT_EQ(channel.Volume, c.volume);
    for (int want : c.volumes) {
      music::TickEffect(channel);
      EXPECT_EQ(channel.Volume, want);
    }
  }
}

TEST_F(EffectsTest, PatternBreakRows) {
  struct Case {
    uint8_t param;
    int row;
  };
  // The parameter is read as two decimal digits, high x 10 + low, even when the low one is above
  // 9: 0x3F is 30 + 15 = 45. Results above 63 become 63, as with 0x5E, 50 + 14 = 64.
  const Case kCases[] = {{0x32, 32}, {0x3F, 45}, {0x99, 63}, {0x5E, 63},
                         {0x5F, 63}, {0x00, 0},  {0x63, 63}, {0x16, 16}};
  for (const Case& c : kCases) {
    ChannelState channel = Channel(428, 0xD, c.param);
    g_player.CurrentRow = 10;
    music::RowEffect(channel);
    EXPECT_EQ(g_player.BreakRow, c.row) << int{c.param};
    EXPECT_EQ(g_player.CurrentRow, 63);
  }
}

TEST_F(EffectsTest, SpeedAndTempo) {
  struct Case {
    uint8_t param;
    uint16_t speed;
    uint32_t ticks_per_second;  // 0: TickIncrement unchanged
  };
  // 1 to 0x1F set the speed; from 0x20 up the value is a tempo, turned into ticks per second as
  // value x 2 div 5: 0x7D is 125, giving 50, and 0x20 is 32, giving 12. 0 changes nothing.
  const Case kCases[] = {{0x06, 6, 0},  {0x01, 1, 0},  {0x1F, 31, 0},  {0x7D, 9, 50},
                         {0x20, 9, 12}, {0x82, 9, 52}, {0xFF, 9, 102}, {0x00, 9, 0}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(int{c.param});
    g_player.Speed = 9;
    g_player.TickCountdown = 4;
    g_player.TickIncrement = 1;
    ChannelState channel = Channel(428, 0xF, c.param);
    music::RowEffect(channel);
    EXPECT_EQ(g_player.Speed, c.speed);
    // A new speed also restarts the countdown. The test for 9 works because no case sets the speed
    // to 9, the value stored beforehand.
    EXPECT_EQ(g_player.TickCountdown, c.speed == 9 ? 4 : c.speed);
    EXPECT_EQ(g_player.TickIncrement,
              c.ticks_per_second == 0 ? 1u : music::TickIncrementForRate(c.ticks_per_second));
  }
  // 2^32 x 50 div 1000, rounded down.
  EXPECT_EQ(music::TickIncrementForRate(50), 0x0CCCCCCCu);
}

TEST_F(EffectsTest, RowCommands) {
  ChannelState offset = Channel(428, 0x9, 0x40);
  offset.EndOffset = 10000;
  music::RowEffect(offset);
  // The parameter counts 256-byte steps: 0x40 x 256 = 16384 lies past EndOffset, so the start is
  // held to the last position before it. 0x10 gives 4096, which fits.
  EXPECT_EQ(offset.StartOffset, 9999);
  offset.EffectParam = 0x10;
  music::RowEffect(offset);
  EXPECT_EQ(offset.StartOffset, 4096);

  ChannelState volume = Channel(428, 0xC, 0x40);
  music::RowEffect(volume);
  // 0x40 is 64, one above the highest volume, 63.
  EXPECT_EQ(volume.Volume, 63);
  volume.EffectParam = 0x20;
  music::RowEffect(volume);
  EXPECT_EQ(volume.Volume, 32);

  ChannelState sync = Channel(428, 0x8, 0x12);
  EXPECT_EQ(music::GetSyncValue(), 0);
  music::RowEffect(sync);
  // The parameter goes in the high byte and the effect number, 8, in the low byte. The 0
  // beforehand relies on the fixture's reset.
  EXPECT_EQ(music::GetSyncValue(), 0x1208);

  ChannelState jump = Channel(428, 0xB, 0x05);
  music::RowEffect(jump);
  EXPECT_EQ(g_player.NextOrder, 5);
  // As with the pattern break, the jump also moves the current row to 63.
  EXPECT_EQ(g_player.CurrentRow, 63);

  // 7 and E change nothing.
  for (uint8_t effect : {uint8_t{0x7}, uint8_t{0xE}}) {
    ChannelState quiet = Channel(428, effect, 0x44);
    quiet.Volume = 30;
    const ChannelState before = quiet;
    music::RowEffect(quiet);
    music::TickEffect(quiet);
    EXPECT_EQ(quiet.Volume, before.Volume);
    EXPECT_EQ(quiet.Frequency, before.Frequency);
    EXPECT_EQ(quiet.Period, before.Period);
  }
}

}  // namespace
