// LoadPicture on a virtual machine whose program file is a small fixture: a few bytes of
// program, then a 24-record store whose records differ everywhere. Checks where the
// palette goes in every palette mode, where every pixel lands (draw page, offsets, no
// clipping, transparent colour), that heap and file are given back, and that a missing or
// short program file does no harm.
#include "driver/picture_loader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "driver/picture_store.h"
#include "modex/modex.h"
#include "modex/mx_state.h"
#include "pc/dos.h"
#include "pc/heap.h"
#include "pc/machine.h"
#include "pc/services.h"
#include "toolkit/shadow_palette.h"

namespace {

using driver::PictureRecord;

// Record 0 holds these same three values in its entry 1 (0 + 1, 2 x 1, 3 x 1), where a copy would
// look like no copy. The palette cases therefore name records from 1 up, which cannot produce this
// triple.
constexpr pc::DacColor kSentinel = {1, 2, 3};
constexpr uint8_t kShadowSentinel = 42;

// Record k uses all 256 colour indices; its palette differs from every other record's in
// every entry.
PictureRecord FixtureRecord(int k) {
  PictureRecord record;
  for (int y = 0; y < driver::kPictureHeight; ++y) {
    for (int x = 0; x < driver::kPictureWidth; ++x) {
      // The sum wraps at 256: x 319, y 199 of record 23 gives 319 + 597 + 253 = 1169, stored as
      // 145. For records 0 to 23 the 11 * k term differs modulo 256, so a given pixel has another
      // colour in every record and a wrong record shows at once.
      record.Pixel(x, y) = static_cast<uint8_t>(x + 3 * y + 11 * k);
    }
  }
  for (int j = 0; j < 256; ++j) {
    // The remainders keep components within the DAC's 0..63. Entry 10 of record 1 becomes 11, 21,
    // 35.
    record.palette[3 * j] = static_cast<uint8_t>((j + k) % 64);
    record.palette[3 * j + 1] = static_cast<uint8_t>((2 * j + k) % 64);
    record.palette[3 * j + 2] = static_cast<uint8_t>((3 * j + 5 * k) % 64);
  }
  return record;
}

// The fixture files are written once for the whole suite, while Start builds a fresh machine, and
// may run several times within one test. Tests read the state back through Memory and Dac and
// compare it with what FixtureRecord predicts.
class PictureLoaderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The process id keeps test processes that run at the same time out of each other's directory.
    dir_ = new std::filesystem::path(std::filesystem::temp_directory_path() /
                                     ("quirn_picture_loader_" + std::to_string(getpid())));
    std::filesystem::create_directories(*dir_);
    std::vector<PictureRecord> records;
    for (int k = 0; k < driver::kPictureCount; ++k) records.push_back(FixtureRecord(k));
    // These eight bytes push the store away from offset 0, so reading records from the very start
    // of the file would give shifted pixels.
    std::vector<uint8_t> bytes = {'M', 'Z', 0x90, 0x00, 0x03, 0x00, 0xCD, 0x21};
    const std::vector<uint8_t> store = driver::SerializeStore(records);
    bytes.insert(bytes.end(), store.begin(), store.end());
    Write(Program(), bytes);
    // At 100 bytes this file is shorter than the pixels of a single record, so not even record 0
    // fits.
    Write(*dir_ / "short.exe", std::vector<uint8_t>(100, 0x77));
  }
  static void TearDownTestSuite() {
    std::filesystem::remove_all(*dir_);
    delete dir_;
    dir_ = nullptr;
  }
  static std::filesystem::path Program() { return *dir_ / "program.exe"; }
  static void Write(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    // The stream is closed when it leaves scope, so the file is complete before a machine opens
    // it.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }

  // A machine in Mode X with every page patterned, the DAC and the shadow palette filled
  // with sentinels.
  void Start(const std::filesystem::path& program) {
    pc::MachineConfig config;
    config.profile = pc::CostProfileId::kInstant;
    config.executable_path = program;
    config.dos_directory = *dir_;
    // The previous machine (and the shadow palette on its heap) goes first.
    current_.reset();
    machine_.reset();
    machine_ = std::make_unique<pc::Machine>(config);
    // It refers to *machine_, so it is made after the machine and released before it. The calls
    // below that name no machine act on the current one.
    current_ = std::make_unique<pc::ScopedCurrentMachine>(*machine_);
    // g_mx is global and outlives each machine; the reset keeps a draw page chosen in an earlier
    // case from carrying over.
    MxResetState();
    ASSERT_TRUE(MxSetMode(0, 320, 200, 4));
    for (int plane = 0; plane < 4; ++plane) {
      for (uint32_t a = 0; a < 65536; ++a) {
        // Since 13 is odd, any 256 consecutive addresses of a plane hold 256 different values, and
        // the planes differ from one another at every address. Plane 1, address 2 holds 26 + 101 +
        // 7 = 134. Stray writes therefore rarely match what was there.
        machine_->vga().SetPlaneByte(plane, static_cast<uint16_t>(a),
                                     static_cast<uint8_t>(a * 13 + plane * 101 + 7));
      }
    }
    for (int c = 0; c < 256; ++c) {
      MxSetColor(static_cast<uint8_t>(c), kSentinel.r, kSentinel.g, kSentinel.b);
    }
    // 256 entries of three bytes, taken from the new machine's heap, so this has to follow making
    // that machine current.
    ShadowPalette = pc::HeapAlloc(768);
    for (int i = 0; i < 768; ++i) ShadowPalette[i] = kShadowSentinel;
  }
  ~PictureLoaderTest() override {
    // The destructor body runs before the members are destroyed, so the machine and its heap still
    // exist here. A test that never called Start has nothing to free.
    if (machine_) pc::HeapFree(ShadowPalette);
    ShadowPalette = nullptr;
    MxResetState();
  }

  std::vector<uint8_t> Memory() const {
    // Planes are stored one after another: plane 2, offset 5 is at index 2 * 65536 + 5 = 131077.
    std::vector<uint8_t> bytes(4 * 65536);
    for (int plane = 0; plane < 4; ++plane) {
      for (uint32_t a = 0; a < 65536; ++a) {
        bytes[plane * 65536 + a] = machine_->vga().PlaneByte(plane, static_cast<uint16_t>(a));
      }
    }
    return bytes;
  }
  // What the memory should hold after drawing record on draw page with the offsets:
  // pixel (c, r) at Mode-X address page + (oy + r) x 80 + (ox + c) / 4, plane (ox + c) & 3,
  // within the 64 KB window and unclipped.
  static void Draw(std::vector<uint8_t>& memory, const PictureRecord& record, uint16_t page,
                   uint16_t ox, uint16_t oy, int transparent) {
    for (int r = 0; r < driver::kPictureHeight; ++r) {
      for (int c = 0; c < driver::kPictureWidth; ++c) {
        const uint8_t v = record.Pixel(c, r);
        if (v == transparent) continue;
        const int x = ox + c;
        const int y = oy + r;
        // With ox 255 and oy 210 on page 0, pixel (65, 0) has x = 320, so its address is 210 * 80
        // + 80 = 16880, the first byte of row 211. The cast wraps addresses past 65535 to the
        // start of the plane.
        const uint16_t address = static_cast<uint16_t>(g_mx.PageOffset[page] + y * 80 + x / 4);
        memory[(x & 3) * 65536 + address] = v;
      }
    }
  }
  void ExpectMemory(const std::vector<uint8_t>& expected) const {
    const std::vector<uint8_t> actual = Memory();
    for (size_t i = 0; i < expected.size(); ++i) {
      if (actual[i] != expected[i]) {
        ADD_FAILURE() << "plane " << i / 65536 << " offset " << i % 65536 << ": expected "
                      << int{expected[i]} << ", got " << int{actual[i]};
        // Stops at the first difference, since one misplaced picture could otherwise report many
        // thousands of bytes.
        return;
      }
    }
  }
  std::vector<pc::DacColor> Dac() const {
    std::vector<pc::DacColor> colors(256);
    for (int c = 0; c < 256; ++c) colors[c] = machine_->vga().Dac(c);
    return colors;
  }

  static std::filesystem::path* dir_;
  // Declared before current_, so that it is destroyed after it, the same order as in Start.
  std::unique_ptr<pc::Machine> machine_;
  std::unique_ptr<pc::ScopedCurrentMachine> current_;
};

