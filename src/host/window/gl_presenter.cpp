// Texture upload and the one draw call of a picture.
#include "host/window/gl_presenter.h"

#include <algorithm>

#include "host/window/gl_shaders.h"

namespace host {
namespace {

// Two triangles as a strip over the whole viewport.
constexpr GLfloat kQuad[] = {-1.0f, -1.0f, 1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f};

}  // namespace

// Needs a current context. Release comes before Load, so objects from an earlier Init are deleted
// through the pointers that were loaded with them.
bool GlPresenter::Init(GlProfile profile, Filter filter, std::string& error) {
  Release();
  std::string missing;
  if (!gl_.Load(missing)) {
    error = "missing OpenGL functions: " + missing;
    return false;
  }
  // Load accepts absent vertex-array entries because a 2.1 context can do without them; a core
  // context can't, so the check is made here, where the profile is known.
  if (profile == GlProfile::kCore33 && gl_.GenVertexArrays == nullptr) {
    error = "missing OpenGL functions: glGenVertexArrays";
    return false;
  }
  profile_ = profile;
  filter_ = filter;
  program_ = BuildProgram(gl_, profile, filter, error);
  if (program_ == 0) return false;
  // A uniform the linked program doesn't use gets location -1, which the glUniform calls ignore.
  uniforms_.source = gl_.GetUniformLocation(program_, "source");
  uniforms_.source_size = gl_.GetUniformLocation(program_, "source_size");
  uniforms_.pixels_per_texel = gl_.GetUniformLocation(program_, "pixels_per_texel");
  uniforms_.seam_region = gl_.GetUniformLocation(program_, "seam_region");
  uniforms_.line_count = gl_.GetUniformLocation(program_, "line_count");
  uniforms_.scanline_strength = gl_.GetUniformLocation(program_, "scanline_strength");
  // Uniform1i writes to the program in use, so this comes first. Sampler value 0 matches
  // GL_TEXTURE0, the unit that uploads and draws select.
  gl_.UseProgram(program_);
  gl_.Uniform1i(uniforms_.source, 0);

  gl_.GenBuffers(1, &quad_buffer_);
  gl_.BindBuffer(GL_ARRAY_BUFFER, quad_buffer_);
  gl_.BufferData(GL_ARRAY_BUFFER, sizeof(kQuad), kQuad, GL_STATIC_DRAW);
  if (profile == GlProfile::kCore33) {
    // A core context draws nothing without a vertex-array object; it keeps the binding.
    gl_.GenVertexArrays(1, &vertex_array_);
    gl_.BindVertexArray(vertex_array_);
    BindQuad();
  }
  gl_.Disable(GL_BLEND);
  gl_.Disable(GL_DEPTH_TEST);
  gl_.Disable(GL_SCISSOR_TEST);
  // Pixels are four bytes wide, so rows of any width meet this alignment without padding.
  gl_.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
  return true;
}

// The attribute pointer captures whichever buffer is bound at the call, so the bind has to come
// first. Stride 0 means tightly packed: four vertices of two floats each. The core profile records
// this once in its vertex array; the legacy one calls it again before each draw.
void GlPresenter::BindQuad() {
  gl_.BindBuffer(GL_ARRAY_BUFFER, quad_buffer_);
  gl_.VertexAttribPointer(kPositionAttribute, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
  gl_.EnableVertexAttribArray(kPositionAttribute);
}

void GlPresenter::Release() {
  // Without a loaded DeleteProgram no GL object can have been made, so there is nothing to delete.
  // Otherwise the context has to be current still.
  if (gl_.DeleteProgram == nullptr) return;
  if (texture_ != 0) gl_.DeleteTextures(1, &texture_);
  if (overlay_texture_ != 0) gl_.DeleteTextures(1, &overlay_texture_);
  overlay_texture_ = 0;
  overlay_width_ = overlay_height_ = 0;
  if (quad_buffer_ != 0) gl_.DeleteBuffers(1, &quad_buffer_);
  if (vertex_array_ != 0) gl_.DeleteVertexArrays(1, &vertex_array_);
  if (program_ != 0) gl_.DeleteProgram(program_);
  // Zeroed names make a second Release harmless and make the next Upload create a new texture.
  texture_ = quad_buffer_ = vertex_array_ = program_ = 0;
  texture_width_ = texture_height_ = 0;
  has_frame_ = false;
}

// Replaces the picture's texture with empty storage of the given size; its contents are undefined
// until Upload fills them. On failure the old texture is gone too.
bool GlPresenter::MakeTexture(int width, int height) {
  if (texture_ != 0) gl_.DeleteTextures(1, &texture_);
  gl_.GenTextures(1, &texture_);
  gl_.ActiveTexture(GL_TEXTURE0);
  gl_.BindTexture(GL_TEXTURE_2D, texture_);
  const GLint sampling = filter_ == Filter::kNearest ? GL_NEAREST : GL_LINEAR;
  gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, sampling);
  gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, sampling);
  gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  gl_.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                 nullptr);
  // A size the driver refuses shows up here. Dropping the name and sizes makes the next Upload try
  // again.
  if (gl_.GetError() != GL_NO_ERROR) {
    gl_.DeleteTextures(1, &texture_);
    texture_ = 0;
    texture_width_ = texture_height_ = 0;
    return false;
  }
  texture_width_ = width;
  texture_height_ = height;
  return true;
}

