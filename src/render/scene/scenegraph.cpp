#include "scenegraph.h"

#include "camera.h"
#include "node.h"
#include "rendercontext.h"
#include "render/material/spritetexels.h"
#include "renderable.h"
#include "sprite.h"

#include <algorithm>
#include <glm/geometric.hpp>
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
  const auto distanceOf = [&cameraPosition](Node& node)
  { return glm::distance(cameraPosition, glm::vec3{node.getModelMatrix()[3]}); };
  for(const auto translucency : {Translucency::Opaque, Translucency::NonOpaque})
  {
    const bool opaque = translucency == Translucency::Opaque;
    RenderContext context{opaque ? RenderMode::Full : RenderMode::FullNonOpaque, std::nullopt, translucency};
    gl::RenderState depthWrite;
    depthWrite.setDepthWrite(opaque);
    context.pushState(depthWrite);
    RenderVisitor visitor{context, true, m_visitorBuffers};
    visitor.visitChildren(*m_rootNode);
    const auto& queue = visitor.getQueue();
    // With overlay nodes in the frame, the sprites' texels of partial alpha wait to be blended among them.
    const bool splitSprites = !opaque
                              && (!m_overlay.empty()
                                  || std::any_of(queue.begin(), queue.end(), [](const RenderVisitor::QueueEntry& entry)
                                    { return entry.node->getRenderOrder() >= OverlayRenderOrder; }));
    {
      const material::SpriteTexelsScope texels{
        splitSprites ? material::SpriteTexels::Opaque : material::SpriteTexels::All};
      visitor.renderQueue(cameraPosition, OverlayRenderOrder);
    }
    for(const auto& entry : queue)
    {
      const bool overlayNode = entry.node->getRenderOrder() >= OverlayRenderOrder;
      if(!overlayNode && !(splitSprites && isSpriteMesh(*entry.node->getRenderable())))
        continue;
      m_overlay.emplace_back(OverlayEntry{
        distanceOf(*entry.node), translucency, !overlayNode, visitor.getQueuedState(entry), entry.node});
    }
    context.popState();
  }
  // Both halves of every overlay node in one order, farther first (a ghost's name label between the ghosts behind
  // it and those in front, a sprite likewise), a node's opaque half before its non-opaque one.
  std::sort(m_overlay.begin(), m_overlay.end(),
    [](const OverlayEntry& a, const OverlayEntry& b)
    {
      if(a.distance != b.distance)
        return a.distance > b.distance;
      return a.translucency < b.translucency;
    });
}

void SceneGraph::renderOverlay()
{
  renderHeldBack({}, true);
}

void SceneGraph::renderOverlayNodes(const gl::RenderState& over)
{
  renderHeldBack(over, false);
}

void SceneGraph::renderHeldBack(const gl::RenderState& over, bool withSprites)
{
  gl::RenderState writes;
  writes.setColorWrite(true);
  writes.setDepthWrite(false);
  writes.merge(over);
  // the sprites draw what their pass left out; the overlay nodes' materials take no such choice
  const material::SpriteTexelsScope texels{material::SpriteTexels::Translucent};
  RenderContext opaque{RenderMode::Full, std::nullopt, Translucency::Opaque};
  RenderContext nonOpaque{RenderMode::FullNonOpaque, std::nullopt, Translucency::NonOpaque};
  for(const auto& entry : m_overlay)
  {
    if(entry.spriteTexels && !withSprites)
      continue;
    const auto& renderable = entry.node->getRenderable();
    if(renderable == nullptr || renderable->empty(entry.translucency))
      continue;
    auto& context = entry.translucency == Translucency::Opaque ? opaque : nonOpaque;
    context.pushState(entry.state);
    // a sprite's material writes depth all the same, as in its own pass
    context.pushState(writes);
    renderable->render(entry.node, context);
    context.popState();
    context.popState();
  }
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
