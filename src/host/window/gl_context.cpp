// Context creation with the core-then-legacy fallback.
#include "host/window/gl_context.h"
#include "host/window/library_allocations.h"

namespace host {
namespace {

// SDL keeps these attributes until they are set again and reads them at the next context creation,
// so each branch sets all three and nothing carries over from an earlier try.
void RequestVersion(GlProfile profile) {
  if (profile == GlProfile::kCore33) {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  } else {
    // Mask 0 names no profile; without it a retry would still ask for core.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
  }
}

}  // namespace

void SetGlFramebufferAttributes() {
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
}

GlContext::~GlContext() {
  Destroy();
}

bool GlContext::Create(SDL_Window* window, GlProfile first, std::string& error) {
  // The old context goes first, so a failed Create leaves none at all.
  Destroy();
  const GlProfile profiles[] = {first, GlProfile::kLegacy21};
  // With kLegacy21 first, both entries are the same request, so one try is enough.
  const int tries = first == GlProfile::kLegacy21 ? 1 : 2;
  for (int i = 0; i < tries; ++i) {
    const GlProfile profile = profiles[i];
    RequestVersion(profile);
    {
      const LibraryAllocationsKept kept;
      context_ = SDL_GL_CreateContext(window);
    }
    if (context_ != nullptr) {
      profile_ = profile;
      return true;
    }
    // Each refusal overwrites the last; after a successful fallback the first refusal's text
    // remains, so only the return value tells success.
    error = SDL_GetError();
  }
  return false;
}

void GlContext::Destroy() {
  if (context_ == nullptr) return;
  SDL_GL_DeleteContext(context_);
  context_ = nullptr;
}

}  // namespace host
