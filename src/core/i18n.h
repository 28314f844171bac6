// Translation of the texts shown to the player through gettext's catalogs (text domain "queltengine", UTF-8 output).
//
// Texts are written in English in the code; setLocale points gettext at the catalogs of one language. Until it has
// been called, or when a text has no translation, every function returns the English text unchanged.
#pragma once

#include "core/i18nmarkers.h"

#include <boost/format.hpp>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace core
{
// The text domain of all engine texts; the catalogs are "<folder>/<language>/LC_MESSAGES/queltengine.mo".
inline constexpr const char* TextDomain = "queltengine";

// The names under which a system may have locale, in the order to try them. A name without a codeset ("de_DE") is
// first asked for in UTF-8 ("de_DE.UTF-8"), the coding of the game's texts: systems install their languages' locales
// so (listed as "de_DE.utf8", a name the C library also finds this way) and seldom under the plain name, which the C
// library takes for another coding; then as it is. A name with a codeset, "C" and "POSIX" are tried as they are.
[[nodiscard]] std::vector<std::string> systemLocaleNames(const std::string& locale);
// The names as a message names them: "a" or "b".
[[nodiscard]] std::string listLocaleNames(const std::vector<std::string>& names);
// Whether locale is of English, the language the game's texts are written in: an English game misses nothing where
// the system lacks its locale, since the C library's own is English.
[[nodiscard]] bool isEnglish(std::string_view locale) noexcept;

// Sets up translations for one engine run: the message locale, the environment's language and the catalog folder of
// TextDomain. The message locale is set under the first of systemLocaleNames(locale) the system has; LANG gets the
// name that was set. Call once on the main thread before the first translated text. Nothing here fails hard except
// setting the environment (a contract check): every other problem is logged as a warning and the texts stay
// English. A missing message locale is not logged for English, the language the texts are written in. A locale
// without a catalog (or whose catalog lacks the probe message) logs "Missing translations for <locale>". The first
// call since the start (or since restoreSystemLanguage) keeps the language state it finds.
void setLocale(const std::filesystem::path& folder, const std::string& locale);

// Puts the language state of the process back as it was before the first setLocale: the message locale, LANG,
// LANGUAGE and the current text domain. The launcher, which runs in the same process as the engine runs, calls it
// before it chooses its own language, so that a run's language never becomes the launcher's. Does nothing when no
// setLocale came since the last restore. Main thread only.
void restoreSystemLanguage();

// The language of one engine run while the object lives (setLocale), and the system's language again once it ends
// (restoreSystemLanguage): what the program tells after the run (a failure, a system error text such as "Permission
// denied" for the launcher) is in the system's language, never in the run's. Main thread only.
class RunLanguage final
{
public:
  RunLanguage(const std::filesystem::path& folder, const std::string& locale)
  {
    setLocale(folder, locale);
  }
  ~RunLanguage()
  {
    restoreSystemLanguage();
  }
  RunLanguage(const RunLanguage&) = delete;
  RunLanguage& operator=(const RunLanguage&) = delete;
  RunLanguage(RunLanguage&&) = delete;
  RunLanguage& operator=(RunLanguage&&) = delete;
};

// The translation of message in the current text domain, or message itself when there is none.
[[nodiscard]] std::string gettext(const char* message);

// The translation of singular or plural, chosen by n under the catalog's plural rule; without a translation, singular
// for n == 1 and plural otherwise.
[[nodiscard]] std::string ngettext(const char* singular, const char* plural, unsigned long n);

// The translation of message under context, in the current text domain, or message itself when there is none.
// Contexts tell apart texts whose English is the same ("Left" as an action and as a menu direction).
[[nodiscard]] std::string pgettext(const char* context, const char* message);

// As above, in the given text domain (nullptr: the current one).
[[nodiscard]] std::string pgettext(const char* domain, const char* context, const char* message);

// The translation of a text marked with NC_, under its context; a text without a context as it is.
[[nodiscard]] std::string pgettext(const ContextText& text);

// The translation of a count's text marked with NP_, chosen by n.
[[nodiscard]] std::string ngettext(const PluralText& text, unsigned long n);

// Translates format, then fills it with args by Boost.Format's rules ("%1%", "%2$02d", ...). Too few or too many
// arguments for the (translated) format throw boost::io::format_error.
template <typename... Args> [[nodiscard]] std::string translateFormat(const char* format, Args&&... args)
{
  boost::format formatter{gettext(format)};
  (formatter % ... % std::forward<Args>(args));
  return formatter.str();
}
} // namespace core
