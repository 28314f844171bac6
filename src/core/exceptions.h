// Run-time errors carry their throw site.
//
// Throw every run-time error with BOOST_THROW_EXCEPTION(SomeException{"text"});
// the macro records function, file and line next to the exception, and
// throwSite() reads them back, e.g. for the crash report or a test.
#pragma once

#include <boost/exception/all.hpp>
#include <boost/throw_exception.hpp>

#include <exception>
#include <optional>
#include <string>

namespace core
{
struct ThrowSite
{
  std::string function;
  std::string file;
  int line = 0;
};

// The site an exception was thrown from, if it was thrown with
// BOOST_THROW_EXCEPTION; nullopt otherwise.
[[nodiscard]] std::optional<ThrowSite> throwSite(const std::exception& e);

// what() followed by the throw site, for log records.
[[nodiscard]] std::string describe(const std::exception& e);
} // namespace core
