// Palette PNG writing through libpng's simplified API, which keeps the indices and the
// colour map as given, and reading through the classic API, which alone reports a file's
// own colour type and palette instead of converting it.
#include "store_png.h"

#include "host/files/output_file.h"
#include "host/session/stop_signals.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <memory>
#include <vector>

namespace store {
namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

std::string ColorTypeName(int color_type) {
  switch (color_type) {
    case PNG_COLOR_TYPE_GRAY:
      return "greyscale";
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      return "greyscale with alpha";
    case PNG_COLOR_TYPE_RGB:
      return "RGB";
    case PNG_COLOR_TYPE_RGB_ALPHA:
      return "RGBA";
    default:
      return "colour type " + std::to_string(color_type);
  }
}

struct ReadResult {
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  int color_type = 0;
  int bit_depth = 0;
  std::vector<png_color> palette;
};

// libpng's own handlers would print to stderr; these keep the message for the one line
// the tool prints and stay quiet about warnings.
void OnPngError(png_structp png, png_const_charp text) {
  *static_cast<std::string*>(png_get_error_ptr(png)) = text;
  png_longjmp(png, 1);
}
void OnPngWarning(png_structp, png_const_charp) {}

// libpng reports errors by longjmp to the setjmp in here; the only objects alive across
// it are the ones created before setjmp, so no destructor is skipped.
bool ReadPalettePng(std::FILE* file, driver::PictureRecord& record, ReadResult& result,
                    std::string& message) {
  png_structp png =
      png_create_read_struct(PNG_LIBPNG_VER_STRING, &message, OnPngError, OnPngWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    message = "out of memory";
    return false;
  }
  std::vector<png_bytep> rows(driver::kPictureHeight);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    if (message.empty()) message = "not a valid PNG file";
    return false;
  }
  png_init_io(png, file);
  png_read_info(png, info);
  result.width = png_get_image_width(png, info);
  result.height = png_get_image_height(png, info);
  result.color_type = png_get_color_type(png, info);
  result.bit_depth = png_get_bit_depth(png, info);
  if (result.color_type != PNG_COLOR_TYPE_PALETTE) {
    message = "not a palette PNG (" + ColorTypeName(result.color_type) + ")";
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  if (result.width != driver::kPictureWidth || result.height != driver::kPictureHeight) {
    message = "the picture is " + std::to_string(result.width) + "x" +
              std::to_string(result.height) + ", not 320x200";
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_colorp colors = nullptr;
  int color_count = 0;
  if (png_get_PLTE(png, info, &colors, &color_count) == PNG_INFO_PLTE) {
    result.palette.assign(colors, colors + color_count);
  }
  // Depths below 8 become one index per byte.
  png_set_packing(png);
  png_read_update_info(png, info);
  for (int y = 0; y < driver::kPictureHeight; ++y) {
    rows[y] = &record.pixels[static_cast<size_t>(y) * driver::kPictureWidth];
  }
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

}  // namespace

bool WriteRecordPng(const std::filesystem::path& path, const driver::PictureRecord& record,
                    std::string& message) {
  std::vector<uint8_t> colormap(3 * 256);
  for (size_t i = 0; i < colormap.size(); ++i) colormap[i] = Expand6To8(record.palette[i]);
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = driver::kPictureWidth;
  image.height = driver::kPictureHeight;
  image.format = PNG_FORMAT_RGB_COLORMAP;
  image.colormap_entries = 256;
  // An OutputFile: a failed or interrupted write leaves an existing file as it was.
  host::OutputFile file;
  if (!file.Open(path, "quirn-store")) {
    message = file.error().substr(std::string("quirn-store: ").size());
    return false;
  }
  if (!png_image_write_to_stdio(&image, file.stream(), 0, record.pixels.data(),
                                driver::kPictureWidth, colormap.data())) {
    file.Fail(std::string("cannot write: ") + image.message);
    png_image_free(&image);
  }
  if (host::StopSignalled() || !file.Commit()) {
    file.Abandon();
    message = file.error().empty() ? path.string() + ": interrupted; not written"
                                   : file.error().substr(std::string("quirn-store: ").size());
    return false;
  }
  return true;
}

std::optional<driver::PictureRecord> ReadRecordPng(const std::filesystem::path& path,
                                                   std::string& message) {
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) {
    message = "cannot open " + path.string();
    return std::nullopt;
  }
  uint8_t signature[8] = {};
  if (std::fread(signature, 1, sizeof signature, file.get()) != sizeof signature ||
      png_sig_cmp(signature, 0, sizeof signature) != 0) {
    message = path.string() + " is not a PNG file";
    return std::nullopt;
  }
  std::rewind(file.get());
  auto record = std::make_unique<driver::PictureRecord>();
  ReadResult result;
  std::string reason;
  if (!ReadPalettePng(file.get(), *record, result, reason)) {
    message = path.string() + ": " + reason;
    return std::nullopt;
  }
  for (size_t i = 0; i < result.palette.size() && i < 256; ++i) {
    record->palette[3 * i] = Reduce8To6(result.palette[i].red);
    record->palette[3 * i + 1] = Reduce8To6(result.palette[i].green);
    record->palette[3 * i + 2] = Reduce8To6(result.palette[i].blue);
  }
  return *record;
}

}  // namespace store
