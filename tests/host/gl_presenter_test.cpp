// The presenter's pictures read back from an offscreen framebuffer under a virtual X display
// (Mesa), on a 3.3 core and a 2.1 context: exact pixels at whole factors, coverage-blended
// seams for sharp bilinear, scanline gaps and bright line centres for crt, and a texture
// that follows the frame's size. Skipped without Xvfb or OpenGL.
#include "host/window/gl_presenter.h"
#include "host/window/library_allocations.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "../support/virtual_display.h"

namespace host {
namespace {

pc::Frame MakeFrame(int width, int height, const std::vector<uint32_t>& pixels) {
  pc::Frame frame;
  frame.width = width;
  frame.height = height;
  frame.pixels = pixels;
  return frame;
}

// Twelve different colours, none of them grey, so a wrong row or column shows.
const pc::Frame kChecker = MakeFrame(4, 3,
                                     {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF,  //
                                      0x202020, 0xFFFF00, 0x00FFFF, 0xFF00FF,  //
                                      0x804020, 0x2080C0, 0xC02080, 0x000000});

int Channel(uint32_t rgb, int shift) {
  return static_cast<int>((rgb >> shift) & 0xFF);
}

// A hidden window with a context of the asked profile and an RGBA framebuffer object to
// draw into.
class GlPresenterTest : public ::testing::TestWithParam<GlProfile> {
 protected:
  static void SetUpTestSuite() {
    display_ = new testing_support::VirtualDisplay();
    const host::LibraryAllocationsKept kept;
    display_ok_ = display_->Start() && SDL_Init(SDL_INIT_VIDEO) == 0;
  }
  static void TearDownTestSuite() {
    if (display_ok_) SDL_Quit();
    delete display_;
    display_ = nullptr;
  }

  void SetUp() override {
    if (!display_ok_) GTEST_SKIP() << "no virtual display";
    // Mesa compiles shaders when they are first drawn with and keeps some of that memory
    // until the process ends (its driver is unloaded by then, so the allocations cannot be
    // told apart by library): the whole GL test is such a call. The presenter's own memory
    // is plain RAII objects.
    kept_.emplace();
    SetGlFramebufferAttributes();
    window_ = SDL_CreateWindow("test", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    std::string error;
    if (window_ == nullptr || !context_.Create(window_, GetParam(), error)) {
      GTEST_SKIP() << "no OpenGL context: " << error;
    }
    ASSERT_EQ(context_.profile(), GetParam());
  }

  void TearDown() override {
    if (target_ != 0) {
      const GlFunctions& gl = presenter_.gl();
      gl.DeleteFramebuffers(1, &framebuffer_);
      gl.DeleteTextures(1, &target_);
    }
    presenter_.Release();
    context_.Destroy();
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    kept_.reset();
  }

  void Init(Filter filter) {
    std::string error;
    ASSERT_TRUE(presenter_.Init(GetParam(), filter, error)) << error;
  }

  // Draws the last upload into a width x height target at layout; rows top first, 0xRRGGBB.
  std::vector<uint32_t> Render(int width, int height, const DisplayLayout& layout) {
    const GlFunctions& gl = presenter_.gl();
    if (target_ == 0 || width != target_width_ || height != target_height_) {
      if (target_ != 0) gl.DeleteTextures(1, &target_);
      if (framebuffer_ == 0) gl.GenFramebuffers(1, &framebuffer_);
      gl.GenTextures(1, &target_);
      gl.BindTexture(GL_TEXTURE_2D, target_);
      gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_BGRA,
                    GL_UNSIGNED_INT_8_8_8_8_REV, nullptr);
      gl.BindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
      gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target_, 0);
      EXPECT_EQ(gl.CheckFramebufferStatus(GL_FRAMEBUFFER), GLenum{GL_FRAMEBUFFER_COMPLETE});
      target_width_ = width;
      target_height_ = height;
    }
    gl.BindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    presenter_.Draw(width, height, layout);
    std::vector<uint32_t> bottom_up(static_cast<size_t>(width) * height);
    gl.PixelStorei(GL_PACK_ALIGNMENT, 4);
    gl.ReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, bottom_up.data());
    EXPECT_EQ(gl.GetError(), GLenum{GL_NO_ERROR});
    std::vector<uint32_t> rows(bottom_up.size());
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        rows[static_cast<size_t>(y) * width + x] =
            bottom_up[static_cast<size_t>(height - 1 - y) * width + x] & 0xFFFFFF;
      }
    }
    return rows;
  }

  static testing_support::VirtualDisplay* display_;
  static bool display_ok_;
  SDL_Window* window_ = nullptr;
  std::optional<host::LibraryAllocationsKept> kept_;
  GlContext context_;
  GlPresenter presenter_;
  GLuint framebuffer_ = 0, target_ = 0;
  int target_width_ = 0, target_height_ = 0;
};

