#include "scenegraph.h"

#include "camera.h"
#include "node.h"
#include "rendercontext.h"
#include "renderable.h"

#include <glm/matrix.hpp>
#include <vector>

namespace render::scene
{
SceneGraph::SceneGraph(gsl_lite::not_null<std::shared_ptr<Camera>> camera)
    : m_creationTime{std::chrono::steady_clock::now()},
      m_rootNode{gsl_lite::make_shared<Node>("<rootnode>")}, m_camera{std::move(camera)}
{
}

SceneGraph::~SceneGraph() = default;

void SceneGraph::render()
{
  m_overlay.clear();
  const glm::vec3 cameraPosition{glm::inverse(m_camera->getViewMatrix())[3]};
  for(const auto translucency : {Translucency::Opaque, Translucency::NonOpaque})
  {
    const bool opaque = translucency == Translucency::Opaque;
    RenderContext context{opaque ? RenderMode::Full : RenderMode::FullNonOpaque, std::nullopt, translucency};
    gl::RenderState depthWrite;
    depthWrite.setDepthWrite(opaque);
    context.pushState(depthWrite);
    RenderVisitor visitor{context, true, m_visitorBuffers};
    visitor.visitChildren(*m_rootNode);
    visitor.renderQueue(cameraPosition, OverlayRenderOrder);
    // sorted: the overlay's nodes come last, farther ones first
    for(const auto& entry : visitor.getQueue())
      if(entry.node->getRenderOrder() >= OverlayRenderOrder)
        m_overlay.emplace_back(OverlayEntry{translucency, visitor.getQueuedState(entry), entry.node});
    context.popState();
  }
}

void SceneGraph::renderOverlay()
{
  if(m_overlay.empty())
    return;
  // colour blended without depth, then depth alone
  for(const bool colour : {true, false})
  {
    gl::RenderState writes;
    writes.setColorWrite(colour);
    writes.setDepthWrite(!colour);
    for(const auto translucency : {Translucency::Opaque, Translucency::NonOpaque})
    {
      RenderContext context{translucency == Translucency::Opaque ? RenderMode::Full : RenderMode::FullNonOpaque,
        std::nullopt, translucency};
      for(const auto& entry : m_overlay)
      {
        const auto& renderable = entry.node->getRenderable();
        if(entry.translucency != translucency || renderable == nullptr || renderable->empty(translucency))
          continue;
        context.pushState(entry.state);
        context.pushState(writes);
        renderable->render(entry.node, context);
        context.popState();
        context.popState();
      }
    }
  }
  m_overlay.clear();
  // the last draw left colour writes off
  gl::RenderState::getWantedState().setColorWrite(true);
}

void SceneGraph::clear(gl::api::ClearBufferMask mask, const Rgba8& color, float depth)
{
  using gl::api::ClearBufferMask;
  auto kept = ClearBufferMask::None;
  if((mask & ClearBufferMask::ColorBufferBit) != ClearBufferMask::None)
  {
    if(color != m_clearColor)
    {
      gl::setClearColor(static_cast<float>(color[0]) / 255.0f, static_cast<float>(color[1]) / 255.0f,
        static_cast<float>(color[2]) / 255.0f, static_cast<float>(color[3]) / 255.0f);
      m_clearColor = color;
    }
    // a clear obeys the colour mask as a draw does
    gl::RenderState::getWantedState().setColorWrite(true);
    kept = kept | ClearBufferMask::ColorBufferBit;
  }
  if((mask & ClearBufferMask::DepthBufferBit) != ClearBufferMask::None)
  {
    if(!(depth == m_clearDepth))
    {
      gl::setClearDepth(depth);
      m_clearDepth = depth;
    }
    auto& wanted = gl::RenderState::getWantedState();
    wanted.setDepthTest(true);
    wanted.setDepthWrite(true);
    kept = kept | ClearBufferMask::DepthBufferBit;
  }
  gl::RenderState::applyWantedState();
  gl::clear(kept);
}

void SceneGraph::resetRootNode()
{
  m_rootNode = gsl_lite::make_shared<Node>("<rootnode>");
}
} // namespace render::scene
