#include "core/i18n.h"
#include "shared/scopedenvironment.h"
#include "support/installedlocales.h"
#include "support/logcapture.h"

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string_view>
#include <vector>

namespace
{
using boost::log::trivial::info;
using boost::log::trivial::warning;

// A German catalog with a plain, a context, a plural and a format entry, and the probe message.
constexpr const char* GermanCatalog = R"po(msgid ""
msgstr ""
"Content-Type: text/plain; charset=UTF-8\n"
"Plural-Forms: nplurals=2; plural=(n != 1);\n"

msgid "translation-test-message"
msgstr "Übersetzung vorhanden"

msgid "Keyboard"
msgstr "Tastatur (ohne Kontext)"

msgctxt "Input|MappingName"
msgid "Keyboard"
msgstr "Tastatur"

msgid "%1% secret"
msgid_plural "%1% secrets"
msgstr[0] "%1% Geheimnis"
msgstr[1] "%1% Geheimnisse"

msgid "TIME TAKEN %1%"
msgstr "BENÖTIGTE ZEIT %1%"
)po";

// Each test sets up translations; afterwards the process goes back to untranslated English.
class Translations : public ::testing::Test
{
protected:
  void TearDown() override
  {
    ::unsetenv("LANGUAGE");
    std::setlocale(LC_MESSAGES, "C");
  }

  // Builds "<folder>/de/LC_MESSAGES/queltengine.mo" from the German catalog with msgfmt.
  void buildGermanCatalog() const
  {
    const auto po = m_folder.path() / "de.po";
    const auto mo = m_folder.path() / "de" / "LC_MESSAGES" / "queltengine.mo";
    testsupport::writeTextFile(po, GermanCatalog);
    std::filesystem::create_directories(mo.parent_path());
    const auto command = "msgfmt -o '" + mo.string() + "' '" + po.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }

  testsupport::TemporaryFolder m_folder;
  testsupport::ScopedEnvironmentVariable m_lang{"LANG", std::nullopt};
  testsupport::ScopedEnvironmentVariable m_language{"LANGUAGE", std::nullopt};
};

TEST_F(Translations, CatalogTranslatesPlainContextPluralAndFormattedTexts)
{
  buildGermanCatalog();
  testsupport::LogCapture log;
  core::setLocale(m_folder.path(), "de_DE.UTF-8");

  EXPECT_FALSE(log.contains("Missing translations for"));
  EXPECT_STREQ(std::getenv("LANG"), "de_DE.UTF-8");

  EXPECT_EQ(core::gettext("Keyboard"), "Tastatur (ohne Kontext)");
  EXPECT_EQ(core::gettext("Gamepad"), "Gamepad");
  EXPECT_EQ(core::pgettext("Input|MappingName", "Keyboard"), "Tastatur");
  EXPECT_EQ(core::pgettext(core::TextDomain, "Input|MappingName", "Keyboard"), "Tastatur");
  // An unknown context falls back to the message, not to the composed lookup key.
  EXPECT_EQ(core::pgettext("Input|Other", "Keyboard"), "Keyboard");
  EXPECT_EQ(core::pgettext("Input|MappingName", "Gamepad"), "Gamepad");
  EXPECT_EQ(core::ngettext("%1% secret", "%1% secrets", 1), "%1% Geheimnis");
  EXPECT_EQ(core::ngettext("%1% secret", "%1% secrets", 3), "%1% Geheimnisse");
  EXPECT_EQ(core::translateFormat("TIME TAKEN %1%", "1:02:03"), "BENÖTIGTE ZEIT 1:02:03");
  // Untranslated formats are still filled.
  EXPECT_EQ(core::translateFormat("%1$02d:%2$02d", 5, 7), "05:07");
}

TEST_F(Translations, MarkedTextsAreTranslatedWithTheContextAndPluralTheyWereMarkedWith)
{
  buildGermanCatalog();
  core::setLocale(m_folder.path(), "de_DE.UTF-8");

  static constexpr core::ContextText Keyboard = core::NC_("Input|MappingName", "Keyboard");
  static constexpr core::PluralText Secrets = core::NP_("%1% secret", "%1% secrets");
  static_assert(std::string_view{core::N_("TIME TAKEN %1%")} == "TIME TAKEN %1%");
  EXPECT_EQ(core::pgettext(Keyboard), "Tastatur");
  // a text marked without a context is shown as it is, even where the catalog has it
  EXPECT_EQ(core::pgettext(core::ContextText{nullptr, "Keyboard"}), "Keyboard");
  EXPECT_EQ(core::ngettext(Secrets, 1), "%1% Geheimnis");
  EXPECT_EQ(core::ngettext(Secrets, 2), "%1% Geheimnisse");
}

