// Savegame files: slot names, the "meta" record with its ".meta.yaml" sidecar, and the failure of a load.
#pragma once

#include "serialization/serialization.h"
#include "serialization/string.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace engine
{
// The slots the world and the menus use are 0 .. SavegameSlotCount - 1.
inline constexpr std::size_t SavegameSlotCount = 99;

// The level a savegame belongs to: the level file relative to the asset data folder.
struct SavegameMeta
{
  std::string filename;

  template <typename TContext> void serialize(const serialization::Serializer<TContext>& ser) const
  {
    ser("filename", filename);
  }
  template <typename TContext> void deserialize(const serialization::Deserializer<TContext>& ser)
  {
    ser("filename", filename);
  }
};

// A savegame as the savegame list shows it: its level and when the savegame file (not its sidecar) was written.
struct SavegameInfo
{
  SavegameMeta meta;
  std::filesystem::file_time_type saveTime;
};

// A savegame that could not be loaded: the message names the file and what is wrong. Whatever the cause (a level
// mismatch, broken YAML, a missing key, a value out of range), loading ends with this error and the game goes on.
class SavegameLoadError : public std::runtime_error
{
public:
  SavegameLoadError(const std::filesystem::path& path, const std::string& reason);
};

// A save that was refused or failed: the message tells the player why, naming the file or folder. The previous
// savegame of that name stays as it was, and the game goes on.
class SavegameSaveError : public std::runtime_error
{
public:
  using std::runtime_error::runtime_error;
};

// "save_" + decimal slot + ".yaml".
[[nodiscard]] std::string makeSavegameFileName(std::size_t slot);
// The sidecar of a savegame path: its extension replaced by ".meta.yaml", or ".meta.yaml" appended without one.
[[nodiscard]] std::filesystem::path getMetaFilePath(const std::filesystem::path& path);
// Both paths as narrow strings, each character lower-cased in the "C" locale, compared.
[[nodiscard]] bool pathsEqualIgnoringCase(const std::filesystem::path& a, const std::filesystem::path& b);
// Whether path is a regular file; a missing file is none, other status errors throw
// std::filesystem::filesystem_error "status" (a core::FileFailure of core::FileOperation::Read).
[[nodiscard]] bool isRegularSavegameFile(const std::filesystem::path& path);
// The "meta" of the savegame file itself; empty when there is no such regular file. Broken files throw
// serialization::Exception naming the file.
[[nodiscard]] std::optional<SavegameMeta> readSavegameMeta(const std::filesystem::path& path);
// The list entry of a savegame: "meta" from its sidecar, or from the savegame itself when the sidecar is missing
// (the sidecar is then written); empty when path is not a regular file.
[[nodiscard]] std::optional<SavegameInfo> readSavegameInfo(const std::filesystem::path& path);
// The text of the savegame path's sidecar holding only meta.
[[nodiscard]] std::string makeSavegameMetaText(const std::filesystem::path& savegamePath, const SavegameMeta& meta);
// Writes the sidecar of the savegame path holding only meta, replacing an older one whole; never through a link.
void writeSavegameMeta(const std::filesystem::path& savegamePath, const SavegameMeta& meta);
// Puts the savegame text under path and the sidecar text under its sidecar's name as one save: either both files
// are in place, or both names hold exactly what they held before (the same files, or nothing where there was none; the
// sidecar's nothing when its own put-back fails) and SavegameSaveError tells why, naming the file. Every write that
// can fail comes before anything is replaced: an entry of either name that is no regular file (a symbolic link, a
// folder, a named pipe, a device) is refused and left as it is, then both texts are written under temporary names and
// flushed to disk, and only then do the two take their names (see core::replaceTogether): the sidecar's name holds no
// file while the savegame takes its own, so a run killed midway leaves no sidecar of another save beside a savegame (a
// missing one is made again from the savegame when the list is read). When the earlier savegame cannot be put back
// either (a disk that fails, a file system made read-only midway), the name holds the new savegame without a sidecar,
// and the error names the file that keeps the earlier savegame, "<name>.earlier" (or "<name>.earlier-2" ...), which
// no sweep removes. A run killed midway keeps nothing aside beyond the next start: what it leaves is under temporary
// names, which that start's sweep removes. Each new file keeps the access rights of the file it replaces.
void writeSavegameFiles(const std::filesystem::path& path, std::string_view savegame, std::string_view sidecar);

// Why folder cannot take new savegames, in the player's words and naming the folder; empty when it can. The folder
// is made with its missing parents when it is not there. While this copy of the program does not hold the user-data
// folder (serialization::settingsFilesLeftAsTheyAre), saves are the holder's, and this one keeps none.
[[nodiscard]] std::optional<std::string> findSavegameFolderProblem(const std::filesystem::path& folder);
// Readies the folder of the savegame file path to be written: throws SavegameSaveError with
// findSavegameFolderProblem's reason.
void prepareSavegameWrite(const std::filesystem::path& path);
} // namespace engine
