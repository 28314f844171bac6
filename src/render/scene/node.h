// Scene nodes: the tree of everything drawn, with cached world transforms, portal scissor rectangles and
// the per-node "Transform" uniform buffer.
#pragma once

#include "render/material/drawnnode.h"
#include "zemgl/gl/buffer.h"
#include "zemgl/gl/renderstate.h"

#include <cstddef>
#include <cstdint>
#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>
#include <gsl/gsl-lite.hpp>
#include <memory>
#include <string>
#include <vector>

namespace render::scene
{
class Renderable;

// The shaders' "Transform" uniform block (std140).
struct Transform
{
  glm::mat4 modelMatrix{1.0f};
};
static_assert(sizeof(Transform) == 64);

using TransformBuffer = gl::Buffer<Transform, gl::api::BufferTarget::UniformBuffer>;

// A scissor rectangle in normalised device coordinates: (yMin, yMax, xMin, xMax), the y range first.
inline constexpr glm::vec4 FullScreenScissor{-1.0f, 1.0f, -1.0f, 1.0f};

// The render order from which on nodes are translucent overlays (ghosts): seen through and writing no depth while
// they blend, they are drawn after everything else, so that what lies behind them is already there.
inline constexpr int32_t OverlayRenderOrder = 1;

// Sets the state's scissor region to such a rectangle (the region is its lower-left corner and its extent).
void setScissorRegion(gl::RenderState& state, const glm::vec4& rectangle);

// A node of the scene tree. Parents own their children; a child knows its parent through a weak link, so
// nodes that are attached or moved must be owned by shared pointers. The model matrix (parent's model
// matrix x local matrix) is computed lazily and uploaded to the node's buffer only when it changed and a
// material binds it. Creating a node needs the GL context (it creates the buffer). Main thread only.
class Node : public material::DrawnNode
{
public:
  explicit Node(std::string name);
  ~Node() override;

  // Culling against a view-projection matrix; a plain node is never culled.
  [[nodiscard]] virtual bool canBeCulled(const glm::mat4& viewProjection) const;

  // tree
  [[nodiscard]] const std::string& getName() const noexcept
  {
    return m_name;
  }
  [[nodiscard]] const std::vector<gsl_lite::not_null<std::shared_ptr<Node>>>& getChildren() const noexcept
  {
    return m_children;
  }
  // Empty when the node has no (living) parent.
  [[nodiscard]] std::shared_ptr<Node> getParent() const
  {
    return m_parent.lock();
  }
  // Moves this node under newParent (empty: detaches it). Throws std::runtime_error "Cannot initially
  // assign parents to raw node pointers" when the node has no parent yet: use the free setParent then.
  void setParent(const std::shared_ptr<Node>& newParent);
  // Detaches every child without marking it dirty.
  void clear();
  // Room for count children, so that nodes moving in and out while there are at most that many do not allocate.
  void reserveChildren(std::size_t count)
  {
    m_children.reserve(count);
  }

  // drawing
  [[nodiscard]] bool isVisible() const noexcept
  {
    return m_visible;
  }
  void setVisible(bool visible) noexcept
  {
    m_visible = visible;
  }
  [[nodiscard]] const std::shared_ptr<Renderable>& getRenderable() const noexcept
  {
    return m_renderable;
  }
  void setRenderable(const std::shared_ptr<Renderable>& renderable)
  {
    m_renderable = renderable;
  }
  // Merged over the ancestors' states while the subtree is drawn.
  [[nodiscard]] gl::RenderState& getRenderState() noexcept
  {
    return m_renderState;
  }
  [[nodiscard]] const gl::RenderState& getRenderState() const noexcept
  {
    return m_renderState;
  }
  // Lower values are drawn first. The scene graph draws nodes of OverlayRenderOrder and above apart, after
  // everything else of the geometry pass (SceneGraph::renderOverlay).
  [[nodiscard]] int32_t getRenderOrder() const noexcept
  {
    return m_renderOrder;
  }
  void setRenderOrder(int32_t renderOrder) noexcept
  {
    m_renderOrder = renderOrder;
  }

