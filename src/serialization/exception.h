// The error type of the serialization framework.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace serialization
{
// Every failure of a document operation reaches the caller as this type,
// thrown with BOOST_THROW_EXCEPTION so that it carries its throw site.
//
// On its way out of a loading operation the failure collects where in the
// document it happened: the keys of the members it leaves and the positions
// of the sequence elements, outermost first, such as
// "config.inputMappings[1].gameMappings[0].value". The message stays as it
// was thrown.
class Exception : public std::runtime_error
{
public:
  explicit Exception(const std::string& message) : std::runtime_error{message}
  {
  }
  explicit Exception(const char* message) : std::runtime_error{message}
  {
  }

  // Empty when the failure happened outside every member.
  [[nodiscard]] const std::string& keyPath() const noexcept
  {
    return m_keyPath;
  }

  // Puts the key of an enclosing member in front of the path.
  void addEnclosingKey(std::string_view key)
  {
    std::string path{key};
    if(!m_keyPath.empty() && m_keyPath.front() != '[')
      path += '.';
    m_keyPath.insert(0, path);
  }

  // Puts the position of an enclosing sequence element in front of the path.
  void addEnclosingIndex(std::size_t index)
  {
    std::string path = "[" + std::to_string(index) + "]";
    if(!m_keyPath.empty() && m_keyPath.front() != '[')
      path += '.';
    m_keyPath.insert(0, path);
  }

private:
  std::string m_keyPath;
};

// The node has another form than the value being loaded: another tag or none, or another kind of node (a map where
// a scalar belongs). A variant takes this from an alternative's own node as "not this alternative", and any other
// failure as the document's real error.
class WrongForm : public Exception
{
public:
  using Exception::Exception;
};
} // namespace serialization
