/*
 * Copies a player's saves, ghosts, screenshots and "config.yaml" from another installation into
 * the user-data folder. migrateData first refuses, with a warning, when this copy leaves its
 * settings files as they are. Otherwise it asks for a file inside the other installation and
 * whether existing data should be overwritten. It then hands that file's folder to migrate, which
 * copies the folders and the configuration and reports the outcome through the ImportUi.
 */
#include "launcher/migration.h"

#include "core/exceptions.h"
#include "core/logging.h"
#include "core/quoted.h"
#include "launcher/detailwords.h"
#include "launcher/filereplace.h"
#include "launcher/gamedataimport.h"
#include "serialization/settingsfile.h"
#include "shared/paths.h"

#include <QtGlobal>
#include <array>
#include <gsl/gsl-lite.hpp>
#include <stdexcept>
#include <string_view>

namespace launcher
{
namespace
{
namespace fs = std::filesystem;

// Each folder goes through copyDirectory with the same overwrite flag, in this order, before the
// configuration file is considered.
constexpr std::array<std::string_view, 3> MigratedFolders{"saves", "ghosts", "screenshots"};
constexpr const char* ConfigFileName = "config.yaml";

// The values match the order of the buttons passed to ui.ask below: 0 is "Overwrite", 1 is "Don't
// overwrite"; "Abort" comes after them.
enum Answer : std::size_t
{
  Overwrite = 0,
  KeepExisting = 1,
};

// Pairs an untranslated source string with the arguments that fill its %1, %2 placeholders.
UiText text(const char* source, std::vector<std::string> args = {})
{
  return UiText{source, std::move(args)};
}

const UiText CopyFailedTitle = text(QT_TRANSLATE_NOOP("launcher::MainWindow", "Copy Failed"));

void migrate(ImportUi& ui, const fs::path& source, bool overwrite)
{
  const auto userDataDir = findUserDataDir();
  // Callers must only migrate once a user-data folder exists.
  gsl_Expects(userDataDir.has_value());

  for(const auto folder : MigratedFolders)
    copyDirectory(ui, source, *userDataDir, std::string{folder}, overwrite);

  const auto target = *userDataDir / ConfigFileName;
  // With "Don't overwrite" and a "config.yaml" already in the user-data folder, the configuration
  // is skipped while the three folders are still copied.
  if(overwrite || !fs::is_regular_file(target))
  {
    const auto sourceConfig = source / ConfigFileName;
    BOOST_LOG_TRIVIAL(info) << "Copy " << sourceConfig << " to " << target;
    // On failure it returns before the "Data Migrated" notice; folders copied above stay in place.
    if(!replaceFileByCopy(sourceConfig, target))
    {
      BOOST_LOG_TRIVIAL(error) << "Failed to copy " << sourceConfig << " to " << target;
      ui.show(MessageKind::Critical, CopyFailedTitle,
        text(QT_TRANSLATE_NOOP("launcher::MainWindow", "Failed to copy %1 to %2"),
          {displayPath(sourceConfig), displayPath(target)}));
      return;
    }
  }

  ui.show(MessageKind::Information, text(QT_TRANSLATE_NOOP("launcher::MainWindow", "Data Migrated")),
    text(QT_TRANSLATE_NOOP("launcher::MainWindow", "Your old data has been migrated.")));
}
} // namespace

void migrateData(ImportUi& ui)
{
  // another copy of the program holds the user-data folder: its configuration is its to write
  if(const auto userDataDir = findUserDataDir(); userDataDir.has_value() && serialization::settingsFilesLeftAsTheyAre())
  {
    // The two reasons for leaving the files alone get different warnings: a lock that could not be
    // taken cannot rule out another copy, while a held folder means another copy runs there.
    if(serialization::whySettingsFilesLeftAsTheyAre() == serialization::SettingsFilesLeft::LockNotTaken)
    {
      BOOST_LOG_TRIVIAL(warning) << "No data is migrated: the lock of " << core::quoted(*userDataDir)
                                 << " cannot be taken";
      ui.show(MessageKind::Warning, text(QT_TRANSLATE_NOOP("launcher::MainWindow", "Data Migration")),
        text(QT_TRANSLATE_NOOP("launcher::MainWindow",
               "This copy of QueltEngine cannot lock the user-data folder %1, so it cannot tell whether another copy "
               "is running there, and leaves its settings files as they are: nothing is migrated."),
          {displayQuotedPath(*userDataDir)}));
      return;
    }
    BOOST_LOG_TRIVIAL(warning) << "No data is migrated: another copy of the program holds "
                               << core::quoted(*userDataDir);
    ui.show(MessageKind::Warning, text(QT_TRANSLATE_NOOP("launcher::MainWindow", "Data Migration")),
      text(QT_TRANSLATE_NOOP("launcher::MainWindow",
             "Another copy of QueltEngine is running on the user-data folder %1. This copy leaves its settings files "
             "as they are, so nothing is migrated. Close the other copy first."),
        {displayQuotedPath(*userDataDir)}));
    return;
  }

  const auto chosen =
    ui.chooseFile(text(QT_TRANSLATE_NOOP("launcher::MainWindow", "Select Other QueltEngine/TavrelEngine Installation")),
      text(QT_TRANSLATE_NOOP(
        "launcher::MainWindow", "QueltEngine/TavrelEngine files (queltengine.exe tavrelengine.exe config.yaml)")));
  // A cancelled file dialog ends the migration without any message.
  if(!chosen.has_value())
    return;

  const auto answer = ui.ask(Question{text(QT_TRANSLATE_NOOP("launcher::MainWindow", "Data Migration")),
    text(QT_TRANSLATE_NOOP("launcher::MainWindow", "Overwrite Existing Data?")),
    text(QT_TRANSLATE_NOOP("launcher::MainWindow",
      "Decide to keep already existing ghosts, savegames, etc. in this installation. If you decide to overwrite "
      "already existing files, the data will be lost.")),
    {{text(QT_TRANSLATE_NOOP("launcher::MainWindow", "Overwrite")), ButtonRole::Yes},
      {text(QT_TRANSLATE_NOOP("launcher::MainWindow", "Don't overwrite")), ButtonRole::No},
      {text(QT_TRANSLATE_NOOP("launcher::MainWindow", "Abort")), ButtonRole::Reject}}});
  // "Abort" or a dialog closed without an answer (an empty optional) copies nothing.
  if(answer != std::optional<std::size_t>{Overwrite} && answer != std::optional<std::size_t>{KeepExisting})
    return;

  // Exceptions thrown while copying are logged and shown under the same "Copy Failed" title as a
  // failed configuration copy.
  try
  {
    // The chosen file only locates the installation; for example, picking ".../Old/config.yaml"
    // migrates from ".../Old".
    migrate(ui, chosen->parent_path(), answer == std::optional<std::size_t>{Overwrite});
  }
  catch(const std::exception& e)
  {
    BOOST_LOG_TRIVIAL(error) << "Data migration failed: " << core::describe(e);
    ui.show(MessageKind::Critical, CopyFailedTitle,
      text(QT_TRANSLATE_NOOP("launcher::MainWindow", "The data could not be migrated: %1"),
        {describeFailure(e).toStdString()}));
  }
}
} // namespace launcher
