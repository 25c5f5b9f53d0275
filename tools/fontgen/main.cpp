// quirn-fontgen FONTS_DIR OUT.cpp: builds the PC's ROM fonts from Debian's console-data
// fonts and writes them as C++ source. Any missing glyph fails with a message and exit 1.
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "gzip_file.h"
#include "psf_font.h"
#include "rom_font_builder.h"
#include "source_writer.h"

namespace {

// Loads three gzipped console fonts from one directory, composes an 8x16 and an 8x8 font from
// them, and writes both out as one source file. Loading, building and writing each report their
// own failure on stderr and return 1 before the next stage begins, so nothing is written unless
// both fonts were built. A wrong argument count returns 2.
constexpr const char* kFont8x16File = "default8x16.psf.gz";
constexpr const char* kFont8x8File = "cp865-8x8.psf.gz";
constexpr const char* kFont8x8PatchFile = "lat1-08.psf.gz";

// Unzips and parses one font. Both steps report through the same string, and the message names the
// full path, so the caller need only test for an empty result.
std::optional<fontgen::PsfFont> LoadFont(const std::string& dir, const std::string& name) {
  const std::string path = dir + "/" + name;
  std::string error;
  const std::optional<std::vector<uint8_t>> bytes = fontgen::ReadGzipFile(path, &error);
  if (!bytes) {
    std::fprintf(stderr, "quirn-fontgen: %s: %s\n", path.c_str(), error.c_str());
    return std::nullopt;
  }
  std::optional<fontgen::PsfFont> font = fontgen::ParsePsf(*bytes, &error);
  if (!font) std::fprintf(stderr, "quirn-fontgen: %s: %s\n", path.c_str(), error.c_str());
  return font;
}

// The builders end each of their messages with a newline, so the format adds none.
void ReportMissing(const std::string& errors) {
  std::fprintf(stderr, "quirn-fontgen: cannot build the ROM fonts:\n%s", errors.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: quirn-fontgen FONTS_DIR OUT.cpp\n");
    return 2;
  }
  const std::string dir = argv[1];
  const std::string out_path = argv[2];

  const std::optional<fontgen::PsfFont> font_16 = LoadFont(dir, kFont8x16File);
  const std::optional<fontgen::PsfFont> font_8 = LoadFont(dir, kFont8x8File);
  const std::optional<fontgen::PsfFont> patch_8 = LoadFont(dir, kFont8x8PatchFile);
  // Tested only after all three loads, so one run names every font that failed.
  if (!font_16 || !font_8 || !patch_8) return 1;

  auto font_8x16 = std::make_unique<fontgen::Font8x16>();
  auto font_8x8 = std::make_unique<fontgen::Font8x8>();
  std::string errors;
  if (!fontgen::BuildFont8x16(*font_16, kFont8x16File, font_8x16.get(), &errors)) {
    ReportMissing(errors);
    return 1;
  }
  if (!fontgen::BuildFont8x8(*font_8, kFont8x8File, *patch_8, kFont8x8PatchFile, font_8x8.get(),
                             &errors)) {
    ReportMissing(errors);
    return 1;
  }
  if (!fontgen::WriteFileAtomically(out_path, fontgen::RomFontSource(*font_8x16, *font_8x8),
                                    &errors)) {
    std::fprintf(stderr, "quirn-fontgen: %s\n", errors.c_str());
    return 1;
  }
  return 0;
}
