#include "rendercontext.h"

#include "node.h"
#include "renderable.h"

#include <algorithm>
#include <glm/geometric.hpp>
#include <gsl/gsl-lite.hpp>

namespace render::scene
{
namespace
{
// Traversals and queue draws run between GL calls that evict the caches, and touch each node and renderable once per
// pass: asking for the next ones ahead of time overlaps their misses with the work on the current one.
void prefetch(const void* address)
{
  __builtin_prefetch(address);
}

// What a traversal reads of a node: its flags and links (at its start), scissors and own state.
void prefetchNode(const Node& node)
{
  prefetch(&node);
  prefetch(&node.getRenderable());
  prefetch(&node.getScissors());
  prefetch(&node.getRenderState());
}

// The start of a node's renderable, where the questions a traversal asks of it are answered; the node must have
// been asked for before.
void prefetchRenderable(const Node& node)
{
  constexpr std::size_t Lines = 5;
  constexpr std::size_t LineSize = 64;
  if(const auto* renderable = reinterpret_cast<const char*>(node.getRenderable().get()); renderable != nullptr)
  {
    for(std::size_t line = 0; line < Lines; ++line)
      prefetch(renderable + line * LineSize);
  }
}
} // namespace

RenderContext::RenderContext(
  RenderMode renderMode, const std::optional<glm::mat4>& viewProjection, Translucency translucencySelector)
    : m_renderStates{gl::RenderState::getWantedState()}, m_renderMode{renderMode}, m_viewProjection{viewProjection},
      m_translucencySelector{translucencySelector}
{
}

gl::RenderState& RenderContext::pushState(const gl::RenderState& s)
{
  gsl_Expects(!m_renderStates.empty());
  // Room first, so that the top copied from stays where it is.
  if(m_renderStates.size() == m_renderStates.capacity())
    m_renderStates.reserve(2 * m_renderStates.capacity());
  auto& merged = m_renderStates.emplace_back(m_renderStates.back());
  merged.merge(s);
  return merged;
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

void RenderContext::bindState(const gl::RenderState& first, const gl::RenderState& second) const
{
  auto& wanted = gl::RenderState::getWantedState();
  wanted = getCurrentState();
  wanted.merge(first);
  wanted.merge(second);
}

RenderVisitor::RenderVisitor(RenderContext& context, bool withScissors, Buffers& buffers)
    : m_context{context}, m_withScissors{withScissors}, m_buffers{buffers}
{
  clear();
}

RenderVisitor::RenderVisitor(RenderContext& context, bool withScissors, Buffers& buffers, BothHalves)
    : RenderVisitor{context, withScissors, buffers}
{
  m_bothHalves = true;
}

RenderVisitor::~RenderVisitor()
{
  clear();
}

void RenderVisitor::clear() noexcept
{
  m_buffers.queue.clear();
  m_buffers.states.clear();
  m_buffers.sortKeys.clear();
  m_buffers.sorted.clear();
}

void RenderVisitor::visit(Node& node)
{
  visit(node, node.getCombinedScissors());
}

void RenderVisitor::visit(Node& node, const glm::vec4& combinedScissors)
{
  if(!node.isVisible())
    return;
  // A leaf that would not be queued is left before the cull test and the state push.
  if(const auto& renderable = node.getRenderable();
     node.getChildren().empty()
     && (renderable == nullptr || !renderable->drawsIn(m_context.getRenderMode()) || !hasHalfToQueue(*renderable)))
    return;
  if(const auto& viewProjection = m_context.getViewProjection();
     viewProjection.has_value() && node.canBeCulled(*viewProjection))
    return;

  queueWithChildren(node, m_context.pushState(node.getRenderState()), combinedScissors);
  m_context.popState();
}

void RenderVisitor::visitChildren(Node& node)
{
  // Nothing to queue: spares the state and the scissors (traversals call this for every room).
  const auto& renderable = node.getRenderable();
  if(node.getChildren().empty() && (renderable == nullptr || !renderable->drawsIn(m_context.getRenderMode())))
    return;
  queueWithChildren(node, m_context.pushState(gl::RenderState{}), node.getCombinedScissors());
  m_context.popState();
}

void RenderVisitor::queueWithChildren(Node& node, gl::RenderState& state, const glm::vec4& combinedScissors)
{
  const auto& ownScissorTest = node.getRenderState().getScissorTest();
  state.setScissorTest(m_withScissors && ownScissorTest.value_or(true));
  setScissorRegion(state, combinedScissors);

  if(node.getRenderable() != nullptr)
    addToQueue(node);
  const auto& children = node.getChildren();
  for(std::size_t i = 0; i < children.size(); ++i)
  {
    if(i + 2 < children.size())
      prefetchNode(*children[i + 2]);
    if(i + 1 < children.size())
      prefetchRenderable(*children[i + 1]);
    const auto& child = children[i];
    visit(*child, child->getCombinedScissorsWithin(combinedScissors));
  }
}

void RenderVisitor::addToQueue(Node& node)
{
  const auto& renderable = node.getRenderable();
  if(renderable == nullptr || !renderable->drawsIn(m_context.getRenderMode()))
    return;
  // Siblings mostly share their parent's state and scissors.
  auto& states = m_buffers.states;
  if(const auto& state = m_context.getCurrentState(); states.empty() || !(states.back() == state))
    states.emplace_back(state);
  m_buffers.queue.emplace_back(QueueEntry{states.size() - 1, &node});
}

bool RenderVisitor::hasHalfToQueue(const Renderable& renderable) const
{
  if(m_bothHalves)
    return !renderable.empty(Translucency::Opaque) || !renderable.empty(Translucency::NonOpaque);
  return !renderable.empty(m_context.getTranslucencySelector());
}

void RenderVisitor::renderQueue(const std::optional<glm::vec3>& sortPoint, int32_t belowOrder)
{
  renderQueue(m_context, sortPoint, belowOrder);
}

void RenderVisitor::renderQueue(RenderContext& context, const std::optional<glm::vec3>& sortPoint, int32_t belowOrder)
{
  auto& queue = m_buffers.queue;
  if(sortPoint.has_value())
  {
    // Distances are computed once per entry, not per comparison.
    auto& keys = m_buffers.sortKeys;
    keys.clear();
    for(std::size_t i = 0; i < queue.size(); ++i)
    {
      auto& node = *queue[i].node;
      keys.emplace_back(Buffers::SortKey{
        node.getRenderOrder(), glm::distance(*sortPoint, glm::vec3{node.getModelMatrix()[3]}), i});
    }
    std::sort(keys.begin(), keys.end(),
      [](const Buffers::SortKey& a, const Buffers::SortKey& b)
      {
        if(a.renderOrder != b.renderOrder)
          return a.renderOrder < b.renderOrder;
        return a.distance > b.distance;
      });
    auto& sorted = m_buffers.sorted;
    sorted.clear();
    for(const auto& key : keys)
      sorted.emplace_back(queue[key.index]);
    // The swap keeps both vectors' storage for the next frame.
    queue.swap(sorted);
    sorted.clear();
  }

  // Renderables leave the context as they found it, so the pushed state serves the whole run.
  std::optional<std::size_t> pushed;
  for(std::size_t i = 0; i < queue.size(); ++i)
  {
    const auto& entry = queue[i];
    if(i + 2 < queue.size())
      prefetchNode(*queue[i + 2].node);
    if(i + 1 < queue.size())
      prefetchRenderable(*queue[i + 1].node);
    const auto& renderable = entry.node->getRenderable();
    if(entry.node->getRenderOrder() >= belowOrder || renderable->empty(context.getTranslucencySelector()))
      continue;
    if(pushed != entry.state)
    {
      if(pushed.has_value())
        context.popState();
      context.pushState(m_buffers.states[entry.state]);
      pushed = entry.state;
    }
    renderable->render(entry.node, context);
  }
  if(pushed.has_value())
    context.popState();
}
} // namespace render::scene
