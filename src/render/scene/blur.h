// Separable blurs: two screen-quad passes, one per direction, each writing its own texture.
#pragma once

#include "mesh.h"
#include "render/material/effectmaterialsource.h"
#include "render/material/material.h"
#include "rendercontext.h"
#include "zemgl/gl/framebuffer.h"
#include "zemgl/gl/sampler.h"
#include "zemgl/gl/texture.h"
#include "zemgl/gl/texturehandle.h"

#include <cstdint>
#include <gsl/gsl-lite.hpp>
#include <memory>
#include <string>

namespace render::scene
{
// One direction of a blur of textures of PixelT (dir 1 or 2, baked into the material). Unusable until
// setInput: that makes the output texture (the input's size), the quad and the framebuffer.
template <typename PixelT> class SingleBlur final
{
public:
  using Texture = gl::Texture2D<PixelT>;
  using TextureHandle = gl::TextureHandle<Texture>;

  // Preconditions: dir is 1 or 2, extent > 0; checked before a material is requested.
  SingleBlur(std::string name, material::EffectMaterialSource& materials, uint8_t dir, uint8_t extent, bool gauss)
      : m_name{std::move(name)}, m_material{makeMaterial(materials, dir, extent, gauss)}
  {
  }

  // A new output of the input's size; holders of the previous output keep the old texture.
  void setInput(const gsl_lite::not_null<std::shared_ptr<TextureHandle>>& input)
  {
    auto sampler = std::make_unique<gl::Sampler>(m_name + "/blurred:sampler") |
                   gl::set(gl::api::SamplerParameter::TextureWrapS, gl::api::TextureWrapMode::ClampToEdge) |
                   gl::set(gl::api::SamplerParameter::TextureWrapT, gl::api::TextureWrapMode::ClampToEdge) |
                   gl::set(gl::api::TextureMinFilter::Linear) | gl::set(gl::api::TextureMagFilter::Linear);
    const auto& size = input->getTexture()->getSize();
    auto texture = gsl_lite::make_shared<Texture>(size, m_name + "/blurred");
    m_blurredTexture = std::make_shared<TextureHandle>(texture, std::move(sampler));

    auto mesh = createScreenQuad({0, 0}, {0, 0}, m_material, Translucency::Opaque, m_name + "/blur");
    mesh->bind("u_input", [input](const material::DrawnNode*, const material::MaterialParameterOverrider&,
                            gl::Uniform& uniform) { uniform.set(input); });
    m_framebuffer = gl::FrameBufferBuilder{}.colorTexture(texture).build(m_name + "/framebuffer");
    mesh->getRenderState().merge(m_framebuffer->getRenderState());
    mesh->getRenderState().setViewport(size);
    m_mesh = mesh.get();
  }

  // Writes the whole output from the input; the output is not cleared first.
  void render()
  {
    gsl_Expects(m_mesh != nullptr && m_framebuffer != nullptr);
    RenderContext context{RenderMode::Full, std::nullopt, Translucency::Opaque};
    m_framebuffer->bind();
    m_mesh->render(nullptr, context);
    m_framebuffer->unbind();
  }

  [[nodiscard]] gsl_lite::not_null<std::shared_ptr<TextureHandle>> getBlurredTexture() const
  {
    return gsl_lite::not_null<std::shared_ptr<TextureHandle>>{m_blurredTexture};
  }

private:
  static std::shared_ptr<material::Material> makeMaterial(
    material::EffectMaterialSource& materials, uint8_t dir, uint8_t extent, bool gauss)
  {
    gsl_Expects(dir == 1 || dir == 2);
    gsl_Expects(extent > 0);
    constexpr auto Channels = static_cast<uint8_t>(PixelT::Channels);
    return gauss ? materials.getFastGaussBlur(extent, dir, Channels).get()
                 : materials.getFastBoxBlur(extent, dir, Channels).get();
  }

  std::string m_name;
  std::shared_ptr<TextureHandle> m_blurredTexture;
  std::shared_ptr<Mesh> m_mesh;
  std::shared_ptr<material::Material> m_material;
  std::shared_ptr<gl::Framebuffer> m_framebuffer;
};

// Blurs along direction 1, then the result along direction 2. The blurred texture stays the same object
// until the next setInput, so users may keep it.
template <typename PixelT> class SeparableBlur final
{
public:
  using TextureHandle = typename SingleBlur<PixelT>::TextureHandle;

  SeparableBlur(const std::string& name, material::EffectMaterialSource& materials, uint8_t extent, bool gauss,
    const std::shared_ptr<TextureHandle>& input = nullptr)
      : m_blur1{name + "/blur-1", materials, 1, extent, gauss}, m_blur2{name + "/blur-2", materials, 2, extent, gauss}
  {
    if(input != nullptr)
      setInput(gsl_lite::not_null<std::shared_ptr<TextureHandle>>{input});
  }

  void setInput(const gsl_lite::not_null<std::shared_ptr<TextureHandle>>& input)
  {
    m_blur1.setInput(input);
    m_blur2.setInput(m_blur1.getBlurredTexture());
  }

  void render()
  {
    m_blur1.render();
    m_blur2.render();
  }

  [[nodiscard]] gsl_lite::not_null<std::shared_ptr<TextureHandle>> getBlurredTexture() const
  {
    return m_blur2.getBlurredTexture();
  }

private:
  SingleBlur<PixelT> m_blur1;
  SingleBlur<PixelT> m_blur2;
};
} // namespace render::scene
