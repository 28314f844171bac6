// The render context (a stack of merged render states plus what a pass draws) and the traversal that
// queues and draws a node tree in it.
#pragma once

#include "rendermode.h"
#include "zemgl/gl/renderstate.h"

#include <deque>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <optional>
#include <vector>

namespace render::scene
{
class Node;

// Every draw happens in a context: each level of drawing (pass, node, scissor, material, mesh) pushes its
// state merged over the one below, and the top becomes the wanted GL state right before the draw. Pushes
// and pops must balance. Lives for one pass or one draw; main thread only.
class RenderContext final
{
public:
  // Starts with a copy of the global wanted state. viewProjection, when given, lets traversals cull.
  RenderContext(
    RenderMode renderMode, const std::optional<glm::mat4>& viewProjection, Translucency translucencySelector);

  // Pushes the top with every state that s engages replacing the top's.
  void pushState(const gl::RenderState& s);
  void popState();
  [[nodiscard]] const gl::RenderState& getCurrentState() const;
  // The top becomes the global wanted state; the next draw applies it.
  void bindState() const;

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
  std::deque<gl::RenderState> m_renderStates;
  RenderMode m_renderMode;
  std::optional<glm::mat4> m_viewProjection;
  Translucency m_translucencySelector;
};

// Walks a node tree in a context: skips hidden and culled subtrees, pushes each node's state and (with
// scissors) its combined portal rectangle, queues every node with a renderable with the state in force,
// then draws the queue. Queued nodes must stay alive until renderQueue has run.
class RenderVisitor final
{
public:
  struct QueueEntry
  {
    gl::RenderState state;
    Node* node;
  };

  RenderVisitor(RenderContext& context, bool withScissors) : m_context{context}, m_withScissors{withScissors}
  {
  }

  void visit(Node& node);
  // The children of node, without testing node's own visibility, culling or state.
  void visitChildren(Node& node);
  void addToQueue(Node& node);
  // With a sort point: lower render orders first, then farther nodes first. Without: traversal order.
  void renderQueue(const std::optional<glm::vec3>& sortPoint);

  [[nodiscard]] const std::vector<QueueEntry>& getQueue() const noexcept
  {
    return m_renderQueue;
  }

private:
  RenderContext& m_context;
  bool m_withScissors;
  std::vector<QueueEntry> m_renderQueue;
};
} // namespace render::scene
