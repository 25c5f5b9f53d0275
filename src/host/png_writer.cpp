// PNG output through libpng's simplified writer.
#include "host/png_writer.h"

#include <png.h>

#include <cstdint>
#include <vector>

namespace host {

// Unpacks each 0xRRGGBB pixel word into three bytes and has libpng write them as an 8-bit RGB
// file. A frame with no area or too few pixels is refused before the file is touched; a failure
// returns false with the reason in error.
bool WritePng(const std::filesystem::path& path, const pc::Frame& frame, std::string& error) {
  const size_t pixel_count = static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height);
  if (frame.width <= 0 || frame.height <= 0 || frame.pixels.size() < pixel_count) {
    error = "no picture to write";
    return false;
  }
  std::vector<uint8_t> rgb(pixel_count * 3);
  for (size_t i = 0; i < pixel_count; ++i) {
    const uint32_t pixel = frame.pixels[i];
    // 0x123456 gives the bytes 0x12, 0x34, 0x56; the top byte is dropped.
    rgb[3 * i] = static_cast<uint8_t>(pixel >> 16);
    rgb[3 * i + 1] = static_cast<uint8_t>(pixel >> 8);
    rgb[3 * i + 2] = static_cast<uint8_t>(pixel);
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(frame.width);
  image.height = static_cast<png_uint_32>(frame.height);
  image.format = PNG_FORMAT_RGB;
  // Stride 0 tells libpng the rows are packed, width * 3 bytes each.
  if (!png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr)) {
    error = image.message[0] != '\0' ? image.message : "cannot write";
    png_image_free(&image);
    return false;
  }
  return true;
}

}  // namespace host
