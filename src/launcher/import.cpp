#include "launcher/import.h"

#include "core/logging.h"
#include "launcher/downloadprogress.h"
#include "launcher/gamedataimport.h"
#include "launcher/migration.h"
#include "launcher/qtimportui.h"
#include "launcher/steamscan.h"

#include <QWidget>

namespace launcher
{
void onImportClicked(QWidget& window, const SelectedGameflow& gameflow)
{
  if(gameflow.id.empty())
  {
    BOOST_LOG_TRIVIAL(warning) << "No game flow selected, nothing to import";
    return;
  }
  QtImportUi ui{window};
  importGameData(
    ui, gameflow.id,
    [&window, downloadSoundtrack = gameflow.downloadSoundtrack](const std::string& id)
    { ensureSoundtrack(window, downloadSoundtrack, id); },
    steamInstallFolderCandidates());
}

void onMigrateClicked(QWidget& window)
{
  QtImportUi ui{window};
  migrateData(ui);
}
} // namespace launcher
