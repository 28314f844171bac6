// The in-memory YAML tree of every document, with its own string storage.
//
// A Tree is a flat array of nodes linked as first child / next sibling, so a
// node is named by a 32-bit index and children keep the order in which they
// were added (the order keys appear in a file). Keys, scalar texts and tags
// are copied into an arena owned by the tree: building a tree costs no heap
// allocation per value beyond the amortised growth of the node array and the
// arena. Parsing and emitting YAML text live in the private yamlio unit; no
// header of this folder exposes the YAML library.
//
// Tags are kept in their written form: "!<name>" for verbatim tags, "!!name"
// for the YAML core tags (such as "!!null"), empty for an untagged node.
//
// A key written twice in one map (a hand edit) stays in the tree in its
// place, but lookups find its first occurrence only.
//
// A node dropped from a loaded tree (a damaged value of a settings file) also
// stays in its place, marked: lookups, the node handles and the children
// counts pass it over, but it keeps counting for the positions of its
// siblings, so that a sequence element is still named by its position in the
// file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string_view>
#include <vector>

namespace serialization
{
using NodeId = std::uint32_t;
inline constexpr NodeId NoNode = std::numeric_limits<NodeId>::max();

// What one parsed document may hold: far above any savegame or configuration,
// far below what would exhaust memory (a node takes about 80 bytes).
inline constexpr std::size_t MaxDocumentBytes = 64 * 1024 * 1024;
inline constexpr std::size_t MaxDocumentNodes = 4 * 1024 * 1024;

// The words YAML reads as null where they stand plain (untagged, unquoted).
inline constexpr std::array<std::string_view, 4> PlainNullWords{"~", "null", "Null", "NULL"};

enum class NodeKind : std::uint8_t
{
  None, // created, nothing written yet
  Scalar,
  Map,
  Seq,
};

class Tree
{
public:
  // A tree with a root node of no kind.
  Tree();
  Tree(Tree&&) noexcept;
  Tree& operator=(Tree&&) noexcept;
  Tree(const Tree&) = delete;
  Tree& operator=(const Tree&) = delete;
  ~Tree();

  // reading
  [[nodiscard]] static constexpr NodeId root() noexcept
  {
    return 0;
  }
  [[nodiscard]] NodeKind kind(NodeId id) const noexcept
  {
    return m_nodes[id].kind;
  }
  [[nodiscard]] bool hasKey(NodeId id) const noexcept
  {
    return m_nodes[id].hasKey;
  }
  [[nodiscard]] std::string_view key(NodeId id) const noexcept
  {
    return m_nodes[id].key;
  }
  [[nodiscard]] std::string_view value(NodeId id) const noexcept
  {
    return m_nodes[id].value;
  }
  [[nodiscard]] std::string_view tag(NodeId id) const noexcept
  {
    return m_nodes[id].tag;
  }
  [[nodiscard]] std::size_t numChildren(NodeId id) const noexcept
  {
    return m_nodes[id].numChildren;
  }
  // The children in order, dropped ones included (see dropped()).
  [[nodiscard]] NodeId firstChild(NodeId id) const noexcept
  {
    return m_nodes[id].firstChild;
  }
  [[nodiscard]] NodeId nextSibling(NodeId id) const noexcept
  {
    return m_nodes[id].nextSibling;
  }
  [[nodiscard]] bool dropped(NodeId id) const noexcept
  {
    return m_nodes[id].dropped;
  }
  // The first child with this key, or NoNode. Records are read in about the
  // order they were written, so the scan starts after the child found last
  // and wraps around: reading a record in order costs one step per key.
  // Children marked as later copies of a key, and dropped children, are
  // passed over.
  [[nodiscard]] NodeId findChild(NodeId parent, std::string_view key) const noexcept;
  [[nodiscard]] std::size_t nodeCount() const noexcept
  {
    return m_nodes.size();
  }

