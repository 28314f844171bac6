#include "launcher/import.h"

#include "core/exceptions.h"
#include "core/logging.h"
#include "launcher/detailwords.h"
#include "launcher/downloadprogress.h"
#include "launcher/gamedataimport.h"
#include "launcher/migration.h"
#include "launcher/qtimportui.h"
#include "launcher/steamscan.h"

#include <QWidget>
#include <QtGlobal>
#include <exception>

namespace launcher
{
namespace
{
// The last guard of a button's slot: an exception that reaches it is logged and shown, and the launcher keeps
// running. The steps report their own failures first; this catches what lies around them (the storefront scan, the
// soundtrack check).
template <typename F> void guardSlot(ImportUi& ui, const char* what, const UiText& title, const char* text, F&& work)
{
  try
  {
    work();
  }
  catch(const std::exception& e)
  {
    BOOST_LOG_TRIVIAL(error) << what << " failed: " << core::describe(e);
    ui.show(MessageKind::Critical, title, UiText{text, {describeFailure(e).toStdString()}});
  }
}
} // namespace

void onImportClicked(QWidget& window, const SelectedGameflow& gameflow)
{
  if(gameflow.id.empty())
  {
    BOOST_LOG_TRIVIAL(warning) << "No game flow selected, nothing to import";
    return;
  }
  QtImportUi ui{window};
  guardSlot(ui, "Data import", UiText{QT_TRANSLATE_NOOP("launcher::MainWindow", "Extraction Error")},
    QT_TRANSLATE_NOOP("launcher::MainWindow", "The game data could not be imported: %1"),
    [&]
    {
      importGameData(
        ui, gameflow.id,
        [&window, downloadSoundtrack = gameflow.downloadSoundtrack](const std::string& id)
        { ensureSoundtrack(window, downloadSoundtrack, id); },
        steamInstallFolderCandidates());
    });
}

void onMigrateClicked(QWidget& window)
{
  QtImportUi ui{window};
  guardSlot(ui, "Data migration", UiText{QT_TRANSLATE_NOOP("launcher::MainWindow", "Copy Failed")},
    QT_TRANSLATE_NOOP("launcher::MainWindow", "The data could not be migrated: %1"), [&] { migrateData(ui); });
}
} // namespace launcher