  // transforms
  [[nodiscard]] const glm::mat4& getLocalMatrix() const noexcept
  {
    return m_localMatrix;
  }
  void setLocalMatrix(const glm::mat4& matrix);
  // Brings the cached model matrix up to date (and the parents' before it).
  [[nodiscard]] const glm::mat4& getModelMatrix() final;
  // Marks this node's and its whole subtree's model matrices for recomputation.
  void transformChanged();
  // The "Transform" buffer, uploaded first if the model matrix changed since the last upload.
  [[nodiscard]] const TransformBuffer& getTransformBuffer();
  // Binds getTransformBuffer to block.
  void bindTransformBuffer(const gl::UniformBlock& block) final;

  // portal scissors
  void addScissor(const glm::vec4& rectangle);
  // Room for count rectangles, so that a node seen along up to that many paths adds its rectangles without
  // allocating; clearing keeps the room.
  void reserveScissors(std::size_t count)
  {
    m_scissors.reserve(count);
  }
  void clearScissors() noexcept
  {
    m_scissors.clear();
    m_scissorBounds = NoScissorBounds;
  }
  [[nodiscard]] const std::vector<glm::vec4>& getScissors() const noexcept
  {
    return m_scissors;
  }
  // The bounding box of this node's rectangles clipped to the parent's combined rectangle; without own
  // rectangles the parent's (or the full screen for a root). A root with rectangles is not clipped.
  [[nodiscard]] glm::vec4 getCombinedScissors() const;
  // The same for a node with a parent whose combined rectangle is parentCombined, as a traversal that knows it
  // computes it without walking up the tree.
  [[nodiscard]] glm::vec4 getCombinedScissorsWithin(const glm::vec4& parentCombined) const;

private:
  friend void setParent(gsl_lite::not_null<std::shared_ptr<Node>> node, const std::shared_ptr<Node>& newParent);

  // What a traversal reads of every node in every pass comes first and together: nodes are visited between GL calls
  // that evict the caches, so each line touched per node costs a miss.
  bool m_visible = true;
  bool m_modelMatrixDirty = false;
  bool m_transformBufferDirty = true;
  int32_t m_renderOrder = 0;
  std::vector<gsl_lite::not_null<std::shared_ptr<Node>>> m_children;
  std::shared_ptr<Renderable> m_renderable;
  // the bounding box of m_scissors, kept as they are added: the combined rectangles are asked for per pass
  static constexpr glm::vec4 NoScissorBounds{1.0f, -1.0f, 1.0f, -1.0f};
  glm::vec4 m_scissorBounds = NoScissorBounds;
  std::vector<glm::vec4> m_scissors;
  gl::RenderState m_renderState;

  std::weak_ptr<Node> m_parent;
  glm::mat4 m_localMatrix{1.0f};
  Transform m_transform;
  std::string m_name;
  TransformBuffer m_transformBuffer;
};

// Moves node under newParent (empty: detaches it) and marks its subtree dirty; nothing at all when
// newParent already is its parent.
void setParent(gsl_lite::not_null<std::shared_ptr<Node>> node, const std::shared_ptr<Node>& newParent);
// setParent(child, parent) unless parent already is child's parent.
void addChild(
  const gsl_lite::not_null<std::shared_ptr<Node>>& parent, const gsl_lite::not_null<std::shared_ptr<Node>>& child);
// Detaches every child, marking each subtree dirty.
void removeAllChildren(const gsl_lite::not_null<std::shared_ptr<Node>>& node);
// A state that only has the scissor test on, clipping to the node's combined scissor rectangle.
[[nodiscard]] gl::RenderState scissoredTo(const Node& node);
} // namespace render::scene