  // building; every text is copied into the tree
  NodeId appendChild(NodeId parent);
  NodeId appendChild(NodeId parent, std::string_view key);
  // The key text must outlive the tree (stored in it, or a literal).
  NodeId appendChildWithStoredKey(NodeId parent, std::string_view storedKey);
  void setKind(NodeId id, NodeKind kind) noexcept
  {
    m_nodes[id].kind = kind;
  }
  // Makes the node a scalar with a copy of the text.
  void setValue(NodeId id, std::string_view text);
  // Makes the node a scalar without copying: the text must outlive the tree
  // (stored in it, or a literal).
  void setStoredValue(NodeId id, std::string_view stored) noexcept
  {
    m_nodes[id].kind = NodeKind::Scalar;
    m_nodes[id].value = stored;
  }
  // The text must outlive the tree (stored in it, or a literal).
  void setStoredTag(NodeId id, std::string_view stored) noexcept
  {
    m_nodes[id].tag = stored;
  }
  // Drops a child of the parent: it stays in its place among the children,
  // but no longer counts as one of them and is no longer found.
  void dropChild(NodeId parent, NodeId child);
  // Marks a child as a later copy of a key its parent already has: it stays
  // among the children but findChild never returns it.
  void markLaterCopy(NodeId id) noexcept
  {
    m_nodes[id].laterCopy = true;
  }

  // string storage; the results live as long as the tree
  [[nodiscard]] std::string_view store(std::string_view text);
  [[nodiscard]] char* allocate(std::size_t size);

private:
  struct Node
  {
    std::string_view key;
    std::string_view value;
    std::string_view tag;
    NodeId firstChild = NoNode;
    NodeId lastChild = NoNode;
    NodeId nextSibling = NoNode;
    std::uint32_t numChildren = 0;
    mutable NodeId lookupHint = NoNode;
    NodeKind kind = NodeKind::None;
    bool hasKey = false;
    bool laterCopy = false;
    bool dropped = false;
  };

  std::vector<Node> m_nodes;
  std::vector<std::unique_ptr<char[]>> m_blocks;
  char* m_free = nullptr;
  std::size_t m_freeSize = 0;
  std::size_t m_nextBlockSize = 4096;
};

// A read-only handle on one node of a tree: what a loading serializer holds.
// The handle types follow the YAML tree vocabulary (is_map, num_children)
// because their checks appear word for word in contract-failure records.
class ConstNodeRef
{
public:
  ConstNodeRef() = default;
  ConstNodeRef(const Tree& tree, NodeId id) noexcept : m_tree{&tree}, m_id{id}
  {
  }

  [[nodiscard]] bool valid() const noexcept
  {
    return m_tree != nullptr && m_id != NoNode;
  }
  [[nodiscard]] const Tree& tree() const noexcept
  {
    return *m_tree;
  }
  [[nodiscard]] NodeId id() const noexcept
  {
    return m_id;
  }
  [[nodiscard]] NodeKind kind() const noexcept
  {
    return valid() ? m_tree->kind(m_id) : NodeKind::None;
  }
  [[nodiscard]] bool is_map() const noexcept
  {
    return kind() == NodeKind::Map;
  }
  [[nodiscard]] bool is_seq() const noexcept
  {
    return kind() == NodeKind::Seq;
  }
  [[nodiscard]] bool is_val() const noexcept
  {
    return kind() == NodeKind::Scalar;
  }
  [[nodiscard]] std::size_t num_children() const noexcept
  {
    return valid() ? m_tree->numChildren(m_id) : 0;
  }
  [[nodiscard]] std::string_view key() const noexcept
  {
    return m_tree->key(m_id);
  }
  [[nodiscard]] std::string_view val() const noexcept
  {
    return m_tree->value(m_id);
  }
  [[nodiscard]] std::string_view tag() const noexcept
  {
    return m_tree->tag(m_id);
  }
  // Invalid when there is no such child.
  [[nodiscard]] ConstNodeRef find_child(std::string_view key) const noexcept
  {
    return {*m_tree, valid() ? m_tree->findChild(m_id, key) : NoNode};
  }
  // Dropped children are passed over.
  [[nodiscard]] ConstNodeRef first_child() const noexcept
  {
    return {*m_tree, firstKept(m_tree->firstChild(m_id))};
  }
  [[nodiscard]] ConstNodeRef next_sibling() const noexcept
  {
    return {*m_tree, firstKept(m_tree->nextSibling(m_id))};
  }

private:
  // id, or the first sibling after it that is not dropped; NoNode when there is none.
  [[nodiscard]] NodeId firstKept(NodeId id) const noexcept
  {
    while(id != NoNode && m_tree->dropped(id))
      id = m_tree->nextSibling(id);
    return id;
  }

