// The data import and migration behind the launcher window's "Import Data" and "Migrate from other installation"
// buttons. The window only forwards the clicks; these operations own their dialogs and file work.
#pragma once

#include <string>

class QWidget;

namespace launcher
{
// The game flow that is current in the window's list when "Import Data" is clicked.
struct SelectedGameflow
{
  // The folder name under the engine data folder's "gameflows"; empty when no row is current.
  std::string id;
  // Whether the game flow's metadata asks for the soundtrack download.
  bool downloadSoundtrack = false;
};

// Fills the game flow's data folder from an installed game, a CD image or an archive, then fetches the soundtrack
// when the game flow asks for it. `window` is the parent of every dialog and runs on the main thread.
void onImportClicked(QWidget& window, const SelectedGameflow& gameflow);

// Carries savegames, ghosts, screenshots and the configuration over from another installation into the user-data
// folder. `window` is the parent of every dialog.
void onMigrateClicked(QWidget& window);
} // namespace launcher
