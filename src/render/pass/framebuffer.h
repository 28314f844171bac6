// An off-screen target with a depth buffer, paired with the screen quad that lays its colour back over
// whatever is bound (premultiplied).
#pragma once

#include "passtexture.h"
#include "render/scene/mesh.h"
#include "zemgl/gl/framebuffer.h"
#include "zemgl/gl/pixel.h"

#include <functional>
#include <string>

namespace render::material
{
class Material;
}

namespace render::pass
{
// Labels: name + "-color" (with ":sampler"), name + "-depth", name + "-fb"; the quad is labelled name. The
// textures are never cleared after construction: the user clears them in its bind callback.
class Framebuffer final
{
public:
  using ColorHandle = TextureHandle<gl::SRGBA8>;
  using DepthTexture = gl::TextureDepth<float>;

  Framebuffer(const std::string& name, gsl_lite::not_null<std::shared_ptr<material::Material>> material,
    scene::Translucency translucencySelector, const glm::ivec2& size);

  // Binds the target, merges its viewport and blending into the wanted state and applies it, runs the
  // callback, binds the window's framebuffer. The wanted state is left as the target set it.
  void bind(const std::function<void()>& doRender);
  // Draws the quad into the bound framebuffer with the wanted viewport.
  void render();

  [[nodiscard]] const gsl_lite::not_null<std::shared_ptr<ColorHandle>>& getColorBuffer() const noexcept
  {
    return m_colorBufferHandle;
  }
  [[nodiscard]] const gsl_lite::not_null<std::shared_ptr<DepthTexture>>& getDepthBuffer() const noexcept
  {
    return m_depthBuffer;
  }

private:
  gsl_lite::not_null<std::shared_ptr<material::Material>> m_material;
  gsl_lite::not_null<std::shared_ptr<scene::Mesh>> m_mesh;
  gsl_lite::not_null<std::shared_ptr<DepthTexture>> m_depthBuffer;
  gsl_lite::not_null<std::shared_ptr<ColorHandle>> m_colorBufferHandle;
  gsl_lite::not_null<std::shared_ptr<gl::Framebuffer>> m_fb;
  scene::Translucency m_translucencySelector;
};
} // namespace render::pass
