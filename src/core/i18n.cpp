#include "core/i18n.h"

#include "core/logging.h"
#include "core/quoted.h"

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <gsl/gsl-lite.hpp>
#include <iomanip>
#include <libintl.h>
#include <optional>
#include <string>
#include <vector>

namespace core
{
namespace
{
// A message every catalog translates; its translation tells whether a catalog was found.
constexpr const char* ProbeMessage = N_("translation-test-message");

// The message locale of a language whose system locale is not installed. glibc's gettext ignores LANGUAGE under the
// plain "C" locale, but honours it under "C.UTF-8", which every glibc has built in.
constexpr const char* FallbackMessageLocale = "C.UTF-8";

// The language state of the process as it was before the first setLocale changed it.
struct SystemLanguage
{
  std::string messageLocale;
  std::optional<std::string> lang;
  std::optional<std::string> language;
  std::optional<std::string> textDomain;
};

std::optional<SystemLanguage>& systemLanguage()
{
  static std::optional<SystemLanguage> kept;
  return kept;
}

std::optional<std::string> environmentValue(const char* name)
{
  if(const char* value = std::getenv(name); value != nullptr)
    return std::string{value};
  return std::nullopt;
}

void setEnvironmentValue(const char* name, const std::optional<std::string>& value)
{
  if(value.has_value())
    gsl_Assert(setenv(name, value->c_str(), 1) == 0);
  else
    gsl_Assert(unsetenv(name) == 0);
}

void keepSystemLanguage()
{
  auto& kept = systemLanguage();
  if(kept.has_value())
    return;
  const char* messageLocale = std::setlocale(LC_MESSAGES, nullptr);
  const char* domain = textdomain(nullptr);
  kept = SystemLanguage{messageLocale != nullptr ? messageLocale : "C", environmentValue("LANG"),
    environmentValue("LANGUAGE"), domain != nullptr ? std::optional<std::string>{domain} : std::nullopt};
}

// Sets the message locale under the first of its names the system has; returns that name, or none when the system
// has none of them, and the fallback is set.
std::optional<std::string> setMessageLocale(const std::string& locale)
{
  const auto names = systemLocaleNames(locale);
  for(const auto& name : names)
  {
    if(const char* result = std::setlocale(LC_MESSAGES, name.c_str()); result != nullptr)
    {
      BOOST_LOG_TRIVIAL(trace) << "gettext setlocale result: " << result;
      return name;
    }
  }

  if(!isEnglish(locale))
    BOOST_LOG_TRIVIAL(warning) << "failed to set gettext locale: the system has no locale " << listLocaleNames(names)
                               << "; the game's texts are translated, the system's own messages stay in English";
  std::setlocale(LC_MESSAGES, FallbackMessageLocale);
  return std::nullopt;
}
} // namespace

std::vector<std::string> systemLocaleNames(const std::string& locale)
{
  const auto modifier = locale.find('@');
  const auto name = locale.substr(0, modifier);
  if(name.empty() || name.find('.') != std::string::npos || name == "C" || name == "POSIX")
    return {locale};
  return {name + ".UTF-8" + (modifier == std::string::npos ? std::string{} : locale.substr(modifier)), locale};
}

std::string listLocaleNames(const std::vector<std::string>& names)
{
  std::string list;
  for(const auto& name : names)
    list += (list.empty() ? "" : " or ") + quotedValue(name);
  return list;
}

bool isEnglish(std::string_view locale) noexcept
{
  return locale.substr(0, locale.find_first_of("_.@")) == "en";
}

void setLocale(const std::filesystem::path& folder, const std::string& locale)
{
  BOOST_LOG_TRIVIAL(info) << "Using locales from " << std::quoted(folder.string());
  keepSystemLanguage();

  const auto messageLocale = setMessageLocale(locale);

  // gettext chooses the catalog language from LANGUAGE before the message locale, so the language is found even when
  // the system has no locale of that name.
  gsl_Assert(setenv("LANG", messageLocale.value_or(locale).c_str(), 1) == 0);
  gsl_Assert(setenv("LANGUAGE", locale.c_str(), 1) == 0);

  BOOST_LOG_TRIVIAL(trace) << "gettext text domain: " << textdomain(TextDomain);

  if(const char* result = bindtextdomain(TextDomain, folder.string().c_str()); result != nullptr)
    BOOST_LOG_TRIVIAL(trace) << "gettext bindtextdomain result: " << result;
  else
    BOOST_LOG_TRIVIAL(warning) << "failed to bind text domain";

  if(const char* result = bind_textdomain_codeset(TextDomain, "UTF-8"); result != nullptr)
    BOOST_LOG_TRIVIAL(trace) << "gettext bind_textdomain_codeset result: " << result;
  else
    BOOST_LOG_TRIVIAL(warning) << "failed to set textdomain codeset";

  if(const char* result = textdomain(TextDomain); result != nullptr)
    BOOST_LOG_TRIVIAL(trace) << "gettext textdomain result: " << result;
  else
    BOOST_LOG_TRIVIAL(warning) << "failed to set textdomain";

  if(std::strcmp(::gettext(ProbeMessage), ProbeMessage) == 0)
    BOOST_LOG_TRIVIAL(warning) << "Missing translations for " << locale;
}

void restoreSystemLanguage()
{
  auto& kept = systemLanguage();
  if(!kept.has_value())
    return;
  if(std::setlocale(LC_MESSAGES, kept->messageLocale.c_str()) == nullptr)
    BOOST_LOG_TRIVIAL(warning) << "failed to restore the message locale " << kept->messageLocale;
  setEnvironmentValue("LANG", kept->lang);
  setEnvironmentValue("LANGUAGE", kept->language);
  if(kept->textDomain.has_value())
    textdomain(kept->textDomain->c_str());
  // as it was: the next setLocale keeps it anew
  kept.reset();
}

std::string gettext(const char* message)
{
  return ::gettext(message);
}

std::string ngettext(const char* singular, const char* plural, unsigned long n)
{
  return ::ngettext(singular, plural, n);
}

std::string ngettext(const PluralText& text, unsigned long n)
{
  return ngettext(text.singular, text.plural, n);
}

std::string pgettext(const ContextText& text)
{
  if(text.context == nullptr)
    return text.message;
  return pgettext(nullptr, text.context, text.message);
}

std::string pgettext(const char* context, const char* message)
{
  return pgettext(nullptr, context, message);
}

std::string pgettext(const char* domain, const char* context, const char* message)
{
  // Catalogs key context entries as context, the byte 0x04, then the message.
  std::string key{context};
  key += '\x04';
  key += message;
  const char* translated = dcgettext(domain, key.c_str(), LC_MESSAGES);
  if(translated == key.c_str() || key == translated)
    return message;
  return translated;
}
} // namespace core
