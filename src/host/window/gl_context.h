// An OpenGL context for a window: 3.3 core first, then 2.1 (GLSL 1.20) when the driver
// refuses core; which one was made decides the shaders' dialect. Owns the context.
#pragma once

#include <SDL.h>

#include <string>

namespace host {

enum class GlProfile { kCore33, kLegacy21 };

class GlContext {
 public:
  GlContext() = default;
  ~GlContext();
  GlContext(const GlContext&) = delete;
  GlContext& operator=(const GlContext&) = delete;

  // The window must have SDL_WINDOW_OPENGL. Tries first, then 2.1 if first was refused; the
  // context is current afterwards. False (with SDL's reason in error) when none can be made.
  bool Create(SDL_Window* window, GlProfile first, std::string& error);
  void Destroy();

  bool valid() const { return context_ != nullptr; }
  GlProfile profile() const { return profile_; }

 private:
  SDL_GLContext context_ = nullptr;
  GlProfile profile_ = GlProfile::kCore33;
};

// Sets the attributes the window's framebuffer needs (double-buffered RGB, no depth or
// stencil); call before creating the window.
void SetGlFramebufferAttributes();

}  // namespace host
