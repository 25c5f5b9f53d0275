// PNG output through libpng. Recording writes many frames, so the encoder is set for
// speed: each row chooses only between the Sub and Up filters (the full five-way search
// costs more than the compression itself and gains nothing on flat demo pictures).
#include "host/files/png_writer.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace host {
namespace {

constexpr int kZlibLevel = 6;

struct ErrorText {
  char text[256];
};

void OnPngError(png_structp png, png_const_charp message) {
  auto* error = static_cast<ErrorText*>(png_get_error_ptr(png));
  std::snprintf(error->text, sizeof error->text, "%s", message);
  png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

// Encodes rows into file. Nothing with a destructor lives here: libpng reports errors by
// longjmp back to the setjmp below.
bool EncodeRgb(std::FILE* file, int width, int height, png_bytep* rows, ErrorText& error) {
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, OnPngError, OnPngWarning);
  if (png == nullptr) {
    std::snprintf(error.text, sizeof error.text, "out of memory");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB | PNG_FILTER_UP);
  png_set_compression_level(png, kZlibLevel);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE,
               PNG_FILTER_TYPE_BASE);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool WritePng(const std::filesystem::path& path, const pc::Frame& frame, std::string& error,
              Existing existing) {
  const size_t pixel_count = static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height);
  if (frame.width <= 0 || frame.height <= 0 || frame.pixels.size() < pixel_count) {
    error = "no picture to write";
    return false;
  }
  std::vector<uint8_t> rgb(pixel_count * 3);
  for (size_t i = 0; i < pixel_count; ++i) {
    const uint32_t pixel = frame.pixels[i];
    rgb[3 * i] = static_cast<uint8_t>(pixel >> 16);
    rgb[3 * i + 1] = static_cast<uint8_t>(pixel >> 8);
    rgb[3 * i + 2] = static_cast<uint8_t>(pixel);
  }
  std::vector<png_bytep> rows(static_cast<size_t>(frame.height));
  for (int y = 0; y < frame.height; ++y) {
    rows[static_cast<size_t>(y)] = rgb.data() + static_cast<size_t>(y) * frame.width * 3;
  }
  OutputFile file;
  if (!file.Open(path, "png", existing)) {
    error = file.reason();
    return false;
  }
  ErrorText png_error{};
  if (!EncodeRgb(file.stream(), frame.width, frame.height, rows.data(), png_error)) {
    file.Fail(png_error.text);
  }
  if (!file.Commit()) {
    error = file.reason();
    return false;
  }
  return true;
}

}  // namespace host
