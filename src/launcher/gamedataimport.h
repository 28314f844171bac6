// Importing a game flow's data into the user-data folder: from an installed game, a CD image or a ZIP archive.
//
// Everything runs on the launcher's main thread inside the button's slot and
// talks to the player only through ImportUi. Every file is written under its
// final name only once it is complete, so an import that fails midway leaves
// no partly written file; names from archives and CD images are confined to
// the target folder.
#pragma once

#include "launcher/importui.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace archive
{
class ReadOnlyArchive;
}

namespace launcher
{
// Called with a game-flow id after a successful import, to fetch the
// soundtrack when that game flow wants it.
using EnsureSoundtrack = std::function<void(const std::string& gameflowId)>;

// What an import of game data (an archive, a CD image, a game's folders) did.
struct ArchiveImport
{
  // Files written.
  std::size_t written = 0;
  // The entries of the data folders that were not imported, by their names in
  // the source, in its order: names that would leave the target folder,
  // links and other entries that are neither file nor folder, files that
  // could not be written (a folder in their place). An archive's entry without
  // a name (none stored, or one that cannot be read) is "#" and its position
  // in the archive, from 1: there is no telling whether it is game data.
  std::vector<std::filesystem::path> skipped;
};

// The data import for the game flow gameflowId (not empty):
// - "qx1" and "qx1sq": importGameFiles, into user-data folder/"data"/"qx1";
// - "qx1demo-part1" and "qx1demo-part2": the "data" folder of a ZIP archive;
// - every other id: the game's data folders of a ZIP archive.
// After a success (at least one file written) it shows "Data Imported" and
// calls ensureSoundtrack ("qx1" for the full game and its expansion, else
// gameflowId); an import that wrote no file (a picked file that is no cue
// sheet, an image without usable tracks, a folder without game data) shows
// the warning "No Data Imported" instead. Entries of an archive's game data
// that were skipped are named in that box, which is then a warning ("Data
// Partly Imported" when files were written): the first ten, and how many
// more there are. Every exception the steps throw (a
// damaged archive or image, a cue sheet out of bounds, a folder that cannot
// be created) is logged and shown as "Extraction Error"; none leaves the call.
// steamInstallFolders are searched for the game's Steam installation.
// Requires a user-data folder.
void importGameData(ImportUi& ui, const std::string& gameflowId, const EnsureSoundtrack& ensureSoundtrack,
  const std::vector<std::filesystem::path>& steamInstallFolders);

// Imports the full game into user-data folder/"data"/"qx1": from the CD image
// "GAME.DAT" or the "zorvati.exe" installation that the Steam scan finds, when
// the player agrees, else from a file the player picks ("GAME.DAT" in any
// letter case: a CD image; else the data folders beside it). What it wrote
// and skipped (a folder's files after one that failed to copy); none when the
// player cancels the file dialog. Requires a user-data folder.
[[nodiscard]] std::optional<ArchiveImport> importGameFiles(
  ImportUi& ui, const std::vector<std::filesystem::path>& steamInstallFolders);

// Writes the files of the CD image's top folders "data" and "fmv" (any letter
// case) below target, keeping the image's paths and letter case; other files
// are logged ("Skipping root ") and left out. Existing files are replaced;
// each file is streamed to disk a sector at a time. Returns what it wrote and,
// by their paths in the image, the files of those folders it skipped: names
// that would leave target and files that could not be written. Throws
// std::runtime_error for an image that cannot be opened or read, and
// std::filesystem::filesystem_error for a folder that cannot be created.
ArchiveImport extractCdImage(const std::filesystem::path& cueSheet, const std::filesystem::path& target);

// What copyDirectory did.
struct FolderCopy
{
  // Files written.
  std::size_t copied = 0;
  // False when a file failed ("Copy Failed" shown) and the call stopped.
  bool complete = true;
  // The source files not copied when it stopped: the one that failed and those after it.
  std::vector<std::filesystem::path> notCopied;
};

// Copies the regular files (no folders, no recursion) of source/name into
// target/name, which is created. An existing file is skipped (logged) without
// overwrite and replaced with it; a replaced file stays as it was when its
// copy fails. The first failing file shows "Copy Failed" and ends the call;
// files copied before it stay. A missing source folder copies nothing and is
// no failure.
FolderCopy copyDirectory(ImportUi& ui, const std::filesystem::path& source, const std::filesystem::path& target,
  const std::string& name, bool overwrite);

// Which folders of a ZIP archive hold the game data.
enum class ArchiveLayout
{
  // The demo parts: the folder "data" only.
  DataFolder,
  // The full game: at least three of "music", "audio", "fmv" and "data"
  // beside each other; those and "pictures" are extracted.
  GameFolders,
};

// Picks a ZIP archive, finds the one folder that holds the game data and
// extracts the data folders below it into user-data folder/"data"/gameflowId.
// What it wrote and skipped; none when the import ended with a message box
// (no archive, no clear root) or the player cancelled the file dialog.
// Requires a user-data folder.
[[nodiscard]] std::optional<ArchiveImport> importFromArchive(
  ImportUi& ui, const std::string& gameflowId, ArchiveLayout layout);

// The archive's folders: every folder entry and the folder of every file
// entry, as paths with "/" separators and no trailing separator.
[[nodiscard]] std::set<std::filesystem::path> gatherArchiveFolders(archive::ReadOnlyArchive& archive);

// The folder that holds the game's data folders (empty: the archive's top);
// none when no folder or more than one does.
[[nodiscard]] std::optional<std::filesystem::path> findArchiveRoot(
  const std::set<std::filesystem::path>& folders, ArchiveLayout layout);

// Extracts the entries below the data folders of root into target, keeping
// their paths relative to root. The entries it cannot import (see
// ArchiveImport::skipped) are logged and skipped; entries outside the data
// folders are no game data and left out.
ArchiveImport extractArchiveData(archive::ReadOnlyArchive& archive, const std::filesystem::path& root,
  ArchiveLayout layout, const std::filesystem::path& target);
} // namespace launcher
