// The picture's shader programs, one per filter, in the GLSL of the context's profile
// (3.30 core or 1.20): nearest neighbour, sharp bilinear, and the crt look.
#pragma once

#include <string>

#include "host/cli/options.h"
#include "host/window/gl_context.h"
#include "host/window/gl_functions.h"

namespace host {

// The quad's corner positions (-1..1) arrive at this attribute location.
constexpr GLuint kPositionAttribute = 0;

// Source text of the shaders, for compiling and for reading in tests' failure messages.
std::string VertexShaderSource(GlProfile profile);
std::string FragmentShaderSource(GlProfile profile, Filter filter);

// Compiles and links the filter's program; 0 with the compiler's log in error.
GLuint BuildProgram(const GlFunctions& gl, GlProfile profile, Filter filter, std::string& error);

}  // namespace host
