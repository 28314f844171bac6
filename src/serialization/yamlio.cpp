#include "serialization/yamlio.h"

#include "core/logging.h"
#include "serialization/exception.h"

#include <boost/throw_exception.hpp>
#include <functional>
#include <sstream>
#include <unordered_set>
#include <utility>
#include <vector>
#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/yaml.h>

namespace serialization::detail
{
namespace
{
constexpr std::string_view CoreTagPrefix = "tag:yaml.org,2002:";
constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

// One key of one map, for finding keys written twice.
struct MapKey
{
  NodeId map;
  std::string_view key;

  bool operator==(const MapKey&) const = default;
};

struct MapKeyHash
{
  std::size_t operator()(const MapKey& k) const noexcept
  {
    return std::hash<std::string_view>{}(k.key) * 31u + k.map;
  }
};

// Builds a Tree from the parser's events.
class TreeBuilder final : public YAML::EventHandler
{
public:
  TreeBuilder(Tree& tree, std::string_view text, std::string_view origin, std::size_t maxNodes)
      : m_tree{tree}, m_text{text}, m_origin{origin}, m_maxNodes{maxNodes}
  {
  }

  void OnDocumentStart(const YAML::Mark& /*mark*/) override
  {
  }
  void OnDocumentEnd() override
  {
  }

  // A plain null word or an empty value: the system's null is the tagged
  // "!!null" scalar only, so this is an untagged scalar with the word's text
  // ("~", "null") or empty.
  void OnNull(const YAML::Mark& mark, YAML::anchor_t /*anchor*/) override
  {
    scalar(mark, {}, nullWord(mark));
  }

  void OnAlias(const YAML::Mark& mark, YAML::anchor_t /*anchor*/) override
  {
    throw YAML::ParserException(mark, "aliases are not supported");
  }

  void OnScalar(
    const YAML::Mark& mark, const std::string& tag, YAML::anchor_t /*anchor*/, const std::string& value) override
  {
    scalar(mark, tag, value);
  }

  void OnSequenceStart(const YAML::Mark& mark, const std::string& /*tag*/, YAML::anchor_t /*anchor*/,
    YAML::EmitterStyle::value /*style*/) override
  {
    open(mark, NodeKind::Seq);
  }
  void OnSequenceEnd() override
  {
    m_stack.pop_back();
  }

  void OnMapStart(const YAML::Mark& mark, const std::string& /*tag*/, YAML::anchor_t /*anchor*/,
    YAML::EmitterStyle::value /*style*/) override
  {
    open(mark, NodeKind::Map);
  }
  void OnMapEnd() override
  {
    // only the keys of open maps are kept, so a document of many maps holds few at a time
    const NodeId map = m_stack.back().id;
    for(NodeId child = m_tree.firstChild(map); child != NoNode; child = m_tree.nextSibling(child))
      m_keys.erase({map, m_tree.key(child)});
    m_stack.pop_back();
  }

private:
  struct Level
  {
    NodeId id;
    bool isMap;
    bool haveKey;
    std::string_view key; // stored in the tree
    YAML::Mark keyMark;
  };

  void scalar(const YAML::Mark& mark, std::string_view tag, std::string_view value)
  {
    if(awaitsKey())
    {
      auto& top = m_stack.back();
      top.key = m_tree.store(value);
      top.keyMark = mark;
      top.haveKey = true;
      return;
    }
    const NodeId id = nextNode(mark);
    m_tree.setValue(id, value);
    m_tree.setStoredTag(id, storedTag(tag));
  }

  void open(const YAML::Mark& mark, NodeKind kind)
  {
    if(awaitsKey())
      throw YAML::ParserException(mark, "keys must be scalars");
    const NodeId id = nextNode(mark);
    m_tree.setKind(id, kind);
    m_stack.push_back({id, kind == NodeKind::Map, false, {}, {}});
  }

  // The null word the parser reported at mark. The parser reports an empty
  // value at the next token, so a word counts only where it ends the value
  // (or, for a key, where it is not part of a longer word).
  [[nodiscard]] std::string_view nullWord(const YAML::Mark& mark) const noexcept
  {
    if(mark.pos < 0 || static_cast<std::size_t>(mark.pos) >= m_text.size())
      return {};
    const auto rest = m_text.substr(static_cast<std::size_t>(mark.pos));
    for(const std::string_view word : PlainNullWords)
    {
      if(!rest.starts_with(word))
        continue;
      const char next = rest.size() > word.size() ? rest[word.size()] : '\n';
      const bool ends = awaitsKey() ? std::string_view{" \t\r\n:,]}#"}.find(next) != std::string_view::npos
                                    : std::string_view{" \t\r\n,]}#"}.find(next) != std::string_view::npos;
      return ends ? word : std::string_view{};
    }
    return {};
  }

  [[nodiscard]] bool awaitsKey() const noexcept
  {
    return !m_stack.empty() && m_stack.back().isMap && !m_stack.back().haveKey;
  }

