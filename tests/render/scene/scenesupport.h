// Helpers for scene tests that draw: materials from inline shader bodies, and drawing into a small
// colour target.
#pragma once

#include "render/material/material.h"
#include "render/material/shaderprogram.h"
#include "zemgl/gl/framebuffer.h"
#include "zemgl/gl/rendersupport.h"

#include <gsl/gsl-lite.hpp>
#include <memory>
#include <string>

namespace scenetest
{
// Draws a_position (NDC) in the colour u_color.
inline constexpr const char* ColorVertex = R"(
in vec2 a_position;
in vec2 a_texCoord;
IN_OUT vec2 v_texCoord;
void main() { v_texCoord = a_texCoord; gl_Position = vec4(a_position, 0.0, 1.0); }
)";
inline constexpr const char* ColorFragment = R"(
uniform vec3 u_color;
IN_OUT vec2 v_texCoord;
layout(location = 0) out vec4 out_color;
void main() { out_color = vec4(u_color, 1.0); }
)";

inline gsl_lite::not_null<std::shared_ptr<render::material::Material>> makeMaterial(
  const std::string& vertexBody = ColorVertex, const std::string& fragmentBody = ColorFragment,
  const std::string& id = "scene-test")
{
  const gl::VertexShader vs{{}, vertexBody, {}, id + "-vs"};
  const gl::FragmentShader fs{{}, fragmentBody, {}, id + "-fs"};
  return gsl_lite::make_shared<render::material::Material>(
    gsl_lite::make_shared<render::material::ShaderProgram>(id, vs, fs));
}

// Binds the target with its render state in the wanted state, runs draw, unbinds.
template <typename Draw> void drawInto(const gltest::ColorTarget& target, const Draw& draw)
{
  target.framebuffer->bind();
  auto& wanted = gl::RenderState::getWantedState();
  wanted = gl::RenderState::getDefaults();
  wanted.merge(target.framebuffer->getRenderState());
  draw();
  target.framebuffer->unbind();
}

inline const gltest::Rgba Black{0, 0, 0, 255};
inline const gltest::Rgba Red{255, 0, 0, 255};
inline const gltest::Rgba Green{0, 255, 0, 255};
} // namespace scenetest
