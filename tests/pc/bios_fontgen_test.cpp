// The ROM font generator as the build runs it: on Debian's console fonts it succeeds, and a
// font set that lacks a code page 437 glyph fails the build, naming the character.
#include <gtest/gtest.h>
#include <zlib.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Each test runs the built generator as a child process on a directory of gzipped PSF fonts and
// judges it by its exit code, its captured error text and the C++ source it writes. The helpers
// unpack a console font, change its bytes in memory and pack it again into the fixture's own
// directory, so the installed fonts are only read. A test that damages a font first copies in the
// whole real set, so the damaged file is the one difference from a run that succeeds.
const fs::path kConsoleFonts = "/usr/share/consolefonts";
const char* const kFontFiles[] = {"default8x16.psf.gz", "cp865-8x8.psf.gz", "lat1-08.psf.gz"};

// A file that can't be opened gives an empty vector. gzread returns 0 at the end and -1 on an
// error, and either ends the loop.
std::vector<uint8_t> ReadGzip(const fs::path& path) {
  std::vector<uint8_t> bytes;
  gzFile file = gzopen(path.c_str(), "rb");
  if (file == nullptr) return bytes;
  uint8_t chunk[4096];
  int count = 0;
  while ((count = gzread(file, chunk, sizeof chunk)) > 0)
    bytes.insert(bytes.end(), chunk, chunk + count);
  gzclose(file);
  return bytes;
}

void WriteGzip(const fs::path& path, const std::vector<uint8_t>& bytes) {
  gzFile file = gzopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(gzwrite(file, bytes.data(), static_cast<unsigned>(bytes.size())),
            static_cast<int>(bytes.size()));
  gzclose(file);
}

// Drops `code_point` from a PSF1 font's Unicode table, so no glyph draws it any more.
std::vector<uint8_t> WithoutCodePoint(const std::vector<uint8_t>& psf1, uint16_t code_point) {
  // Bit 0 of the PSF1 mode byte selects 512 glyphs. The header is 4 bytes and byte 3 is the bytes
  // per glyph, so with 256 glyphs of 16 rows the Unicode table starts at 4 + 4096 = 4100.
  const size_t glyphs = (psf1[2] & 1) ? 512 : 256;
  const size_t table = 4 + glyphs * psf1[3];
  std::vector<uint8_t> out(psf1.begin(), psf1.begin() + static_cast<std::ptrdiff_t>(table));
  for (size_t at = table; at + 1 < psf1.size(); at += 2) {
    // Only the matching two-byte entries go. The 0xFFFF terminators stay, one per glyph, or every
    // later list would belong to the wrong glyph.
    if ((psf1[at] | psf1[at + 1] << 8) == code_point) continue;
    out.push_back(psf1[at]);
    out.push_back(psf1[at + 1]);
  }
  return out;
}

// Three bytes are enough, since the callers pass 16-bit table values: U+2302 becomes E2 8C 82.
void AppendUtf8(std::vector<uint8_t>& out, uint32_t code_point) {
  if (code_point < 0x80) {
    out.push_back(static_cast<uint8_t>(code_point));
  } else if (code_point < 0x800) {
    out.push_back(static_cast<uint8_t>(0xC0 | code_point >> 6));
    out.push_back(static_cast<uint8_t>(0x80 | (code_point & 0x3F)));
  } else {
    out.push_back(static_cast<uint8_t>(0xE0 | code_point >> 12));
    out.push_back(static_cast<uint8_t>(0x80 | (code_point >> 6 & 0x3F)));
    out.push_back(static_cast<uint8_t>(0x80 | (code_point & 0x3F)));
  }
}

