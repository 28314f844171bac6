/*
 * Builds the tag text a node carries, checks a loaded tag against a name, words the serializer's
 * error messages and keeps the key path of serialization::Exception. escaped, tagLength and
 * writeTag share one escape rule, so makeTag and storeTag write exactly the length computed and
 * tagMatches compares the same escaped form.
 */
#include "serialization/serialization.h"

#include "core/logging.h"
#include "core/quoted.h"

#include <boost/core/demangle.hpp>

namespace serialization
{
namespace
{
// The escaped form of one character of a tag name, or empty when it stands
// as it is.
constexpr std::string_view escaped(char c) noexcept
{
  switch(c)
  {
  case '>':
    return "&gt;";
  case ' ':
    return "%20";
  default:
    return {};
  }
}

std::size_t tagLength(std::string_view name) noexcept
{
  // For example, "a b" gives 3 + 1 + 3 + 1 = 8, the length of "!<a%20b>".
  std::size_t length = 3; // "!<" and ">"
  for(const char c : name)
  {
    const auto e = escaped(c);
    length += e.empty() ? 1 : e.size();
  }
  return length;
}

// Writes exactly tagLength(name) characters and no terminator, so out must have room for that
// many.
char* writeTag(char* out, std::string_view name) noexcept
{
  *out++ = '!';
  *out++ = '<';
  for(const char c : name)
  {
    const auto e = escaped(c);
    if(e.empty())
    {
      *out++ = c;
    }
    else
    {
      for(const char x : e)
        *out++ = x;
    }
  }
  *out++ = '>';
  return out;
}
} // namespace

std::string makeTag(std::string_view name)
{
  std::string tag(tagLength(name), '\0');
  writeTag(tag.data(), name);
  return tag;
}

namespace detail
{
std::string_view storeTag(Tree& tree, std::string_view name)
{
  const auto length = tagLength(name);
  char* data = tree.allocate(length);
  writeTag(data, name);
  return {data, length};
}

bool tagMatches(std::string_view actual, std::string_view name) noexcept
{
  // The length test first keeps every compare below inside actual; a tag is matched in its escaped
  // form, so "!<a%20b>" matches the name "a b" but "!<a b>" does not.
  if(actual.size() != tagLength(name) || !actual.starts_with("!<") || !actual.ends_with('>'))
    return false;
  std::size_t pos = 2;
  for(const char c : name)
  {
    auto e = escaped(c);
    if(e.empty())
      e = std::string_view{&c, 1};
    if(actual.compare(pos, e.size(), e) != 0)
      return false;
    pos += e.size();
  }
  return true;
}

std::string noTagMessage(std::string_view name)
{
  return "Expected tag \"" + makeTag(name) + "\", but got no tag";
}

std::string wrongTagMessage(std::string_view name, std::string_view actual)
{
  return "Expected tag \"" + makeTag(name) + "\", but got \"" + core::bounded(actual) + "\"";
}

std::string alreadyDefinedMessage(std::string_view name)
{
  return "Node " + std::string{name} + " already defined";
}

std::string notDefinedMessage(std::string_view name)
{
  return "Node " + std::string{name} + " not defined";
}

std::string_view describeNodeKind(const NodeKind kind) noexcept
{
  switch(kind)
  {
  case NodeKind::None:
    return "nothing";
  case NodeKind::Scalar:
    return "a scalar";
  case NodeKind::Map:
    return "a map";
  case NodeKind::Seq:
    return "a sequence";
  }
  // Reached only for a value outside the four enumerators.
  return "nothing";
}

void throwWrongKind(std::string_view expected, NodeKind actual)
{
  BOOST_THROW_EXCEPTION(
    WrongForm{"expected a " + std::string{expected} + ", but got " + std::string{describeNodeKind(actual)}});
}

void logMemberFailure(std::string_view name, const std::type_info& type)
{
  // a trail for tracing the failure; whoever handles it decides how bad it is
  BOOST_LOG_TRIVIAL(debug) << "Error while serializing \"" << name << "\" of type \""
                           << boost::core::demangle(type.name()) << "\"";
}
} // namespace detail

void Exception::addEnclosingKey(std::string_view key)
{
  // Steps are inserted at the front because keys are added innermost first as the exception passes
  // outward.
  m_keySteps.insert(m_keySteps.begin(), KeyStep{std::in_place_type<std::string>, key});
  addEnclosingStep(core::bounded(key));
}

void Exception::addEnclosingIndex(std::size_t index)
{
  m_keySteps.insert(m_keySteps.begin(), KeyStep{index});
  addEnclosingStep("[" + std::to_string(index) + "]");
}

void Exception::addEnclosingStep(std::string text)
{
  // The new step gets a dot after it unless the path is empty or starts with an index: adding
  // "health", then [2], then "items" gives "[2].health" and then "items[2].health".
  if(!m_keyPath.empty() && m_keyPath.front() != '[')
    text += '.';
  m_keyPath.insert(0, text);
}
} // namespace serialization
