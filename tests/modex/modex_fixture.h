// Shared test set-up for the Mode-X layer: a fresh instant-cost machine made current, the
// layer's state reset, and a byte-exact model of the four planes that tests change the way
// the operation under test should, then compare with the card.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "modex/modex.h"
#include "modex/mx_state.h"
#include "pc/machine.h"

namespace modex_test {

inline pc::MachineConfig InstantConfig() {
  pc::MachineConfig config;
  config.profile = pc::CostProfileId::kInstant;
  return config;
}

// All 256 KB of video memory, plane-major, addressed like the layer addresses it.
class VideoImage {
 public:
  explicit VideoImage(const pc::Vga& vga) : bytes_(4 * 65536) {
    for (int plane = 0; plane < 4; ++plane) {
      for (uint32_t address = 0; address < 65536; ++address) {
        bytes_[plane * 65536 + address] = vga.PlaneByte(plane, static_cast<uint16_t>(address));
      }
    }
  }
  uint8_t& Pixel(uint16_t page, uint16_t x, uint16_t y) {
    const uint16_t offset =
        static_cast<uint16_t>(g_mx.PageOffset[page] + y * g_mx.BytesPerLine + x / 4);
    return bytes_[(x & 3) * 65536 + offset];
  }
  uint8_t Pixel(uint16_t page, uint16_t x, uint16_t y) const {
    return const_cast<VideoImage*>(this)->Pixel(page, x, y);
  }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

// A value for every pixel that differs between neighbours in x and y and is never 0.
inline uint8_t Pattern(uint16_t x, uint16_t y) {
  return static_cast<uint8_t>((x * 7 + y * 13) % 255 + 1);
}

class ModexTest : public ::testing::Test {
 protected:
  ModexTest() : machine_(InstantConfig()), current_(machine_) { MxResetState(); }
  ~ModexTest() override { MxResetState(); }

  pc::Vga& vga() { return machine_.vga(); }

  // Reads a pixel straight from the planes, without the layer.
  uint8_t Pixel(uint16_t page, uint16_t x, uint16_t y) {
    const uint16_t offset =
        static_cast<uint16_t>(g_mx.PageOffset[page] + y * g_mx.BytesPerLine + x / 4);
    return vga().PlaneByte(x & 3, offset);
  }
  void SetPixel(uint16_t page, uint16_t x, uint16_t y, uint8_t color) {
    const uint16_t offset =
        static_cast<uint16_t>(g_mx.PageOffset[page] + y * g_mx.BytesPerLine + x / 4);
    vga().SetPlaneByte(x & 3, offset, color);
  }
  // Every pixel of page (width x height of the virtual screen) gets Pattern(x, y) + salt.
  void FillPattern(uint16_t page, uint16_t width, uint16_t height, uint8_t salt = 0) {
    for (uint16_t y = 0; y < height; ++y) {
      for (uint16_t x = 0; x < width; ++x) {
        SetPixel(page, x, y, static_cast<uint8_t>(Pattern(x, y) + salt));
      }
    }
  }
  VideoImage Snapshot() { return VideoImage(vga()); }
  // The card's memory equals the model; reports the first differing byte.
  void ExpectVideo(const VideoImage& expected) {
    const VideoImage actual = Snapshot();
    for (size_t i = 0; i < expected.bytes().size(); ++i) {
      if (expected.bytes()[i] != actual.bytes()[i]) {
        ADD_FAILURE() << "plane " << i / 65536 << " offset " << i % 65536 << ": expected "
                      << int{expected.bytes()[i]} << ", got " << int{actual.bytes()[i]};
        return;
      }
    }
  }

  pc::Machine machine_;
  pc::ScopedCurrentMachine current_;
};

}  // namespace modex_test
