// The whole process in one locale for the lifetime of a test's object, as a service started with LC_ALL=C runs.
#pragma once

#include <clocale>
#include <gtest/gtest.h>
#include <string>

namespace testsupport
{
// For its lifetime every category of the process's locale is the named one (a Qt application set up before may
// have taken the user's); the locale before it again after.
class ScopedLocale
{
public:
  explicit ScopedLocale(const char* name) : m_previous{std::setlocale(LC_ALL, nullptr)}
  {
    EXPECT_NE(std::setlocale(LC_ALL, name), nullptr) << name;
  }
  ~ScopedLocale()
  {
    std::setlocale(LC_ALL, m_previous.c_str());
  }
  ScopedLocale(const ScopedLocale&) = delete;
  ScopedLocale& operator=(const ScopedLocale&) = delete;

private:
  std::string m_previous;
};
} // namespace testsupport
