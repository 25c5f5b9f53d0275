// The vocabulary of the record checks: a collector of one record's faults with tests over
// regions of pixels, palette entries and layer masks, each fault named after its record.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

#include "forge/constraints.h"

namespace forge::rules {

using driver::PictureRecord;
constexpr int kW = driver::kPictureWidth;
constexpr int kH = driver::kPictureHeight;

inline std::string Format(const char* fmt, auto... args) {
  char text[256];
  std::snprintf(text, sizeof text, fmt, args...);
  return text;
}

// Collects the faults of one record, each prefixed with the record's index.
class Rules {
 public:
  Rules(int index, const PictureRecord& record) : index_(index), record_(record) {}

  void Fail(const std::string& rule) { faults_.push_back(Format("record %d: ", index_) + rule); }

  // Every pixel in columns x0..x1, rows y0..y1 satisfies `ok`; `what` describes the rule.
  void Pixels(int x0, int y0, int x1, int y1, const std::function<bool(int)>& ok,
              const char* what) {
    for (int y = y0; y <= y1; ++y) {
      for (int x = x0; x <= x1; ++x) {
        const int v = record_.Pixel(x, y);
        if (!ok(v)) {
          Fail(Format("%s: value %d at (%d, %d)", what, v, x, y));
          return;
        }
      }
    }
  }
  void Everywhere(const std::function<bool(int)>& ok, const char* what) {
    Pixels(0, 0, kW - 1, kH - 1, ok, what);
  }
  // How many pixels of the region satisfy `pred`.
  int Count(int x0, int y0, int x1, int y1, const std::function<bool(int)>& pred) const {
    int n = 0;
    for (int y = y0; y <= y1; ++y) {
      for (int x = x0; x <= x1; ++x) n += pred(record_.Pixel(x, y));
    }
    return n;
  }
  bool EntryBlack(int entry) const {
    return record_.palette[3 * entry] == 0 && record_.palette[3 * entry + 1] == 0 &&
           record_.palette[3 * entry + 2] == 0;
  }
  void Black(int entry, const char* why) {
    if (!EntryBlack(entry)) Fail(Format("palette entry %d must be black (%s)", entry, why));
  }
  void Unused(int value, const char* why) {
    if (Count(0, 0, kW - 1, kH - 1, [&](int v) { return v == value; }) > 0) {
      Fail(Format("colour %d must not be used (%s)", value, why));
    }
  }
  // A real picture, not a fill: at least `n` distinct values.
  void Distinct(int n) {
    std::array<bool, 256> seen{};
    for (uint8_t v : record_.pixels) seen[v] = true;
    const int distinct = static_cast<int>(std::count(seen.begin(), seen.end(), true));
    if (distinct < n) Fail(Format("only %d distinct colours, a picture needs %d", distinct, n));
  }
  // The palette fits a 6-bit DAC.
  void SixBit() {
    for (size_t i = 0; i < record_.palette.size(); ++i) {
      if (record_.palette[i] > 63) {
        Fail(Format("palette entry %d has a component above 63", static_cast<int>(i / 3)));
        return;
      }
    }
  }
  // The 4-bit layer masks of value base + m: each layer covers at least min_pixels.
  void Layers(int base, int min_pixels, const char* what) {
    for (int bit = 0; bit < 4; ++bit) {
      const int n = Count(0, 0, kW - 1, kH - 1, [&](int v) {
        return v > base && v <= base + 15 && ((v - base) >> bit & 1);
      });
      if (n < min_pixels) {
        Fail(Format("%s %d covers only %d pixels, too little to read", what, bit, n));
      }
    }
  }
  // Luminance (0..1) of a pixel through the palette.
  float Luma(int x, int y) const {
    const int v = record_.Pixel(x, y);
    return (0.30f * record_.palette[3 * v] + 0.59f * record_.palette[3 * v + 1] +
            0.11f * record_.palette[3 * v + 2]) /
           63.0f;
  }
  const PictureRecord& record() const { return record_; }
  Faults Take() { return std::move(faults_); }

 private:
  int index_;
  const PictureRecord& record_;
  Faults faults_;
};

inline auto In(int lo, int hi) {
  return [=](int v) { return v >= lo && v <= hi; };
}

inline bool SamePalette(const PictureRecord& a, const PictureRecord& b) {
  return a.palette == b.palette;
}

}  // namespace forge::rules
