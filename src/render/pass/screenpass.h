// A full-screen quad drawn into one framebuffer: the building block of the screen-space passes.
#pragma once

#include "render/material/material.h"
#include "render/scene/mesh.h"
#include "render/scene/rendercontext.h"
#include "zemgl/gl/framebuffer.h"

#include <gsl/gsl-lite.hpp>
#include <memory>
#include <string>

namespace render::pass
{
// A screen quad labelled label with the material, drawing with the framebuffer's viewport and blending.
inline gsl_lite::not_null<std::shared_ptr<scene::Mesh>> makePassQuad(const std::shared_ptr<material::Material>& material,
  const gl::Framebuffer& framebuffer, const std::string& label,
  scene::Translucency translucency = scene::Translucency::Opaque)
{
  auto mesh = scene::createScreenQuad({0, 0}, {0, 0}, material, translucency, label);
  mesh->getRenderState().merge(framebuffer.getRenderState());
  return mesh;
}

// Binds the framebuffer, draws the opaque quad in render mode Full and unbinds.
inline void drawPassQuad(const gl::Framebuffer& framebuffer, scene::Mesh& mesh)
{
  framebuffer.bind();
  scene::RenderContext context{scene::RenderMode::Full, std::nullopt, scene::Translucency::Opaque};
  mesh.render(nullptr, context);
  framebuffer.unbind();
}
} // namespace render::pass
