// The window's picture: an SDL window and renderer that show frames at 4:3 with sharp
// pixels at any window size (integer nearest-neighbour prescale into a target texture,
// then one linear scale into the letterboxed rectangle). Main thread only.
#pragma once

#include <SDL.h>

#include <string>

#include "host/display_layout.h"
#include "host/options.h"
#include "pc/observer.h"

namespace host {

class VideoOutput {
 public:
  VideoOutput() = default;
  ~VideoOutput();
  VideoOutput(const VideoOutput&) = delete;
  VideoOutput& operator=(const VideoOutput&) = delete;

  // Needs SDL_INIT_VIDEO. The window is scale x 320 by scale x 240 and resizable.
  bool Open(const Options& options, std::string& error);
  // Uploads frame and draws it.
  void Show(const pc::Frame& frame);
  // Draws the last frame again (after a resize or an expose); re-uploads it from frame
  // when the renderer lost its textures.
  void Redraw(const pc::Frame* frame);
  // Renderer events that invalidate textures.
  void OnRenderReset(bool device_lost);
  void ToggleFullscreen();
  bool fullscreen() const;

 private:
  bool Upload(const pc::Frame& frame);
  void Draw();
  bool EnsureScaledTexture(int width, int height);

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* frame_texture_ = nullptr;   // the frame at its own size
  SDL_Texture* scaled_texture_ = nullptr;  // the frame after the integer prescale
  int frame_width_ = 0, frame_height_ = 0;
  int scaled_width_ = 0, scaled_height_ = 0;
  int max_texture_ = 0;
  bool targets_supported_ = false;
  bool has_frame_ = false;
  bool textures_lost_ = false;
};

}  // namespace host
