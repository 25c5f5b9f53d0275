// What the part tests share beside the machine: the built program's picture store, pixels
// and black pages of the hand-over mode, DAC checks, the page shows of a run, scripted keys,
// the frame pace on a 486.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "driver/picture_store.h"
#include "part_fixture.h"
#include "pc/observer.h"
#include "pc/services.h"
#include "pc/vga/vga.h"

namespace parts_testing {

// Virtual time is integer picoseconds: one millisecond of it.
constexpr int64_t kMs = 1'000'000'000;
// Bytes per plane of one page of the hand-over mode: 320 x 200 / 4.
constexpr int kPageBytes = 16'000;
// A frame is about 14.3 ms; a show later than this after the one before missed a retrace.
constexpr int64_t kRetracePeriodLimitPs = 15 * kMs;

// One record (pixels, palette) of the picture store at the tail of the built program. A
// store that cannot be read fails the test and gives an all-zero record.
inline driver::PictureRecord StoreRecord(int index) {
  const std::optional<driver::PictureRecord> record = driver::ReadRecordFile(QUIRN_BINARY, index);
  EXPECT_TRUE(record.has_value()) << "store record " << index;
  return record.value_or(driver::PictureRecord{});
}

// The 256 R, G, B entries (each 0..63) of one record of the store.
inline std::array<uint8_t, driver::kPicturePaletteBytes> StorePalette(int index) {
  return StoreRecord(index).palette;
}

// Pixel (x, y) of a page of the hand-over mode: 4 pages of 80 bytes a line, plane x mod 4.
inline uint8_t PagePixel(const pc::Vga& vga, int page, int x, int y) {
  return vga.PlaneByte(x & 3, static_cast<uint16_t>(page * kPageBytes + y * 80 + x / 4));
}
inline uint8_t PagePixel(PartMachine& part, int page, int x, int y) {
  return PagePixel(part.machine().vga(), page, x, y);
}

// Every byte of the page, in all four planes, is colour 0.
inline bool PageIsBlack(const pc::Vga& vga, int page) {
  for (int plane = 0; plane < 4; ++plane) {
    for (int offset = 0; offset < kPageBytes; ++offset) {
      if (vga.PlaneByte(plane, static_cast<uint16_t>(page * kPageBytes + offset)) != 0) {
        return false;
      }
    }
  }
  return true;
}

// DAC entry `index` holds exactly (r, g, b).
inline void ExpectDac(const pc::Vga& vga, int index, int r, int g, int b) {
  SCOPED_TRACE(testing::Message() << "DAC entry " << index);
  const pc::DacColor dac = vga.Dac(index);
  EXPECT_EQ(dac.r, r);
  EXPECT_EQ(dac.g, g);
  EXPECT_EQ(dac.b, b);
}

// DAC entries first..last hold the same entries of the palette.
inline void ExpectDacHolds(const pc::Vga& vga, std::span<const uint8_t, 768> palette, int first,
                           int last) {
  for (int i = first; i <= last; ++i) {
    ExpectDac(vga, i, palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]);
  }
}

// The index of the first event of this kind and name at or after `from`; the event count
// when there is none.
inline size_t FindEvent(const EventLog& log, pc::DemoEventKind kind, std::string_view name,
                        size_t from = 0) {
  for (size_t i = from; i < log.events.size(); ++i) {
    if (log.events[i].kind == kind && log.events[i].name == name) return i;
  }
  return log.events.size();
}

// The times of the page shows among the events from..to-1 (all of them by default).
inline std::vector<int64_t> ShowTimes(const EventLog& log, size_t from = 0,
                                      size_t to = std::numeric_limits<size_t>::max()) {
  std::vector<int64_t> times;
  for (size_t i = from; i < std::min(to, log.events.size()); ++i) {
    if (log.events[i].kind == pc::DemoEventKind::kPageShown) times.push_back(log.events[i].time_ps);
  }
  return times;
}

// The times of the pages shown after the transition `after` ended and before the
// transition `before` started: the frames of a part's loop between its two transitions.
inline std::vector<int64_t> ShowTimesBetween(const EventLog& log, std::string_view after,
                                             std::string_view before) {
  return ShowTimes(log, FindEvent(log, pc::DemoEventKind::kTransitionEnd, after),
                   FindEvent(log, pc::DemoEventKind::kTransitionStart, before));
}