  NodeId nextNode(const YAML::Mark& mark)
  {
    if(m_stack.empty())
    {
      if(m_rootUsed)
        throw YAML::ParserException(mark, "more than one root node");
      m_rootUsed = true;
      return Tree::root();
    }
    if(m_tree.nodeCount() >= m_maxNodes)
      throw YAML::ParserException(mark, "more than " + std::to_string(m_maxNodes) + " nodes");
    auto& top = m_stack.back();
    if(!top.isMap)
      return m_tree.appendChild(top.id);
    top.haveKey = false;
    const NodeId id = m_tree.appendChildWithStoredKey(top.id, top.key);
    if(!m_keys.insert({top.id, top.key}).second)
    {
      m_tree.markLaterCopy(id);
      BOOST_LOG_TRIVIAL(warning) << m_origin << "line " << top.keyMark.line + 1 << ", column " << top.keyMark.column + 1
                                 << ": key \"" << top.key << "\" written again; the first one is used";
    }
    return id;
  }

  // The written form of a parsed tag, stored once per distinct tag.
  std::string_view storedTag(std::string_view tag)
  {
    if(tag.empty() || tag == "?" || tag == "!")
      return {};
    for(const auto& [parsed, stored] : m_tags)
    {
      if(parsed == tag)
        return stored;
    }
    std::string written;
    if(tag.starts_with(CoreTagPrefix))
      written = "!!" + std::string{tag.substr(CoreTagPrefix.size())};
    else if(tag.front() == '!')
      written = tag;
    else
      written = "!<" + std::string{tag} + ">";
    return m_tags.emplace_back(std::string{tag}, m_tree.store(written)).second;
  }

  Tree& m_tree;
  std::string_view m_text;
  std::string_view m_origin;
  std::size_t m_maxNodes;
  std::vector<Level> m_stack;
  // the keys of the open maps
  std::unordered_set<MapKey, MapKeyHash> m_keys;
  std::vector<std::pair<std::string, std::string_view>> m_tags;
  bool m_rootUsed = false;
};

void emitTag(YAML::Emitter& out, std::string_view tag)
{
  if(tag.empty())
    return;
  if(tag.starts_with("!<") && tag.ends_with('>'))
    out << YAML::VerbatimTag(std::string{tag.substr(2, tag.size() - 3)});
  else if(tag.starts_with("!!"))
    out << YAML::SecondaryTag(std::string{tag.substr(2)});
  else if(tag.starts_with('!'))
    out << YAML::LocalTag(std::string{tag.substr(1)});
  else
    out << YAML::VerbatimTag(std::string{tag});
}

class TreeEmitter
{
public:
  explicit TreeEmitter(const Tree& tree) : m_tree{tree}
  {
  }

  void emit(YAML::Emitter& out, NodeId id)
  {
    switch(m_tree.kind(id))
    {
    case NodeKind::None:
      out << YAML::BeginMap << YAML::EndMap;
      break;
    case NodeKind::Scalar:
      emitTag(out, m_tree.tag(id));
      if(m_tree.tag(id) == "!!null")
        out << YAML::Null;
      else
        out << text(m_tree.value(id));
      break;
    case NodeKind::Map:
      out << YAML::BeginMap;
      for(NodeId child = m_tree.firstChild(id); child != NoNode; child = m_tree.nextSibling(child))
      {
        out << YAML::Key << text(m_tree.key(child)) << YAML::Value;
        emit(out, child);
      }
      out << YAML::EndMap;
      break;
    case NodeKind::Seq:
      out << YAML::BeginSeq;
      for(NodeId child = m_tree.firstChild(id); child != NoNode; child = m_tree.nextSibling(child))
        emit(out, child);
      out << YAML::EndSeq;
      break;
    }
  }

private:
  // The emitter takes std::string only; one buffer serves every scalar.
  const std::string& text(std::string_view value)
  {
    m_buffer.assign(value);
    return m_buffer;
  }

  const Tree& m_tree;
  std::string m_buffer;
};

[[noreturn]] void throwParseError(const YAML::Exception& e, std::string_view origin)
{
  std::string message{origin};
  if(!e.mark.is_null())
    message += "line " + std::to_string(e.mark.line + 1) + ", column " + std::to_string(e.mark.column + 1) + ": ";
  message += e.msg;
  BOOST_THROW_EXCEPTION(Exception{message});
}
} // namespace

Tree parseYaml(const std::string& text, std::string_view origin, std::size_t maxBytes, std::size_t maxNodes)
{
  if(text.size() > maxBytes)
    BOOST_THROW_EXCEPTION(Exception{std::string{origin} + std::to_string(text.size()) + " bytes, more than the " +
                                    std::to_string(maxBytes) + " a document may hold"});

  // The parser skips the mark but counts positions without it; so does the builder.
  std::string_view body{text};
  if(body.starts_with(ByteOrderMark))
    body.remove_prefix(ByteOrderMark.size());

  Tree tree;
  try
  {
    std::istringstream in{std::string{body}};
    YAML::Parser parser{in};
    TreeBuilder builder{tree, body, origin, maxNodes};
    parser.HandleNextDocument(builder);
  }
  catch(const YAML::Exception& e)
  {
    throwParseError(e, origin);
  }
  return tree;
}

std::string emitYaml(const Tree& tree)
{
  YAML::Emitter out;
  TreeEmitter{tree}.emit(out, Tree::root());
  if(!out.good())
    BOOST_THROW_EXCEPTION(Exception{"Cannot write YAML: " + out.GetLastError()});
  std::string result{out.c_str(), out.size()};
  result += '\n';
  return result;
}
} // namespace serialization::detail