std::filesystem::path* PictureLoaderTest::dir_ = nullptr;

bool Equal(pc::DacColor a, pc::DacColor b) {
  return a.r == b.r && a.g == b.g && a.b == b.b;
}

// Mode 1 writes the DAC, 2 the DAC and the shadow palette, 3 the shadow palette alone; the other
// modes tested write neither. The range includes both ends.
struct PaletteCase {
  uint8_t index, first, last, mode;
};
// Besides ordinary ranges there are single entries (0..0 and 255..255), the full palette, and
// reversed ranges such as 121..98, which must change nothing.
const PaletteCase kPaletteCases[] = {
    {9, 10, 20, 0},   {9, 10, 20, 1},   {9, 10, 20, 2},   {9, 10, 20, 3}, {9, 10, 20, 4},
    {9, 10, 20, 255}, {7, 0, 0, 2},     {12, 0, 255, 2},  {1, 0, 255, 3}, {16, 0, 139, 1},
    {5, 121, 98, 2},  {5, 200, 100, 3}, {3, 255, 255, 1}, {14, 0, 1, 0},
};

TEST_F(PictureLoaderTest, PaletteGoesWhereTheModeSays) {
  for (const PaletteCase& c : kPaletteCases) {
    SCOPED_TRACE(testing::Message() << "record " << int{c.index} << " entries " << int{c.first}
                                    << ".." << int{c.last} << " mode " << int{c.mode});
    Start(Program());
    LoadPicture("LABEL.DAT", c.index, 0, 0, c.first, c.last, c.mode, 255);
    const PictureRecord record = FixtureRecord(c.index);
    const bool to_dac = c.mode == 1 || c.mode == 2;
    const bool to_shadow = c.mode == 2 || c.mode == 3;
    const std::vector<pc::DacColor> dac = Dac();
    for (int e = 0; e < 256; ++e) {
      const bool in_range = e >= c.first && e <= c.last;
      const pc::DacColor from_record = {record.palette[3 * e], record.palette[3 * e + 1],
                                        record.palette[3 * e + 2]};
      // For record 9 in mode 1, entry 10 must read 19, 29, 11 (30 + 45 = 75, less 64), while
      // entries 9 and 21 keep the sentinel.
      ASSERT_TRUE(Equal(dac[e], to_dac && in_range ? from_record : kSentinel)) << "DAC " << e;
      for (int i = 3 * e; i < 3 * e + 3; ++i) {
        ASSERT_EQ(ShadowPalette[i], to_shadow && in_range ? record.palette[i] : kShadowSentinel)
            << "shadow byte " << i;
      }
    }
  }
}

