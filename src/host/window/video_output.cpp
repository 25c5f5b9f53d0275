// Window, OpenGL context or the CPU scaler, and the draw of each picture.
#include "host/window/video_output.h"
#include "host/window/library_allocations.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace host {
namespace {

// GL_RENDERER names of Mesa's software rasterisers.
bool IsSoftwareRenderer(const GLubyte* name) {
  if (name == nullptr) return false;
  const std::string_view renderer(reinterpret_cast<const char*>(name));
  for (const std::string_view soft : {"llvmpipe", "softpipe", "Software Rasterizer", "SWR"}) {
    if (renderer.find(soft) != std::string_view::npos) return true;
  }
  return false;
}

}  // namespace

VideoOutput::~VideoOutput() {
  if (uses_gl_) {
    presenter_.Release();
    context_.Destroy();
  }
  if (staging_ != nullptr) SDL_FreeSurface(staging_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
}

bool VideoOutput::Open(const Options& options, std::string& error) {
  aspect_ = options.aspect;
  filter_ = options.filter;
  whole_multiples_ = !options.scale_fit;
  if (MakeWindow(options, true, error) && OpenGl(options)) {
    uses_gl_ = true;
  } else {
    if (options.filter == Filter::kCrt) {
      std::fprintf(stderr, "quirn: no OpenGL; the crt filter is off\n");
      filter_ = Filter::kSharp;
    }
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    window_ = nullptr;
    // On X11 SDL would otherwise put the window surface through its own OpenGL renderer,
    // the very cost the CPU path is there to avoid; the X11 shared-memory surface is what
    // this path wants (other drivers may have no surface of their own, so they keep SDL's
    // choice). The environment still overrides it.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver != nullptr && std::string_view(driver) == "x11") {
      SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    }
    if (!MakeWindow(options, false, error)) return false;
    // The window surface has no vsync: each frame is shown when it arrives.
    vsync_ = false;
    DrawOnSurface();
  }
  if (options.fullscreen) SDL_ShowCursor(SDL_DISABLE);
  return true;
}

bool VideoOutput::MakeWindow(const Options& options, bool with_gl, std::string& error) {
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  if (with_gl) {
    SetGlFramebufferAttributes();
    flags |= SDL_WINDOW_OPENGL;
  }
  // The window opens on the screen: as large as asked for while it fits the desktop's
  // usable area with its decorations, centred in that area.
  SDL_Rect usable{};
  const bool has_bounds = SDL_GetDisplayUsableBounds(0, &usable) == 0;
  const int scale =
      has_bounds ? FittingScale(options.aspect, options.scale, usable.w, usable.h) : options.scale;
  const PictureSize size = OpeningWindowSize(options.aspect, scale);
  int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
  if (has_bounds) {
    x = usable.x + std::max(0, (usable.w - size.width) / 2);
    const int title_bar = kDecorationHeight - kDecorationWidth / 2;
    y = usable.y + title_bar + std::max(0, (usable.h - size.height - kDecorationHeight) / 2);
  }
  {
    const LibraryAllocationsKept kept;
    window_ = SDL_CreateWindow("Quirn", x, y, size.width, size.height, flags);
  }
  if (window_ == nullptr) {
    error = SDL_GetError();
    return false;
  }
  const PictureSize minimum = MinimumWindowSize(options.aspect);
  SDL_SetWindowMinimumSize(window_, minimum.width, minimum.height);
  return true;
}

bool VideoOutput::OpenGl(const Options& options) {
  std::string error;
  if (!context_.Create(window_, GlProfile::kCore33, error)) return false;
  const bool usable = presenter_.Init(context_.profile(), options.filter, error);
  // A software rasteriser runs every fragment on the CPU; the CPU scaler does sharp and
  // nearest for a fraction of that. Only the crt look needs the shaders.
  const bool software = usable && IsSoftwareRenderer(presenter_.gl().GetString(GL_RENDERER));
  if (!usable || (software && options.filter != Filter::kCrt)) {
    presenter_.Release();
    context_.Destroy();
    return false;
  }
  if (options.present == PresentMode::kVga) {
    // Each frame swaps as soon as it is drawn; a variable-refresh display follows them.
    SDL_GL_SetSwapInterval(0);
  } else if (SDL_GL_SetSwapInterval(-1) != 0) {
    // Adaptive vsync (a late frame tears instead of waiting a whole refresh) when the
    // driver has it, plain vsync otherwise.
    SDL_GL_SetSwapInterval(1);
  }
  vsync_ = SDL_GL_GetSwapInterval() != 0;
  DrawGl();
  return true;
}

DisplayLayout VideoOutput::LayoutFor(int output_width, int output_height, int frame_width,
                                     int frame_height) const {
  return ComputeDisplayLayout(output_width, output_height, frame_width, frame_height, aspect_,
                              whole_multiples_);
}

void VideoOutput::DrawGl() {
  int output_width = 0, output_height = 0;
  SDL_GL_GetDrawableSize(window_, &output_width, &output_height);
  presenter_.Draw(
      output_width, output_height,
      LayoutFor(output_width, output_height, presenter_.frame_width(), presenter_.frame_height()));
  if (overlay_ != nullptr) presenter_.DrawOverlay(*overlay_, output_width, output_height);
  SDL_GL_SwapWindow(window_);
}

