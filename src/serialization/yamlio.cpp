#include "serialization/yamlio.h"

#include "core/logging.h"
#include "serialization/exception.h"

#include <algorithm>
#include <boost/throw_exception.hpp>
#include <functional>
#include <optional>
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
    m_lastScalar = mark;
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

  // A quoted scalar without its closing quote runs to the end of the text, taking in every line below it; the
  // parser accepts that when the text ends with a line break. Such a scalar is the last one, so only that one is
  // looked at: an opening quote with no closing one is refused at the quote.
  void refuseUnclosedQuote() const
  {
    if(!m_lastScalar.has_value() || m_lastScalar->pos < 0)
      return;
    const auto start = static_cast<std::size_t>(m_lastScalar->pos);
    const auto quote = skipProperties(start);
    if(quote >= m_text.size() || (m_text[quote] != '"' && m_text[quote] != '\''))
      return;
    if(closingQuote(quote) != std::string_view::npos)
      return;
    auto mark = *m_lastScalar;
    for(auto i = start; i < quote; ++i)
    {
      mark.column = m_text[i] == '\n' ? 0 : mark.column + 1;
      mark.line += m_text[i] == '\n' ? 1 : 0;
    }
    mark.pos = static_cast<int>(quote);
    throw YAML::ParserException(mark, "quoted value without its closing quote");
  }

private:
  // The position of a scalar's text: after the tag and anchor that may stand at pos, with the spaces, line breaks and
  // comments that follow them.
  [[nodiscard]] std::size_t skipProperties(std::size_t pos) const noexcept
  {
    constexpr std::string_view Blank = " \t\r\n";
    while(pos < m_text.size() && (m_text[pos] == '!' || m_text[pos] == '&'))
    {
      pos = std::min(m_text.find_first_of(Blank, pos), m_text.size());
      while(pos < m_text.size() && (Blank.find(m_text[pos]) != std::string_view::npos || m_text[pos] == '#'))
        pos = m_text[pos] == '#' ? std::min(m_text.find('\n', pos), m_text.size()) : pos + 1;
    }
    return pos;
  }

  // The position of the quote closing the quoted scalar that opens at quote, or npos.
  [[nodiscard]] std::size_t closingQuote(std::size_t quote) const noexcept
  {
    const char open = m_text[quote];
    for(auto i = quote + 1; i < m_text.size(); ++i)
    {
      if(open == '"' && m_text[i] == '\\')
        ++i; // an escaped character
      else if(open == '\'' && m_text[i] == open && i + 1 < m_text.size() && m_text[i + 1] == open)
        ++i; // '' is a quote inside single quotes
      else if(m_text[i] == open)
        return i;
    }
    return std::string_view::npos;
  }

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
  std::optional<YAML::Mark> m_lastScalar;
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

// The first document of body as a tree; throws YAML::Exception.
Tree parseDocument(std::string_view body, std::string_view origin, std::size_t maxNodes)
{
  Tree tree;
  std::istringstream in{std::string{body}};
  YAML::Parser parser{in};
  TreeBuilder builder{tree, body, origin, maxNodes};
  parser.HandleNextDocument(builder);
  builder.refuseUnclosedQuote();
  return tree;
}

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

  try
  {
    return parseDocument(body, origin, maxNodes);
  }
  catch(const YAML::Exception& e)
  {
    if(e.msg != YAML::ErrorMsg::EOF_IN_SCALAR)
      throwParseError(e, origin);
    // The parser names the end of the text; with a line break there it reads up to the quote left open, which is
    // then refused where it opens, where the reader looks for it.
    try
    {
      static_cast<void>(parseDocument(std::string{body} + '\n', origin, maxNodes));
    }
    catch(const YAML::Exception& atQuote)
    {
      throwParseError(atQuote, origin);
    }
    throwParseError(e, origin);
  }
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
