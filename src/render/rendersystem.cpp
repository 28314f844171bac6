#include "rendersystem.h"

#include "render/material/materialmanager.h"
#include "render/material/shadercache.h"
#include "render/scene/camera.h"
#include "render/scene/csm.h"
#include "render/scene/scenegraph.h"

namespace render
{
namespace
{
constexpr float NearPlane = 20.0f;
constexpr float FarPlane = 20480.0f;
} // namespace

RenderSystem::RenderSystem(const std::filesystem::path& engineDataRoot, const glm::ivec2& renderViewport,
  const glm::ivec2& uiViewport, const glm::ivec2& displayViewport, const RenderSettings& settings,
  InterTickFactorGetter interTickFactorGetter)
    : m_camera{gsl_lite::make_shared<scene::Camera>(glm::vec2{renderViewport}, NearPlane, FarPlane)}
    , m_sceneGraph{gsl_lite::make_shared<scene::SceneGraph>(m_camera)}
    , m_shaderCache{gsl_lite::make_shared<material::ShaderCache>(engineDataRoot / "shaders")}
    , m_materialManager{std::make_unique<material::MaterialManager>(m_shaderCache, m_camera,
        std::move(interTickFactorGetter),
        [this]()
        {
          return std::chrono::steady_clock::time_point{m_frameTime - m_sceneGraph->getCreationTime()};
        })}
    , m_csm{gsl_lite::make_shared<scene::CSM>(shadowMapResolution(settings), *m_materialManager)}
{
  m_frameTime = m_sceneGraph->getCreationTime();
  m_materialManager->setCSM(m_csm);
  m_renderPipeline = std::make_unique<RenderPipeline>(*m_materialManager, renderViewport, uiViewport, displayViewport);
}

// Members go in reverse: the pipeline's passes before the material manager their materials refer to.
RenderSystem::~RenderSystem() = default;

void RenderSystem::apply(const RenderSettings& settings, const glm::ivec2& renderViewport,
  const glm::ivec2& uiViewport, const glm::ivec2& displayViewport)
{
  m_camera->setScreenSize(glm::vec2{renderViewport});
  if(const auto resolution = shadowMapResolution(settings); m_csm->getResolution() != resolution)
  {
    m_csm = gsl_lite::make_shared<scene::CSM>(resolution, *m_materialManager);
    m_materialManager->setCSM(m_csm);
  }
  m_renderPipeline->apply(settings, *m_materialManager);
  m_materialManager->setFiltering(settings.bilinearFiltering, settings.getAnisotropyLevel());
  m_renderPipeline->resize(*m_materialManager, renderViewport, uiViewport, displayViewport, false);
}
} // namespace render
