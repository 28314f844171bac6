/*
 * Builds the YAML tree in memory: nodes live in one vector, and each parent links its children
 * through firstChild, nextSibling and lastChild, so an append costs constant time. Key, value and
 * tag texts are copied into arena blocks that stay alive for the tree's life, so the string_views
 * held by nodes stay valid. Lookups go through findChild, which remembers its last hit per parent.
 * NodeRef::create turns a pending handle into a real child on its first write.
 */
#include "serialization/yamltree.h"

#include <algorithm>
#include <cstring>
#include <gsl/gsl-lite.hpp>

namespace serialization
{
namespace
{
// Arena blocks grow 4096, 8192, 16384 bytes and so on, doubling up to this cap; a text larger than
// the current block size gets a block of exactly its size.
constexpr std::size_t MaxBlockSize = 256 * 1024;
}

Tree::Tree()
{
  m_nodes.reserve(64);
  // Index 0 is the root that root() names.
  m_nodes.emplace_back();
}

Tree::Tree(Tree&&) noexcept = default;
Tree& Tree::operator=(Tree&&) noexcept = default;
Tree::~Tree() = default;

NodeId Tree::findChild(NodeId parent, std::string_view key) const noexcept
{
  const Node& p = m_nodes[parent];
  // The scan starts just after the last hit: with keys a, b, c and a found last, finding b takes
  // one step. When the hint is the last child, start is NoNode, so the second loop scans every
  // child from the first.
  const NodeId start = p.lookupHint != NoNode ? m_nodes[p.lookupHint].nextSibling : p.firstChild;
  const auto matches = [this, key](NodeId id)
  {
    const Node& n = m_nodes[id];
    return n.hasKey && !n.laterCopy && !n.dropped && n.key == key;
  };
  for(NodeId id = start; id != NoNode; id = m_nodes[id].nextSibling)
  {
    if(matches(id))
    {
      // lookupHint is mutable, so this const lookup can update it.
      p.lookupHint = id;
      return id;
    }
  }
  for(NodeId id = p.firstChild; id != start; id = m_nodes[id].nextSibling)
  {
    if(matches(id))
    {
      p.lookupHint = id;
      return id;
    }
  }
  return NoNode;
}

void Tree::dropChild(NodeId parent, NodeId child)
{
  gsl_Expects(parent < m_nodes.size() && child < m_nodes.size());
  Node& node = m_nodes[child];
  // A second drop is ignored, so numChildren is lowered only once per child.
  if(node.dropped)
    return;
  node.dropped = true;
  --m_nodes[parent].numChildren;
}

NodeId Tree::appendChild(NodeId parent)
{
  gsl_Expects(parent < m_nodes.size());
  // narrow throws when the count no longer fits in 32 bits, and NoNode is the largest value, so it
  // is kept out of use.
  const auto id = gsl_lite::narrow<NodeId>(m_nodes.size());
  gsl_Assert(id != NoNode);
  m_nodes.emplace_back();
  // The parent is looked up only after emplace_back, because growing the vector may move every
  // node.
  Node& p = m_nodes[parent];
  if(p.lastChild == NoNode)
    p.firstChild = id;
  else
    m_nodes[p.lastChild].nextSibling = id;
  p.lastChild = id;
  ++p.numChildren;
  return id;
}

NodeId Tree::appendChild(NodeId parent, std::string_view key)
{
  return appendChildWithStoredKey(parent, store(key));
}

NodeId Tree::appendChildWithStoredKey(NodeId parent, std::string_view storedKey)
{
  const auto id = appendChild(parent);
  m_nodes[id].key = storedKey;
  m_nodes[id].hasKey = true;
  return id;
}

void Tree::setValue(NodeId id, std::string_view text)
{
  setStoredValue(id, store(text));
}

std::string_view Tree::store(std::string_view text)
{
  if(text.empty())
    return {};
  char* data = allocate(text.size());
  std::memcpy(data, text.data(), text.size());
  return {data, text.size()};
}

char* Tree::allocate(std::size_t size)
{
  // When the text does not fit, the rest of the current block is left unused; the old blocks stay
  // owned by m_blocks, so views into them stay valid.
  if(size > m_freeSize)
  {
    const auto blockSize = std::max(size, m_nextBlockSize);
    m_blocks.emplace_back(std::make_unique_for_overwrite<char[]>(blockSize));
    m_free = m_blocks.back().get();
    m_freeSize = blockSize;
    m_nextBlockSize = std::min(m_nextBlockSize * 2, MaxBlockSize);
  }
  char* result = m_free;
  m_free += size;
  m_freeSize -= size;
  return result;
}

NodeId NodeRef::create() const
{
  if(m_id != NoNode)
    return m_id;
  gsl_Expects(m_tree != nullptr && m_pendingParent != NoNode);
  // Another handle may already have created this key, so that entry is reused rather than written
  // a second time.
  m_id = m_tree->findChild(m_pendingParent, m_pendingKey);
  if(m_id == NoNode)
  {
    // A parent of no kind becomes a map so it can hold the keyed child; a parent of another kind
    // keeps its kind.
    if(m_tree->kind(m_pendingParent) == NodeKind::None)
      m_tree->setKind(m_pendingParent, NodeKind::Map);
    m_id = m_tree->appendChild(m_pendingParent, m_pendingKey);
  }
  return m_id;
}
} // namespace serialization
