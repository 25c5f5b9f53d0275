// The colour-register operations: single entries, runs with and without a retrace wait,
// and read-back through the DAC's read index.
#include <array>

#include "modex_fixture.h"
#include "pc/access.h"

namespace modex_test {
namespace {

// The tests write colour registers through the layer and check the result on two paths: ExpectDac
// looks straight into the emulated card, and the read calls bring the values back through the
// layer. Each test sets a mode first and runs on the fixture's fresh machine, so no entry or clock
// value carries over from another test. Waiting is judged by the machine's clock, which must stand
// still or advance by one frame.
class ColorsTest : public ModexTest {
 protected:
  void ExpectDac(int index, uint8_t r, uint8_t g, uint8_t b) {
    const pc::DacColor color = vga().Dac(index);
    EXPECT_EQ(color.r, r) << "entry " << index;
    EXPECT_EQ(color.g, g) << "entry " << index;
    EXPECT_EQ(color.b, b) << "entry " << index;
  }
};

TEST_F(ColorsTest, SetAndGetOneEntry) {
  ASSERT_TRUE(MxSetMode(0, 320, 200, 4));
  MxSetColor(17, 63, 1, 32);
  ExpectDac(17, 63, 1, 32);
  // The start values lie above anything a byte can hold, so an output left unwritten, or written
  // only in its low byte (0xFF3F instead of 63), fails.
  uint16_t r = 0xFFFF, g = 0xFFFF, b = 0xFFFF;
  MxGetColor(17, r, g, b);
  EXPECT_EQ(r, 63);
  EXPECT_EQ(g, 1);
  EXPECT_EQ(b, 32);
}

struct RunCase {
  uint8_t first, last;
};

const RunCase kRunCases[] = {{0, 0}, {10, 12}, {250, 255}, {0, 255}};

TEST_F(ColorsTest, LoadAndReadRuns) {
  ASSERT_TRUE(MxSetMode(0, 320, 200, 4));
  for (const RunCase& c : kRunCases) {
    SCOPED_TRACE(testing::Message() << int{c.first} << ".." << int{c.last});
    std::array<uint8_t, 768> source{};
    const int count = (c.last - c.first + 1) * 3;
    // The modulus keeps components within the DAC's six bits. Run 10..12 gives 9 bytes, from 10 up
    // to (8 * 5 + 10) % 64 = 50.
    for (int i = 0; i < count; ++i) source[i] = static_cast<uint8_t>((i * 5 + c.first) % 64);
    // A marker just below the run shows whether the load starts one entry early. For first = 0 the
    // index wraps to 255, and the marker is not checked.
    MxSetColor(static_cast<uint8_t>(c.first - 1), 1, 2, 3);
    MxLoadColors(source.data(), c.first, c.last, 0);
    for (int entry = c.first; entry <= c.last; ++entry) {
      const int i = (entry - c.first) * 3;
      ExpectDac(entry, source[i], source[i + 1], source[i + 2]);
    }
    if (c.first != 0) ExpectDac(c.first - 1, 1, 2, 3);
    std::array<uint8_t, 768> read{};
    MxReadColors(read.data(), c.first, c.last);
    // Whole arrays are compared: both are zero past count, so non-zero bytes stored beyond the run
    // also fail.
    EXPECT_EQ(read, source);
  }
}

TEST_F(ColorsTest, LoadWaitsForARetraceOnlyWhenAsked) {
  ASSERT_TRUE(MxSetMode(0, 320, 200, 4));
  const std::array<uint8_t, 6> source = {1, 2, 3, 4, 5, 6};
  MxWaitRetrace();
  pc::In8(0x3CC);  // leaves the retrace poll, so the next status read starts afresh
  const int64_t at_retrace_ps = machine_.now_ps();
  MxLoadColors(source.data(), 40, 41, 0);
  EXPECT_EQ(machine_.now_ps(), at_retrace_ps);  // instant profile: no wait, no cost
  ExpectDac(41, 4, 5, 6);

  MxLoadColors(source.data(), 42, 43, 1);
  const pc::VgaTiming timing = vga().Timing();
  const int64_t frame_ps = static_cast<int64_t>(timing.dots_per_line) * timing.lines_per_frame *
                           1'000'000'000'000 / timing.dot_clock_hz;
  // Inside a retrace it waits for the next one to begin.
  EXPECT_NEAR(static_cast<double>(machine_.now_ps() - at_retrace_ps), static_cast<double>(frame_ps),
              1e6);
  ExpectDac(43, 4, 5, 6);
}

TEST_F(ColorsTest, ReversedRangeChangesNothing) {
  ASSERT_TRUE(MxSetMode(0, 320, 200, 4));
  MxSetColor(5, 9, 9, 9);
  MxSetColor(6, 8, 8, 8);
  const int64_t before_ps = machine_.now_ps();
  const std::array<uint8_t, 3> source = {1, 2, 3};
  // The wait is requested here, so an unchanged clock shows that the reversed range is rejected
  // before any waiting.
  MxLoadColors(source.data(), 6, 5, 1);
  EXPECT_EQ(machine_.now_ps(), before_ps);
  ExpectDac(5, 9, 9, 9);
  ExpectDac(6, 8, 8, 8);
  std::array<uint8_t, 3> read = {7, 7, 7};
  MxReadColors(read.data(), 6, 5);
  EXPECT_EQ(read, (std::array<uint8_t, 3>{7, 7, 7}));
}

}  // namespace
}  // namespace modex_test
