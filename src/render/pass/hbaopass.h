// Screen-space ambient occlusion from the G-buffer at a quarter of the render size, box-blurred.
#pragma once

#include "geometrypass.h"
#include "render/scene/blur.h"
#include "render/scene/mesh.h"

namespace render::material
{
class Material;
class MaterialManager;
} // namespace render::material

namespace render::scene
{
class Camera;
}

namespace render::pass
{
class HBAOPass final
{
public:
  using AOHandle = TextureHandle<gl::ScalarByte>;

  // viewport: the quarter of the render viewport the occlusion is computed at.
  HBAOPass(material::MaterialManager& materialManager, const glm::ivec2& viewport,
    const gsl_lite::not_null<std::shared_ptr<GeometryPass>>& geometryPass);

  // Binds the camera's matrices to the occlusion material; nothing when it has that camera already.
  void updateCamera(const gsl_lite::not_null<std::shared_ptr<scene::Camera>>& camera);
  // Draws the occlusion into "hbao-ao", then blurs it in both directions.
  void render();

  // The blurred occlusion, 1 where nothing occludes.
  [[nodiscard]] gsl_lite::not_null<std::shared_ptr<AOHandle>> getBlurredBuffer() const
  {
    return m_blur.getBlurredTexture();
  }

private:
  gsl_lite::not_null<std::shared_ptr<material::Material>> m_material;
  gsl_lite::not_null<std::shared_ptr<AOHandle>> m_aoBufferHandle;
  gsl_lite::not_null<std::shared_ptr<gl::Framebuffer>> m_fb;
  gsl_lite::not_null<std::shared_ptr<scene::Mesh>> m_mesh;
  scene::SeparableBlur<gl::ScalarByte> m_blur;
  // The camera updateCamera bound last.
  std::shared_ptr<scene::Camera> m_camera;
};
} // namespace render::pass
