// The voice passes on the card's registers: which voices are faded, repositioned, switched
// and restarted, in which order, and the volume and frequency each channel gets.
#include "music/voice_passes.h"

#include "music/card.h"
#include "music/music.h"
#include "music/tables.h"
#include "music_fixture.h"

namespace music_test {
namespace {

using music::ChannelState;
using music::g_player;
using music::VoiceActionKind;

// Runs one voice pass at a time on channel records filled in by hand, without a module or the
// sequencer. A test sets a channel up with Playing, changes the fields that matter, and captures
// the pass's port writes with Pass. OfVoice, Registers and Address then reduce the trace to one
// voice, its register order and the addresses written. The order of registers is part of what is
// checked, so a reordered pass fails even if the final register values agree.
class VoicePassesTest : public MusicTest {
 protected:
  VoicePassesTest() {
    music::InitSoundCard();
    g_player.ChannelCount = 4;
    g_player.SampleCount = 31;
    // Sample 3 at 0x1000 and sample 5 at 0x3000, both 0x1000 bytes.
    g_player.Samples[2] = {0x1000, 0x1000, 0, 40, 0, 0};
    g_player.Samples[4] = {0x3000, 0x1000, 0, 50, 0, 0};
  }
  static ChannelState Playing(int instrument) {
    ChannelState channel;
    const music::SampleInfo& info = g_player.Samples[instrument - 1];
    // Equal current and previous instruments mean no sample change; tests that want one overwrite
    // one of the two fields afterwards.
    channel.Instrument = channel.PrevInstrument = static_cast<uint8_t>(instrument);
    channel.DramStart = info.DramStart;
    channel.EndOffset = static_cast<uint16_t>(info.Length - 1);
    channel.Volume = channel.TickVolume = 40;
    channel.Frequency = music::FreqOfPeriod[428];
    return channel;
  }
  std::vector<CardWrite> Pass(void (*pass)()) {
    std::vector<pc::PortAccess> trace;
    machine_->SetPortTrace(&trace);
    pass();
    // The trace is a local vector, so the machine must let go of it before this function returns.
    // Decoding starts from voice 0, whatever was selected earlier, and relies on the pass to
    // select its voices.
    machine_->SetPortTrace(nullptr);
    return DecodeCardWrites(trace);
  }
  static std::vector<CardWrite> OfVoice(const std::vector<CardWrite>& writes, int voice) {
    std::vector<CardWrite> out;
    for (const CardWrite& w : writes) {
      if (w.voice == voice) out.push_back(w);
    }
    return out;
  }
  static std::vector<int> Registers(const std::vector<CardWrite>& writes) {
    std::vector<int> out;
    for (const CardWrite& w : writes) out.push_back(w.reg);
    return out;
  }
  static uint32_t Address(const std::vector<CardWrite>& writes, int high_reg) {
    uint16_t high = 0;
    uint16_t low = 0;
    for (const CardWrite& w : writes) {
      if (w.reg == high_reg) high = w.value;
      if (w.reg == high_reg + 1) low = w.value;
    }
    // The high register holds the address from bit 7 up, the low one its lower 7 bits from bit 9
    // up: 0x1FFF is written as 0x003F and 0xFE00. If a pair is written more than once, the last
    // one counts.
    return static_cast<uint32_t>(high) << 7 | low >> 9;
  }
};

TEST_F(VoicePassesTest, RampDownDecisions) {
  struct Case {
    const char* what;
    VoiceActionKind action;
    int instrument, prev;
    uint16_t start_offset;
    bool fades;
  };
  const Case kCases[] = {
      {"new note", VoiceActionKind::NewNote, 3, 3, 0, true},
      {"sample change", VoiceActionKind::NewInstrument, 3, 5, 0, true},
      {"same sample", VoiceActionKind::NewInstrument, 5, 5, 0, false},
      {"offset only", VoiceActionKind::None, 5, 5, 0x100, true},
      {"nothing", VoiceActionKind::None, 5, 5, 0, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    ChannelState& channel = g_player.Channels[2];
    channel = Playing(c.prev);
    channel.Instrument = static_cast<uint8_t>(c.instrument);
    channel.VoiceAction = c.action;
    channel.StartOffset = c.start_offset;
    // A level above silence, so a fade has work to do.
    music::SelectVoice(2);
    music::SetVoiceVolume(0xD000);
    const auto writes = OfVoice(Pass(music::RampDownPass), 2);
    // A voice that needs no fade gets no register write at all, not even a volume stop.
    EXPECT_EQ(!writes.empty(), c.fades);
    if (c.fades) {
      EXPECT_EQ(Registers(writes), (std::vector<int>{0x0D, 0x0D, 0x07, 0x08, 0x0D}));
      EXPECT_EQ(writes[2].value, music::kSilenceLevel);
      // The ramp runs between the silence level and the voice's present level, of which the
      // register takes the high byte: 0xD000 gives 0xD0.
      EXPECT_EQ(writes[3].value, 0xD0);
      EXPECT_EQ(writes[4].value, music::kRampDown);
    }
    // The fade must leave the action in place, because the update pass still needs it to position
    // and start the voice.
    EXPECT_EQ(channel.VoiceAction, c.action);
  }
}

TEST_F(VoicePassesTest, RampDownLeavesSilentVoicesAlone) {
  g_player.Channels[0] = Playing(3);
  g_player.Channels[0].VoiceAction = VoiceActionKind::NewNote;
  // After initialisation every voice sits at VolumeTable[0], the silence level.
  const auto writes = OfVoice(Pass(music::RampDownPass), 0);
  // The single write comes before the level is compared; a voice already at silence gets no ramp,
  // even for a new note.
  EXPECT_EQ(Registers(writes), (std::vector<int>{0x0D}));
}

TEST_F(VoicePassesTest, NewNoteWithSampleChangeWritesAddressesAndStartsLast) {
  for (int c = 0; c < 4; ++c) {
    ChannelState& channel = g_player.Channels[c];
    channel = Playing(3);
    channel.PrevInstrument = 5;
    channel.VoiceAction = VoiceActionKind::NewNote;
    channel.TickVolume = 40;
    // A different offset for each voice shows that every channel uses its own: voice 1 begins at
    // 0x1000 + 0x100 = 0x1100.
    channel.StartOffset = static_cast<uint16_t>(c * 0x100);
    channel.LoopStart = 0x80;
    channel.VoiceMode = 8;
  }
  const auto writes = Pass(music::VoiceUpdatePass);
  const auto voice1 = OfVoice(writes, 1);
  // Stop, position, end, loop start, stop; volume ramp (TickVolume was forced to 0);
  // frequency; and the start once all four voices are prepared.
  EXPECT_EQ(Registers(voice1), (std::vector<int>{0x00, 0x0A, 0x0B, 0x04, 0x05, 0x02, 0x03, 0x00,
                                                 0x0D, 0x07, 0x08, 0x0D, 0x01, 0x00}));
  EXPECT_EQ(Address(voice1, 0x0A), 0x1100u);
  EXPECT_EQ(Address(voice1, 0x04), 0x1FFFu);
  EXPECT_EQ(Address(voice1, 0x02), 0x1080u);
  EXPECT_EQ(voice1.back().value, 8);
  size_t last_frequency = 0;
  size_t first_start = writes.size();
  for (size_t i = 0; i < writes.size(); ++i) {
    if (writes[i].reg == 0x01) last_frequency = i;
    if (writes[i].reg == 0x00 && writes[i].value == 8) first_start = std::min(first_start, i);
  }
  // No voice may start before the last one has its frequency, so that the notes of one row begin
  // together.
  EXPECT_LT(last_frequency, first_start);
  std::vector<int> start_order;
  for (const CardWrite& w : writes) {
    if (w.reg == 0x00 && w.value == 8) start_order.push_back(w.voice);
  }
  EXPECT_EQ(start_order, (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(g_player.SinceTick, 16);
  for (const ChannelState& channel : g_player.Channels) {
    // The pass uses up the action and the offset; if they stayed set, the next pass would start
    // the note again.
    EXPECT_EQ(channel.VoiceAction, VoiceActionKind::None);
    EXPECT_EQ(channel.StartOffset, 0);
  }
}

TEST_F(VoicePassesTest, RepeatedSampleNoteKeepsItsAddresses) {
  ChannelState& channel = g_player.Channels[0];
  channel = Playing(5);
  channel.VoiceAction = VoiceActionKind::NewNote;
  const auto writes = OfVoice(Pass(music::VoiceUpdatePass), 0);
  // End and loop start, registers 0x02 to 0x05, are missing because the voice still holds them
  // from the same sample.
  EXPECT_EQ(Registers(writes),
            (std::vector<int>{0x00, 0x0A, 0x0B, 0x0D, 0x07, 0x08, 0x0D, 0x01, 0x00}));
  EXPECT_EQ(Address(writes, 0x0A), 0x3000u);
}

TEST_F(VoicePassesTest, SampleChangeWithoutNoteContinuesAtTheReachedPosition) {
  struct Case {
    uint32_t reached;  // position of the old voice, relative to sample 5
    uint16_t end_offset;
    uint32_t want;  // new position relative to sample 3
  };
  // The distance into the old sample is kept: 0x3234 becomes 0x1234. In the second case 0x0F00
  // lies beyond the new end 0x0800, so the voice goes to one byte before that end, 0x07FF.
  const Case kCases[] = {{0x234, 0x0FFF, 0x234}, {0x0F00, 0x0800, 0x07FF}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.reached);
    ChannelState& channel = g_player.Channels[3];
    channel = Playing(3);
    channel.PrevInstrument = 5;
    channel.EndOffset = c.end_offset;
    channel.VoiceAction = VoiceActionKind::NewInstrument;
    music::SelectVoice(3);
    // The voice is stopped first so that it stays at the given position until the pass reads it.
    music::StopVoice();
    music::SetVoicePosition(0x3000 + c.reached);
    const auto writes = OfVoice(Pass(music::VoiceUpdatePass), 3);
    EXPECT_EQ(Registers(writes), (std::vector<int>{0x00, 0x0A, 0x0B, 0x04, 0x05, 0x02, 0x03, 0x00,
                                                   0x00, 0x0D, 0x07, 0x08, 0x0D, 0x01}));
    EXPECT_EQ(Address(writes, 0x0A), 0x1000 + c.want);
  }
}

TEST_F(VoicePassesTest, FirstSampleWithoutNoteStartsAtOffsetZero) {
  ChannelState& channel = g_player.Channels[0];
  channel = Playing(3);
  // Previous instrument 0 means there is no old sample to measure from, so the position set below
  // must be ignored.
  channel.PrevInstrument = 0;
  channel.VoiceAction = VoiceActionKind::NewInstrument;
  music::SelectVoice(0);
  music::SetVoicePosition(0x5432);
  const auto writes = OfVoice(Pass(music::VoiceUpdatePass), 0);
  EXPECT_EQ(Address(writes, 0x0A), 0x1000u);
}

TEST_F(VoicePassesTest, OffsetWithoutNoteRepositionsWithoutStopping) {
  ChannelState& channel = g_player.Channels[0];
  channel = Playing(5);
  channel.StartOffset = 0x400;
  const auto writes = OfVoice(Pass(music::VoiceUpdatePass), 0);
  // Register 0x00 does not appear: the voice keeps running and just jumps to 0x3000 + 0x400, then
  // its volume ramps up again.
  EXPECT_EQ(Registers(writes), (std::vector<int>{0x0A, 0x0B, 0x0D, 0x07, 0x08, 0x0D, 0x01}));
  EXPECT_EQ(Address(writes, 0x0A), 0x3400u);
}

TEST_F(VoicePassesTest, SteadyVolumeIsWrittenWithTheMasterVolume) {
  struct Case {
    uint16_t volume;
    uint16_t master;
    uint16_t value;
  };
  // The table index is volume x master / 64, rounded down: 40 x 32 / 64 = 20, and 63 x 1 / 64 = 0,
  // which is the silence level. Master volume 1 therefore silences every channel volume up to 63.
  const Case kCases[] = {{63, 64, 0xDFC0}, {63, 1, 0x6D60}, {40, 32, 0xCBF0}, {0, 64, 0x6D60}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.volume);
    g_player.MasterVolume = c.master;
    ChannelState& channel = g_player.Channels[0];
    channel = Playing(5);
    channel.Volume = channel.TickVolume = c.volume;
    const auto writes = OfVoice(Pass(music::VoiceUpdatePass), 0);
    ASSERT_EQ(Registers(writes), (std::vector<int>{0x09, 0x01}));
    EXPECT_EQ(writes[0].value, c.value);
  }
}

TEST_F(VoicePassesTest, NoteOnAnEmptySampleStaysSilent) {
  g_player.Samples[6] = {0x8000, 0, 0, 40, 0, 0};
  ChannelState& channel = g_player.Channels[0];
  channel = Playing(5);
  channel.Instrument = 7;
  // Length 0 minus 1 wraps to 0xFFFF in 16 bits, so the end offset alone would describe a 64 KB
  // sample.
  channel.EndOffset = 0xFFFF;
  channel.VoiceAction = VoiceActionKind::NewNote;
  const auto writes = OfVoice(Pass(music::VoiceUpdatePass), 0);
  for (const CardWrite& w : writes) {
    if (w.reg == 0x00) {
      // Starting the voice would play whatever lies in card memory from 0x8000 on, so each control
      // write has to be a stop.
      EXPECT_EQ(w.value, music::kVoiceStop);
    }
  }
}

}  // namespace
}  // namespace music_test
