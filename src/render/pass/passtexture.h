// The render targets of the passes: a 2D texture of one level with a bindless handle through a sampler of
// its own, labelled after the texture.
#pragma once

#include "render/material/uniformparameter.h"
#include "zemgl/gl/sampler.h"
#include "zemgl/gl/texture.h"
#include "zemgl/gl/texturehandle.h"

#include <glm/vec2.hpp>
#include <gsl/gsl-lite.hpp>
#include <memory>
#include <string>

namespace render::pass
{
template <typename PixelT> using TextureHandle = gl::TextureHandle<gl::Texture2D<PixelT>>;

// Clamps at the edges; filter is used for minification and magnification alike. The sampler's label is
// samplerLabel + ":sampler".
template <typename PixelT>
gsl_lite::not_null<std::shared_ptr<TextureHandle<PixelT>>> makeTargetHandle(
  const gsl_lite::not_null<std::shared_ptr<gl::Texture2D<PixelT>>>& texture, const std::string& samplerLabel,
  gl::api::TextureMinFilter minFilter, gl::api::TextureMagFilter magFilter,
  gl::api::TextureWrapMode wrap = gl::api::TextureWrapMode::ClampToEdge)
{
  auto sampler = std::make_unique<gl::Sampler>(samplerLabel + ":sampler")
                 | gl::set(gl::api::SamplerParameter::TextureWrapS, wrap)
                 | gl::set(gl::api::SamplerParameter::TextureWrapT, wrap) | gl::set(minFilter) | gl::set(magFilter);
  return gsl_lite::make_shared<TextureHandle<PixelT>>(texture, std::move(sampler));
}

// A new target texture of the size labelled label, with its handle.
template <typename PixelT>
gsl_lite::not_null<std::shared_ptr<TextureHandle<PixelT>>> makeTarget(const glm::ivec2& size, const std::string& label,
  bool linear, gl::api::TextureWrapMode wrap = gl::api::TextureWrapMode::ClampToEdge)
{
  auto texture = gsl_lite::make_shared<gl::Texture2D<PixelT>>(size, label);
  return makeTargetHandle<PixelT>(texture, label,
    linear ? gl::api::TextureMinFilter::Linear : gl::api::TextureMinFilter::Nearest,
    linear ? gl::api::TextureMagFilter::Linear : gl::api::TextureMagFilter::Nearest, wrap);
}

// A uniform setter that writes a texture handle.
template <typename HandlePtr> material::UniformParameter::Setter handleSetter(HandlePtr handle)
{
  return [handle = std::move(handle)](
           const material::DrawnNode*, const material::MaterialParameterOverrider&, gl::Uniform& uniform)
  {
    uniform.set(handle);
  };
}
} // namespace render::pass
