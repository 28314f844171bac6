// Locales of languages installed as a system installs them, whatever the test machine has.
#pragma once

#include "shared/scopedenvironment.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <initializer_list>
#include <string>

namespace testsupport
{
// For its lifetime the C library finds its locales (LOCPATH) in a folder of its own that holds just the named ones
// ("de_DE"), each built with localedef in UTF-8 under the name a system lists it by, "de_DE.utf8". Other names than
// "C", "POSIX" and "C.UTF-8" (built into the C library) are not found meanwhile.
class InstalledLocales
{
public:
  explicit InstalledLocales(std::initializer_list<const char*> languages)
  {
    for(const char* language : languages)
    {
      const auto make = std::string{"localedef -i "} + language + " -f UTF-8 '"
                        + (m_folder.path() / (std::string{language} + ".utf8")).string() + "' 2>&1";
      EXPECT_EQ(std::system(make.c_str()), 0) << make;
    }
  }
  InstalledLocales(const InstalledLocales&) = delete;
  InstalledLocales& operator=(const InstalledLocales&) = delete;

private:
  TemporaryFolder m_folder;
  ScopedEnvironmentVariable m_localePath{"LOCPATH", m_folder.path().string()};
};
} // namespace testsupport