struct PixelCase {
  uint8_t index;
  uint16_t draw_page;
  uint8_t offset_x, offset_y, transparent;
};
const PixelCase kPixelCases[] = {
    {0, 0, 0, 0, 255},                       // every pixel but colour 255
    {6, 2, 0, 0, 95},                        // laid over page 2's earlier content
    {13, 1, 0, 0, 99},    {22, 3, 3, 5, 0},  // offsets on the last page
    {23, 0, 255, 210, 7},  // unclipped: columns wrap into the next rows, rows beyond the page
};

TEST_F(PictureLoaderTest, PixelsLandOnTheDrawPageUnlessTransparent) {
  for (const PixelCase& c : kPixelCases) {
    SCOPED_TRACE(testing::Message() << "record " << int{c.index} << " page " << c.draw_page
                                    << " at " << int{c.offset_x} << "," << int{c.offset_y});
    Start(Program());
    // Must follow Start, which resets the Mode X state.
    MxSetDrawPage(c.draw_page);
    // Taken before the load, so transparent pixels and everything outside the picture are expected
    // to keep the start pattern.
    std::vector<uint8_t> expected = Memory();
    Draw(expected, FixtureRecord(c.index), c.draw_page, c.offset_x, c.offset_y, c.transparent);
    LoadPicture("", c.index, c.offset_x, c.offset_y, 0, 255, 0, c.transparent);
    ExpectMemory(expected);
  }
}

