// The window's picture: an SDL window that shows frames through OpenGL (gl_presenter: sharp
// bilinear, nearest or crt, at 4:3 or square pixels, fit or whole multiples), paced by vsync
// or swapped as each frame arrives. Without OpenGL, or where OpenGL is itself a software
// rasteriser, sharp and nearest are scaled on the CPU into the window's surface, which
// costs a fraction of driving a software rasteriser. Main thread only.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/cli/options.h"
#include "host/window/display_layout.h"
#include "host/window/gl_context.h"
#include "host/window/gl_presenter.h"
#include "host/window/overlay.h"
#include "pc/observer.h"

namespace host {

class VideoOutput {
 public:
  VideoOutput() = default;
  ~VideoOutput();
  VideoOutput(const VideoOutput&) = delete;
  VideoOutput& operator=(const VideoOutput&) = delete;

  // Needs SDL_INIT_VIDEO. Opens the resizable window at OpeningWindowSize (fullscreen on the
  // desktop when asked) with its swap interval set for the present mode.
  bool Open(const Options& options, std::string& error);
  // Uploads frame and draws it; with vsync the swap waits for the display's refresh. A frame
  // whose pixels repeat the picture on screen is not drawn again.
  // Only the rows that changed are drawn again, unless whole (the window asked to be drawn
  // again). False when nothing was drawn (a repeat, or a frame without pixels).
  bool Show(const pc::Frame& frame, bool whole = false);
  // Draws the last frame again (after a resize or an expose); frame is the last one shown.
  void Redraw(const pc::Frame* frame);
  // The on-screen display drawn over the picture from the next draw on (null: none); it is
  // drawn in drawable pixels at the top left. Not owned.
  void SetOverlay(const OverlayImage* overlay);
  // The drawable's size in pixels, for drawing the overlay.
  PictureSize OutputSize() const;
  // SDL renderer events; neither the OpenGL picture nor the window surface loses anything.
  void OnRenderReset(bool device_lost);
  void ToggleFullscreen();
  bool fullscreen() const;
  // True when a swap waits for the display's refresh.
  bool vsync() const { return vsync_; }
  // True when the picture goes through OpenGL, false when it is scaled on the CPU.
  bool uses_gl() const { return uses_gl_; }
  SDL_Window* window() const { return window_; }

 private:
  bool MakeWindow(const Options& options, bool with_gl, std::string& error);
  // False when there is no usable context, or (unless crt was asked for) when it renders on
  // the CPU itself.
  bool OpenGl(const Options& options);
  void DrawGl();
  // only_changed: the surface still holds the previous picture, so only the rows that
  // changed since need drawing (when nothing else about the surface changed).
  void DrawOnSurface(bool only_changed = false);
  // Marks the rows of frame that differ from the shown picture (all of them when its size
  // differs); false when none do. remember: frame becomes the shown picture too.
  bool MarkChangedRows(const pc::Frame& frame, bool remember);
  void RememberShown(const pc::Frame& frame);
  DisplayLayout LayoutFor(int output_width, int output_height, int frame_width,
                          int frame_height) const;

  SDL_Window* window_ = nullptr;
  Aspect aspect_ = Aspect::kFourThree;
  Filter filter_ = Filter::kSharp;
  bool whole_multiples_ = false;
  bool vsync_ = false;
  bool uses_gl_ = false;

  // The pixels on screen: skips repeats (a still picture costs no drawing) and is the
  // CPU scaler's source. Sized once per frame size.
  std::vector<uint32_t> shown_pixels_;
  int shown_width_ = 0, shown_height_ = 0;
  std::vector<uint8_t> changed_rows_;  // per row of the shown picture, against the one before

  GlContext context_;
  GlPresenter presenter_;

  // The CPU path: taps for the current frame and picture sizes, scratch rows, and a 32-bit
  // staging surface when the window's surface has another format.
  std::vector<ScaleTap> column_taps_, row_taps_;
  std::vector<uint32_t> row_a_, row_b_;
  int taps_frame_width_ = 0, taps_frame_height_ = 0;
  int taps_picture_width_ = 0, taps_picture_height_ = 0;
  SDL_Surface* staging_ = nullptr;
  const OverlayImage* overlay_ = nullptr;
  // What the window surface holds: the picture drawn last, at which size and place, and
  // whether the on-screen display lies over it. A surface SDL made again holds nothing.
  struct SurfacePicture {
    const SDL_Surface* surface = nullptr;
    int surface_width = 0, surface_height = 0;
    int frame_width = 0, frame_height = 0;
    DisplayLayout layout;
    bool with_overlay = false;
    bool operator==(const SurfacePicture&) const = default;
  };
  SurfacePicture on_surface_;
  std::vector<SDL_Rect> changed_bands_;
};

}  // namespace host
