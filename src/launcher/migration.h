// Carrying the personal data of another installation over to the current user-data folder.
#pragma once

#include "launcher/importui.h"

namespace launcher
{
// Asks for a file of the other installation (its executable or its
// "config.yaml"), whose folder is taken as that installation's user-data
// folder, and whether to overwrite; then copies its "saves", "ghosts" and
// "screenshots" (files only) and its "config.yaml" into the user-data folder.
// Without overwrite, existing files (the configuration among them) stay;
// with it they are replaced, and a file whose copy fails stays as it was.
// Ends with "Data Migrated" unless the configuration could not be copied.
// Cancelling either question changes nothing. File-system failures are shown
// as "Copy Failed". Requires a user-data folder. While another copy of the
// program holds that folder (serialization::settingsFilesLeftAsTheyAre()),
// nothing is asked or copied: a box says so.
void migrateData(ImportUi& ui);
} // namespace launcher
