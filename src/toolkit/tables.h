// The constant tables several parts share — the trigonometry table, the font shade
// colours, the ring shade steps and the layer masks — and four small integer functions.
#pragma once

#include <array>
#include <cstdint>

// One degree of the trigonometry table: cos and sin scaled by 1,000,000 and rounded to
// the nearest integer, and the next degree (k + 1, 0 after 360).
struct TrigRecord {
  int32_t Cos;
  int32_t Sin;
  int32_t Next;
};

// Indexed by whole degrees 0..360; record 360 repeats record 0.
extern const std::array<TrigRecord, 361> TrigTable;

// A full palette (256 x R, G, B) that is black except for the red font shades in entries
// 240..244 (63, 50, 38, 26, 14); entry 245 is black.
extern const std::array<uint8_t, 768> FontShadePalette;

// Angle to shade step: entry 0 is 0, entry n >= 1 is 1 + min(m, 36 - m), m = (n - 1) mod 36.
// Users take entry base + angle div 10 with base 0 or 36.
extern const std::array<uint8_t, 73> RingShadeTable;

// Row k - 1 holds, ascending, the eight 4-bit masks with bit k - 1 set: lighting the
// colours base + mask of one row shows layer k of a layered picture alone.
extern const std::array<std::array<uint8_t, 8>, 4> LayerMaskTable;

constexpr int16_t MinInt(int16_t A, int16_t B) {
  return A < B ? A : B;
}
constexpr int16_t MaxInt(int16_t A, int16_t B) {
  return A > B ? A : B;
}
// Subtracts once: 46..90 become 1..45.
constexpr int16_t Wrap45(int16_t V) {
  return V > 45 ? static_cast<int16_t>(V - 45) : V;
}
// Subtracts once: 360..719 become 0..359.
constexpr int16_t WrapDegrees(int16_t A) {
  return A >= 360 ? static_cast<int16_t>(A - 360) : A;
}
