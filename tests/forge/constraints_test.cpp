// The record checks: the painted store keeps every rule, and each rule catches a record
// broken the way a careless painter would break it, naming the record and the rule.
#include "forge/constraints.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "forge/pictures/all_pictures.h"

namespace {

using driver::PictureRecord;

// The function-local static paints the store on the first call and returns the same const vector
// afterwards, so a case that wants to break a record has to copy the store first.
const std::vector<PictureRecord>& Painted() {
  static const std::vector<PictureRecord> records = forge::PaintAllPictures();
  return records;
}

// Entry e takes bytes 3e to 3e + 2 of the palette in the order red, green, blue: entry 100 is
// bytes 300..302. Nothing is clamped here, so e must stay in 0..255, and a level above 63 would
// itself break a rule.
void SetEntry(PictureRecord& r, int e, int red, int green, int blue) {
  r.palette[3 * e] = static_cast<uint8_t>(red);
  r.palette[3 * e + 1] = static_cast<uint8_t>(green);
  r.palette[3 * e + 2] = static_cast<uint8_t>(blue);
}

TEST(ConstraintsTest, ThePaintedStoreKeepsEveryRule) {
  const forge::Faults faults = forge::CheckStore(Painted());
  // All faults are joined into one message, so a failing run lists every broken rule and not just
  // the first.
  std::string all;
  for (const std::string& f : faults) all += f + "\n";
  EXPECT_TRUE(faults.empty()) << all;
}

// Each case damages its own copy of the store and asks for the faults of one record. The damage
// may trip further rules as well; the case passes as long as one fault contains the expected text
// and all of them name that record.
TEST(ConstraintsTest, EachRuleCatchesABrokenRecord) {
  struct Case {
    int index;
    const char* rule;  // part of the fault's text
    // The function gets the whole store, not one record, because some rules compare records and a
    // case may have to change two of them together.
    std::function<void(std::vector<PictureRecord>&)> breakit;
  };
  const Case kCases[] = {
      {0, "caption 1", [](auto& s) { s[0].Pixel(10, 10) = 101; }},
      {0, "caption 2", [](auto& s) { s[0].Pixel(10, 150) = 5; }},
      {0, "entry 0 must be black", [](auto& s) { SetEntry(s[0], 0, 0, 0, 9); }},
      {2, "share one palette", [](auto& s) { SetEntry(s[2], 100, 1, 2, 3); }},
      {3, "2..176", [](auto& s) { s[3].Pixel(0, 0) = 200; }},
      {4, "would not move", [](auto& s) { s[4].pixels = s[3].pixels; }},
      {5, "98..121", [](auto& s) { s[5].Pixel(100, 100) = 97; }},
      {5, "glass text crosses",
       [](auto& s) {
         // 99 is still inside 98..121, so the range rule has nothing to say about these pixels. It
         // lies below 101..121, the values the tinted copy covers.
         for (int y = 8; y <= 142; ++y) {
           for (int x = 0; x < 80; ++x) s[5].Pixel(x, y) = 99;
         }
       }},
      {6, "columns 93..266", [](auto& s) { s[6].Pixel(150, 50) = 10; }},
      {6, "left strip", [](auto& s) { s[6].Pixel(40, 50) = 0; }},
      {7, "layer of bit 2",
       [](auto& s) {
         // The layers are bits of the value less 100. Clearing bit 2 turns 107 (7 = 4 + 2 + 1)
         // into 103 and leaves the other bits as they were.
         for (uint8_t& p : s[7].pixels) p = static_cast<uint8_t>(100 + ((p - 100) & ~4));
       }},
      {8, "columns 0..258", [](auto& s) { s[8].Pixel(300, 10) = 20; }},
      {8, "rows 0..48", [](auto& s) { s[8].Pixel(100, 60) = 20; }},
      {8, "15..33", [](auto& s) { s[8].Pixel(100, 20) = 40; }},
      {9, "40..79", [](auto& s) { s[9].Pixel(1, 1) = 100; }},
      {10, "0..199", [](auto& s) { s[10].Pixel(1, 1) = 230; }},
      {11, "253 and 254", [](auto& s) { s[11].Pixel(1, 1) = 253; }},
      {11, "too bright",
       [](auto& s) {
         // Two white rows through the text band.
         SetEntry(s[11], 252, 63, 63, 63);
         // The assignment runs from right to left, so rows 85 and 86 both get 252, the entry just
         // made white.
         for (int x = 0; x < 320; ++x) s[11].Pixel(x, 85) = s[11].Pixel(x, 86) = 252;
       }},
      {12, "credit panel", [](auto& s) { SetEntry(s[12], s[12].Pixel(200, 100), 20, 0, 0); }},
      {12, "240..250", [](auto& s) { s[12].Pixel(20, 20) = 245; }},
      {13, "rows 0..93", [](auto& s) { s[13].Pixel(160, 50) = 110; }},
      {14, "word 1 stays in rows 0..94", [](auto& s) { s[14].Pixel(5, 150) = 1 + 2; }},
      {14, "values 1..16", [](auto& s) { s[14].Pixel(5, 5) = 0; }},
      {14, "do not overlap",
       [](auto& s) {
         for (uint8_t& p : s[14].pixels) {
           // Values are 1 plus a set of bits. A pixel with bit 0 loses bit 1, so 4 (bits 0 and 1)
           // becomes 2 (bit 0 alone). No pixel then carries both bits, and the missing overlap is
           // the fault.
           if ((p - 1) & 1) p = static_cast<uint8_t>(1 + ((p - 1) & ~2));
         }
       }},
      // A mended picture must not come back: each case breaks one mend the way an
      // earlier painting had it.
      {5, "dim slate blue",
       [](auto& s) {
         // Integer division lifts blue one level every four entries: 6 for 101..104, up to 11 for
         // 121. Red and green stay at 1 and 2, which leaves the ramp nearly black.
         for (int e = 101; e <= 121; ++e) SetEntry(s[5], e, 1, 2, 6 + (e - 101) / 4);
       }},
      {9, "second caption's ramp", [](auto& s) { SetEntry(s[9], 110, 0, 0, 0); }},
      // A bright grid line near the viewer, as the floor used to have.
      {9, "brighter than luma 0.30",
       [](auto& s) {
         // Entry 79 is the last of 40..79, so the line drawn with it keeps to the permitted values
         // and is wrong only in its brightness.
         SetEntry(s[9], 79, 63, 44, 58);
         for (int x = 0; x < 320; ++x) s[9].Pixel(x, 193) = 79;
       }},
      {9, "averages luma",
       [](auto& s) {
         // With one grey in all forty entries, 14 of 63 or about 0.22 of full level, the
         // brightness no longer depends on which of them a pixel uses.
         for (int e = 40; e <= 79; ++e) SetEntry(s[9], e, 14, 14, 14);
       }},
      {9, "too busy",
       [](auto& s) {
         SetEntry(s[9], 40, 0, 0, 0);
         SetEntry(s[9], 41, 17, 17, 17);
         // Even columns take entry 40 (black) and odd ones 41 (grey 17), so each pixel differs
         // from its neighbours left and right, the busiest pattern two entries can give.
         for (int y = 0; y < 200; ++y)
           for (int x = 0; x < 320; ++x) s[9].Pixel(x, y) = static_cast<uint8_t>(40 + (x & 1));
       }},
      {10, "mean luma",
       [](auto& s) {
         // The cap keeps doubled levels within six bits: 20 becomes 40, but 40 becomes 63 and not
         // 80.
         for (uint8_t& c : s[10].palette) c = static_cast<uint8_t>(std::min(63, c * 2));
       }},
      {10, "outshines", [](auto& s) { SetEntry(s[10], s[10].Pixel(100, 100), 63, 63, 63); }},
      {10, "mean chroma",
       [](auto& s) {
         for (int e = 1; e < 200; ++e) SetEntry(s[10], e, 20, 0, 20);
       }},
      // Small cells: lead every ten columns.
      {10, "cells average",
       [](auto& s) {
         for (int y = 0; y < 200; ++y)
           for (int x = 0; x < 320; x += 10) s[10].Pixel(x, y) = 0;
       }},
      {15, "rows 106..112", [](auto& s) { s[15].Pixel(10, 108) = 0; }},
      // The tunnel's centre left to alias: ramp steps jumping by 5 and 7 between pixels.
      {17, "speckled",
       [](auto& s) {
         // The remainder keeps every value in 16..31, so the range rule for this record stays
         // quiet. Starting at (180, 60), the row reads 24, 29, 18: neighbours far apart on the
         // ramp.
         for (int y = 60; y < 96; ++y)
           for (int x = 180; x < 216; ++x)
             s[17].Pixel(x, y) = static_cast<uint8_t>(16 + (5 * x + 7 * y) % 16);
       }},
      // The pole where it used to stand, left of the flag's hoist.
      {18, "outside the flag's hoist",
       [](auto& s) {
         for (int y = 0; y < 200; ++y) {
           // Going from left to right matters: column 88 is written to column 72, which the loop
           // has already passed. In the other direction those pixels would be moved a second time,
           // to column 56.
           for (int x = 72; x <= 88; ++x) {
             uint8_t& p = s[18].Pixel(x, y);
             if (p >= 225 && p <= 248) {
               s[18].Pixel(x - 16, y) = p;
               p = 100;
             }
           }
         }
       }},
      {18, "below the flag's highest corner",
       [](auto& s) {
         // Only the pole values 225..248 above row 50 are replaced, so the pole remains but starts
         // lower.
         for (int y = 0; y < 50; ++y) {
           for (int x = 60; x <= 100; ++x) {
             uint8_t& p = s[18].Pixel(x, y);
             if (p >= 225 && p <= 248) p = 100;
           }
         }
       }},
      {21, "lose their contrast",
       [](auto& s) { SetEntry(s[21], s[21].Pixel(228, 120), 63, 55, 40); }},
      {15, "rows 0..142", [](auto& s) { s[15].Pixel(160, 150) = 30; }},
      {15, "dark fringe", [](auto& s) { s[15].Pixel(160, 130) = 1; }},
      {16, "below 16", [](auto& s) { s[16].Pixel(160, 20) = 16; }},
      {16, "rows 47..199", [](auto& s) { s[16].Pixel(160, 100) = 5; }},
      {17, "(39, 35, 24)", [](auto& s) { SetEntry(s[17], 31, 40, 35, 24); }},
      {17, "0 and 16..31", [](auto& s) { s[17].Pixel(3, 3) = 15; }},
      {18, "entry 3 must be black", [](auto& s) { SetEntry(s[18], 3, 1, 0, 0); }},
      {18, "colour 4 must not be used", [](auto& s) { s[18].Pixel(3, 3) = 4; }},
      {18, "colour 255", [](auto& s) { s[18].Pixel(3, 3) = 255; }},
      {19, "differs from record 20", [](auto& s) { SetEntry(s[19], 77, 1, 1, 1); }},
      {20, "255 (the walls)",
       [](auto& s) {
         // Both records get the same red entry, because they must share a palette; changing one
         // alone would add a fault about the difference.
         SetEntry(s[20], 255, 63, 0, 0);
         SetEntry(s[19], 255, 63, 0, 0);
       }},
      {20, "254", [](auto& s) { s[20].Pixel(9, 9) = 254; }},
      {19, "254", [](auto& s) { s[19].Pixel(9, 100) = 254; }},
      // The sky and the closing wipe are entry 0: black is no night sky.
      {20, "deep night blue",
       [](auto& s) {
         SetEntry(s[19], 0, 0, 0, 0);
         SetEntry(s[20], 0, 0, 0, 0);
       }},
      // A sky painted in another colour, even one that looks the same, stops the snow.
      {20, "looks like the sky",
       [](auto& s) {
         // Entry 250 becomes an exact copy of entry 0 in both palettes. The row drawn with it
         // looks like sky but has another value, and it is the value 0 that counts as open sky.
         for (int e : {19, 20})
           SetEntry(s[e], 250, s[e].palette[0], s[e].palette[1], s[e].palette[2]);
         for (int x = 0; x < 320; ++x) s[20].Pixel(x, 60) = 250;
       }},
      {19, "looks like the sky",
       [](auto& s) {
         for (int e : {19, 20})
           SetEntry(s[e], 250, s[e].palette[0], s[e].palette[1], s[e].palette[2]);
         s[19].Pixel(160, 5) = 250;
       }},
      {20, "rows 0..29",
       [](auto& s) {
         // y / 10 gives three bands of ten rows, 240, 241 and 242, so no pixel of value 0 is left
         // in rows 0..29.
         for (int y = 0; y < 30; ++y)
           for (int x = 0; x < 320; ++x) s[20].Pixel(x, y) = static_cast<uint8_t>(240 + y / 10);
       }},
      // A garland across the whole sky catches every flake.
      {20, "holds the snow back",
       [](auto& s) {
         for (int y = 40; y < 43; ++y)
           for (int x = 0; x < 320; ++x) s[20].Pixel(x, y) = 150;
       }},
      // Without roofs and trees (nothing above screen row 320) all the snow lands on the
      // ground.
      {19, "rest on the roofs and trees",
       [](auto& s) {
         // Row y of record 19 is screen row 210 + y, so rows 0..109 reach down to screen row 319.
         // Row y of record 20 is screen row 20 + y; its rows 190..199 overlap the top of record
         // 19, so both pictures have to be cleared.
         for (int y = 0; y < 110; ++y)
           for (int x = 0; x < 320; ++x) s[19].Pixel(x, y) = 0;
         for (int y = 80; y < 200; ++y)
           for (int x = 0; x < 320; ++x) s[20].Pixel(x, y) = 0;
       }},
      // A flat shelf across the screen just above the ground keeps all the snow off it.
      {19, "reach the ground",
       [](auto& s) {
         // Row 85 of record 19 is screen row 295. The line has no gap in its 320 columns, so no
         // flake can pass it.
         for (int x = 0; x < 320; ++x) s[19].Pixel(x, 85) = 150;
       }},
      {21, "0..100", [](auto& s) { s[21].Pixel(9, 9) = 101; }},
      {22, "distinct colours", [](auto& s) { s[22].pixels.fill(1); }},
      {23, "above 63", [](auto& s) { s[23].palette[5] = 64; }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::to_string(c.index) + ": " + c.rule);
    // A fresh copy for each case keeps one case's damage out of the next.
    std::vector<PictureRecord> store = Painted();
    c.breakit(store);
    const forge::Faults faults = forge::CheckRecord(c.index, store);
    // This has to be an ASSERT: the message at the end of the loop calls front(), which is
    // undefined on an empty vector.
    ASSERT_FALSE(faults.empty());
    bool named = false;
    for (const std::string& f : faults) {
      // rfind with position 0 can match only at the start, so this is a prefix test. The colon
      // keeps "record 1: " from matching a fault of record 12.
      EXPECT_EQ(f.rfind("record " + std::to_string(c.index) + ": ", 0), 0u) << f;
      // The search goes on after a match, so that the prefix of every fault is checked.
      named = named || f.find(c.rule) != std::string::npos;
    }
    EXPECT_TRUE(named) << faults.front();
  }
}

// Index 0 exists among the three records, so the fault has to come from the size of the store and
// not from a bad index.
TEST(ConstraintsTest, AStoreOfTheWrongSizeIsAFault) {
  std::vector<PictureRecord> few(3);
  EXPECT_FALSE(forge::CheckRecord(0, few).empty());
  EXPECT_FALSE(forge::CheckStore(few).empty());
}

}  // namespace
