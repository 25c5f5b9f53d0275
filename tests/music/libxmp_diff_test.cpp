// The sequencer against libxmp on small modules written here that use only the effects both
// players implement (0-6, 9-D, F with a speed): per song tick, each channel's pitch and
// volume must agree. Every remaining divergence is listed below with its reason.
#include <xmp.h>

#include <cmath>
#include <string>

#include "music/music.h"
#include "music/sequencer.h"
#include "music/tables.h"
#include "music_fixture.h"

namespace music_test {
namespace {

using music::g_player;

struct TickState {
  int row = 0;
  std::array<double, 4> frequency{};  // frequency-control value of the pitch
  std::array<int, 4> volume{};
};

class LibxmpDiffTest : public MusicTest {
 protected:
  // Our player: song ticks stepped as the interrupt steps them.
  std::vector<TickState> Ours(const TestModule& module, int ticks) {
    Write("song.mod", module);
    music::ResetSequencer();
    music::LoadModule("song.mod");
    std::vector<TickState> out;
    for (int t = 0; t < ticks; ++t) {
      if (--g_player.TickCountdown == 0) {
        music::RowTick();
      } else {
        music::EffectTick();
      }
      TickState state;
      // The row just read: the row position points at the next row's first cell.
      state.row = static_cast<int>(g_player.RowPosition / (4 * g_player.ChannelCount) - 1) % 64;
      for (int c = 0; c < 4; ++c) {
        state.frequency[c] = g_player.Channels[c].Frequency;
        state.volume[c] = g_player.Channels[c].Volume;
      }
      out.push_back(state);
    }
    music::FreeModule();
    return out;
  }
  // libxmp: one frame per song tick; its periods are in 1/4096 of a period unit.
  static std::vector<TickState> Theirs(const TestModule& module, int ticks) {
    std::vector<uint8_t> bytes = module.Bytes();
    xmp_context context = xmp_create_context();
    EXPECT_EQ(xmp_load_module_from_memory(context, bytes.data(), static_cast<long>(bytes.size())),
              0);
    xmp_start_player(context, 44100, 0);
    xmp_set_player(context, XMP_PLAYER_MODE, XMP_MODE_PROTRACKER);
    std::vector<TickState> out;
    for (int t = 0; t < ticks; ++t) {
      xmp_play_frame(context);
      xmp_frame_info info;
      xmp_get_frame_info(context, &info);
      TickState state;
      state.row = info.row;
      for (int c = 0; c < 4; ++c) {
        const double period = info.channel_info[c].period / 4096.0;
        state.frequency[c] = period > 0 ? std::floor(3579364.0 / period) / 30.0 : 0;
        state.volume[c] = std::min<int>(info.channel_info[c].volume, 63);
      }
      out.push_back(state);
    }
    xmp_end_player(context);
    xmp_release_module(context);
    xmp_free_context(context);
    return out;
  }
};

TEST_F(LibxmpDiffTest, PeriodsAndVolumesAgreeTickByTick) {
  TestModule module;
  module.SetPatternCount(2);
  module.orders[1] = 1;
  module.song_length = 2;
  for (int s = 0; s < 4; ++s) {
    module.samples[s].data = Ramp(2000, s);
    module.samples[s].loop_start = 0;
    module.samples[s].loop_length = 1000;
    module.samples[s].volume = static_cast<uint8_t>(30 + 8 * s);
  }
  // Channel 0: arpeggio and portamento; 1: tone portamento; 2: volume work; 3: speed and
  // pattern layout commands.
  module.SetCell(0, 0, 0, 1, 428, 0x0, 0x37);
  module.SetCell(0, 1, 0, 0, 0, 0x0, 0x47);
  module.SetCell(0, 2, 0, 0, 0, 0x1, 0x04);
  module.SetCell(0, 3, 0, 0, 0, 0x2, 0x06);
  module.SetCell(0, 4, 0, 1, 254, 0x0, 0x00);
  module.SetCell(0, 0, 1, 2, 320, 0x0, 0x00);
  module.SetCell(0, 2, 1, 0, 480, 0x3, 0x08);
  module.SetCell(0, 3, 1, 0, 0, 0x3, 0x00);
  module.SetCell(0, 4, 1, 0, 0, 0x5, 0x03);
  module.SetCell(0, 0, 2, 3, 570, 0xC, 0x20);
  module.SetCell(0, 1, 2, 0, 0, 0xA, 0x03);
  module.SetCell(0, 2, 2, 0, 0, 0xA, 0x40);
  module.SetCell(0, 3, 2, 4, 0, 0x0, 0x00);
  module.SetCell(0, 4, 2, 0, 0, 0xC, 0x40);
  module.SetCell(0, 2, 3, 4, 339, 0xF, 0x04);
  module.SetCell(0, 5, 3, 0, 0, 0xD, 0x00);
  // Pattern 1: vibrato and its memory, 6xy, sample offset, and a jump back to order 0.
  module.SetCell(1, 0, 0, 1, 428, 0x4, 0x48);
  module.SetCell(1, 1, 0, 0, 0, 0x4, 0x00);
  module.SetCell(1, 2, 0, 0, 0, 0x6, 0x02);
  module.SetCell(1, 0, 1, 2, 360, 0x4, 0x2C);
  module.SetCell(1, 1, 1, 0, 0, 0x6, 0x20);
  module.SetCell(1, 0, 2, 3, 404, 0x9, 0x02);
  module.SetCell(1, 1, 2, 0, 0, 0xC, 0x10);
  module.SetCell(1, 3, 3, 0, 0, 0xB, 0x00);
  const int ticks = 6 + 6 + 4 + 4 + 4 + 4 + 4 * 4 + 8;
  const std::vector<TickState> ours = Ours(module, ticks);
  const std::vector<TickState> theirs = Theirs(module, ticks);
  // The divergences, each a run of ticks on one channel where the pitches may differ (and
  // must differ at least once, so the list stays true).
  struct Divergence {
    int first_tick, last_tick, channel;
    const char* reason;
  };
  const Divergence kDivergences[] = {
      // An arpeggio's pitch offset stays in force on the row tick of a following row whose
      // effect is 0-6: only effects 7-F put Frequency back to Period at row time. libxmp
      // (like ProTracker) returns to the base note there.
      {6, 6, 0, "arpeggio offset kept on the next row tick (047 row)"},
      {12, 12, 0, "arpeggio offset kept on the next row tick (portamento row)"},
      // Our vibrato raises the pitch in the first half of its cycle (the period minus the
      // delta); ProTracker's lowers it, so the two pitches mirror around the base.
      {30, 37, 0, "vibrato phase of opposite sign"},
      {30, 43, 1, "vibrato phase of opposite sign, then its offset kept (rows 2-3)"},
      // A row without an effect after a vibrato keeps the last vibrato pitch, as above.
      {39, 43, 0, "vibrato offset kept on an effect-less row"},
  };
  auto allowed = [&](int t, int c) -> const Divergence* {
    for (const Divergence& d : kDivergences) {
      if (d.channel == c && t >= d.first_tick && t <= d.last_tick) return &d;
    }
    return nullptr;
  };
  std::vector<int> seen(std::size(kDivergences), 0);
  for (int t = 0; t < ticks; ++t) {
    SCOPED_TRACE(testing::Message() << "tick " << t);
    EXPECT_EQ(ours[t].row, theirs[t].row);
    for (int c = 0; c < 4; ++c) {
      SCOPED_TRACE(testing::Message() << "channel " << c);
      EXPECT_EQ(ours[t].volume[c], theirs[t].volume[c]);
      const bool same = std::abs(ours[t].frequency[c] - theirs[t].frequency[c]) <=
                        0.01 * theirs[t].frequency[c] + 1;
      const Divergence* divergence = allowed(t, c);
      if (divergence != nullptr) {
        if (!same) ++seen[static_cast<size_t>(divergence - kDivergences)];
      } else {
        EXPECT_TRUE(same) << ours[t].frequency[c] << " vs " << theirs[t].frequency[c];
      }
    }
  }
  for (size_t d = 0; d < seen.size(); ++d) EXPECT_GT(seen[d], 0) << kDivergences[d].reason;
}

}  // namespace
}  // namespace music_test
