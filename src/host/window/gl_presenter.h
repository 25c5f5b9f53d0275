// Draws frames with OpenGL into whatever framebuffer is bound (the window's, or a test's):
// owns the frame texture (sized to the frame, re-made when the size changes), the filter's
// program and the picture quad. Needs its context current for every call.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/cli/options.h"
#include "host/window/display_layout.h"
#include "host/window/gl_context.h"
#include "host/window/gl_functions.h"
#include "host/window/overlay.h"
#include "pc/observer.h"

namespace host {

class GlPresenter {
 public:
  GlPresenter() = default;
  ~GlPresenter() = default;  // GL objects go with their context; Release() frees them earlier
  GlPresenter(const GlPresenter&) = delete;
  GlPresenter& operator=(const GlPresenter&) = delete;

  // Loads the functions and builds the filter's program; false with the reason in error.
  bool Init(GlProfile profile, Filter filter, std::string& error);
  void Release();

  // Copies the frame into the texture; false for a frame without pixels.
  bool Upload(const pc::Frame& frame);
  // Draws the last uploaded frame into the layout's rectangle (top-left origin) of the bound
  // framebuffer, output_width x output_height, with black around it.
  void Draw(int output_width, int output_height, const DisplayLayout& layout);

  // Blends image over the top left of what Draw left in the bound framebuffer: the region
  // is read back, blended on the CPU and drawn again 1:1 from a texture of its own (a
  // viewer's aid drawn at most once per frame, so the read-back costs little).
  void DrawOverlay(const OverlayImage& image, int output_width, int output_height);

  bool has_frame() const { return has_frame_; }
  int frame_width() const { return texture_width_; }
  int frame_height() const { return texture_height_; }
  const GlFunctions& gl() const { return gl_; }

 private:
  struct Uniforms {
    GLint source = -1, source_size = -1, pixels_per_texel = -1, seam_region = -1;
    GLint line_count = -1, scanline_strength = -1;
  };

  bool MakeTexture(int width, int height);
  void BindQuad();

  GlFunctions gl_;
  GlProfile profile_ = GlProfile::kCore33;
  Filter filter_ = Filter::kSharp;
  GLuint program_ = 0;
  GLuint texture_ = 0;
  GLuint overlay_texture_ = 0;
  int overlay_width_ = 0, overlay_height_ = 0;
  std::vector<uint32_t> overlay_pixels_, overlay_rows_;
  GLuint quad_buffer_ = 0;
  GLuint vertex_array_ = 0;  // core profile only
  Uniforms uniforms_;
  int texture_width_ = 0, texture_height_ = 0;
  bool has_frame_ = false;
};

}  // namespace host
