// FourPicturePart: four animation frames in the four Mode-X pages, played back and forth
// by flipping the shown page between a fade in and a fade out; nothing is drawn while it
// plays.
#pragma once

#include <array>
#include <cstdint>

void FourPicturePart();

// The shown pages in playback order, played cyclically: forwards and back again.
extern const std::array<uint16_t, 6> FourPicturePageSequence;
constexpr int kFourPictureSteps = 150;
constexpr uint32_t kFourPictureStepMs = 50;

// The page shown at playback step n (1..150).
uint16_t FourPicturePageAtStep(int n);
