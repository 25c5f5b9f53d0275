// Window, renderer and the two-step scale.
#include "host/video_output.h"

#include <algorithm>

namespace host {
namespace {

// Opens an SDL window with a renderer and draws emulated frames into it. Show uploads a frame into
// a streaming texture and then draws. Redraw draws the texture already held, uploading again only
// after a lost device. Draw computes the layout afresh on each call and scales in one step or two,
// so resizing needs no other bookkeeping. Open must succeed before the other calls, since they use
// window_ and renderer_ unchecked.
constexpr int kBaseWidth = 320;
constexpr int kBaseHeight = 240;

}  // namespace

// Textures belong to the renderer and the renderer to the window, so they go in that order. The
// null checks cover an Open that failed halfway or never ran.
VideoOutput::~VideoOutput() {
  if (scaled_texture_ != nullptr) SDL_DestroyTexture(scaled_texture_);
  if (frame_texture_ != nullptr) SDL_DestroyTexture(frame_texture_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
}

// On failure, whatever was already created stays in its member for the destructor to release. With
// scale 3 the window asks for 960 x 720.
bool VideoOutput::Open(const Options& options, std::string& error) {
  const int scale = options.scale;
  const bool fullscreen = options.fullscreen;
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window_ = SDL_CreateWindow("Quirn", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             kBaseWidth * scale, kBaseHeight * scale, flags);
  if (window_ == nullptr) {
    error = SDL_GetError();
    return false;
  }
  SDL_SetWindowMinimumSize(window_, kBaseWidth, kBaseHeight);
  renderer_ = SDL_CreateRenderer(
      window_, -1,
      SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC | SDL_RENDERER_TARGETTEXTURE);
  // Without an accelerated, vsynced renderer, accept whichever one SDL offers. Such a renderer may
  // lack render targets, which is why support is queried below.
  if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (renderer_ == nullptr) {
    error = SDL_GetError();
    return false;
  }
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer_, &info) == 0) {
    // The smaller of the two limits serves for both directions. It stays 0 when the query fails.
    max_texture_ = std::min(info.max_texture_width, info.max_texture_height);
  }
  targets_supported_ = SDL_RenderTargetSupported(renderer_) == SDL_TRUE;
  if (fullscreen) SDL_ShowCursor(SDL_DISABLE);
  // Present black once, so the window has defined contents before the first frame arrives.
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderPresent(renderer_);
  return true;
}

bool VideoOutput::Upload(const pc::Frame& frame) {
  // The product is taken in size_t so that it cannot overflow int. A rejected frame leaves the
  // previous texture untouched, and Show then skips drawing.
  if (frame.width <= 0 || frame.height <= 0 ||
      frame.pixels.size() < static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height)) {
    return false;
  }
  // The texture is kept while the frame size stays the same, so a mode change costs one
  // reallocation and ordinary frames none.
  if (frame_texture_ == nullptr || frame.width != frame_width_ || frame.height != frame_height_) {
    if (frame_texture_ != nullptr) SDL_DestroyTexture(frame_texture_);
    // 0x00RRGGBB words are ARGB8888 with the alpha byte unused (no blending).
    frame_texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                       SDL_TEXTUREACCESS_STREAMING, frame.width, frame.height);
    if (frame_texture_ == nullptr) return false;
    SDL_SetTextureBlendMode(frame_texture_, SDL_BLENDMODE_NONE);
    frame_width_ = frame.width;
    frame_height_ = frame.height;
  }
  // The pitch is in bytes: a 320-pixel row is 1280.
  SDL_UpdateTexture(frame_texture_, nullptr, frame.pixels.data(),
                    frame.width * static_cast<int>(sizeof(uint32_t)));
  has_frame_ = true;
  // Cleared only after an upload, so Redraw keeps trying until a usable frame comes.
  textures_lost_ = false;
  return true;
}