TEST_F(Translations, MissingCatalogWarnsOnceAndKeepsEnglish)
{
  testsupport::LogCapture log;
  core::setLocale(m_folder.path() / "po", "fr_FR");

  const auto warnings = log.messages(warning);
  EXPECT_EQ(std::count(warnings.begin(), warnings.end(), "Missing translations for fr_FR"), 1);
  EXPECT_EQ(
    log.messages(info), std::vector<std::string>{"Using locales from \"" + (m_folder.path() / "po").string() + "\""});
  // Every gettext step reports its result at trace level.
  for(const char* step :
    {"gettext text domain: queltengine", "gettext textdomain result: queltengine", "gettext bindtextdomain result: "})
    EXPECT_TRUE(log.contains(step)) << step;

  EXPECT_EQ(core::gettext("Keyboard"), "Keyboard");
  EXPECT_EQ(core::pgettext("Input|MappingName", "Keyboard"), "Keyboard");
  EXPECT_EQ(core::ngettext("%1% secret", "%1% secrets", 2), "%1% secrets");
  EXPECT_EQ(core::translateFormat("TIME TAKEN %1%", 42), "TIME TAKEN 42");
}

TEST_F(Translations, LogPathIsQuotedWithEscapes)
{
  testsupport::LogCapture log;
  core::setLocale(R"(C:\data\"po")", "C");
  EXPECT_EQ(log.messages(info), std::vector<std::string>{R"(Using locales from "C:\\data\\\"po\"")"});
}

TEST_F(Translations, TheMessageLocaleIsSetUnderTheNameTheSystemHasItIn)
{
  // a system with the German locale, installed and named as a system installs it: in UTF-8, as "de_DE.utf8"
  const testsupport::InstalledLocales locales{"de_DE"};
  buildGermanCatalog();

  struct Case
  {
    const char* asked;
    // the message locale and LANG
    const char* set;
    const char* lang;
    std::vector<std::string> warnings;
  };
  const Case cases[] = {
    {"de_DE", "de_DE.UTF-8", "de_DE.UTF-8", {}},
    {"de_DE.UTF-8", "de_DE.UTF-8", "de_DE.UTF-8", {}},
    {"de_DE.utf8", "de_DE.utf8", "de_DE.utf8", {}},
    {"fr_FR", "C.UTF-8", "fr_FR",
      {R"(failed to set gettext locale: the system has no locale "fr_FR.UTF-8" or "fr_FR"; the game's texts are )"
       "translated, the system's own messages stay in English",
        "Missing translations for fr_FR"}},
    // English, the texts' own language, needs no locale (this catalog folder has no English catalog)
    {"en_GB", "C.UTF-8", "en_GB", {"Missing translations for en_GB"}},
    {"en_US.UTF-8", "C.UTF-8", "en_US.UTF-8", {"Missing translations for en_US.UTF-8"}},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.asked);
    testsupport::LogCapture log;
    core::setLocale(m_folder.path(), c.asked);
    EXPECT_STREQ(std::setlocale(LC_MESSAGES, nullptr), c.set);
    EXPECT_STREQ(std::getenv("LANG"), c.lang);
    EXPECT_EQ(log.messages(warning), c.warnings);
    if(c.warnings.empty())
    {
      EXPECT_EQ(core::gettext("Keyboard"), "Tastatur (ohne Kontext)");
    }
    core::restoreSystemLanguage();
  }
}

TEST_F(Translations, TheSystemLanguageComesBackAfterEachRunsLanguage)
{
  // whatever an earlier run of this process left
  core::restoreSystemLanguage();
  const testsupport::ScopedEnvironmentVariable lang{"LANG", "C.UTF-8"};
  std::setlocale(LC_MESSAGES, "C.UTF-8");
  buildGermanCatalog();

  for(const char* runLanguage : {"de_DE.UTF-8", "fr_FR", "de_DE"})
  {
    SCOPED_TRACE(runLanguage);
    core::setLocale(m_folder.path(), runLanguage);
    EXPECT_STREQ(std::getenv("LANGUAGE"), runLanguage);
    if(std::string_view{runLanguage}.starts_with("de"))
    {
      EXPECT_EQ(core::gettext("Keyboard"), "Tastatur (ohne Kontext)");
    }

    core::restoreSystemLanguage();
    EXPECT_STREQ(std::getenv("LANG"), "C.UTF-8");
    EXPECT_EQ(std::getenv("LANGUAGE"), nullptr);
    EXPECT_STREQ(std::setlocale(LC_MESSAGES, nullptr), "C.UTF-8");
    EXPECT_EQ(core::gettext("Keyboard"), "Keyboard");
  }
}
} // namespace
