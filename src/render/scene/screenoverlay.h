// A window-sized picture painted on the CPU and blended over the frame (the loading screen's text).
#pragma once

#include "renderable.h"
#include "zemgl/gl/image.h"
#include "zemgl/gl/pixel.h"
#include "zemgl/gl/texture.h"
#include "zemgl/gl/texturehandle.h"

#include <glm/vec2.hpp>
#include <gsl/gsl-lite.hpp>
#include <memory>

namespace render::material
{
class EffectMaterialSource;
}

namespace render::scene
{
class Mesh;

// Callers draw premultiplied sRGB pixels into the image, which is uploaded whole on every render and drawn
// with premultiplied blending, scaled by the alpha multiplier. init must succeed before render and be
// repeated whenever the viewport size changes. Main thread only.
class ScreenOverlay final : public Renderable
{
public:
  using Image = gl::Image<gl::PremultipliedSRGBA8>;
  using Texture = gl::Texture2D<gl::PremultipliedSRGBA8>;

  ScreenOverlay();
  ~ScreenOverlay() override;

  // (Re)creates image (all transparent), texture and quad for a viewport in pixels. An empty viewport (a side
  // of 0 or less) throws std::runtime_error "Cannot create screen overlay because the viewport is empty" and
  // leaves image, texture and quad as they were.
  void init(material::EffectMaterialSource& materials, const glm::ivec2& viewport);

  // The same object across inits.
  [[nodiscard]] const gsl_lite::not_null<std::shared_ptr<Image>>& getImage() const noexcept
  {
    return m_image;
  }

  void setAlpha(float alpha) noexcept
  {
    m_alpha = alpha;
  }

  // Throws std::runtime_error "Cannot render instanced ScreenOverlay".
  void render(const Node* node, RenderContext& context, int32_t instanceCount) override;
  // Draws in the render modes Full and FullNonOpaque only.
  void render(const Node* node, RenderContext& context) override;
  [[nodiscard]] bool empty(Translucency translucency) const override;

private:
  gsl_lite::not_null<std::shared_ptr<Image>> m_image;
  std::shared_ptr<gl::TextureHandle<Texture>> m_texture;
  std::shared_ptr<Mesh> m_mesh;
  float m_alpha = 1.0f;
};
} // namespace render::scene
