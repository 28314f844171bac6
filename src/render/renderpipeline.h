// Every target a world frame passes through after the scene graph drew it: the passes, the "backbuffer"
// at the display size and the two chains of full-screen effects, plus the per-frame operations that run
// them.
#pragma once

#include "render/pass/effectpass.h"
#include "render/scene/rendercontext.h"
#include "rendersettings.h"
#include "zemgl/gl/framebuffer.h"

#include <chrono>
#include <functional>
#include <glm/vec2.hpp>
#include <gsl/gsl-lite.hpp>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace render::material
{
class MaterialManager;
class Material;
} // namespace render::material

namespace render::scene
{
class Camera;
class Node;
} // namespace render::scene

namespace render::pass
{
class GeometryPass;
class PortalPass;
class HBAOPass;
class EdgeDetectionPass;
class WorldCompositionPass;
class UIPass;
} // namespace render::pass

namespace render
{
// What the pipeline draws of a room after the composition: its dust, inside the portal rectangles through
// which the room is seen. room is the room's scene node; dust its dust node, null while it has none.
struct RoomDust
{
  gsl_lite::not_null<scene::Node*> room;
  scene::Node* dust = nullptr;
};

// Three viewports travel together: the render viewport (the world's size, the framebuffer size divided by
// the render-resolution divisor), the UI viewport and the display viewport (the framebuffer size). Any
// change of them or of the settings rebuilds every pass, target and effect. A rebuild that fails leaves
// the pipeline as it was. Main thread with the GL context current.
class RenderPipeline final
{
public:
  using EffectPtr = std::shared_ptr<pass::EffectPass>;

  RenderPipeline(material::MaterialManager& materialManager, const glm::ivec2& renderViewport,
    const glm::ivec2& uiViewport, const glm::ivec2& displayViewport);
  ~RenderPipeline();
  RenderPipeline(const RenderPipeline&) = delete;
  RenderPipeline& operator=(const RenderPipeline&) = delete;
  RenderPipeline(RenderPipeline&&) = delete;
  RenderPipeline& operator=(RenderPipeline&&) = delete;

  // Takes the settings and rebuilds everything at the current viewports.
  void apply(const RenderSettings& settings, material::MaterialManager& materialManager);
  // Rebuilds everything when force is set or a viewport changed; otherwise costs three comparisons.
  void resize(material::MaterialManager& materialManager, const glm::ivec2& renderViewport,
    const glm::ivec2& uiViewport, const glm::ivec2& displayViewport, bool force);

  // frame operations, in the order a frame calls them
  void clearBackbuffer();
  void updateCamera(const gsl_lite::not_null<std::shared_ptr<scene::Camera>>& camera);
  // Clears the G-buffer (farPlane: the camera's far-plane distance) and draws into it.
  void bindGeometryFrameBuffer(const std::function<void()>& doRender, float farPlane);
  // Draws the ghosts once more, into the ghost layer, after the G-buffer: the callback draws them back to front with
  // the state it is given merged over theirs (premultiplied colour and coverage, each ghost over those before).
  void bindGhostLayerFrameBuffer(const std::function<void(const gl::RenderState&)>& doRender);
  void bindPortalFrameBuffer(const std::function<void(const gl::RenderState&)>& doRender);
  // The screen-space passes, the composition, the rooms' dust and the world effects, then the world image
  // into the backbuffer at the display size.
  void worldCompositionPass(std::span<const RoomDust> rooms, bool inWater);
  // Binds the backbuffer with the display viewport wanted and applied, whatever an earlier pass left wanted (the
  // render viewport of a world target), runs the callback, unbinds.
  void withBackbuffer(const std::function<void()>& doRender);
  void bindUiFrameBuffer(const std::function<void()>& doRender);
  void renderUiFrameBuffer(float alpha);
  // The backbuffer effects, then the result onto the window.
  void renderBackbufferEffects();

  // inspection
  [[nodiscard]] const RenderSettings& getRenderSettings() const noexcept
  {
    return m_renderSettings;
  }
  [[nodiscard]] const glm::ivec2& getRenderViewport() const noexcept
  {
    return m_renderViewport;
  }
  [[nodiscard]] const glm::ivec2& getUiViewport() const noexcept
  {
    return m_uiViewport;
  }
  [[nodiscard]] const glm::ivec2& getDisplayViewport() const noexcept
  {
    return m_displayViewport;
  }
  [[nodiscard]] const std::shared_ptr<pass::GeometryPass>& getGeometryPass() const noexcept
  {
    return m_targets.geometryPass;
  }
  [[nodiscard]] const std::shared_ptr<pass::PortalPass>& getPortalPass() const noexcept
  {
    return m_targets.portalPass;
  }
  [[nodiscard]] const std::shared_ptr<pass::HBAOPass>& getHBAOPass() const noexcept
  {
    return m_targets.hbaoPass;
  }
  [[nodiscard]] const std::shared_ptr<pass::WorldCompositionPass>& getWorldCompositionPass() const noexcept
  {
    return m_targets.worldCompositionPass;
  }
  [[nodiscard]] const std::shared_ptr<gl::Framebuffer>& getBackbuffer() const noexcept
  {
    return m_targets.backbuffer;
  }
  [[nodiscard]] const std::shared_ptr<pass::EffectPass::Handle>& getBackbufferTexture() const noexcept
  {
    return m_targets.backbufferTextureHandle;
  }
  [[nodiscard]] const std::vector<EffectPtr>& getWorldEffects() const noexcept
  {
    return m_targets.worldEffects;
  }
  [[nodiscard]] const std::vector<EffectPtr>& getBackbufferEffects() const noexcept
  {
    return m_targets.backbufferEffects;
  }

private:
  // Everything one rebuild makes, in the order it is made; replaced as a whole only when all of it was
  // built. Empty only while the constructor runs.
  struct Targets
  {
    std::shared_ptr<pass::PortalPass> portalPass;
    std::shared_ptr<pass::GeometryPass> geometryPass;
    std::shared_ptr<pass::HBAOPass> hbaoPass;
    std::shared_ptr<pass::EdgeDetectionPass> edgeDetectionPass;
    std::shared_ptr<pass::WorldCompositionPass> worldCompositionPass;
    std::shared_ptr<pass::UIPass> uiPass;
    std::shared_ptr<pass::EffectPass::Handle> backbufferTextureHandle;
    std::shared_ptr<gl::Framebuffer> backbuffer;
    std::vector<EffectPtr> worldEffects;
    std::vector<EffectPtr> backbufferEffects;
  };

  [[nodiscard]] EffectPtr addEffect(std::vector<EffectPtr>& chain, const std::string& prefix,
    std::shared_ptr<pass::EffectPass::Handle>& input, const std::string& name,
    const gsl_lite::not_null<std::shared_ptr<material::Material>>& material) const;
  void initWorldEffects(Targets& targets, material::MaterialManager& materialManager) const;
  void initBackbufferEffects(Targets& targets, material::MaterialManager& materialManager) const;
  void renderPortalClippedRooms(std::span<const RoomDust> rooms);
  [[nodiscard]] const gl::Framebuffer& getCompositionOutput() const;

  // the shaders' time of the effects: the material manager's
  pass::EffectPass::TimeGetter m_time;
  RenderSettings m_renderSettings;
  glm::ivec2 m_renderViewport{-1, -1};
  glm::ivec2 m_uiViewport{-1, -1};
  glm::ivec2 m_displayViewport{-1, -1};
  Targets m_targets;
  // Reused by every frame's dust draws.
  scene::RenderVisitor::Buffers m_dustVisitorBuffers;
};
} // namespace render
