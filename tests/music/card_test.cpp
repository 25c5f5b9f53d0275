// The sound-card interface on the port trace: address pair encoding, the register select
// and data order of each primitive, the initialisation sequence and the card-memory write.
#include "music/card.h"

#include "music/tables.h"
#include "music_fixture.h"

namespace music_test {
namespace {

class CardTest : public MusicTest {
 protected:
  std::vector<CardWrite> Record(void (*action)()) {
    std::vector<pc::PortAccess> trace;
    machine_->SetPortTrace(&trace);
    action();
    machine_->SetPortTrace(nullptr);
    return DecodeCardWrites(trace);
  }
};

TEST(CardAddressTest, PairEncodingAndReadBack) {
  struct Case {
    uint32_t address;
    uint16_t high;
    uint16_t low;
  };
  const Case kCases[] = {{0x12345, 0x0246, 0x8A00},
                         {0, 0, 0},
                         {0xFFFFF, 0x1FFF, 0xFE00},
                         {0x7F, 0, 0xFE00},
                         {0x80, 1, 0}};
  for (const Case& c : kCases) {
    EXPECT_EQ(music::AddressHigh(c.address), c.high) << c.address;
    EXPECT_EQ(music::AddressLow(c.address), c.low) << c.address;
    EXPECT_EQ(music::AddressFromPair(c.high, c.low), c.address & 0xFFFF);
  }
}

TEST_F(CardTest, PositionIsWrittenHighPartFirst) {
  const auto writes = Record([] {
    music::SelectVoice(3);
    music::SetVoicePosition(0x12345);
  });
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_EQ(writes[0].voice, 3);
  EXPECT_EQ(writes[0].reg, 0x0A);
  EXPECT_EQ(writes[0].value, 0x0246);
  EXPECT_TRUE(writes[0].wide);
  EXPECT_EQ(writes[1].reg, 0x0B);
  EXPECT_EQ(writes[1].value, 0x8A00);
}

TEST_F(CardTest, DramByteWritesBothAddressRegisters) {
  std::vector<pc::PortAccess> trace;
  machine_->SetPortTrace(&trace);
  music::WriteDramByte(0xABCDE, 0x5A);
  machine_->SetPortTrace(nullptr);
  const auto dram = DecodeDram(trace);
  ASSERT_EQ(dram.size(), 1u);
  EXPECT_EQ(dram.begin()->first, 0xABCDEu);
  EXPECT_EQ(dram.begin()->second, 0x5A);
}

TEST_F(CardTest, InitialisationOrder) {
  const auto writes = Record(music::InitSoundCard);
  std::vector<std::pair<int, int>> head;
  for (size_t i = 0; i < 6; ++i) head.push_back({writes[i].reg, writes[i].value});
  const std::vector<std::pair<int, int>> kHead = {{0x4C, 0}, {0x4C, 1}, {0x41, 0},
                                                  {0x45, 0}, {0x49, 0}, {0x0E, 0xD3}};
  EXPECT_EQ(head, kHead);
  // 32 voices stopped from the top, then the reset to 7, then rate and volume of 20 voices.
  EXPECT_EQ(writes[6].voice, 31);
  EXPECT_EQ(writes[6].reg, 0x00);
  EXPECT_EQ(writes[6].value, 3);
  EXPECT_EQ(writes[7].reg, 0x0D);
  EXPECT_EQ(writes[6 + 63].voice, 0);
  EXPECT_EQ(writes[70].reg, 0x4C);
  EXPECT_EQ(writes[70].value, 7);
  ASSERT_EQ(writes.size(), 71u + 40u);
  for (int v = 0; v < 20; ++v) {
    EXPECT_EQ(writes[71 + 2 * v].voice, v);
    EXPECT_EQ(writes[71 + 2 * v].reg, 0x06);
    EXPECT_EQ(writes[71 + 2 * v].value, 0x3F);
    EXPECT_EQ(writes[72 + 2 * v].reg, 0x09);
    EXPECT_EQ(writes[72 + 2 * v].value, 0x6D60);
  }
}

TEST_F(CardTest, RampDirectionFollowsTheCurrentLevel) {
  // The current volume reads back through register 0x89; whatever the card answers, the
  // bounds are ordered low..high and the control byte written last starts the ramp.
  const auto writes = Record([] {
    music::SelectVoice(1);
    music::RampVoiceVolume(0xD0);
  });
  ASSERT_EQ(writes.size(), 4u);
  EXPECT_EQ(writes[0].reg, 0x0D);
  EXPECT_EQ(writes[0].value, 3);
  EXPECT_EQ(writes[1].reg, 0x07);
  EXPECT_EQ(writes[2].reg, 0x08);
  EXPECT_LE(writes[1].value, writes[2].value);
  EXPECT_EQ(writes[3].reg, 0x0D);
  const bool up = writes[3].value == 0x00;
  EXPECT_EQ(up ? writes[2].value : writes[1].value, 0xD0);
}

}  // namespace
}  // namespace music_test