void AppendLe32(std::vector<uint8_t>& out, uint32_t value) {
  // Low byte first, whatever the host's byte order: 0x864AB572 is written as 72 B5 4A 86.
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// The same 256-glyph PSF1 font in PSF2 form: a 32-byte header and a UTF-8 Unicode table.
std::vector<uint8_t> AsPsf2(const std::vector<uint8_t>& psf1) {
  const uint32_t height = psf1[3];
  std::vector<uint8_t> out;
  // In order: magic, version, header size, flags (1 = has a Unicode table), glyph count, bytes per
  // glyph, height, width. Glyphs 8 pixels wide take one byte per row, so the bytes per glyph equal
  // the height.
  for (uint32_t word : {0x864AB572u, 0u, 32u, 1u, 256u, height, height, 8u}) AppendLe32(out, word);
  const size_t table = 4 + 256 * height;
  out.insert(out.end(), psf1.begin() + 4, psf1.begin() + static_cast<std::ptrdiff_t>(table));
  for (size_t at = table; at + 1 < psf1.size(); at += 2) {
    const uint16_t value = static_cast<uint16_t>(psf1[at] | psf1[at + 1] << 8);
    // The PSF1 markers for the end of a glyph's list and the start of a sequence become single
    // bytes that never occur in UTF-8. They must be caught before the encoder, which would turn
    // them into ordinary three-byte characters.
    if (value == 0xFFFF) {
      out.push_back(0xFF);
    } else if (value == 0xFFFE) {
      out.push_back(0xFE);
    } else {
      AppendUtf8(out, value);
    }
  }
  return out;
}

std::string ReadText(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

struct RunResult {
  int exit_code = -1;
  std::string errors;
};

class FontgenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test name in the path keeps tests apart, and clearing the directory first removes what
    // an interrupted run left behind.
    dir_ =
        fs::temp_directory_path() /
        ("quirn-fontgen-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
         "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "fonts");
  }
  void TearDown() override { fs::remove_all(dir_); }

  void CopyRealFonts() {
    for (const char* name : kFontFiles) {
      // Overwriting lets a test call this again to undo the damage of its previous case.
      fs::copy_file(kConsoleFonts / name, dir_ / "fonts" / name,
                    fs::copy_options::overwrite_existing);
    }
  }

  RunResult Run(const fs::path& fonts) {
    const fs::path tool = fs::path(QUIRN_BUILD_DIR) / "quirn-fontgen";
    const fs::path errors = dir_ / "errors.txt";
    // The quotes keep paths with spaces whole in the shell, and 2> empties errors.txt at each run,
    // so the text read back belongs to the latest run alone.
    const std::string command = "'" + tool.string() + "' '" + fonts.string() + "' '" +
                                (dir_ / "out.cpp").string() + "' 2>'" + errors.string() + "'";
    RunResult result;
    const int status = std::system(command.c_str());
    // std::system returns a wait status, not an exit code. A tool killed by a signal gives -1,
    // which matches neither the 0 nor the 1 the tests expect.
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.errors = ReadText(errors);
    return result;
  }

  fs::path dir_;
};

TEST_F(FontgenTest, BuildsBothFontsFromTheConsoleFonts) {
  const RunResult result = Run(kConsoleFonts);
  ASSERT_EQ(result.exit_code, 0) << result.errors;
  const std::string text = ReadText(dir_ / "out.cpp");
  EXPECT_NE(text.find("const uint8_t kRomFont8x16[256 * 16] = {"), std::string::npos);
  EXPECT_NE(text.find("const uint8_t kRomFont8x8[256 * 8] = {"), std::string::npos);
  EXPECT_NE(text.find("namespace pc"), std::string::npos);
}

TEST_F(FontgenTest, ReadsPsf2FontsLikeTheirPsf1Originals) {
  ASSERT_EQ(Run(kConsoleFonts).exit_code, 0);
  // Read before the second run, which writes to the same out.cpp.
  const std::string from_psf1 = ReadText(dir_ / "out.cpp");
  CopyRealFonts();
  // The cp865 font stays PSF1, so the second run also mixes both formats.
  for (const char* name : {"default8x16.psf.gz", "lat1-08.psf.gz"}) {
    WriteGzip(dir_ / "fonts" / name, AsPsf2(ReadGzip(kConsoleFonts / name)));
  }
  const RunResult result = Run(dir_ / "fonts");
  ASSERT_EQ(result.exit_code, 0) << result.errors;
  EXPECT_EQ(ReadText(dir_ / "out.cpp"), from_psf1);
}

TEST_F(FontgenTest, MissingGlyphFailsNamingTheCharacter) {
  struct Case {
    const char* font;
    uint16_t code_point;
    const char* message;
  };
  const Case kCases[] = {
      {"default8x16.psf.gz", 0x2302,
       "default8x16.psf.gz: no glyph for U+2302 (code page 437 character 7Fh)"},
      {"default8x16.psf.gz", 0x263A, "no glyph for U+263A (code page 437 character 01h)"},
      {"default8x16.psf.gz", 0x00A0, "no glyph for U+00A0 (code page 437 character FFh)"},
      {"lat1-08.psf.gz", 0x00A5,
       "lat1-08.psf.gz: no glyph for U+00A5 (code page 437 character 9Dh)"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.message);
    CopyRealFonts();
    WriteGzip(dir_ / "fonts" / c.font,
              WithoutCodePoint(ReadGzip(kConsoleFonts / c.font), c.code_point));
    const RunResult result = Run(dir_ / "fonts");
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_NE(result.errors.find(c.message), std::string::npos) << result.errors;
    // The directory starts without out.cpp and no case here succeeds, so the file could only come
    // from a failing run.
    EXPECT_FALSE(fs::exists(dir_ / "out.cpp"));
  }
}

TEST_F(FontgenTest, MissingOrBrokenFontFileFails) {
  CopyRealFonts();
  fs::remove(dir_ / "fonts" / "cp865-8x8.psf.gz");
  RunResult result = Run(dir_ / "fonts");
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_NE(result.errors.find("cp865-8x8.psf.gz"), std::string::npos) << result.errors;

  // Puts back the font removed above, leaving the truncated one as the only fault.
  CopyRealFonts();
  std::vector<uint8_t> truncated = ReadGzip(kConsoleFonts / "default8x16.psf.gz");
  // That leaves 996 bytes after the header, while even 256 glyphs of 16 bytes need 4,096.
  truncated.resize(1000);
  WriteGzip(dir_ / "fonts" / "default8x16.psf.gz", truncated);
  result = Run(dir_ / "fonts");
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_NE(result.errors.find("truncated glyph data"), std::string::npos) << result.errors;
}

}  // namespace
