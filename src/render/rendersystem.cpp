/*
 * Builds the renderer's root objects and pushes settings through them. The constructor reads an
 * optional shadow-map resolution cap from the environment once. It then creates the parts in
 * member order, each later part taking the earlier ones. apply passes new settings and viewport
 * sizes to the same parts, and replaces the CSM only when its capped resolution changes. The
 * material manager reads the shaders' time through a callback on m_frameTime.
 */
#include "rendersystem.h"

#include "render/material/materialmanager.h"
#include "render/material/shadercache.h"
#include "render/scene/camera.h"
#include "render/scene/csm.h"
#include "render/scene/scenegraph.h"

#include <algorithm>
#include <boost/log/trivial.hpp>
#include <charconv>
#include <cstdlib>
#include <string_view>

namespace render
{
namespace
{
constexpr float NearPlane = 20.0f;
constexpr float FarPlane = 20480.0f;

constexpr const char* ShadowMapLimitVariable = "QE_SHADOW_MAP_RESOLUTION_LIMIT";
constexpr int32_t SmallestShadowMapLimit = 16;
constexpr int32_t LargestShadowMapLimit = 2048;

// The shadow-map resolution limit the environment sets; a value out of range is logged and ignored.
std::optional<int32_t> shadowMapLimitFromEnvironment()
{
  // Read once per render system, in the constructor's initializer; later changes to the
  // environment have no effect.
  const char* text = std::getenv(ShadowMapLimitVariable);
  if(text == nullptr || *text == '\0')
    return std::nullopt;
  // An empty variable counts as unset above, so only a non-empty text that fails to parse reaches
  // the warning.
  const auto limit = parseShadowMapResolutionLimit(text);
  if(limit.has_value())
    BOOST_LOG_TRIVIAL(info) << "Shadow maps limited to " << *limit << " texels by " << ShadowMapLimitVariable;
  else
    BOOST_LOG_TRIVIAL(warning) << "Ignoring " << ShadowMapLimitVariable << "=\"" << text << "\": not a number from "
                               << SmallestShadowMapLimit << " to " << LargestShadowMapLimit;
  return limit;
}

// Example: a setting of 2048 with a limit of 512 gives 512, and 1024 without a limit stays 1024.
int32_t limitedResolution(int32_t resolution, const std::optional<int32_t>& limit) noexcept
{
  return limit.has_value() ? std::min(resolution, *limit) : resolution;
}
} // namespace

std::optional<int32_t> parseShadowMapResolutionLimit(std::string_view text) noexcept
{
  int32_t limit = 0;
  // from_chars takes no leading whitespace or '+', and reports a value too large for int32_t as an
  // error. A leading '-' is accepted, so "-5" parses but is then refused by the range check.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), limit);
  // The end check refuses trailing text: "512px" stops at 'p', so it gives nullopt rather than
  // 512.
  if(error != std::errc{} || end != text.data() + text.size() || limit < SmallestShadowMapLimit
     || limit > LargestShadowMapLimit)
    return std::nullopt;
  return limit;
}

RenderSystem::RenderSystem(const std::filesystem::path& engineDataRoot, const glm::ivec2& renderViewport,
  const glm::ivec2& uiViewport, const glm::ivec2& displayViewport, const RenderSettings& settings,
  InterTickFactorGetter interTickFactorGetter)
    : m_shadowMapResolutionLimit{shadowMapLimitFromEnvironment()}
    , m_camera{gsl_lite::make_shared<scene::Camera>(glm::vec2{renderViewport}, NearPlane, FarPlane)}
    , m_sceneGraph{gsl_lite::make_shared<scene::SceneGraph>(m_camera)}
    , m_shaderCache{gsl_lite::make_shared<material::ShaderCache>(engineDataRoot / "shaders")}
    , m_materialManager{std::make_unique<material::MaterialManager>(m_shaderCache, m_camera,
        std::move(interTickFactorGetter),
        [this]()
        {
          // The duration since the scene graph's creation becomes a time point counted from the
          // clock's zero, so the shaders' clock reads 0 at creation.
          return std::chrono::steady_clock::time_point{m_frameTime - m_sceneGraph->getCreationTime()};
        })}
    , m_csm{gsl_lite::make_shared<scene::CSM>(
        limitedResolution(shadowMapResolution(settings), m_shadowMapResolutionLimit), *m_materialManager)}
{
  // Set in the body because the scene graph is built only after m_frameTime; until
  // advanceFrameTime the callback above yields 0.
  m_frameTime = m_sceneGraph->getCreationTime();
  // The CSM is built from the material manager, so it can be handed back only after both exist.
  m_materialManager->setCSM(m_csm);
  m_renderPipeline = std::make_unique<RenderPipeline>(*m_materialManager, renderViewport, uiViewport, displayViewport);
}

void RenderSystem::holdFrameTimeAt(std::chrono::steady_clock::duration sinceCreation) noexcept
{
  // The callback then returns exactly sinceCreation.
  m_frameTime = m_sceneGraph->getCreationTime() + sinceCreation;
  m_frameTimeHeld = true;
}

// Members go in reverse: the pipeline's passes before the material manager their materials refer to.
RenderSystem::~RenderSystem() = default;

void RenderSystem::apply(const RenderSettings& settings, const glm::ivec2& renderViewport,
  const glm::ivec2& uiViewport, const glm::ivec2& displayViewport)
{
  m_camera->setScreenSize(glm::vec2{renderViewport});
  // Compares the capped values. With a limit of 512, switching between 2048 and 1024 leaves 512
  // both times, so no rebuild happens.
  if(const auto resolution = limitedResolution(shadowMapResolution(settings), m_shadowMapResolutionLimit);
     m_csm->getResolution() != resolution)
  {
    // The replaced CSM stays alive while anything else still holds its shared_ptr.
    m_csm = gsl_lite::make_shared<scene::CSM>(resolution, *m_materialManager);
    m_materialManager->setCSM(m_csm);
  }
  m_renderPipeline->apply(settings, *m_materialManager);
  m_materialManager->setFiltering(settings.bilinearFiltering, settings.getAnisotropyLevel());
  m_renderPipeline->resize(*m_materialManager, renderViewport, uiViewport, displayViewport, false);
}
} // namespace render
