// The tick interrupt and the row sequencer: interrupt-to-tick timing, rows of Speed ticks,
// pattern changes, breaks and jumps, and what a cell does to its channel record.
#include "music/sequencer.h"

#include "music/music.h"
#include "music/tables.h"
#include "music_fixture.h"
#include "pc/access.h"

namespace music_test {
namespace {

using music::g_player;
using music::VoiceActionKind;

// Checks the sequencer at two levels. The timing tests start a module with PlayModule and then
// either call TimerInterrupt by hand, which makes interrupts countable, or let virtual time pass.
// The other tests use Load, which leaves the timer alone, and call RowTick directly, so that each
// call reads one row and its effect on g_player can be inspected. Both kinds build on Song, whose
// patterns start out empty, and a test sets just the cells it needs before loading.
class SequencerTest : public MusicTest {
 protected:
  // A module of three patterns played in order 0, 1, 2, with two samples.
  TestModule Song(int channels = 4) {
    TestModule module;
    module.signature = channels == 8 ? "8CHN" : "M.K.";
    module.channels = channels;
    // Comes after channels is set, because the size of a pattern depends on it, and before any
    // cell is set, because it clears them.
    module.SetPatternCount(3);
    module.orders[0] = 0;
    module.orders[1] = 1;
    module.orders[2] = 2;
    module.song_length = 3;
    for (int s = 0; s < 5; ++s) {
      module.samples[s].data = Ramp(400, s);
      // Samples 1 to 4 get volumes 10, 20, 30 and 40, so a channel's volume tells which sample it
      // came from.
      module.samples[s].volume = static_cast<uint8_t>(10 * (s + 1));
    }
    module.samples[4].volume = 64;
    return module;
  }
  void Load(const TestModule& module) {
    Write("song.mod", module);
    // The sequencer is reset before loading, so rows are read from the start of the song even when
    // a test loads several modules in turn.
    music::ResetSequencer();
    music::LoadModule("song.mod");
    ASSERT_TRUE(g_player.ModuleLoaded);
  }
};

TEST_F(SequencerTest, FirstRowOnTheTwentyFirstInterruptAndSixTicksPerRow) {
  Write("song.mod", Song());
  music::PlayModule("song.mod");
  ASSERT_TRUE(g_player.TimerHooked);
  EXPECT_EQ(pc::GetIntVec(8), &music::TimerInterrupt);
  std::vector<int> row_interrupts;  // interrupt numbers on which a row was read
  std::vector<int> pass_interrupts;
  uint16_t row = g_player.CurrentRow;
  uint32_t passes = 0;
  for (int i = 1; i <= 300; ++i) {
    music::TimerInterrupt();
    // Reading a row changes CurrentRow, so comparing it after each interrupt finds the interrupt
    // on which the row was read.
    if (g_player.CurrentRow != row) row_interrupts.push_back(i);
    if (g_player.VoiceUpdates != passes) pass_interrupts.push_back(i);
    row = g_player.CurrentRow;
    passes = g_player.VoiceUpdates;
  }
  ASSERT_GE(row_interrupts.size(), 2u);
  EXPECT_EQ(row_interrupts[0], 21);
  // 6 song ticks of 20 interrupts each (the 32-bit phase carries every 20.000000005).
  EXPECT_EQ(row_interrupts[1], 141);
  EXPECT_EQ(row_interrupts[2], 261);
  // Ticks fall on interrupts 21, 41 and so on up to 281, which makes 14; the next would be 301,
  // after the loop.
  EXPECT_EQ(g_player.SongTicks, 14u);
  // The update pass runs on the 5th interrupt after every song tick, and only then.
  ASSERT_EQ(pass_interrupts.size(), 14u);
  for (size_t t = 0; t < pass_interrupts.size(); ++t) {
    EXPECT_EQ(pass_interrupts[t], 21 + 20 * static_cast<int>(t) + 5);
  }
}

TEST_F(SequencerTest, RealTimerDrivesTheSong) {
  Write("song.mod", Song());
  music::PlayModule("song.mod");
  // 1193 / 1,193,182 Hz: one interrupt every 999.85 us.
  machine_->Delay(20'500'000'000);
  // 20 interrupts take 19.997 ms and the 21st comes at 20.997 ms, so the first tick lies between
  // the checks at 20.5 and 21.5 ms.
  EXPECT_EQ(g_player.SongTicks, 0u);
  machine_->Delay(1'000'000'000);
  EXPECT_EQ(g_player.SongTicks, 1u);
  EXPECT_EQ(g_player.CurrentRow, 1);
  machine_->Delay(1'000'000'000'000);  // one second: about 50 song ticks
  EXPECT_NEAR(static_cast<double>(g_player.SongTicks), 51.0, 1.0);
  music::StopModule();
  EXPECT_FALSE(g_player.TimerHooked);
  EXPECT_EQ(g_player.PatternData, nullptr);
}

TEST_F(SequencerTest, PatternBreakAndPositionJump) {
  TestModule module = Song(8);
  // The parameter holds two decimal digits: 0x16 means row 1 x 10 + 6 = 16, not row 22.
  module.SetCell(0, 0, 7, 0, 0, 0xD, 0x16);   // break to row 16 of the next pattern
  module.SetCell(1, 16, 0, 0, 0, 0xB, 0x02);  // jump to order 2 ...
  module.SetCell(1, 16, 3, 0, 0, 0xD, 0x05);  // ... at row 5
  module.SetCell(2, 5, 0, 0, 0, 0xB, 0x09);   // jump past the song end: order 0
  Load(module);
  music::RowTick();
  EXPECT_EQ(g_player.PlayingOrder, 0);
  // A break or jump sets CurrentRow to 64, the end of the pattern, so the next RowTick moves on to
  // NextOrder and starts at BreakRow.
  EXPECT_EQ(g_player.CurrentRow, 64);
  EXPECT_EQ(g_player.BreakRow, 16);
  // Row 16 of pattern 1 is read from byte 16 x 8 x 4 = 512 of the pattern.
  music::RowTick();
  EXPECT_EQ(g_player.CurrentPattern, 1);
  EXPECT_EQ(g_player.RowPosition, 2048u + 512 + 8 * 4);
  EXPECT_EQ(g_player.CurrentRow, 64);
  EXPECT_EQ(g_player.NextOrder, 2);
  EXPECT_EQ(g_player.BreakRow, 5);
  music::RowTick();
  EXPECT_EQ(g_player.CurrentPattern, 2);
  EXPECT_EQ(g_player.PlayingOrder, 2);
  EXPECT_EQ(g_player.RowPosition, 2u * 2048 + 5 * 32 + 32);
  // The jump target is stored as given. The next row tick finds 9 beyond the song length of 3 and
  // plays order 0, from row 0 because this jump came without a break.
  EXPECT_EQ(g_player.NextOrder, 9);
  music::RowTick();
  // Order 0 again, whose row 0 breaks once more.
  EXPECT_EQ(g_player.PlayingOrder, 0);
  EXPECT_EQ(g_player.NextOrder, 1);
  EXPECT_EQ(g_player.RowPosition, 32u);
  EXPECT_EQ(g_player.BreakRow, 16);
}

TEST_F(SequencerTest, SongWrapsAfterTheLastOrderEntry) {
  TestModule module = Song();
  // The order list still names pattern 2 in its third entry, which must not be played now.
  module.song_length = 2;
  Load(module);
  std::vector<int> orders;
  for (int r = 0; r < 64 * 5; ++r) {
    music::RowTick();
    // CurrentRow is 1 just after row 0 was read, so each pass through a pattern is recorded once;
    // 320 rows make five passes.
    if (g_player.CurrentRow == 1) orders.push_back(g_player.PlayingOrder);
  }
  EXPECT_EQ(orders, (std::vector<int>{0, 1, 0, 1, 0}));
}

TEST_F(SequencerTest, CellsSetTheChannelRecord) {
  struct Case {
    const char* what;
    // The channel's instrument before the row. A cell with a sample number moves it to
    // PrevInstrument; a cell without one leaves both fields as they were.
    int instrument_before;
    int sample, period, effect, param;
    uint8_t finetune;  // of sample `sample` (or 1 when the cell names none)
    int want_instrument, want_prev;
    VoiceActionKind want_action;
    int want_volume;
    int want_period, want_target;
  };
  const Case kCases[] = {
      {"sample without note", 5, 3, 0, 0, 0, 0, 3, 5, VoiceActionKind::NewInstrument, 30, 300, 0},
      {"sample volume 64 is 63", 1, 5, 0, 0, 0, 0, 5, 1, VoiceActionKind::NewInstrument, 63, 300,
       0},
      {"note without sample", 2, 0, 428, 0xC, 0x20, 0, 2, 7, VoiceActionKind::NewNote, 32, 428,
       428},
      {"tone portamento target", 2, 0, 428, 0x3, 0x04, 0, 2, 7, VoiceActionKind::None, 0, 300, 428},
      {"finetune row", 2, 1, 115, 0, 0, 1, 1, 2, VoiceActionKind::NewNote, 10, 119, 119},
      {"period above 856", 2, 1, 900, 0, 0, 0, 1, 2, VoiceActionKind::NewNote, 10, 856, 856},
      {"finetune above 15", 2, 1, 428, 0, 0, 0x1F, 1, 2, VoiceActionKind::NewNote, 10, 431, 431},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    TestModule module = Song();
    module.samples[c.sample == 0 ? 0 : c.sample - 1].finetune = c.finetune;
    module.SetCell(0, 0, 1, c.sample, c.period, c.effect, c.param);
    Load(module);
    music::ChannelState& channel = g_player.Channels[1];
    channel.Instrument = static_cast<uint8_t>(c.instrument_before);
    // No case starts with instrument 7, so a 7 afterwards shows that the row left PrevInstrument
    // alone. The same goes for period 300, which no cell here contains.
    channel.PrevInstrument = 7;
    channel.Period = 300;
    channel.VoiceAction = VoiceActionKind::None;
    music::RowTick();
    EXPECT_EQ(channel.Instrument, c.want_instrument);
    EXPECT_EQ(channel.PrevInstrument, c.want_prev);
    EXPECT_EQ(channel.VoiceAction, c.want_action);
    EXPECT_EQ(channel.Volume, c.want_volume);
    EXPECT_EQ(channel.Period, c.want_period);
    EXPECT_EQ(channel.TargetPeriod, c.want_target);
    music::FreeModule();
    // Volume and target period must not leak into the next case: the third leaves volume 32, while
    // the fourth expects 0.
    channel = music::ChannelState{};
  }
}

TEST_F(SequencerTest, SampleNumbersBeyondTheLayoutAreIgnored) {
  TestModule module = Song();
  // Without a signature the file has 15 sample records, so sample 20 does not exist. The note
  // still plays, with the channel's current instrument 2.
  module.signature.clear();
  module.SetCell(0, 0, 0, 20, 428, 0, 0);
  Load(module);
  g_player.Channels[0].Instrument = 2;
  music::RowTick();
  EXPECT_EQ(g_player.Channels[0].Instrument, 2);
  EXPECT_EQ(g_player.Channels[0].VoiceAction, VoiceActionKind::NewNote);
}

TEST_F(SequencerTest, SampleFieldsAndLoopMode) {
  TestModule module = Song();
  module.samples[0].data = Ramp(1000);
  module.samples[1].data = Ramp(1000);
  module.samples[1].loop_start = 100;  // words: 200 bytes
  module.samples[1].loop_length = 50;  // 100 bytes
  module.SetCell(0, 0, 0, 1, 428, 0, 0);
  module.SetCell(0, 0, 1, 2, 428, 0, 0);
  Load(module);
  music::RowTick();
  const music::ChannelState& once = g_player.Channels[0];
  EXPECT_EQ(once.VoiceMode, 0);
  // End offsets name the last byte, not the one after it: 1000 bytes end at 999.
  EXPECT_EQ(once.EndOffset, 999);
  EXPECT_EQ(once.LoopStart, 0);
  const music::ChannelState& loop = g_player.Channels[1];
  EXPECT_EQ(loop.DramStart, 1000u);
  EXPECT_EQ(loop.VoiceMode, 8);
  // The loop begins at byte 200 and its stored start is one less. Its end is 200 + 100 - 1 = 299,
  // so the rest of the 1000 bytes is left out.
  EXPECT_EQ(loop.LoopStart, 199);
  EXPECT_EQ(loop.EndOffset, 299);
  EXPECT_EQ(loop.Frequency, music::FreqOfPeriod[428]);
}

TEST_F(SequencerTest, FrequencyResetDropsVibratoExceptForNoteDelayAndCut) {
  struct Case {
    int effect, param;
    bool reset;
  };
  const Case kCases[] = {{0x8, 0x00, true}, {0xC, 0x20, true},  {0xF, 0x06, true},
                         {0x7, 0x00, true}, {0xE, 0xC5, false}, {0xE, 0xD2, false},
                         {0xE, 0x11, true}, {0x4, 0x00, false}, {0x0, 0x00, false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.effect << " " << c.param);
    TestModule module = Song();
    module.SetCell(0, 0, 0, 0, 0, c.effect, c.param);
    Load(module);
    g_player.Channels[0].Period = 428;
    // A marker that differs from the plain frequency of period 428, which is 278. The cell holds
    // no note, so a change to 278 comes from the effect alone.
    g_player.Channels[0].Frequency = 1;
    music::RowTick();
    EXPECT_EQ(g_player.Channels[0].Frequency == music::FreqOfPeriod[428], c.reset);
    music::FreeModule();
  }
}

}  // namespace
}  // namespace music_test
