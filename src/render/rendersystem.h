// The renderer's root: the camera, the scene graph, the shader cache, the material manager, the shadow
// maps and the render pipeline of one engine run.
#pragma once

#include "renderpipeline.h"
#include "rendersettings.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <glm/vec2.hpp>
#include <gsl/gsl-lite.hpp>
#include <memory>
#include <optional>
#include <string_view>

namespace render::material
{
class MaterialManager;
class ShaderCache;
} // namespace render::material

namespace render::scene
{
class Camera;
class CSM;
class SceneGraph;
} // namespace render::scene

namespace render
{
// The shadow-map resolution limit a text gives: a whole number of texels from 16 to 2048, written plainly; nullopt
// for anything else.
[[nodiscard]] std::optional<int32_t> parseShadowMapResolutionLimit(std::string_view text) noexcept;

// Builds its parts in the order camera, scene graph, shader cache, material manager, shadow maps, pipeline
// and releases them in reverse. Settings reach the renderer only through apply. The presenter drives the
// frames through the accessors. Main thread with the GL context current.
class RenderSystem final
{
public:
  // How far the frame lies between two logic ticks, 0 to 1.
  using InterTickFactorGetter = std::function<float()>;

  // Shadow-map side length in texels for the settings.
  [[nodiscard]] static int32_t shadowMapResolution(const RenderSettings& settings) noexcept
  {
    return settings.highQualityShadows ? 2048 : 1024;
  }

  // Shaders come from engineDataRoot / "shaders". Of the settings only the shadow-map quality is read
  // here; the rest takes effect with the first apply.
  //
  // The environment variable QE_SHADOW_MAP_RESOLUTION_LIMIT (texels per side, 16 to 2048), read here, caps the
  // shadow maps' resolution for the render system's life, whatever the quality setting asks for: software GL draws
  // the four shadow maps of even the lower quality in several times the time of a whole small frame, and a run that
  // is not about the picture (a test, a machine without a GPU) can draw them small.
  RenderSystem(const std::filesystem::path& engineDataRoot, const glm::ivec2& renderViewport,
    const glm::ivec2& uiViewport, const glm::ivec2& displayViewport, const RenderSettings& settings,
    InterTickFactorGetter interTickFactorGetter);
  ~RenderSystem();
  RenderSystem(const RenderSystem&) = delete;
  RenderSystem& operator=(const RenderSystem&) = delete;
  RenderSystem(RenderSystem&&) = delete;
  RenderSystem& operator=(RenderSystem&&) = delete;

  // Camera size, shadow-map resolution, the pipeline's settings, texture filtering, then the viewports.
  void apply(const RenderSettings& settings, const glm::ivec2& renderViewport, const glm::ivec2& uiViewport,
    const glm::ivec2& displayViewport);

  [[nodiscard]] const gsl_lite::not_null<std::shared_ptr<scene::Camera>>& getCamera() const noexcept
  {
    return m_camera;
  }
  [[nodiscard]] const gsl_lite::not_null<std::shared_ptr<scene::SceneGraph>>& getSceneGraph() const noexcept
  {
    return m_sceneGraph;
  }
  [[nodiscard]] material::MaterialManager& getMaterialManager() const noexcept
  {
    return *m_materialManager;
  }
  [[nodiscard]] const gsl_lite::not_null<std::shared_ptr<scene::CSM>>& getCSM() const noexcept
  {
    return m_csm;
  }
  [[nodiscard]] RenderPipeline& getRenderPipeline() const noexcept
  {
    return *m_renderPipeline;
  }

  // The shaders' time ("u_time") stands still while a frame is drawn, so that every draw of a frame (shadow maps,
  // geometry, water, composition) animates alike; this moves it to now. Called once per presented frame, after its
  // swap, so a frame shows the time at which the one before it was presented; until the first call the time is the
  // scene graph's creation (0).
  void advanceFrameTime() noexcept
  {
    if(!m_frameTimeHeld)
      m_frameTime = std::chrono::steady_clock::now();
  }
  // While held, advanceFrameTime leaves the time as it is: frames drawn one after another animate alike (for
  // comparing them pixel by pixel).
  void holdFrameTime(bool held) noexcept
  {
    m_frameTimeHeld = held;
  }
  // Sets the time to the given time after the scene graph's creation and holds it there: frames drawn at chosen
  // times of the shaders' clock (e.g. two drawings a known time apart) animate alike on every run.
  void holdFrameTimeAt(std::chrono::steady_clock::duration sinceCreation) noexcept;

private:
  std::chrono::steady_clock::time_point m_frameTime;
  bool m_frameTimeHeld = false;
  // the cap on the shadow maps' resolution
  std::optional<int32_t> m_shadowMapResolutionLimit;
  gsl_lite::not_null<std::shared_ptr<scene::Camera>> m_camera;
  gsl_lite::not_null<std::shared_ptr<scene::SceneGraph>> m_sceneGraph;
  gsl_lite::not_null<std::shared_ptr<material::ShaderCache>> m_shaderCache;
  gsl_lite::not_null<std::unique_ptr<material::MaterialManager>> m_materialManager;
  gsl_lite::not_null<std::shared_ptr<scene::CSM>> m_csm;
  std::unique_ptr<RenderPipeline> m_renderPipeline;
};
} // namespace render