bool GlPresenter::Upload(const pc::Frame& frame) {
  // TexSubImage2D reads width x height words without knowing the vector's length, so a short one
  // must be refused: 320x200 needs at least 64000 pixels. The casts keep the product from
  // overflowing int. A frame refused here leaves the previous picture in place for Draw.
  if (program_ == 0 || frame.width <= 0 || frame.height <= 0 ||
      frame.pixels.size() < static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height)) {
    return false;
  }
  // Frames of an unchanged size reuse the storage; only a new size pays for an allocation.
  if (texture_ == 0 || frame.width != texture_width_ || frame.height != texture_height_) {
    if (!MakeTexture(frame.width, frame.height)) {
      // MakeTexture has already deleted the previous picture, so Draw must show black instead.
      has_frame_ = false;
      return false;
    }
  }
  gl_.ActiveTexture(GL_TEXTURE0);
  gl_.BindTexture(GL_TEXTURE_2D, texture_);
  // 0x00RRGGBB words: BGRA bytes in memory order on any host; the unused top byte is never
  // read by the shaders.
  gl_.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, frame.width, frame.height, GL_BGRA,
                    GL_UNSIGNED_INT_8_8_8_8_REV, frame.pixels.data());
  has_frame_ = true;
  return true;
}

// Blends on the CPU: reads back the top left corner of what is drawn, mixes the image in, then
// draws the result over the same pixels with GL blending off. It must therefore follow Draw and
// come before the buffers are swapped. An image larger than the drawable is cut at the right and
// bottom.
void GlPresenter::DrawOverlay(const OverlayImage& image, int output_width, int output_height) {
  const int width = std::min(image.width, output_width);
  const int height = std::min(image.height, output_height);
  if (program_ == 0 || width <= 0 || height <= 0) return;
  // A 20-row overlay in a 480-row drawable starts at GL row 460.
  const int gl_y = output_height - height;  // GL counts rows from the bottom
  const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  overlay_rows_.resize(count);
  overlay_pixels_.resize(count);
  gl_.PixelStorei(GL_PACK_ALIGNMENT, 4);
  gl_.ReadPixels(0, gl_y, width, height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                 overlay_rows_.data());
  // Read back bottom row first; the texture, like a frame, holds the top row first.
  for (int row = 0; row < height; ++row) {
    // With three rows, texture row 0 comes from read row 2, and row 2 from read row 0.
    std::copy_n(&overlay_rows_[static_cast<size_t>(height - 1 - row) * width], width,
                &overlay_pixels_[static_cast<size_t>(row) * width]);
  }
  BlendOverlay(image, overlay_pixels_.data(), width, width, height, 0, 0);
  gl_.ActiveTexture(GL_TEXTURE0);
  if (overlay_texture_ == 0 || overlay_width_ != width || overlay_height_ != height) {
    if (overlay_texture_ != 0) gl_.DeleteTextures(1, &overlay_texture_);
    gl_.GenTextures(1, &overlay_texture_);
    gl_.BindTexture(GL_TEXTURE_2D, overlay_texture_);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    gl_.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_BGRA,
                   GL_UNSIGNED_INT_8_8_8_8_REV, nullptr);
    overlay_width_ = width;
    overlay_height_ = height;
  }
  gl_.BindTexture(GL_TEXTURE_2D, overlay_texture_);
  gl_.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                    overlay_pixels_.data());
  // One texel per pixel: the sharp program copies it as it is.
  gl_.Viewport(0, gl_y, width, height);
  gl_.UseProgram(program_);
  gl_.Uniform2f(uniforms_.source_size, static_cast<float>(width), static_cast<float>(height));
  gl_.Uniform2f(uniforms_.pixels_per_texel, 1.0f, 1.0f);
  // Zero is what Draw's formula gives at one pixel per texel: 0.5 - 0.5 / 1.
  gl_.Uniform2f(uniforms_.seam_region, 0.0f, 0.0f);
  if (filter_ == Filter::kCrt) {
    gl_.Uniform1f(uniforms_.line_count, static_cast<float>(height));
    // Uniforms stay set in the program, so the picture's scanlines would otherwise darken the
    // overlay; Draw sets its own values again each time.
    gl_.Uniform1f(uniforms_.scanline_strength, 0.0f);
  }
  if (profile_ == GlProfile::kCore33) {
    gl_.BindVertexArray(vertex_array_);
  } else {
    BindQuad();
  }
  gl_.DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  gl_.BindTexture(GL_TEXTURE_2D, texture_);
}