TEST_F(PictureLoaderTest, LabelsPlayNoPart) {
  Start(Program());
  LoadPicture("SCROLL1.DAT", 5, 0, 0, 98, 121, 2, 255);
  // Copied out now because the second Start destroys this machine. Both runs begin from the same
  // pattern, so any difference would come from the label.
  const std::vector<uint8_t> first = Memory();
  const std::vector<pc::DacColor> first_dac = Dac();
  Start(Program());
  LoadPicture("ANYTHING ELSE AT ALL", 5, 0, 0, 98, 121, 2, 255);
  EXPECT_EQ(Memory(), first);
  const std::vector<pc::DacColor> dac = Dac();
  for (int e = 0; e < 256; ++e) EXPECT_TRUE(Equal(dac[e], first_dac[e])) << e;
}

TEST_F(PictureLoaderTest, HeapAndFileAreGivenBack) {
  Start(Program());
  // Measured after Start, so the shadow palette's own block is in both counts. Three loads follow,
  // the last record among them, and anything kept by one of them would show.
  const size_t bytes_before = machine_->heap().bytes_in_use();
  const size_t blocks_before = machine_->heap().block_count();
  for (uint8_t index : {0, 21, 23}) LoadPicture("", index, 0, 0, 0, 255, 2, 255);
  EXPECT_EQ(machine_->heap().bytes_in_use(), bytes_before);
  EXPECT_EQ(machine_->heap().block_count(), blocks_before);
  EXPECT_EQ(machine_->dos().open_file_count(), 0);
}

TEST_F(PictureLoaderTest, MissingProgramFileDrawsNothing) {
  Start(*dir_ / "no-such-program");
  const std::vector<uint8_t> before = Memory();
  const size_t heap_before = machine_->heap().bytes_in_use();
  LoadPicture("", 0, 0, 0, 0, 255, 2, 255);
  ExpectMemory(before);
  for (const pc::DacColor& color : Dac()) ASSERT_TRUE(Equal(color, kSentinel));
  for (int i = 0; i < 768; ++i) ASSERT_EQ(ShadowPalette[i], kShadowSentinel);
  EXPECT_EQ(machine_->heap().bytes_in_use(), heap_before);
}

// Where the file holds no such record the buffers stay zero: a black palette range and a
// picture of colour 0.
TEST_F(PictureLoaderTest, BeyondTheFileTheBuffersStayZero) {
  struct Case {
    const char* file;
    uint8_t index;
  };
  // Record numbers run from 0 to 23, so 24 is the first past the end of the full store and 255 the
  // largest the argument can hold.
  const Case kCases[] = {
      {"short.exe", 0}, {"short.exe", 23}, {"program.exe", 24}, {"program.exe", 255}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.file << " record " << int{c.index});
    Start(*dir_ / c.file);
    std::vector<uint8_t> expected = Memory();
    // Colour 0 is not the transparent 255, so all 64,000 pixels are expected to be overwritten,
    // unlike with a missing file, where memory stays as it was.
    Draw(expected, PictureRecord{}, 0, 0, 0, 255);
    LoadPicture("", c.index, 0, 0, 10, 20, 2, 255);
    ExpectMemory(expected);
    const std::vector<pc::DacColor> dac = Dac();
    for (int e = 0; e < 256; ++e) {
      const bool in_range = e >= 10 && e <= 20;
      ASSERT_TRUE(Equal(dac[e], in_range ? pc::DacColor{0, 0, 0} : kSentinel)) << e;
      ASSERT_EQ(ShadowPalette[3 * e], in_range ? 0 : kShadowSentinel) << e;
    }
    // The file must be closed even when the record could not be read.
    EXPECT_EQ(machine_->dos().open_file_count(), 0);
  }
}

}  // namespace
