// The GL environment: a hidden GLFW window gives a GL 4.5 core context, a
// texture is made resident through a bindless handle, a shader samples it
// through a bindless sampler into a framebuffer, and the pixels read back
// show the texture's colours in the right places.
#define GLFW_INCLUDE_NONE

#include "environment/skip.h"

#include <GLFW/glfw3.h>
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <glad/gl.h>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace
{
using Rgba = std::array<std::uint8_t, 4>;

// A 2x2 texture, bottom row first, with a distinct value in every channel so
// that a swapped channel, a flipped axis or a wrong filter shows.
constexpr int TextureSize = 2;
// Texels are listed in the order glTextureSubImage2D reads them, bottom row first, so texel (x, y)
// sits at index y * TextureSize + x: Texels[2] is the top-left texel and Texels[1] the
// bottom-right.
constexpr std::array<Rgba, 4> Texels{{
  {200, 16, 32, 255},
  {16, 200, 64, 255},
  {32, 64, 200, 255},
  {120, 130, 140, 255},
}};
// Eight pixels per side give each texel a 4x4 block of the frame, so every pixel centre lies well
// inside one texel and nearest sampling cannot land on a border.
constexpr int FrameSize = 8;

// No vertex buffer is needed because the positions come from gl_VertexID; the triangle reaches
// past the frame on two sides and is clipped to exactly the viewport.
constexpr const char* VertexShader = R"(#version 450 core
void main()
{
  // One triangle that covers the whole frame.
  const vec2 corners[3] = vec2[](vec2(-1.0, -1.0), vec2(3.0, -1.0), vec2(-1.0, 3.0));
  gl_Position = vec4(corners[gl_VertexID], 0.0, 1.0);
}
)";

// gl_FragCoord.xy holds pixel centres (0.5, 1.5, ...), so dividing by the frame size gives
// coordinates inside the texel's block. The bindless_sampler layout makes the uniform take the
// 64-bit handle set with glProgramUniformHandleui64ARB instead of a texture unit.
constexpr const char* FragmentShader = R"(#version 450 core
#extension GL_ARB_bindless_texture : require
layout(bindless_sampler) uniform sampler2D u_texture;
uniform vec2 u_frameSize;
layout(location = 0) out vec4 out_color;
void main()
{
  out_color = texture(u_texture, gl_FragCoord.xy / u_frameSize);
}
)";

// Holds the last message from onGlfwError so that the assertions on init and window creation can
// report it; it keeps its initial text when GLFW reports nothing.
std::string g_glfwError = "none reported";

void onGlfwError(int code, const char* description)
{
  g_glfwError = "GLFW error " + std::to_string(code) + ": " + (description != nullptr ? description : "?");
}

// glfwInit and glfwTerminate as one scope.
class GlfwSession
{
public:
  // The callback is installed before glfwInit so that a failing init is reported as well.
  GlfwSession()
  {
    glfwSetErrorCallback(&onGlfwError);
    m_initialized = glfwInit() == GLFW_TRUE;
  }
  // glfwTerminate runs only after a successful init. The test declares the window after this
  // session, so the window is destroyed before terminate runs.
  ~GlfwSession()
  {
    if(m_initialized)
      glfwTerminate();
  }
  // A copy would call glfwTerminate a second time.
  GlfwSession(const GlfwSession&) = delete;
  GlfwSession& operator=(const GlfwSession&) = delete;

  [[nodiscard]] bool initialized() const
  {
    return m_initialized;
  }

private:
  bool m_initialized = false;
};

using WindowPtr = std::unique_ptr<GLFWwindow, decltype(&glfwDestroyWindow)>;

// Asks for a 4.5 core, forward-compatible context on an invisible window. glfwCreateWindow returns
// null when no such context can be made, and the test checks for that. The 64x64 size does not
// matter because drawing goes to an offscreen framebuffer.
WindowPtr createHiddenWindow()
{
  glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_API);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 4);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 5);
  glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
  glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
  glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
  return WindowPtr{glfwCreateWindow(64, 64, "environment", nullptr, nullptr), &glfwDestroyWindow};
}

