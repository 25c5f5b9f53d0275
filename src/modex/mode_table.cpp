// The mode records and their CRTC lists. Horizontal lists time the line for 320 pixels at
// the 25 MHz clock or 360 at 28 MHz; vertical lists time 400 or 480 lines, the last pair
// of each setting CR11 bit 7 again; the scan lists choose double or single scanning.
#include "modex/mode_table.h"

namespace {

constexpr MxCrtcPair kHorizontal320[] = {{0x00, 0x5F}, {0x01, 0x4F}, {0x02, 0x50}, {0x03, 0x82},
                                         {0x04, 0x54}, {0x05, 0x80}, {0x00, 0x00}};
constexpr MxCrtcPair kHorizontal360[] = {{0x00, 0x6B}, {0x01, 0x59}, {0x02, 0x5A}, {0x03, 0x8E},
                                         {0x04, 0x5E}, {0x05, 0x8A}, {0x00, 0x00}};
constexpr MxCrtcPair kVertical400[] = {{0x06, 0xBF}, {0x07, 0x1F}, {0x10, 0x9C}, {0x11, 0x8E},
                                       {0x12, 0x8F}, {0x15, 0x96}, {0x16, 0xB9}, {0x00, 0x00}};
constexpr MxCrtcPair kVertical480[] = {{0x06, 0x0D}, {0x07, 0x3E}, {0x10, 0xEA}, {0x11, 0x8C},
                                       {0x12, 0xDF}, {0x15, 0xE7}, {0x16, 0x06}, {0x00, 0x00}};
// CR09 bit 0 doubles each line; CR14 00 and CR17 E3 give byte addressing (dword and word
// modes off), so one byte of each plane is one pixel.
constexpr MxCrtcPair kDoubleScan[] = {{0x09, 0x41}, {0x14, 0x00}, {0x17, 0xE3}, {0x00, 0x00}};
constexpr MxCrtcPair kSingleScan[] = {{0x09, 0x40}, {0x14, 0x00}, {0x17, 0xE3}, {0x00, 0x00}};

}  // namespace

// Misc 63h/E3h select the 25 MHz clock, 67h/E7h the 28 MHz one; 6xh gives the 400-line
// sync polarities, Exh the 480-line ones.
const std::array<MxModeRecord, kMxModeCount> MxModeTable = {{
    {0x63, 4, 320, 200, 1302, 816, {kHorizontal320, kVertical400, kDoubleScan, nullptr}},
    {0x63, 2, 320, 400, 648, 816, {kHorizontal320, kVertical400, kSingleScan, nullptr}},
    {0x67, 3, 360, 200, 1302, 728, {kHorizontal360, kVertical400, kDoubleScan, nullptr}},
    {0x67, 1, 360, 400, 648, 816, {kHorizontal360, kVertical400, kSingleScan, nullptr}},
    {0xE3, 3, 320, 240, 1088, 818, {kHorizontal320, kVertical480, kDoubleScan, nullptr}},
    {0xE3, 1, 320, 480, 540, 818, {kHorizontal320, kVertical480, kSingleScan, nullptr}},
    {0xE7, 3, 360, 240, 1092, 728, {kHorizontal360, kVertical480, kDoubleScan, nullptr}},
    {0xE7, 1, 360, 480, 544, 728, {kHorizontal360, kVertical480, kSingleScan, nullptr}},
}};
