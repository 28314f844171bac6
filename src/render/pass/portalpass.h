// The target of the water-surface portals: per pixel the surface's depth and the perturbation of what is
// seen through it.
#pragma once

#include "geometrypass.h"
#include "render/scene/blur.h"

#include <functional>
#include <glm/vec2.hpp>

namespace render::material
{
class MaterialManager;
}

namespace render::pass
{
// "portal-fb": draw buffer 0 "portal-perturb" (three floats), 1 "portal-position" (one float, negative
// infinity where no surface was drawn this frame), depth from the geometry pass. The perturbation has a
// Gaussian blur "perturb" that the pipeline runs when water denoising is on.
class PortalPass final
{
public:
  using PositionHandle = TextureHandle<gl::ScalarFloat>;
  using PerturbHandle = TextureHandle<gl::RGB32F>;

  PortalPass(material::MaterialManager& materialManager, const gsl_lite::not_null<std::shared_ptr<GeometryPass>>& geometryPass,
    const glm::vec2& viewport);

  // Marks every pixel as uncovered, binds "portal-fb", runs the callback with its render state, unbinds.
  void bind(const std::function<void(const gl::RenderState&)>& doRender);
  void renderBlur();

  [[nodiscard]] const auto& getPositionBuffer() const noexcept
  {
    return m_positionBufferHandle;
  }
  [[nodiscard]] const auto& getNoisyBuffer() const noexcept
  {
    return m_perturbBufferHandle;
  }
  [[nodiscard]] gsl_lite::not_null<std::shared_ptr<PerturbHandle>> getBlurredBuffer() const
  {
    return m_blur.getBlurredTexture();
  }

private:
  gsl_lite::not_null<std::shared_ptr<PositionHandle>> m_positionBufferHandle;
  gsl_lite::not_null<std::shared_ptr<PerturbHandle>> m_perturbBufferHandle;
  gsl_lite::not_null<std::shared_ptr<gl::Framebuffer>> m_fb;
  scene::SeparableBlur<gl::RGB32F> m_blur;
};
} // namespace render::pass