// glGetString returns null without a current context, so a placeholder keeps the failure messages
// printable.
std::string glString(GLenum name)
{
  const auto* text = reinterpret_cast<const char*>(glGetString(name));
  return text != nullptr ? text : "(null)";
}

// The reported length counts the terminating null. At least one byte is allocated so that data()
// is writable when the log is empty, and the returned string keeps that trailing null.
std::string shaderLog(GLuint shader)
{
  GLint length = 0;
  glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
  std::string log(static_cast<std::size_t>(std::max(length, 1)), '\0');
  glGetShaderInfoLog(shader, length, nullptr, log.data());
  return log;
}

std::string programLog(GLuint program)
{
  GLint length = 0;
  glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
  std::string log(static_cast<std::size_t>(std::max(length, 1)), '\0');
  glGetProgramInfoLog(program, length, nullptr, log.data());
  return log;
}

// Integer division finds the texel under a frame pixel. For pixel (5, 2), texelX = 5*2/8 = 1 and
// texelY = 2*2/8 = 0, so the expected colour is Texels[1].
Rgba expectedPixel(int x, int y)
{
  const int texelX = x * TextureSize / FrameSize;
  const int texelY = y * TextureSize / FrameSize;
  return Texels.at(static_cast<std::size_t>(texelY * TextureSize + texelX));
}

// The colours are compared as text so that a mismatch prints both readably; int{} stops uint8_t
// from printing as a character.
std::string describe(const Rgba& c)
{
  std::ostringstream out;
  out << '(' << int{c[0]} << ", " << int{c[1]} << ", " << int{c[2]} << ", " << int{c[3]} << ')';
  return out.str();
}
} // namespace

