// Edges of the G-buffer (creases and silhouettes) and their widened copy, at the render size.
#pragma once

#include "geometrypass.h"
#include "render/scene/mesh.h"

namespace render::material
{
class MaterialManager;
}

namespace render::pass
{
class EdgeDetectionPass final
{
public:
  using EdgeHandle = TextureHandle<gl::ScalarByte>;

  EdgeDetectionPass(material::MaterialManager& materialManager, const glm::ivec2& viewport,
    const gsl_lite::not_null<std::shared_ptr<GeometryPass>>& geometryPass);

  // Detects into "edge", then widens into "dilation".
  void render();

  // The widened edges, 1 on an edge.
  [[nodiscard]] const auto& getBuffer() const noexcept
  {
    return m_dilationBufferHandle;
  }

private:
  gsl_lite::not_null<std::shared_ptr<EdgeHandle>> m_edgeBufferHandle;
  gsl_lite::not_null<std::shared_ptr<gl::Framebuffer>> m_edgeFb;
  gsl_lite::not_null<std::shared_ptr<scene::Mesh>> m_edgeMesh;
  gsl_lite::not_null<std::shared_ptr<EdgeHandle>> m_dilationBufferHandle;
  gsl_lite::not_null<std::shared_ptr<gl::Framebuffer>> m_dilationFb;
  gsl_lite::not_null<std::shared_ptr<scene::Mesh>> m_dilationMesh;
};
} // namespace render::pass
