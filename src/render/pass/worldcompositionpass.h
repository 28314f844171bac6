// Composes the world image from the G-buffer and the water-surface portals, with an optional bloom.
#pragma once

#include "geometrypass.h"
#include "portalpass.h"
#include "render/scene/blur.h"
#include "render/scene/mesh.h"

#include <array>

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
// The render settings the composition is built for.
struct CompositionSettings
{
  bool dof = true;
  bool bloom = true;
  bool waterDenoise = false;
};

// The glow of the composed image: five halving steps, a box blur and five doubling steps; the output has
// the input's size rounded down to a multiple of 32 (at least one texel).
class BloomPass final
{
public:
  using Pixel = gl::SRGB8;
  using Handle = TextureHandle<Pixel>;

  BloomPass(material::MaterialManager& materialManager, const gsl_lite::not_null<std::shared_ptr<Handle>>& input);

  void render();

  [[nodiscard]] const gsl_lite::not_null<std::shared_ptr<Handle>>& getOutput() const noexcept
  {
    return m_upsample.back().output;
  }

private:
  static constexpr std::size_t Levels = 5;

  struct Step
  {
    gsl_lite::not_null<std::shared_ptr<Handle>> output;
    gsl_lite::not_null<std::shared_ptr<gl::Framebuffer>> fb;
    gsl_lite::not_null<std::shared_ptr<scene::Mesh>> mesh;
  };

  // Level name: "bloom:" and the level number, the quad's label; kind: "downsample" or "upsample".
  static Step makeStep(const std::shared_ptr<material::Material>& material,
    const gsl_lite::not_null<std::shared_ptr<Handle>>& input, const glm::ivec2& size, const std::string& name,
    const std::string& kind);

  std::vector<Step> m_downsample;
  std::unique_ptr<scene::SeparableBlur<Pixel>> m_blur;
  std::vector<Step> m_upsample;
};

// "composition-fb" gets the composed image ("composition-color") over the geometry pass's depth; with bloom
// "composition-fb-bloom" gets it with the glow added ("composition-bloomed").
class WorldCompositionPass final
{
public:
  using ColorHandle = TextureHandle<gl::SRGB8>;

  WorldCompositionPass(material::MaterialManager& materialManager, const CompositionSettings& settings,
    const glm::ivec2& viewport, const gsl_lite::not_null<std::shared_ptr<GeometryPass>>& geometryPass,
    const gsl_lite::not_null<std::shared_ptr<PortalPass>>& portalPass);

  // Binds the camera's matrices to the composition materials; nothing when they have that camera already.
  void updateCamera(const gsl_lite::not_null<std::shared_ptr<scene::Camera>>& camera);
  // Composes for a camera in water or not; then the bloom when it is on.
  void render(bool inWater);

  [[nodiscard]] bool isBloomEnabled() const noexcept
  {
    return m_bloom != nullptr;
  }
  [[nodiscard]] const auto& getColorBuffer() const noexcept
  {
    return m_colorBufferHandle;
  }
  [[nodiscard]] const auto& getFramebuffer() const noexcept
  {
    return m_fb;
  }
  [[nodiscard]] const auto& getBloomedBuffer() const noexcept
  {
    return m_bloomedBufferHandle;
  }
  [[nodiscard]] const auto& getBloomedFramebuffer() const noexcept
  {
    return m_fbBloom;
  }
  // What the world effects read: the bloomed image when bloom is on, else the composed one.
  [[nodiscard]] const gsl_lite::not_null<std::shared_ptr<ColorHandle>>& getOutput() const noexcept
  {
    return isBloomEnabled() ? m_bloomedBufferHandle : m_colorBufferHandle;
  }
  [[nodiscard]] const gsl_lite::not_null<std::shared_ptr<gl::Framebuffer>>& getOutputFramebuffer() const noexcept
  {
    return isBloomEnabled() ? m_fbBloom : m_fb;
  }

private:
  gsl_lite::not_null<std::shared_ptr<material::Material>> m_noWaterMaterial;
  gsl_lite::not_null<std::shared_ptr<material::Material>> m_inWaterMaterial;
  gsl_lite::not_null<std::shared_ptr<ColorHandle>> m_colorBufferHandle;
  gsl_lite::not_null<std::shared_ptr<gl::Framebuffer>> m_fb;
  gsl_lite::not_null<std::shared_ptr<ColorHandle>> m_bloomedBufferHandle;
  gsl_lite::not_null<std::shared_ptr<gl::Framebuffer>> m_fbBloom;
  gsl_lite::not_null<std::shared_ptr<scene::Mesh>> m_noWaterMesh;
  gsl_lite::not_null<std::shared_ptr<scene::Mesh>> m_inWaterMesh;
  gsl_lite::not_null<std::shared_ptr<scene::Mesh>> m_bloomMesh;
  std::unique_ptr<BloomPass> m_bloom;
  // The camera updateCamera bound last.
  std::shared_ptr<scene::Camera> m_camera;
};
} // namespace render::pass
