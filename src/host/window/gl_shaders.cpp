// Shader sources and their compilation. Every filter's fragment shader sees uv (0..1 across
// the picture, row 0 of the frame at the top) and the frame as a texture of its own size.
//
// Sharp bilinear: a window pixel whose footprint lies inside one texel takes that texel's
// centre; one that straddles a texel edge is moved so that the linear filter blends the two
// neighbours by how much of the footprint each covers. Each texel is a flat square and only
// the seam pixel between two texels is mixed, at any scale, without shimmer.
//
// Crt: each beam line (a frame row, or a pixel row of a double-scanned frame) is a beam with
// a near-Gaussian profile across it, wider when brighter, so dark lines have wide gaps and
// bright ones bloom; the pixel adds the nearer neighbour line's beam. Light is summed in a squared
// (roughly linear) space and a light aperture grille of three window columns tints it.
#include "host/window/gl_shaders.h"

#include <vector>

namespace host {
namespace {

constexpr const char* kCoreHeader =
    "#version 330 core\n"
    "#define ATTRIBUTE in\n"
    "#define VARYING_OUT out\n";
constexpr const char* kLegacyHeader =
    "#version 120\n"
    "#define ATTRIBUTE attribute\n"
    "#define VARYING_OUT varying\n";

constexpr const char* kCoreFragmentHeader =
    "#version 330 core\n"
    "in vec2 uv;\n"
    "out vec4 frag_color;\n"
    "#define TEXTURE texture\n"
    "#define FRAG_COLOR frag_color\n";
constexpr const char* kLegacyFragmentHeader =
    "#version 120\n"
    "varying vec2 uv;\n"
    "#define TEXTURE texture2D\n"
    "#define FRAG_COLOR gl_FragColor\n";

constexpr const char* kVertexBody = R"(
ATTRIBUTE vec2 position;
VARYING_OUT vec2 uv;
void main() {
  uv = vec2(position.x * 0.5 + 0.5, 0.5 - position.y * 0.5);
  gl_Position = vec4(position, 0.0, 1.0);
}
)";

constexpr const char* kNearestBody = R"(
uniform sampler2D source;
void main() { FRAG_COLOR = vec4(TEXTURE(source, uv).rgb, 1.0); }
)";

// pixels_per_texel is at least 1 (below that the seam covers whole texels: plain bilinear);
// seam_region = 0.5 - 0.5 / pixels_per_texel, the part of a texel no footprint edge reaches.
constexpr const char* kSharpBody = R"(
uniform sampler2D source;
uniform vec2 source_size;
uniform vec2 pixels_per_texel;
uniform vec2 seam_region;
void main() {
  vec2 texel = uv * source_size;
  vec2 offset = fract(texel) - 0.5;
  vec2 seam = (offset - clamp(offset, -seam_region, seam_region)) * pixels_per_texel;
  FRAG_COLOR = vec4(TEXTURE(source, (floor(texel) + 0.5 + seam) / source_size).rgb, 1.0);
}
)";

constexpr const char* kCrtBody = R"(
uniform sampler2D source;
uniform vec2 source_size;
uniform vec2 pixels_per_texel;
uniform vec2 seam_region;
uniform float line_count;
uniform float scanline_strength;

const float kDarkWidth = 0.21;    // the beam's sigma in lines, for black ...
const float kBrightWidth = 0.36;  // ... and for full brightness
const float kBeamGain = 1.12;     // makes up for the light the gaps take
const float kMaskDim = 0.82;      // the two other colours of a grille column
const float kMaskGain = 1.14;     // 3 / (1 + 2 * kMaskDim): the grille keeps the mean

// The beam's light at distance (in lines) from its centre: a Gaussian of the sigma its
// brightest channel gives, as (1 - x^2 / 8)^4, which is cheap on a software rasteriser.
vec3 Beam(vec3 colour, float distance) {
  float x = distance / mix(kDarkWidth, kBrightWidth, max(colour.r, max(colour.g, colour.b)));
  float fall = max(1.0 - x * x * 0.125, 0.0);
  fall *= fall;
  return colour * colour * (fall * fall);
}

