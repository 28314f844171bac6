// The render context (a stack of merged render states plus what a pass draws) and the traversal that
// queues and draws a node tree in it.
#pragma once

#include "rendermode.h"
#include "zemgl/gl/renderstate.h"

#include <boost/container/small_vector.hpp>
#include <cstddef>
#include <cstdint>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace render::scene
{
class Node;
class Renderable;

// Every draw happens in a context: each level of drawing (pass, node, scissor, material, mesh) pushes its
// state merged over the one below, and the top becomes the wanted GL state right before the draw. Pushes
// and pops must balance. Lives for one pass or one draw; main thread only.
class RenderContext final
{
public:
  // Starts with a copy of the global wanted state. viewProjection, when given, lets traversals cull.
  RenderContext(
    RenderMode renderMode, const std::optional<glm::mat4>& viewProjection, Translucency translucencySelector);

  // Pushes the top with every state that s engages replacing the top's, and returns the new top for further
  // changes (valid until the next push or pop).
  gl::RenderState& pushState(const gl::RenderState& s);
  void popState();
  [[nodiscard]] const gl::RenderState& getCurrentState() const;
  // The top becomes the global wanted state; the next draw applies it.
  void bindState() const;
  // The top merged with first, then with second, becomes the global wanted state: what pushing both and
  // binding would make it, without changing the stack.
  void bindState(const gl::RenderState& first, const gl::RenderState& second) const;

  [[nodiscard]] RenderMode getRenderMode() const noexcept
  {
    return m_renderMode;
  }
  [[nodiscard]] const std::optional<glm::mat4>& getViewProjection() const noexcept
  {
    return m_viewProjection;
  }
  [[nodiscard]] Translucency getTranslucencySelector() const noexcept
  {
    return m_translucencySelector;
  }

private:
  // Deep enough for a pass, a scene tree's levels and a mesh's draw, so a context allocates nothing.
  static constexpr std::size_t InlineDepth = 16;

  boost::container::small_vector<gl::RenderState, InlineDepth> m_renderStates;
  RenderMode m_renderMode;
  std::optional<glm::mat4> m_viewProjection;
  Translucency m_translucencySelector;
};

// Walks a node tree in a context: skips hidden and culled subtrees, pushes each node's state and (with
// scissors) its combined portal rectangle, queues every node whose renderable draws in the context's render
// mode with the state in force, then draws the queue. Queued nodes must stay alive until renderQueue has run.
class RenderVisitor final
{
public:
  struct QueueEntry
  {
    // The state in force when the node was queued: an index into the buffers' states.
    std::size_t state;
    Node* node;
  };

  // The queue, the states its entries were queued with (one per run of entries queued with equal states) and
  // the sort's scratch space. Whoever draws a node tree every frame keeps one and hands it to each visitor, so
  // that once grown a frame's traversal allocates nothing.
  struct Buffers
  {
    // What the sort compares, taken from each node once, so that comparing touches no node.
    struct SortKey
    {
      int32_t renderOrder;
      float distance;
      std::size_t index;
    };

    std::vector<QueueEntry> queue;
    std::vector<gl::RenderState> states;
    std::vector<SortKey> sortKeys;
    std::vector<QueueEntry> sorted;
  };

  // With a queue of its own.
  RenderVisitor(RenderContext& context, bool withScissors) : RenderVisitor{context, withScissors, m_ownBuffers}
  {
  }
  // With the caller's buffers, which it empties now and when it ends; they must outlive the visitor.
  RenderVisitor(RenderContext& context, bool withScissors, Buffers& buffers);
  // Queues every node that draws in either translucency rather than the context's alone, so that one traversal
  // (and its culling) serves a draw of each half: renderQueue with a context for each.
  struct BothHalves
  {
  };
  RenderVisitor(RenderContext& context, bool withScissors, Buffers& buffers, BothHalves);
  ~RenderVisitor();
  RenderVisitor(const RenderVisitor&) = delete;
  RenderVisitor& operator=(const RenderVisitor&) = delete;
  RenderVisitor(RenderVisitor&&) = delete;
  RenderVisitor& operator=(RenderVisitor&&) = delete;

  void visit(Node& node);
  // The children of node, without testing node's own visibility, culling or state.
  void visitChildren(Node& node);
  void addToQueue(Node& node);
  // With a sort point: lower render orders first, then farther nodes first. Without: traversal order. Each node
  // draws with its queued state pushed; a run of nodes queued with one state shares one push. Nodes of render
  // order belowOrder and above stay in the queue undrawn.
  void renderQueue(
    const std::optional<glm::vec3>& sortPoint, int32_t belowOrder = std::numeric_limits<int32_t>::max());
  // The same in context (of the traversal's render mode) in place of the traversal's: drawing the half context
  // selects.
  void renderQueue(RenderContext& context, const std::optional<glm::vec3>& sortPoint,
    int32_t belowOrder = std::numeric_limits<int32_t>::max());
  // The state an entry of the queue was queued with.
  [[nodiscard]] const gl::RenderState& getQueuedState(const QueueEntry& entry) const
  {
    return m_buffers.states.at(entry.state);
  }

  [[nodiscard]] const std::vector<QueueEntry>& getQueue() const noexcept
  {
    return m_buffers.queue;
  }

private:
  void clear() noexcept;
  // visit for a node whose combined scissor rectangle is known.
  void visit(Node& node, const glm::vec4& combinedScissors);
  // Sets node's scissors in state (the top of the context, just pushed for node), queues node and visits
  // its children.
  void queueWithChildren(Node& node, gl::RenderState& state, const glm::vec4& combinedScissors);

  // Whether renderable has geometry in the half (or either half) this traversal queues.
  [[nodiscard]] bool hasHalfToQueue(const Renderable& renderable) const;

  RenderContext& m_context;
  bool m_withScissors;
  bool m_bothHalves = false;
  Buffers m_ownBuffers;
  // m_ownBuffers or the caller's.
  Buffers& m_buffers;
};
} // namespace render::scene