void VideoOutput::DrawOnSurface() {
  // The surface is made again by SDL after a resize; asking each time picks that up.
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr) return;
  const bool has_frame = !shown_pixels_.empty();
  const DisplayLayout layout =
      has_frame ? LayoutFor(surface->w, surface->h, shown_width_, shown_height_) : DisplayLayout{};
  // The bars around the picture.
  const SDL_Rect bars[] = {
      {0, 0, surface->w, layout.y},
      {0, layout.y + layout.height, surface->w, surface->h - layout.y - layout.height},
      {0, layout.y, layout.x, layout.height},
      {layout.x + layout.width, layout.y, surface->w - layout.x - layout.width, layout.height}};
  SDL_FillRects(surface, bars, 4, SDL_MapRGB(surface->format, 0, 0, 0));
  if (has_frame && layout.width > 0 && layout.height > 0) {
    if (shown_width_ != taps_frame_width_ || shown_height_ != taps_frame_height_ ||
        layout.width != taps_picture_width_ || layout.height != taps_picture_height_) {
      ComputeScaleTaps(shown_width_, layout.width, filter_, column_taps_);
      ComputeScaleTaps(shown_height_, layout.height, filter_, row_taps_);
      taps_frame_width_ = shown_width_;
      taps_frame_height_ = shown_height_;
      taps_picture_width_ = layout.width;
      taps_picture_height_ = layout.height;
    }
    const Uint32 format = surface->format->format;
    // 0x00RRGGBB words go straight into a 32-bit xRGB surface.
    const bool direct = format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888;
    if (direct) {
      if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
      const int pitch = surface->pitch / static_cast<int>(sizeof(uint32_t));
      uint32_t* origin = static_cast<uint32_t*>(surface->pixels) +
                         static_cast<size_t>(layout.y) * pitch + layout.x;
      ScaleWithTaps(shown_pixels_.data(), shown_width_, column_taps_, row_taps_, origin, pitch,
                    row_a_, row_b_);
      if (overlay_ != nullptr) {
        BlendOverlay(*overlay_, static_cast<uint32_t*>(surface->pixels), pitch, surface->w,
                     surface->h, 0, 0);
      }
      if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    } else {
      if (staging_ == nullptr || staging_->w != layout.width || staging_->h != layout.height) {
        if (staging_ != nullptr) SDL_FreeSurface(staging_);
        staging_ = SDL_CreateRGBSurfaceWithFormat(0, layout.width, layout.height, 32,
                                                  SDL_PIXELFORMAT_RGB888);
      }
      if (staging_ != nullptr) {
        ScaleWithTaps(shown_pixels_.data(), shown_width_, column_taps_, row_taps_,
                      static_cast<uint32_t*>(staging_->pixels),
                      staging_->pitch / static_cast<int>(sizeof(uint32_t)), row_a_, row_b_);
        if (overlay_ != nullptr) {
          BlendOverlay(*overlay_, static_cast<uint32_t*>(staging_->pixels),
                       staging_->pitch / static_cast<int>(sizeof(uint32_t)), staging_->w,
                       staging_->h, -layout.x, -layout.y);
        }
        SDL_Rect picture{layout.x, layout.y, layout.width, layout.height};
        SDL_BlitSurface(staging_, nullptr, surface, &picture);
      }
    }
  }
  SDL_UpdateWindowSurface(window_);
}

bool VideoOutput::RepeatsShown(const pc::Frame& frame) const {
  if (frame.width != shown_width_ || frame.height != shown_height_ || shown_pixels_.empty() ||
      frame.pixels.size() < shown_pixels_.size()) {
    return false;
  }
  return std::memcmp(frame.pixels.data(), shown_pixels_.data(),
                     shown_pixels_.size() * sizeof(uint32_t)) == 0;
}

void VideoOutput::RememberShown(const pc::Frame& frame) {
  const size_t count = static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height);
  shown_pixels_.resize(count);
  std::copy_n(frame.pixels.begin(), count, shown_pixels_.begin());
  shown_width_ = frame.width;
  shown_height_ = frame.height;
}

bool VideoOutput::Show(const pc::Frame& frame) {
  if (frame.width <= 0 || frame.height <= 0 ||
      frame.pixels.size() < static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height)) {
    return false;
  }
  if (RepeatsShown(frame)) return false;
  if (uses_gl_) {
    if (!presenter_.Upload(frame)) return false;
    RememberShown(frame);
    DrawGl();
  } else {
    RememberShown(frame);
    DrawOnSurface();
  }
  return true;
}

void VideoOutput::Redraw(const pc::Frame* frame) {
  if (shown_pixels_.empty() && frame != nullptr) {
    Show(*frame);
    return;
  }
  if (uses_gl_) {
    DrawGl();
  } else {
    DrawOnSurface();
  }
}

void VideoOutput::SetOverlay(const OverlayImage* overlay) {
  overlay_ = overlay;
}

PictureSize VideoOutput::OutputSize() const {
  int width = 0, height = 0;
  if (uses_gl_) {
    SDL_GL_GetDrawableSize(window_, &width, &height);
  } else if (SDL_Surface* surface = SDL_GetWindowSurface(window_)) {
    width = surface->w;
    height = surface->h;
  }
  return {width, height};
}

void VideoOutput::OnRenderReset(bool /*device_lost*/) {
  // Only SDL's renderer loses textures; the next Redraw draws everything again anyway.
}

bool VideoOutput::fullscreen() const {
  return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

void VideoOutput::ToggleFullscreen() {
  const bool to_fullscreen = !fullscreen();
  SDL_SetWindowFullscreen(window_, to_fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  SDL_ShowCursor(to_fullscreen ? SDL_DISABLE : SDL_ENABLE);
}

}  // namespace host