bool VideoOutput::EnsureScaledTexture(int width, int height) {
  // Reallocates only when the prescaled size changes. After a failed creation the pointer is null,
  // so the old sizes cannot match, and Draw falls back to the single scale.
  if (scaled_texture_ != nullptr && width == scaled_width_ && height == scaled_height_) return true;
  if (scaled_texture_ != nullptr) SDL_DestroyTexture(scaled_texture_);
  scaled_texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                      width, height);
  if (scaled_texture_ == nullptr) return false;
  SDL_SetTextureBlendMode(scaled_texture_, SDL_BLENDMODE_NONE);
  SDL_SetTextureScaleMode(scaled_texture_, SDL_ScaleModeLinear);
  scaled_width_ = width;
  scaled_height_ = height;
  return true;
}

void VideoOutput::Draw() {
  SDL_SetRenderTarget(renderer_, nullptr);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  if (has_frame_) {
    int output_width = 0, output_height = 0;
    // Asked in output pixels, which on a high-DPI display can outnumber the window's own units.
    SDL_GetRendererOutputSize(renderer_, &output_width, &output_height);
    const DisplayLayout layout = ComputeDisplayLayout(output_width, output_height, frame_width_,
                                                      frame_height_, max_texture_);
    const SDL_Rect picture{layout.x, layout.y, layout.width, layout.height};
    // For example, a 320 x 200 frame with a 3 x 3 prescale becomes 960 x 600 with hard pixel
    // edges, and the linear step then fits that to the picture rectangle.
    const bool prescale = layout.prescale_x > 1 || layout.prescale_y > 1;
    if (prescale && targets_supported_ &&
        EnsureScaledTexture(frame_width_ * layout.prescale_x, frame_height_ * layout.prescale_y)) {
      // Set on every draw, because the other branch may have left the same texture on linear.
      SDL_SetTextureScaleMode(frame_texture_, SDL_ScaleModeNearest);
      SDL_SetRenderTarget(renderer_, scaled_texture_);
      SDL_RenderCopy(renderer_, frame_texture_, nullptr, nullptr);
      // Back to the window before the second copy; a texture cannot be drawn into itself.
      SDL_SetRenderTarget(renderer_, nullptr);
      SDL_RenderCopy(renderer_, scaled_texture_, nullptr, &picture);
    } else {
      // Smaller than the frame (or no render targets): one scale straight to the window.
      SDL_SetTextureScaleMode(frame_texture_,
                              prescale ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
      SDL_RenderCopy(renderer_, frame_texture_, nullptr, &picture);
    }
  }
  SDL_RenderPresent(renderer_);
}

void VideoOutput::Show(const pc::Frame& frame) {
  if (Upload(frame)) Draw();
}

void VideoOutput::Redraw(const pc::Frame* frame) {
  // Without a frame to upload, has_frame_ is still false after a loss and Draw shows plain black.
  if (textures_lost_ && frame != nullptr) Upload(*frame);
  Draw();
}

// A mere target reset needs no work, since Draw refills the scaled texture each time before using
// it.
void VideoOutput::OnRenderReset(bool device_lost) {
  // Target textures lose their contents; a lost device loses every texture.
  if (!device_lost) return;
  if (scaled_texture_ != nullptr) SDL_DestroyTexture(scaled_texture_);
  if (frame_texture_ != nullptr) SDL_DestroyTexture(frame_texture_);
  scaled_texture_ = frame_texture_ = nullptr;
  scaled_width_ = scaled_height_ = frame_width_ = frame_height_ = 0;
  has_frame_ = false;
  textures_lost_ = true;
}

bool VideoOutput::fullscreen() const {
  // Asks SDL instead of keeping a flag, so the answer follows the window's actual state.
  return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

void VideoOutput::ToggleFullscreen() {
  const bool to_fullscreen = !fullscreen();
  SDL_SetWindowFullscreen(window_, to_fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  SDL_ShowCursor(to_fullscreen ? SDL_DISABLE : SDL_ENABLE);
}

}  // namespace host