testing_support::VirtualDisplay* GlPresenterTest::display_ = nullptr;
bool GlPresenterTest::display_ok_ = false;

// Every picture pixel is its source pixel exactly, every bar pixel black.
void ExpectWholeFactorPicture(const std::vector<uint32_t>& pixels, int width, int height,
                              const DisplayLayout& layout, const pc::Frame& frame, int factor) {
  int wrong = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int u = x - layout.x, v = y - layout.y;
      const bool inside = u >= 0 && v >= 0 && u < layout.width && v < layout.height;
      const uint32_t expected =
          inside ? frame.pixels[static_cast<size_t>(v / factor) * frame.width + u / factor] : 0;
      if (pixels[static_cast<size_t>(y) * width + x] != expected && ++wrong <= 5) {
        ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex
                      << pixels[static_cast<size_t>(y) * width + x] << ", expected " << expected;
      }
    }
  }
  EXPECT_EQ(wrong, 0) << "factor " << factor;
}

TEST_P(GlPresenterTest, WholeFactorsShowTheSourcePixels) {
  for (const Filter filter : {Filter::kNearest, Filter::kSharp}) {
    Init(filter);
    ASSERT_TRUE(presenter_.Upload(kChecker));
    for (const int factor : {1, 2, 3, 5}) {
      // Bars on all four sides, the picture off-centre, so a flipped or shifted picture shows.
      const int width = 4 * factor + 7, height = 3 * factor + 4;
      const DisplayLayout layout{3, 1, 4 * factor, 3 * factor};
      ExpectWholeFactorPicture(Render(width, height, layout), width, height, layout, kChecker,
                               factor);
    }
  }
}

// The part of a window pixel's footprint [left, right) (in texels) in each of the texels
// first and first + 1; the footprint never reaches further at more than one pixel per texel.
struct Coverage {
  int first = 0;
  double second_weight = 0.0;
};
Coverage Cover(int pixel, double pixels_per_texel) {
  const double left = pixel / pixels_per_texel, right = (pixel + 1) / pixels_per_texel;
  const int first = static_cast<int>(std::floor(left));
  const double seam = first + 1.0;
  return {first, right > seam ? (right - seam) * pixels_per_texel : 0.0};
}

TEST_P(GlPresenterTest, SharpBlendsOnlyTheSeamsByCoverage) {
  Init(Filter::kSharp);
  ASSERT_TRUE(presenter_.Upload(kChecker));
  struct Case {
    int width, height;
  };
  const Case kCases[] = {{11, 8}, {17, 13}, {30, 10}};
  for (const Case& c : kCases) {
    const std::vector<uint32_t> pixels = Render(c.width, c.height, {0, 0, c.width, c.height});
    int flat = 0;
    for (int y = 0; y < c.height; ++y) {
      const Coverage row = Cover(y, c.height / 3.0);
      for (int x = 0; x < c.width; ++x) {
        const Coverage column = Cover(x, c.width / 4.0);
        if (column.second_weight == 0.0 && row.second_weight == 0.0) ++flat;
        auto at = [&](int u, int v) {
          return kChecker.pixels[static_cast<size_t>(std::min(v, 2)) * 4 + std::min(u, 3)];
        };
        for (const int shift : {16, 8, 0}) {
          const double top =
              Channel(at(column.first, row.first), shift) * (1.0 - column.second_weight) +
              Channel(at(column.first + 1, row.first), shift) * column.second_weight;
          const double bottom =
              Channel(at(column.first, row.first + 1), shift) * (1.0 - column.second_weight) +
              Channel(at(column.first + 1, row.first + 1), shift) * column.second_weight;
          const double expected = top * (1.0 - row.second_weight) + bottom * row.second_weight;
          const int got = Channel(pixels[static_cast<size_t>(y) * c.width + x], shift);
          EXPECT_NEAR(got, expected, 3.0)
              << c.width << "x" << c.height << " pixel " << x << "," << y << " channel " << shift;
        }
      }
    }
    // Most of the picture is flat texel colour, not a blur.
    EXPECT_GT(flat, c.width * c.height / 3) << c.width << "x" << c.height;
  }
}

