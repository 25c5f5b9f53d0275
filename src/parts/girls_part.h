// GirlsPart: the fifth module starts, a full-screen picture fades in and a red, white and
// blue flag waves over it, each column riding a travelling sine wave while the slant
// swings with the wind; 250 frames or a key, then the whole palette fades out.
#pragma once

#include <cstdint>

void GirlsPart();

constexpr int16_t kFlagColumns = 161;  // columns j = 0..160
constexpr int16_t kGirlsFrames = 250;

// Where column j of the flag starts in a frame with wave angle w and slant s: x is its
// left screen column, t its top row.
struct FlagColumn {
  int16_t x;
  int16_t t;
};
FlagColumn FlagColumnAt(int16_t w, int16_t j, int8_t s);

// The wind after one frame: s moves by Step, and Step turns round once s is below -20 or
// 20 or more, so s swings between -21 and 20.
void StepFlagSlant(int8_t& s, int8_t& Step);
