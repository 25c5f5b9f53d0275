// PNG writing through libpng's simplified API: palette images keep their indices and the
// colour map as given; RGB images for previews.
#include <png.h>

#include "forge/raster/raster.h"

namespace forge::raster {

// Writes pixel buffers to PNG files through libpng's png_image interface. Both writers check
// buffer sizes first, since libpng gets bare pointers, then describe the image and write it in one
// call; on failure they fill message and return false, and on success they leave message
// untouched. WriteRecordPng hands a record's pixels and palette to the indexed writer, so the same
// size check applies to it.
bool WriteIndexedPng(const std::filesystem::path& path, int width, int height,
                     std::span<const uint8_t> pixels, std::span<const uint8_t> palette_6bit,
                     std::string& message) {
  if (pixels.size() != static_cast<size_t>(width) * height || palette_6bit.size() != 768) {
    message = "cannot write " + path.string() + ": wrong buffer size";
    return false;
  }
  std::vector<uint8_t> colormap(768);
  for (size_t i = 0; i < colormap.size(); ++i) {
    const uint8_t c = palette_6bit[i] & 63;
    // Repeating the top two bits at the bottom spreads 0..63 over the full 0..255: 63 gives 252 |
    // 3 = 255 and 32 gives 128 | 2 = 130.
    colormap[i] = static_cast<uint8_t>((c << 2) | (c >> 4));
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB_COLORMAP;
  image.colormap_entries = 256;
  // Rows are packed without padding, so the stride equals the width; the 0 asks for no conversion
  // to 8 bits.
  if (!png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), width, colormap.data())) {
    message = "cannot write " + path.string() + ": " + image.message;
    png_image_free(&image);
    return false;
  }
  return true;
}

bool WriteRgbPng(const std::filesystem::path& path, int width, int height,
                 std::span<const uint8_t> rgb, std::string& message) {
  if (rgb.size() != static_cast<size_t>(width) * height * 3) {
    message = "cannot write " + path.string() + ": wrong buffer size";
    return false;
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB;
  // The stride counts components, not pixels, hence three per pixel; this format has no colour map
  // to pass.
  if (!png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), width * 3, nullptr)) {
    message = "cannot write " + path.string() + ": " + image.message;
    png_image_free(&image);
    return false;
  }
  return true;
}

bool WriteRecordPng(const std::filesystem::path& path, const driver::PictureRecord& record,
                    std::string& message) {
  return WriteIndexedPng(path, driver::kPictureWidth, driver::kPictureHeight, record.pixels,
                         record.palette, message);
}

}  // namespace forge::raster