TEST_P(GlPresenterTest, CrtGapsBetweenLinesAndBrightCentres) {
  Init(Filter::kCrt);
  struct Case {
    uint32_t colour;
    double max_gap_to_centre;  // the gap's brightness relative to the line centre's
  };
  // Dim lines have wide gaps, bright ones bloom into them.
  const Case kCases[] = {{0x808080, 0.7}, {0xFFFFFF, 0.95}, {0x40C040, 0.85}};
  constexpr int kLines = 4, kPixelsPerLine = 12, kSide = kLines * kPixelsPerLine;
  for (const Case& c : kCases) {
    ASSERT_TRUE(presenter_.Upload(MakeFrame(kLines, kLines, std::vector<uint32_t>(16, c.colour))));
    const std::vector<uint32_t> pixels = Render(kSide, kSide, {0, 0, kSide, kSide});
    // The green channel's mean over a row: the grille's columns average out.
    auto row_level = [&](int y) {
      double sum = 0;
      for (int x = 0; x < kSide; ++x) sum += Channel(pixels[static_cast<size_t>(y) * kSide + x], 8);
      return sum / kSide;
    };
    const double source = Channel(c.colour, 8);
    for (int line = 0; line + 1 < kLines; ++line) {
      const double centre = row_level(line * kPixelsPerLine + kPixelsPerLine / 2);
      const double gap = row_level((line + 1) * kPixelsPerLine);
      EXPECT_GE(centre, 0.95 * source) << std::hex << c.colour << " line " << line;
      EXPECT_LE(gap, c.max_gap_to_centre * centre) << std::hex << c.colour << " line " << line;
    }
  }
}

TEST_P(GlPresenterTest, NewFrameSizeRemakesTheTexture) {
  Init(Filter::kNearest);
  ASSERT_TRUE(presenter_.Upload(kChecker));
  Render(8, 6, {0, 0, 8, 6});
  const pc::Frame small = MakeFrame(2, 2, {0x112233, 0x445566, 0x778899, 0xAABBCC});
  ASSERT_TRUE(presenter_.Upload(small));
  EXPECT_EQ(presenter_.frame_width(), 2);
  EXPECT_EQ(presenter_.frame_height(), 2);
  const DisplayLayout layout{0, 0, 6, 6};
  ExpectWholeFactorPicture(Render(6, 6, layout), 6, 6, layout, small, 3);
  // And back to the larger size.
  ASSERT_TRUE(presenter_.Upload(kChecker));
  const DisplayLayout large{0, 0, 8, 6};
  ExpectWholeFactorPicture(Render(8, 6, large), 8, 6, large, kChecker, 2);
}

TEST_P(GlPresenterTest, RejectsFramesWithoutPixels) {
  Init(Filter::kSharp);
  EXPECT_FALSE(presenter_.Upload(MakeFrame(4, 3, {})));
  EXPECT_FALSE(presenter_.has_frame());
  // Nothing uploaded: the whole target is black.
  const std::vector<uint32_t> pixels = Render(5, 5, {1, 1, 3, 3});
  EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 0u), 25);
}

INSTANTIATE_TEST_SUITE_P(Profiles, GlPresenterTest,
                         ::testing::Values(GlProfile::kCore33, GlProfile::kLegacy21),
                         [](const ::testing::TestParamInfo<GlProfile>& info) {
                           return info.param == GlProfile::kCore33 ? "Core33" : "Legacy21";
                         });

}  // namespace
}  // namespace host
