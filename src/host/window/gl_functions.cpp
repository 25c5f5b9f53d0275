// Loading the OpenGL entry points by name.
#include "host/window/gl_functions.h"

#include <SDL.h>

#include <cstring>

namespace host {
namespace {

// Entries a 2.1 context may lack: the core profile's vertex-array objects, and framebuffer
// objects, which only the tests draw into.
bool Optional(const char* name) {
  return std::strstr(name, "VertexArray") != nullptr || std::strstr(name, "Framebuffer") != nullptr;
}

}  // namespace

bool GlFunctions::Load(std::string& missing) {
  missing.clear();
#define QUIRN_GL_LOAD(type, name)                                   \
  name = reinterpret_cast<type>(SDL_GL_GetProcAddress("gl" #name)); \
  if (name == nullptr && !Optional(#name))                          \
    missing += (missing.empty() ? "gl" : " gl") + std::string(#name);
  QUIRN_GL_FUNCTIONS(QUIRN_GL_LOAD)
#undef QUIRN_GL_LOAD
  return missing.empty();
}

}  // namespace host
