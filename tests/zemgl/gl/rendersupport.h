// Small helpers for tests that render: programs from inline sources, colour targets and read-back.
#pragma once

#include "zemgl/gl/framebuffer.h"
#include "zemgl/gl/pixel.h"
#include "zemgl/gl/program.h"
#include "zemgl/gl/shader.h"
#include "zemgl/gl/texture.h"

#include <array>
#include <glad/gl.h>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace gltest
{
using Rgba = std::array<uint8_t, 4>;

// Links a program from vertex and fragment bodies (the shader header is added); fails the test with the
// link log when linking fails.
inline std::unique_ptr<gl::Program> makeProgram(
  const std::string& vertexBody, const std::string& fragmentBody, const std::string& label = "test")
{
  const gl::VertexShader vertex{{}, vertexBody, {}, label + "-vs"};
  const gl::FragmentShader fragment{{}, fragmentBody, {}, label + "-fs"};
  auto program = std::make_unique<gl::Program>(label, vertex, fragment);
  EXPECT_TRUE(program->getLinkStatus()) << program->getInfoLog();
  return program;
}

struct ColorTarget
{
  std::shared_ptr<gl::Texture2D<gl::RGBA8>> texture;
  std::shared_ptr<gl::Framebuffer> framebuffer;
};

inline ColorTarget makeColorTarget(const glm::ivec2& size, const std::string& label = "target")
{
  auto texture = gsl_lite::make_shared<gl::Texture2D<gl::RGBA8>>(size, label + "-color");
  auto framebuffer = gl::FrameBufferBuilder{}.colorTexture(texture).build(label + "-fb");
  return {texture.get(), framebuffer.get()};
}

// Texels of level 0, row 0 (the bottom row in GL's convention) first.
inline std::vector<Rgba> readPixels(const gl::Texture2D<gl::RGBA8>& texture)
{
  const auto& size = texture.getSize();
  std::vector<Rgba> pixels(static_cast<std::size_t>(size.x * size.y));
  glGetTextureImage(texture.getHandle(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
    static_cast<GLsizei>(pixels.size() * sizeof(Rgba)), pixels.data());
  return pixels;
}

inline Rgba pixelAt(const std::vector<Rgba>& pixels, int width, int x, int y)
{
  return pixels.at(static_cast<std::size_t>(y * width + x));
}

inline void clear(const gl::Framebuffer& framebuffer, const std::array<float, 4>& color)
{
  glClearNamedFramebufferfv(framebuffer.getHandle(), GL_COLOR, 0, color.data());
}
} // namespace gltest
