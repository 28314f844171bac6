// The texts of the game in one language, from the catalogs the build ships, for the lifetime of a test's object.
#pragma once

#include "core/i18n.h"
#include "support/buildpaths.h"

#include <clocale>
#include <cstdlib>
#include <string>

namespace testsupport
{
// For its lifetime, the texts in the language of the locale (empty: English); English again after.
class ScopedLanguage
{
public:
  explicit ScopedLanguage(const std::string& locale)
  {
    if(!locale.empty())
      core::setLocale(buildPath("QE_ENGINE_DATA_BUILD_DIR") / "po", locale);
  }
  ~ScopedLanguage()
  {
    ::unsetenv("LANGUAGE");
    std::setlocale(LC_MESSAGES, "C");
  }
  ScopedLanguage(const ScopedLanguage&) = delete;
  ScopedLanguage& operator=(const ScopedLanguage&) = delete;
};
} // namespace testsupport