void main() {
  float texel_x = uv.x * source_size.x;
  float offset = fract(texel_x) - 0.5;
  float seam = (offset - clamp(offset, -seam_region.x, seam_region.x)) * pixels_per_texel.x;
  float x = (floor(texel_x) + 0.5 + seam) / source_size.x;

  float line = uv.y * line_count;
  float index = floor(line);
  float distance = line - index - 0.5;
  float other = index + (distance < 0.0 ? -1.0 : 1.0);
  vec3 near = TEXTURE(source, vec2(x, (index + 0.5) / line_count)).rgb;
  // Above the first line and below the last there is no beam.
  float inside = step(0.0, other) * step(other, line_count - 1.0);
  vec3 far = inside * TEXTURE(source, vec2(x, (other + 0.5) / line_count)).rgb;
  vec3 lit = (Beam(near, abs(distance)) + Beam(far, 1.0 - abs(distance))) * kBeamGain;
  vec3 light = mix(near * near, lit, scanline_strength);

  float column = mod(floor(gl_FragCoord.x), 3.0);
  vec3 mask = mix(vec3(kMaskDim), vec3(1.0), vec3(equal(vec3(column), vec3(0.0, 1.0, 2.0))));
  FRAG_COLOR = vec4(sqrt(light * mask * kMaskGain), 1.0);
}
)";

GLuint Compile(const GlFunctions& gl, GLenum type, const std::string& source, std::string& error) {
  const GLuint shader = gl.CreateShader(type);
  const char* text = source.c_str();
  gl.ShaderSource(shader, 1, &text, nullptr);
  gl.CompileShader(shader);
  GLint ok = GL_FALSE;
  gl.GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok == GL_TRUE) return shader;
  GLint length = 0;
  gl.GetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
  std::vector<char> log(static_cast<size_t>(length > 0 ? length : 1), '\0');
  gl.GetShaderInfoLog(shader, static_cast<GLsizei>(log.size()), nullptr, log.data());
  error =
      std::string(type == GL_VERTEX_SHADER ? "vertex shader: " : "fragment shader: ") + log.data();
  gl.DeleteShader(shader);
  return 0;
}

}  // namespace

std::string VertexShaderSource(GlProfile profile) {
  return std::string(profile == GlProfile::kCore33 ? kCoreHeader : kLegacyHeader) + kVertexBody;
}

std::string FragmentShaderSource(GlProfile profile, Filter filter) {
  const char* body = filter == Filter::kNearest ? kNearestBody
                     : filter == Filter::kCrt   ? kCrtBody
                                                : kSharpBody;
  return std::string(profile == GlProfile::kCore33 ? kCoreFragmentHeader : kLegacyFragmentHeader) +
         body;
}

GLuint BuildProgram(const GlFunctions& gl, GlProfile profile, Filter filter, std::string& error) {
  const GLuint vertex = Compile(gl, GL_VERTEX_SHADER, VertexShaderSource(profile), error);
  if (vertex == 0) return 0;
  const GLuint fragment =
      Compile(gl, GL_FRAGMENT_SHADER, FragmentShaderSource(profile, filter), error);
  if (fragment == 0) {
    gl.DeleteShader(vertex);
    return 0;
  }
  const GLuint program = gl.CreateProgram();
  gl.AttachShader(program, vertex);
  gl.AttachShader(program, fragment);
  gl.BindAttribLocation(program, kPositionAttribute, "position");
  gl.LinkProgram(program);
  // The program keeps the compiled code; the shader objects go with it.
  gl.DeleteShader(vertex);
  gl.DeleteShader(fragment);
  GLint ok = GL_FALSE;
  gl.GetProgramiv(program, GL_LINK_STATUS, &ok);
  if (ok == GL_TRUE) return program;
  GLint length = 0;
  gl.GetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
  std::vector<char> log(static_cast<size_t>(length > 0 ? length : 1), '\0');
  gl.GetProgramInfoLog(program, static_cast<GLsizei>(log.size()), nullptr, log.data());
  error = std::string("shader program: ") + log.data();
  gl.DeleteProgram(program);
  return 0;
}

}  // namespace host
