// The messages over the game in the run's language: the lead and its reasons translated, quoted names and the
// system's error texts as they are.
#include "core/filefailure.h"
#include "engine/noticewords.h"
#include "support/scopedlanguage.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <system_error>

namespace
{
// A reason made as the program makes it for a folder it cannot make.
std::string folderReason()
{
  // Builds the English reason with the program's own describer for a failed folder creation, so
  // the English case matches what the program writes whatever the platform's error text is.
  return core::describeFileSystemError(std::filesystem::filesystem_error{"create_directories", "/home/player/saves",
                                         std::make_error_code(std::errc::not_a_directory)},
    core::FileOperation::MakeFolder);
}

TEST(NoticeWords, MessagesOverTheGameReadInTheRunsLanguage)
{
  // The platform's text for the same error: the German and French expectations append it
  // untranslated, because system texts stay as they are.
  const std::string systemText = std::make_error_code(std::errc::not_a_directory).message();
  struct Case
  {
    std::string english;
    std::string german;
    std::string french;
  };
  // Each case's English text is both the input and the expectation under the default locale, and
  // the other two columns are what translateNotice returns for that same input. The quoted name
  // holding "cannot be read: b" shows that the phrase is matched only after the closing quote,
  // never inside the name. "Something new" on its own comes back unchanged in every language.
  for(const auto& c : {
        Case{"The game was not saved. \"/home/player/saves/save_1.yaml\" cannot be written: Permission denied",
          "Das Spiel wurde nicht gespeichert. \"/home/player/saves/save_1.yaml\" kann nicht geschrieben werden: "
          "Permission denied",
          "La partie n'a pas été sauvegardée. \"/home/player/saves/save_1.yaml\" ne peut pas être écrit : "
          "Permission denied"},
        Case{"The game was not saved. \"save_2.yaml\" is a symbolic link; savegames are never written through one, so "
             "it is left as it is",
          "Das Spiel wurde nicht gespeichert. \"save_2.yaml\" ist ein symbolischer Link; Spielstände werden nie über "
          "einen Link geschrieben, daher bleibt er, wie er ist",
          "La partie n'a pas été sauvegardée. \"save_2.yaml\" est un lien symbolique ; les sauvegardes ne sont jamais "
          "écrites à travers un lien, il est donc laissé tel quel"},
        Case{"The game was not saved. " + folderReason(),
          "Das Spiel wurde nicht gespeichert. Der Ordner \"/home/player/saves\" kann nicht angelegt werden: " +
            systemText,
          "La partie n'a pas été sauvegardée. Impossible de créer le dossier \"/home/player/saves\" : " + systemText},
        Case{"The game was not saved: an internal error occurred; see the log.",
          "Das Spiel wurde nicht gespeichert: Ein interner Fehler ist aufgetreten; siehe Protokoll.",
          "La partie n'a pas été sauvegardée : une erreur interne s'est produite ; voir le journal."},
        // a name that holds words of a phrasing is kept as it is
        Case{"The screenshot was not saved. \"a\\\" cannot be read: b\" cannot be written: No space left on device",
          "Das Bildschirmfoto wurde nicht gespeichert. \"a\\\" cannot be read: b\" kann nicht geschrieben werden: No "
          "space left on device",
          "La capture d'écran n'a pas été enregistrée. \"a\\\" cannot be read: b\" ne peut pas être écrit : No space "
          "left on device"},
        Case{"The bug report was not saved. \"/home/player/bugreports\" cannot be written.",
          "Der Fehlerbericht wurde nicht gespeichert. \"/home/player/bugreports\" kann nicht geschrieben werden.",
          "Le rapport de bug n'a pas été enregistré. \"/home/player/bugreports\" ne peut pas être écrit."},
        Case{"The bug report was saved without its screenshot. \"/home/player/bugreports/a/screenshot.png\" cannot "
             "be written: No space left on device",
          "Der Fehlerbericht wurde ohne sein Bildschirmfoto gespeichert. \"/home/player/bugreports/a/screenshot.png\" "
          "kann nicht geschrieben werden: No space left on device",
          "Le rapport de bug a été enregistré sans sa capture d'écran. \"/home/player/bugreports/a/screenshot.png\" ne "
          "peut pas être écrit : No space left on device"},
        Case{"The game was not saved. \"save_4.yaml\" holds the save that failed and could not be removed: Permission "
             "denied",
          "Das Spiel wurde nicht gespeichert. \"save_4.yaml\" enthält den fehlgeschlagenen Spielstand und konnte nicht "
          "entfernt werden: Permission denied",
          "La partie n'a pas été sauvegardée. \"save_4.yaml\" contient la sauvegarde qui a échoué et n'a pas pu être "
          "supprimé : Permission denied"},
        // words the program does not know stay English, within known words too
        Case{"The game was not saved. Something new", "Das Spiel wurde nicht gespeichert. Something new",
          "La partie n'a pas été sauvegardée. Something new"},
        Case{"Something new", "Something new", "Something new"},
      })
  {
    // The empty locale is the default, under which the English text comes back unchanged.
    for(const auto& [locale, expected] :
      {std::pair{"", c.english}, std::pair{"de_DE.UTF-8", c.german}, std::pair{"fr_FR.UTF-8", c.french}})
    {
      // The language is scoped to one iteration, so each locale applies only to its own call and
      // is undone before the next.
      const testsupport::ScopedLanguage language{locale};
      EXPECT_EQ(engine::translateNotice(c.english), expected) << locale;
    }
  }
}

TEST(NoticeWords, ALongMessageReadsInTheRunsLanguage)
{
  // a system error text of 100 kB after the lead
  const std::string reason(100 * 1024, 'x');
  const testsupport::ScopedLanguage language{"de_DE.UTF-8"};
  // Even with a 100 kB remainder, the lead is still translated and the remainder is kept byte for
  // byte.
  EXPECT_EQ(
    engine::translateNotice("The game was not saved. " + reason), "Das Spiel wurde nicht gespeichert. " + reason);
}
} // namespace