  const Tree* m_tree = nullptr;
  NodeId m_id = NoNode;
};

// A writable handle on one node, or on a key under a parent that is created
// by the first write into it (a document's root entry before anything is
// written, so a record that writes nothing leaves no entry).
class NodeRef
{
public:
  NodeRef() = default;
  NodeRef(Tree& tree, NodeId id) noexcept : m_tree{&tree}, m_id{id}
  {
  }
  // The key text must outlive the handle; the node copies it when created.
  [[nodiscard]] static NodeRef pending(Tree& tree, NodeId parent, std::string_view key) noexcept
  {
    NodeRef ref{tree, NoNode};
    ref.m_pendingParent = parent;
    ref.m_pendingKey = key;
    return ref;
  }

  [[nodiscard]] bool valid() const noexcept
  {
    return m_tree != nullptr && (m_id != NoNode || m_pendingParent != NoNode);
  }
  [[nodiscard]] bool created() const noexcept
  {
    return m_tree != nullptr && m_id != NoNode;
  }
  [[nodiscard]] Tree& tree() const noexcept
  {
    return *m_tree;
  }
  // Creates a pending node (reusing an entry another handle created meanwhile).
  NodeId create() const;
  [[nodiscard]] NodeKind kind() const noexcept
  {
    return created() ? m_tree->kind(m_id) : NodeKind::None;
  }
  [[nodiscard]] bool is_map() const noexcept
  {
    return kind() == NodeKind::Map;
  }
  [[nodiscard]] bool is_seq() const noexcept
  {
    return kind() == NodeKind::Seq;
  }
  [[nodiscard]] bool is_val() const noexcept
  {
    return kind() == NodeKind::Scalar;
  }
  [[nodiscard]] std::size_t num_children() const noexcept
  {
    return created() ? m_tree->numChildren(m_id) : 0;
  }
  [[nodiscard]] NodeRef find_child(std::string_view key) const noexcept
  {
    return {*m_tree, created() ? m_tree->findChild(m_id, key) : NoNode};
  }
  [[nodiscard]] std::string_view val() const noexcept
  {
    return created() ? m_tree->value(m_id) : std::string_view{};
  }
  [[nodiscard]] std::string_view tag() const noexcept
  {
    return created() ? m_tree->tag(m_id) : std::string_view{};
  }

  void set_kind(NodeKind kind) const
  {
    m_tree->setKind(create(), kind);
  }
  // Makes the node a scalar holding a copy of the text.
  void set_val(std::string_view text) const
  {
    m_tree->setValue(create(), text);
  }
  // The text must outlive the tree (stored in it, or a literal).
  void set_stored_val(std::string_view stored) const
  {
    m_tree->setStoredValue(create(), stored);
  }
  // The text must outlive the tree (stored in it, or a literal).
  void set_stored_tag(std::string_view stored) const
  {
    m_tree->setStoredTag(create(), stored);
  }
  [[nodiscard]] NodeRef append_child() const
  {
    return {*m_tree, m_tree->appendChild(create())};
  }
  [[nodiscard]] NodeRef append_child(std::string_view key) const
  {
    return {*m_tree, m_tree->appendChild(create(), key)};
  }

private:
  Tree* m_tree = nullptr;
  mutable NodeId m_id = NoNode;
  NodeId m_pendingParent = NoNode;
  std::string_view m_pendingKey;
};
} // namespace serialization
