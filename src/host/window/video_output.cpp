// Window, OpenGL context or the CPU scaler, and the draw of each picture.
#include "host/window/video_output.h"
#include "host/window/hardware_gl.h"
#include "host/window/library_allocations.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace host {
namespace {

// The most bands of changed rows sent to the window one by one.
constexpr size_t kMostBands = 8;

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
  // OpenGl keeps a context only when it is a hardware one or the crt look needs it. An X
  // server without direct rendering can only give Mesa's software rasteriser, so there the
  // server is asked first: making the context just to find that out would load the driver
  // (LLVM and a thread per core) for the rest of the run, over half of its memory.
  const char* driver = SDL_GetCurrentVideoDriver();
  const bool x11 = driver != nullptr && std::string_view(driver) == "x11";
  const bool try_gl = options.filter == Filter::kCrt || !x11 || XServerMayOfferHardwareGl();
  if (try_gl && MakeWindow(options, true, error) && OpenGl(options)) {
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

void VideoOutput::DrawOnSurface(bool only_changed) {
  // The surface is made again by SDL after a resize; asking each time picks that up.
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr) return;
  const bool has_frame = !shown_pixels_.empty();
  const DisplayLayout layout =
      has_frame ? LayoutFor(surface->w, surface->h, shown_width_, shown_height_) : DisplayLayout{};
  const Uint32 format = surface->format->format;
  // 0x00RRGGBB words go straight into a 32-bit xRGB surface.
  const bool direct = format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888;
  SurfacePicture picture;
  picture.surface = surface;
  picture.surface_width = surface->w;
  picture.surface_height = surface->h;
  picture.frame_width = shown_width_;
  picture.frame_height = shown_height_;
  picture.layout = layout;
  picture.with_overlay = overlay_ != nullptr;
  // Most parts change only some of the picture's rows from one frame to the next: on the
  // same surface, place and size, the others are already there. The on-screen display
  // lies over the picture, so it is drawn whole then.
  const bool partial = only_changed && has_frame && direct && overlay_ == nullptr &&
                       picture == on_surface_ &&
                       changed_rows_.size() == static_cast<size_t>(shown_height_);
  on_surface_ = picture;
  if (!partial) {
    // The bars around the picture.
    const SDL_Rect bars[] = {
        {0, 0, surface->w, layout.y},
        {0, layout.y + layout.height, surface->w, surface->h - layout.y - layout.height},
        {0, layout.y, layout.x, layout.height},
        {layout.x + layout.width, layout.y, surface->w - layout.x - layout.width, layout.height}};
    SDL_FillRects(surface, bars, 4, SDL_MapRGB(surface->format, 0, 0, 0));
  }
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
    if (direct) {
      if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
      const int pitch = surface->pitch / static_cast<int>(sizeof(uint32_t));
      uint32_t* origin = static_cast<uint32_t*>(surface->pixels) +
                         static_cast<size_t>(layout.y) * pitch + layout.x;
      ScaleWithTaps(shown_pixels_.data(), shown_width_, column_taps_, row_taps_, origin, pitch,
                    row_a_, row_b_, partial ? &changed_rows_ : nullptr);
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
        SDL_Rect rect{layout.x, layout.y, layout.width, layout.height};
        SDL_BlitSurface(staging_, nullptr, surface, &rect);
      }
    }
  }
  if (!partial) {
    SDL_UpdateWindowSurface(window_);
    return;
  }
  // Only the bands of rows that were drawn go to the window.
  changed_bands_.clear();
  for (size_t y = 0; y < row_taps_.size(); ++y) {
    if (!ShowsChangedRow(row_taps_[y], changed_rows_)) continue;
    const int row = layout.y + static_cast<int>(y);
    if (!changed_bands_.empty() && changed_bands_.back().y + changed_bands_.back().h == row) {
      ++changed_bands_.back().h;
    } else {
      changed_bands_.push_back(SDL_Rect{layout.x, row, layout.width, 1});
    }
  }
  if (changed_bands_.empty()) return;
  if (changed_bands_.size() > kMostBands) {
    // Each band is a request of its own to the display: past a few, one band over all.
    SDL_Rect& first = changed_bands_.front();
    first.h = changed_bands_.back().y + changed_bands_.back().h - first.y;
    // (erase, not resize: GCC 12 at -O3 warns about resize's growing path, never taken here)
    changed_bands_.erase(changed_bands_.begin() + 1, changed_bands_.end());
  }
  SDL_UpdateWindowSurfaceRects(window_, changed_bands_.data(),
                               static_cast<int>(changed_bands_.size()));
}

bool VideoOutput::MarkChangedRows(const pc::Frame& frame, bool remember) {
  const size_t height = static_cast<size_t>(frame.height);
  changed_rows_.assign(height, 1);
  if (frame.width != shown_width_ || frame.height != shown_height_ || shown_pixels_.empty() ||
      frame.pixels.size() < shown_pixels_.size()) {
    if (remember) RememberShown(frame);
    return true;
  }
  const size_t width = static_cast<size_t>(frame.width);
  bool any = false;
  for (size_t y = 0; y < height; ++y) {
    const uint32_t* row = frame.pixels.data() + y * width;
    uint32_t* shown = shown_pixels_.data() + y * width;
    const bool changed = std::memcmp(row, shown, width * sizeof(uint32_t)) != 0;
    // Copied while the row is still in the cache from the comparison.
    if (changed && remember) std::copy_n(row, width, shown);
    changed_rows_[y] = changed ? 1 : 0;
    any = any || changed;
  }
  return any;
}

void VideoOutput::RememberShown(const pc::Frame& frame) {
  const size_t width = static_cast<size_t>(frame.width);
  const size_t count = width * static_cast<size_t>(frame.height);
  if (frame.width == shown_width_ && frame.height == shown_height_ &&
      shown_pixels_.size() == count && changed_rows_.size() == static_cast<size_t>(frame.height)) {
    // The rows MarkChangedRows found unchanged are there already.
    for (size_t y = 0; y < changed_rows_.size(); ++y) {
      if (changed_rows_[y] != 0) {
        std::copy_n(frame.pixels.begin() + static_cast<std::ptrdiff_t>(y * width), width,
                    shown_pixels_.begin() + static_cast<std::ptrdiff_t>(y * width));
      }
    }
    return;
  }
  shown_pixels_.resize(count);
  std::copy_n(frame.pixels.begin(), count, shown_pixels_.begin());
  shown_width_ = frame.width;
  shown_height_ = frame.height;
}

bool VideoOutput::Show(const pc::Frame& frame, bool whole) {
  if (frame.width <= 0 || frame.height <= 0 ||
      frame.pixels.size() < static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height)) {
    return false;
  }
  // A repeated picture costs no drawing.
  if (!MarkChangedRows(frame, !uses_gl_)) return false;
  if (uses_gl_) {
    if (!presenter_.Upload(frame)) return false;
    RememberShown(frame);
    DrawGl();
  } else {
    DrawOnSurface(!whole);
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
