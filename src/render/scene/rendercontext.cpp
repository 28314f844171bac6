#include "rendercontext.h"

#include "node.h"
#include "renderable.h"

#include <algorithm>
#include <glm/geometric.hpp>
#include <gsl/gsl-lite.hpp>

namespace render::scene
{
RenderContext::RenderContext(
  RenderMode renderMode, const std::optional<glm::mat4>& viewProjection, Translucency translucencySelector)
    : m_renderStates{gl::RenderState::getWantedState()}, m_renderMode{renderMode}, m_viewProjection{viewProjection},
      m_translucencySelector{translucencySelector}
{
}

void RenderContext::pushState(const gl::RenderState& s)
{
  auto merged = getCurrentState();
  merged.merge(s);
  m_renderStates.emplace_back(std::move(merged));
}

void RenderContext::popState()
{
  gsl_Expects(!m_renderStates.empty());
  m_renderStates.pop_back();
}

const gl::RenderState& RenderContext::getCurrentState() const
{
  gsl_Expects(!m_renderStates.empty());
  return m_renderStates.back();
}

void RenderContext::bindState() const
{
  gl::RenderState::getWantedState() = getCurrentState();
}

void RenderVisitor::visit(Node& node)
{
  if(!node.isVisible())
    return;
  const auto& renderable = node.getRenderable();
  if((renderable == nullptr || renderable->empty(m_context.getTranslucencySelector())) && node.getChildren().empty())
    return;
  if(const auto& viewProjection = m_context.getViewProjection();
     viewProjection.has_value() && node.canBeCulled(*viewProjection))
    return;

  m_context.pushState(node.getRenderState());
  visitChildren(node);
  m_context.popState();
}

void RenderVisitor::visitChildren(Node& node)
{
  auto state = m_context.getCurrentState();
  const auto& ownScissorTest = node.getRenderState().getScissorTest();
  state.setScissorTest(m_withScissors && ownScissorTest.value_or(true));
  const auto r = node.getCombinedScissors();
  state.setScissorRegion({r[2], r[0]}, {r[3] - r[2], r[1] - r[0]});
  m_context.pushState(state);

  if(node.getRenderable() != nullptr)
    addToQueue(node);
  for(const auto& child : node.getChildren())
    visit(*child);

  m_context.popState();
}

void RenderVisitor::addToQueue(Node& node)
{
  if(node.getRenderable() == nullptr)
    return;
  m_renderQueue.emplace_back(QueueEntry{m_context.getCurrentState(), &node});
}

void RenderVisitor::renderQueue(const std::optional<glm::vec3>& sortPoint)
{
  if(sortPoint.has_value())
  {
    // Distances are computed once per entry, not per comparison.
    std::vector<std::pair<float, std::size_t>> keys;
    keys.reserve(m_renderQueue.size());
    for(std::size_t i = 0; i < m_renderQueue.size(); ++i)
      keys.emplace_back(glm::distance(*sortPoint, glm::vec3{m_renderQueue[i].node->getModelMatrix()[3]}), i);
    std::sort(keys.begin(), keys.end(),
      [this](const auto& a, const auto& b)
      {
        const auto orderA = m_renderQueue[a.second].node->getRenderOrder();
        const auto orderB = m_renderQueue[b.second].node->getRenderOrder();
        if(orderA != orderB)
          return orderA < orderB;
        return a.first > b.first;
      });
    std::vector<QueueEntry> sorted;
    sorted.reserve(m_renderQueue.size());
    for(const auto& [distance, index] : keys)
      sorted.emplace_back(std::move(m_renderQueue[index]));
    m_renderQueue = std::move(sorted);
  }

  for(const auto& entry : m_renderQueue)
  {
    const auto& renderable = entry.node->getRenderable();
    if(renderable->empty(m_context.getTranslucencySelector()))
      continue;
    m_context.pushState(entry.state);
    renderable->render(entry.node, m_context);
    m_context.popState();
  }
}
} // namespace render::scene
