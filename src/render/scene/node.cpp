/*
 * Scene-graph nodes hold shared pointers to their children and a weak pointer to their parent, and
 * the free setParent keeps both links consistent. setLocalMatrix and reparenting mark a subtree
 * dirty. getModelMatrix recomputes lazily from the root down, and getTransformBuffer uploads only
 * when the result changed. Scissor rectangles are unioned per node and intersected with the
 * ancestors'.
 */
#include "node.h"

#include "renderable.h"

#include <algorithm>
#include <boost/throw_exception.hpp>
#include <cstring>
#include <stdexcept>

namespace render::scene
{
namespace
{
// Matches by raw pointer and returns end when node is not a child.
auto findChild(std::vector<gsl_lite::not_null<std::shared_ptr<Node>>>& children, const Node* node)
{
  return std::find_if(
    children.begin(), children.end(), [node](const auto& child) { return child.get().get() == node; });
}

// Float comparison of all 16 elements; NaN never equals.
bool sameMatrix(const glm::mat4& a, const glm::mat4& b)
{
  for(glm::length_t c = 0; c < 4; ++c)
  {
    for(glm::length_t r = 0; r < 4; ++r)
    {
      // Uses negated equality, so a NaN element counts as a change and forces an upload.
      if(!(a[c][r] == b[c][r]))
        return false;
    }
  }
  return true;
}
} // namespace

Node::Node(std::string name)
    : m_name{std::move(name)}, m_transformBuffer{
                                 m_name + "-transform-ubo", gl::api::BufferUsage::StreamDraw, m_transform}
{
}

Node::~Node()
{
  // Removes this node's entry from the parent's children. The children's weak pointers to this
  // node have expired, so transformChanged makes them recompute without a parent.
  if(const auto parent = m_parent.lock())
  {
    if(const auto it = findChild(parent->m_children, this); it != parent->m_children.end())
      parent->m_children.erase(it);
  }
  m_parent.reset();
  transformChanged();
}

bool Node::canBeCulled(const glm::mat4& /*viewProjection*/) const
{
  return false;
}

void Node::setParent(const std::shared_ptr<Node>& newParent)
{
  const auto parent = m_parent.lock();
  // The shared pointer to this node comes from the parent's list, so a node without a parent
  // throws.
  if(parent == nullptr)
    BOOST_THROW_EXCEPTION(std::runtime_error{"Cannot initially assign parents to raw node pointers"});
  if(parent == newParent)
    return;
  const auto it = findChild(parent->m_children, this);
  gsl_Assert(it != parent->m_children.end());
  render::scene::setParent(*it, newParent);
}

void Node::clear()
{
  // Children lose their parent link before the list drops its shared pointers to them.
  for(const auto& child : m_children)
    child->m_parent.reset();
  m_children.clear();
}

void Node::setLocalMatrix(const glm::mat4& matrix)
{
  // Objects set their matrix every frame, most of them unchanged: the same bits give the same model matrices.
  if(std::memcmp(&m_localMatrix, &matrix, sizeof(glm::mat4)) == 0)
    return;
  m_localMatrix = matrix;
  transformChanged();
}

const glm::mat4& Node::getModelMatrix()
{
  if(!m_modelMatrixDirty)
    return m_transform.modelMatrix;
  m_modelMatrixDirty = false;
  const auto previous = m_transform.modelMatrix;
  if(const auto parent = m_parent.lock())
    m_transform.modelMatrix = parent->getModelMatrix() * m_localMatrix;
  else
    m_transform.modelMatrix = m_localMatrix;
  // A node marked dirty under an unchanged parent recomputes the same matrix and skips the upload.
  if(!sameMatrix(previous, m_transform.modelMatrix))
    m_transformBufferDirty = true;
  return m_transform.modelMatrix;
}

void Node::transformChanged()
{
  // A dirty node's subtree is dirty already: cleaning a node cleans its ancestors first, and a node moved under
  // another is marked with its subtree.
  if(m_modelMatrixDirty)
    return;
  m_modelMatrixDirty = true;
  for(const auto& child : m_children)
    child->transformChanged();
}

const TransformBuffer& Node::getTransformBuffer()
{
  // Recompute first so that the upload flag reflects the current matrix.
  static_cast<void>(getModelMatrix());
  if(m_transformBufferDirty)
  {
    m_transformBufferDirty = false;
    m_transformBuffer.setSubData(m_transform);
  }
  return m_transformBuffer;
}

void Node::bindTransformBuffer(const gl::UniformBlock& block)
{
  block.bind(getTransformBuffer());
}

void Node::addScissor(const glm::vec4& rectangle)
{
  m_scissors.emplace_back(rectangle);
  // (yMin, yMax, xMin, xMax)
  auto& b = m_scissorBounds;
  // The bounds, in (yMin, yMax, xMin, xMax) order, grow to enclose every added rectangle.
  b[0] = std::min(b[0], rectangle[0]);
  b[1] = std::max(b[1], rectangle[1]);
  b[2] = std::min(b[2], rectangle[2]);
  b[3] = std::max(b[3], rectangle[3]);
}

void setScissorRegion(gl::RenderState& state, const glm::vec4& rectangle)
{
  const auto& r = rectangle;
  // Example: (10, 30, 0, 8) gives origin (0, 10) and size (8, 20).
  state.setScissorRegion({r[2], r[0]}, {r[3] - r[2], r[1] - r[0]});
}

gl::RenderState scissoredTo(const Node& node)
{
  gl::RenderState state;
  state.setScissorTest(true);
  setScissorRegion(state, node.getCombinedScissors());
  return state;
}

glm::vec4 Node::getCombinedScissors() const
{
  if(const auto parent = m_parent.lock())
    return getCombinedScissorsWithin(parent->getCombinedScissors());
  // The recursion reaches the root first; a root without scissors starts from FullScreenScissor.
  return m_scissors.empty() ? FullScreenScissor : m_scissorBounds;
}

glm::vec4 Node::getCombinedScissorsWithin(const glm::vec4& parentCombined) const
{
  if(m_scissors.empty())
    return parentCombined;
  auto result = m_scissorBounds;
  const auto& p = parentCombined;
  result[0] = std::max(result[0], p[0]);
  result[1] = std::min(result[1], p[1]);
  result[2] = std::max(result[2], p[2]);
  result[3] = std::min(result[3], p[3]);
  return result;
}

void setParent(gsl_lite::not_null<std::shared_ptr<Node>> node, const std::shared_ptr<Node>& newParent)
{
  // node is held by value, so erasing the old parent's entry cannot destroy it. A null newParent
  // detaches the node.
  if(const auto current = node->m_parent.lock())
  {
    if(current == newParent)
      return;
    const auto it = findChild(current->m_children, node.get().get());
    gsl_Assert(it != current->m_children.end());
    node->m_parent.reset();
    current->m_children.erase(it);
  }
  node->m_parent = newParent;
  if(newParent != nullptr)
    newParent->m_children.emplace_back(node);
  node->transformChanged();
}

void addChild(
  const gsl_lite::not_null<std::shared_ptr<Node>>& parent, const gsl_lite::not_null<std::shared_ptr<Node>>& child)
{
  if(child->getParent() == parent.get())
    return;
  setParent(child, parent.get());
}

void removeAllChildren(const gsl_lite::not_null<std::shared_ptr<Node>>& node)
{
  // This is a copy, because setParent erases from the node's own children while the loop runs.
  const auto children = node->getChildren();
  for(const auto& child : children)
    setParent(child, nullptr);
}
} // namespace render::scene