// Shows the last uploaded frame in the layout's rectangle, or only black when there is none. It
// can be repeated without a new Upload, for instance after a resize.
void GlPresenter::Draw(int output_width, int output_height, const DisplayLayout& layout) {
  const bool drawing = has_frame_ && layout.width > 0 && layout.height > 0;
  // A 640x480 picture centred in an 800x480 drawable has x = 80, so it isn't covered and the side
  // bars are cleared.
  const bool covered = drawing && layout.x <= 0 && layout.y <= 0 &&
                       layout.x + layout.width >= output_width &&
                       layout.y + layout.height >= output_height;
  if (!covered) {
    // Black bars; a software rasteriser pays for every cleared pixel, so a picture that
    // covers the whole drawable is not cleared under.
    gl_.Viewport(0, 0, output_width, output_height);
    gl_.ClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    gl_.Clear(GL_COLOR_BUFFER_BIT);
  }
  if (!drawing) return;
  // GL counts rows from the bottom.
  gl_.Viewport(layout.x, output_height - layout.y - layout.height, layout.width, layout.height);
  gl_.UseProgram(program_);
  // Held at 1 or more for shrunken pictures: 320 pixels for 640 texels would give 0.5, and the
  // seam region below would turn negative (0.5 - 1).
  const float per_texel_x =
      std::max(1.0f, static_cast<float>(layout.width) / static_cast<float>(texture_width_));
  const float per_texel_y =
      std::max(1.0f, static_cast<float>(layout.height) / static_cast<float>(texture_height_));
  gl_.Uniform2f(uniforms_.source_size, static_cast<float>(texture_width_),
                static_cast<float>(texture_height_));
  gl_.Uniform2f(uniforms_.pixels_per_texel, per_texel_x, per_texel_y);
  // Half the width of a texel's flat middle, in texels. At 960 pixels for 320 texels, 3 per texel,
  // it is 0.5 - 0.167 = 0.333, leaving a band one pixel wide across each texel edge for mixing.
  gl_.Uniform2f(uniforms_.seam_region, 0.5f - 0.5f / per_texel_x, 0.5f - 0.5f / per_texel_y);
  if (filter_ == Filter::kCrt) {
    // Worked out from the picture's height, not the drawable's, as the black bars carry no lines.
    const Scanlines lines = ComputeScanlines(texture_width_, texture_height_, layout.height);
    gl_.Uniform1f(uniforms_.line_count, static_cast<float>(lines.line_count));
    gl_.Uniform1f(uniforms_.scanline_strength, lines.strength);
  }
  if (profile_ == GlProfile::kCore33) {
    gl_.BindVertexArray(vertex_array_);
  } else {
    BindQuad();
  }
  gl_.ActiveTexture(GL_TEXTURE0);
  gl_.BindTexture(GL_TEXTURE_2D, texture_);
  gl_.DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

}  // namespace host
