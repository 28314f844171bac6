// The error type of the serialization framework.
#pragma once

#include <stdexcept>
#include <string>

namespace serialization
{
// Every failure of a document operation reaches the caller as this type,
// thrown with BOOST_THROW_EXCEPTION so that it carries its throw site.
class Exception : public std::runtime_error
{
public:
  explicit Exception(const std::string& message) : std::runtime_error{message}
  {
  }
  explicit Exception(const char* message) : std::runtime_error{message}
  {
  }
};
} // namespace serialization
