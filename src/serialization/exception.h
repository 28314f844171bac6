// The error type of the serialization framework.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace serialization
{
// Every failure of a document operation reaches the caller as this type,
// thrown with BOOST_THROW_EXCEPTION so that it carries its throw site.
//
// On its way out of a loading operation the failure collects where in the
// document it happened: the keys of the members it leaves and the positions
// of the sequence elements, outermost first, such as
// "config.inputMappings[1].gameMappings[0].value". The message stays as it
// was thrown. Keys come from outside data, so the path text shows each key
// bounded in length (core::bounded); keySteps() keeps them whole.
class Exception : public std::runtime_error
{
public:
  // One step of a key path: the key of a member, or the position of a
  // sequence element.
  using KeyStep = std::variant<std::string, std::size_t>;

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

  // The steps of the key path, outermost first.
  [[nodiscard]] const std::vector<KeyStep>& keySteps() const noexcept
  {
    return m_keySteps;
  }

  // Puts the key of an enclosing member in front of the path.
  void addEnclosingKey(std::string_view key);

  // Puts the position of an enclosing sequence element in front of the path.
  void addEnclosingIndex(std::size_t index);

private:
  void addEnclosingStep(std::string text);

  std::string m_keyPath;
  std::vector<KeyStep> m_keySteps;
};

// A file could not be opened, read or written (no permission, an I/O error, a
// folder in its place): what it holds may well be fine.
class FileError : public Exception
{
public:
  using Exception::Exception;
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
