// The interface's own target at the UI size, laid over the picture at the display size with an alpha.
#pragma once

#include "passtexture.h"
#include "render/scene/mesh.h"
#include "zemgl/gl/framebuffer.h"
#include "zemgl/gl/pixel.h"

#include <functional>
#include <glm/vec2.hpp>

namespace render::material
{
class MaterialManager;
}

namespace render::pass
{
class UIPass final
{
public:
  using ColorHandle = TextureHandle<gl::SRGBA8>;

  UIPass(material::MaterialManager& materialManager, const glm::ivec2& uiViewport, const glm::ivec2& displayViewport);
  // The quad's alpha setter refers to the pass, which therefore stays in place.
  UIPass(const UIPass&) = delete;
  UIPass& operator=(const UIPass&) = delete;
  UIPass(UIPass&&) = delete;
  UIPass& operator=(UIPass&&) = delete;
  ~UIPass() = default;

  // Clears "ui-color", binds "ui-fb", runs the callback, binds the default framebuffer.
  void bind(const std::function<void()>& doRender);
  // Draws the UI texture, premultiplied and scaled by alpha, into the bound framebuffer.
  void render(float alpha);

  [[nodiscard]] const auto& getColorBuffer() const noexcept
  {
    return m_colorBufferHandle;
  }

private:
  gsl_lite::not_null<std::shared_ptr<scene::Mesh>> m_mesh;
  gsl_lite::not_null<std::shared_ptr<ColorHandle>> m_colorBufferHandle;
  gsl_lite::not_null<std::shared_ptr<gl::Framebuffer>> m_fb;
  // The alpha of the draw in progress.
  float m_alpha = 1.0f;
};
} // namespace render::pass
