// The window's picture under a virtual X display (whose OpenGL is Mesa's software
// rasteriser): the opening size per aspect and scale, OpenGL only for crt there, the present
// mode's swap interval, the CPU scaler's picture and bars in the window surface, and the
// one line about crt when OpenGL cannot be loaded at all. Skipped without Xvfb.
#include "host/window/video_output.h"
#include "host/window/library_allocations.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "../support/virtual_display.h"

namespace host {
namespace {

constexpr uint32_t kColour = 0x336699;

pc::Frame Flat(int width, int height) {
  pc::Frame frame;
  frame.width = width;
  frame.height = height;
  frame.pixels.assign(static_cast<size_t>(width) * height, kColour);
  return frame;
}

// Points SDL's OpenGL library (newer and older variable name) at a missing file for its
// lifetime: no OpenGL at all.
struct NoOpenGl {
  NoOpenGl() {
    for (const char* name : kNames) setenv(name, "/nonexistent/libGL.so", 1);
  }
  ~NoOpenGl() {
    for (const char* name : kNames) unsetenv(name);
  }
  static constexpr const char* kNames[] = {"SDL_OPENGL_LIBRARY", "SDL_VIDEO_GL_DRIVER"};
};

class VideoOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The crt case compiles shaders, and Mesa keeps some of that memory until the process
    // ends: the whole test is a call into the libraries (see library_allocations.h).
    kept_.emplace();
    if (!display_.Start() || SDL_Init(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << "no virtual display";
  }
  void TearDown() override {
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) SDL_Quit();
    kept_.reset();
  }
  std::optional<host::LibraryAllocationsKept> kept_;

  testing_support::VirtualDisplay display_;
};

TEST_F(VideoOutputTest, OpensAtItsSizeWithOpenGlForCrt) {
  struct Case {
    Aspect aspect;
    int scale;
    Filter filter;
    PresentMode present;
    int window_width, window_height;
  };
  const Case kCases[] = {
      {Aspect::kFourThree, 3, Filter::kSharp, PresentMode::kHost, 960, 720},
      {Aspect::kSquare, 2, Filter::kCrt, PresentMode::kVga, 640, 400},
      {Aspect::kFourThree, 1, Filter::kNearest, PresentMode::kVga, 320, 240},
  };
  for (const Case& c : kCases) {
    Options options;
    options.aspect = c.aspect;
    options.scale = c.scale;
    options.filter = c.filter;
    options.present = c.present;
    VideoOutput video;
    std::string error;
    ASSERT_TRUE(video.Open(options, error)) << error;
    if (c.filter == Filter::kCrt && !video.uses_gl()) GTEST_SKIP() << "no OpenGL on the display";
    // The display's OpenGL renders on the CPU: only crt is worth its shaders.
    EXPECT_EQ(video.uses_gl(), c.filter == Filter::kCrt);
    int width = 0, height = 0;
    SDL_GetWindowSize(video.window(), &width, &height);
    EXPECT_EQ(width, c.window_width);
    EXPECT_EQ(height, c.window_height);
    // Each frame swaps at once for a variable-refresh display.
    if (c.present == PresentMode::kVga) {
      EXPECT_FALSE(video.vsync());
    }
    const pc::Frame frame = Flat(320, 400);
    video.Show(frame);
    video.Show(frame);  // a repeat: not drawn again
    video.Redraw(&frame);
    EXPECT_FALSE(video.fullscreen());
  }
}

TEST_F(VideoOutputTest, CpuPictureWithBars) {
  Options options;
  options.aspect = Aspect::kSquare;
  options.scale = 2;  // 640x400; 720x400 text does not fit at 1x: fit, 640x356 at y 22
  VideoOutput video;
  std::string error;
  ASSERT_TRUE(video.Open(options, error)) << error;
  ASSERT_FALSE(video.uses_gl());
  video.Show(Flat(720, 400));
  SDL_Surface* surface = SDL_GetWindowSurface(video.window());
  ASSERT_NE(surface, nullptr);
  ASSERT_EQ(surface->format->BytesPerPixel, 4);
  auto at = [&](int x, int y) {
    const uint32_t pixel =
        static_cast<const uint32_t*>(surface->pixels)[y * surface->pitch / 4 + x];
    Uint8 r = 0, g = 0, b = 0;
    SDL_GetRGB(pixel, surface->format, &r, &g, &b);
    return static_cast<uint32_t>(r << 16 | g << 8 | b);
  };
  EXPECT_EQ(at(0, 21), 0u);
  EXPECT_EQ(at(0, 22), kColour);
  EXPECT_EQ(at(320, 200), kColour);
  EXPECT_EQ(at(639, 377), kColour);
  EXPECT_EQ(at(639, 378), 0u);
}

// A frame that changes some rows is drawn by those rows alone over the picture before it:
// the window surface then holds what drawing it whole gives.
TEST_F(VideoOutputTest, ChangedRowsLeaveTheWholePicture) {
  Options options;
  options.scale = 3;  // 960x720: 320x200 frames mix rows, 320x400 ones too
  VideoOutput video;
  std::string error;
  ASSERT_TRUE(video.Open(options, error)) << error;
  ASSERT_FALSE(video.uses_gl());
  auto surface_pixels = [&] {
    SDL_Surface* surface = SDL_GetWindowSurface(video.window());
    const auto* pixels = static_cast<const uint32_t*>(surface->pixels);
    return std::vector<uint32_t>(pixels, pixels + surface->h * surface->pitch / 4);
  };
  for (const int height : {200, 400}) {
    pc::Frame frame = Flat(320, height);
    uint32_t seed = 7;
    for (uint32_t& pixel : frame.pixels) pixel = (seed = seed * 1664525u + 1013904223u) >> 8;
    ASSERT_TRUE(video.Show(frame));
    for (const int row : {0, height / 3, height - 1}) {
      for (int x = 0; x < 320; ++x) frame.pixels[static_cast<size_t>(row) * 320 + x] ^= 0x808080;
      ASSERT_TRUE(video.Show(frame)) << row;
    }
    EXPECT_FALSE(video.Show(frame));  // unchanged
    const std::vector<uint32_t> partial = surface_pixels();
    video.Redraw(&frame);
    EXPECT_EQ(partial, surface_pixels()) << height;
  }
}

TEST_F(VideoOutputTest, WithoutOpenGlCrtIsOffWithOneLine) {
  struct Case {
    Filter filter;
    bool says_crt_is_off;
  };
  const Case kCases[] = {{Filter::kCrt, true}, {Filter::kSharp, false}};
  const NoOpenGl no_gl;
  for (const Case& c : kCases) {
    Options options;
    options.filter = c.filter;
    VideoOutput video;
    std::string error;
    ::testing::internal::CaptureStderr();
    const bool opened = video.Open(options, error);
    const std::string said = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(opened) << error;
    EXPECT_FALSE(video.uses_gl());
    EXPECT_EQ(said, c.says_crt_is_off ? "quirn: no OpenGL; the crt filter is off\n" : "");
  }
}

}  // namespace
}  // namespace host