// The show times of a run of the part cut short by a plain key cut_ps after its start:
// where its first frames fall, to aim keys of the runs that follow at.
inline std::vector<int64_t> ShowTimesOfACutRun(void (*part)(), int64_t cut_ps) {
  PartMachine probe;
  probe.machine().ScheduleKey(probe.now_ps() + cut_ps, 'x', 0x2D);
  probe.Run(part);
  return ShowTimes(probe.log());
}

// The names of the events of one kind in order: the modules started, the transitions run.
inline std::vector<std::string> EventNames(const EventLog& log, pc::DemoEventKind kind) {
  std::vector<std::string> names;
  for (const SeenEvent& event : log.events) {
    if (event.kind == kind) names.push_back(event.name);
  }
  return names;
}

// A key typed during a run. A plain key is read as its ASCII code; an extended key is
// read as 0 and leaves its scan code waiting as the second code.
struct ScriptedKey {
  const char* name;
  uint8_t ascii;
  uint8_t scan;
  bool second_code_left;
};

// The two keys every key test types: a plain one and an extended one.
inline std::array<ScriptedKey, 2> PlainAndExtendedKeys(uint8_t ascii, uint8_t plain_scan,
                                                       uint8_t extended_scan) {
  return {{{"plain key", ascii, plain_scan, false}, {"extended key", 0, extended_scan, true}}};
}

// Types the key at at_ps (virtual time) and gives at_ps back.
inline int64_t TypeKeyAt(PartMachine& part, int64_t at_ps, const ScriptedKey& key) {
  part.machine().ScheduleKey(at_ps, key.ascii, key.scan);
  return at_ps;
}

// The part read one code: the key's second code, if it has one, is still waiting.
inline void ExpectOneCodeRead(const EventLog& log, const ScriptedKey& key) {
  EXPECT_EQ(log.Count(pc::DemoEventKind::kKeyRead), 1);
  EXPECT_EQ(pc::KeyPressed(), key.second_code_left);
}

// A key at key_ps ended a loop of full_count shows early: the loop polls right after each
// show, so the last show is the first at or after the key. The part read one code of it.
inline void ExpectTheKeyEndedTheLoop(const EventLog& log, const std::vector<int64_t>& shows,
                                     size_t full_count, int64_t key_ps, const ScriptedKey& key) {
  ASSERT_GE(shows.size(), 2u);
  EXPECT_LT(shows.size(), full_count);
  EXPECT_GE(shows.back(), key_ps);
  EXPECT_LT(shows[shows.size() - 2], key_ps);
  ExpectOneCodeRead(log, key);
}

// Runs the part on the 486 profile: it shows `show_count` pages, and from show `first` on
// each comes within one retrace period of the one before (a frame that overran its period
// would wait for the next retrace).
inline void ExpectEveryFrameMakesTheNextRetraceOnA486(void (*part)(), size_t show_count,
                                                      size_t first) {
  PartMachine machine({pc::CostProfileId::k486, false});
  machine.Run(part);
  const std::vector<int64_t> shows = ShowTimes(machine.log());
  ASSERT_EQ(shows.size(), show_count);
  for (size_t k = first; k < shows.size(); ++k) {
    ASSERT_LT(shows[k] - shows[k - 1], kRetracePeriodLimitPs) << k;
  }
}

// Scanlines of a frame to write again, enlarged, beside the whole frame.
// Prints the run's length and the pace of the chosen shows, for a look at a run.
inline void PrintFramePace(const char* name, std::span<const int64_t> shows, int64_t start_ps,
                           int64_t end_ps) {
  int64_t longest_ps = 0;
  int late = 0;
  for (size_t k = 1; k < shows.size(); ++k) {
    longest_ps = std::max(longest_ps, shows[k] - shows[k - 1]);
    late += shows[k] - shows[k - 1] > kRetracePeriodLimitPs;
  }
  std::printf("%s: %.3f s virtual, %zu shows", name, (end_ps - start_ps) / 1e12, shows.size());
  if (!shows.empty()) {
    std::printf(" from %.3f s to %.3f s, longest period %.3f ms, %d longer than one retrace",
                (shows.front() - start_ps) / 1e12, (shows.back() - start_ps) / 1e12,
                longest_ps / 1e9, late);
  }
  std::printf("\n");
}

// A 160 x 100 picture and one spare byte, no pixel 0 and neighbours different, so a blit
// that takes a wrong source pixel or skips one shows it.
inline std::vector<uint8_t> PatternImage() {
  std::vector<uint8_t> image(160 * 100 + 1);
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < 160; ++x)
      image[y * 160 + x] = static_cast<uint8_t>((x * 7 + y * 13) % 251 + 1);
  }
  return image;
}

}  // namespace parts_testing