TEST(Environment, GlContextSamplesResidentBindlessTexture)
{
  // Without DISPLAY there is no X server to connect to, so the test skips locally, or fails in CI,
  // before GLFW is touched.
  const char* display = std::getenv("DISPLAY");
  if(display == nullptr || *display == '\0')
    QE_SKIP_OUTSIDE_CI("no display (DISPLAY is not set): GL tests need X, e.g. under xvfb-run as scripts/test.sh does");

  const GlfwSession glfw;
  ASSERT_TRUE(glfw.initialized()) << "GLFW could not start on DISPLAY=" << display << ": " << g_glfwError;
  const auto window = createHiddenWindow();
  ASSERT_NE(window, nullptr) << "no GL 4.5 core context on DISPLAY=" << display << ": " << g_glfwError;
  // gladLoadGL resolves function pointers for the current context, so the context must be made
  // current first.
  glfwMakeContextCurrent(window.get());

  const int version = gladLoadGL(&glfwGetProcAddress);
  ASSERT_NE(version, 0) << "the GL loader found no GL functions";
  const std::string context = glString(GL_RENDERER) + ", GL " + glString(GL_VERSION);
  RecordProperty("gl_context", context);
  // The GLAD version is packed as major*10+minor, so 4.5 gives 45: 4.6 passes and 4.3 fails.
  ASSERT_GE(GLAD_VERSION_MAJOR(version) * 10 + GLAD_VERSION_MINOR(version), 45) << context;
  ASSERT_TRUE(GLAD_GL_ARB_bindless_texture)
    << "GL_ARB_bindless_texture is missing on " << context << " (Mesa's zink driver gives it: GALLIUM_DRIVER=zink)";
  // This is an expectation, not an assertion: these shaders need only bindless textures, so
  // sampling is still checked when gpu_shader5 is absent.
  EXPECT_TRUE(GLAD_GL_ARB_gpu_shader5) << "GL_ARB_gpu_shader5 is missing on " << context;

  // The texture, made resident through its bindless handle.
  GLuint texture = 0;
  glCreateTextures(GL_TEXTURE_2D, 1, &texture);
  glTextureStorage2D(texture, 1, GL_RGBA8, TextureSize, TextureSize);
  glTextureSubImage2D(texture, 0, 0, 0, TextureSize, TextureSize, GL_RGBA, GL_UNSIGNED_BYTE, Texels.data());
  // Nearest filtering returns exact texel values, which lets the pixel comparison be exact. Edge
  // clamping keeps coordinates near the border from wrapping to the opposite texel.
  glTextureParameteri(texture, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTextureParameteri(texture, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTextureParameteri(texture, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTextureParameteri(texture, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // Once a handle exists, the texture's state can no longer change, so storage, data and
  // parameters must all be set before this call.
  const GLuint64 handle = glGetTextureHandleARB(texture);
  ASSERT_NE(handle, 0u) << "no bindless handle for the texture on " << context;
  // A shader may sample the handle only while it is resident.
  glMakeTextureHandleResidentARB(handle);
  ASSERT_TRUE(glIsTextureHandleResidentARB(handle)) << context;

  // The target: a small colour framebuffer.
  GLuint target = 0;
  glCreateTextures(GL_TEXTURE_2D, 1, &target);
  glTextureStorage2D(target, 1, GL_RGBA8, FrameSize, FrameSize);
  GLuint framebuffer = 0;
  glCreateFramebuffers(1, &framebuffer);
  glNamedFramebufferTexture(framebuffer, GL_COLOR_ATTACHMENT0, target, 0);
  ASSERT_EQ(glCheckNamedFramebufferStatus(framebuffer, GL_FRAMEBUFFER), GLenum{GL_FRAMEBUFFER_COMPLETE}) << context;

  // The program, its sampler uniform set to the handle.
  const GLuint program = glCreateProgram();
  for(const auto& [type, source] :
    {std::pair{GLenum{GL_VERTEX_SHADER}, VertexShader}, std::pair{GLenum{GL_FRAGMENT_SHADER}, FragmentShader}})
  {
    const GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    ASSERT_EQ(compiled, GL_TRUE) << "shader does not compile on " << context << ":\n" << shaderLog(shader);
    glAttachShader(program, shader);
    // Deleting an attached shader only marks it; GL frees it when the program is deleted.
    glDeleteShader(shader);
  }
  glLinkProgram(program);
  GLint linked = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &linked);
  ASSERT_EQ(linked, GL_TRUE) << "program does not link on " << context << ":\n" << programLog(program);
  // With a location of -1 the handle assignment below would be silently ignored, so the sampler
  // uniform must survive linking.
  const GLint textureLocation = glGetUniformLocation(program, "u_texture");
  ASSERT_GE(textureLocation, 0);
  // The glProgramUniform calls set values without binding the program, so the handle is in place
  // before glUseProgram.
  glProgramUniformHandleui64ARB(program, textureLocation, handle);
  glProgramUniform2f(program, glGetUniformLocation(program, "u_frameSize"), FrameSize, FrameSize);

  // The core profile rejects draws that have no vertex array bound, even when there are no
  // attributes; an empty one meets that rule.
  GLuint vertexArray = 0;
  glCreateVertexArrays(1, &vertexArray);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glViewport(0, 0, FrameSize, FrameSize);
  glUseProgram(program);
  glBindVertexArray(vertexArray);
  glDrawArrays(GL_TRIANGLES, 0, 3);

  std::vector<std::uint8_t> pixels(FrameSize * FrameSize * 4, 0);
  // An alignment of 1 makes glReadPixels write rows back to back, matching the index arithmetic
  // used in the check below.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // Rows come back bottom first, the same order as the texels, so y here is the same row
  // expectedPixel uses.
  glReadPixels(0, 0, FrameSize, FrameSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR}) << context;

  for(int y = 0; y < FrameSize; ++y)
  {
    for(int x = 0; x < FrameSize; ++x)
    {
      // Four bytes per pixel, rows of FrameSize pixels: pixel (x, y) starts at byte (y * 8 + x) *
      // 4.
      const auto* p = &pixels.at(static_cast<std::size_t>((y * FrameSize + x) * 4));
      const Rgba actual{p[0], p[1], p[2], p[3]};
      ASSERT_EQ(describe(actual), describe(expectedPixel(x, y))) << "pixel (" << x << ", " << y << ") on " << context;
    }
  }

  // Residency is released and checked again before the texture is deleted.
  glMakeTextureHandleNonResidentARB(handle);
  EXPECT_FALSE(glIsTextureHandleResidentARB(handle));
  glDeleteVertexArrays(1, &vertexArray);
  glDeleteProgram(program);
  glDeleteFramebuffers(1, &framebuffer);
  glDeleteTextures(1, &target);
  glDeleteTextures(1, &texture);
  EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR}) << context;
}
