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
// Puts the savegame text under path and the sidecar text under its sidecar's name. Every write that can fail comes
// first: an entry of either name that is no regular file (a symbolic link, a folder, a named pipe, a device) is refused
// and left as it is, then both texts are written under temporary names (core::TemporaryFile) and flushed to disk; a
// failure there throws SavegameSaveError naming the file, and both names hold what they held. Then the earlier
// sidecar is removed and the savegame takes its name in one rename: when that fails, the earlier savegame stays as it
// was, without its sidecar, and SavegameSaveError tells why. Once the savegame has its name the game is saved; the
// sidecar then takes its own, and where it cannot (a file system made read-only midway), the savegame stays without
// one, which the list makes again from it (readSavegameInfo). So no earlier savegame is ever put back or kept under
// another name, and a name never holds the sidecar of another save than its savegame's. A run killed midway leaves
// the earlier or the new savegame, its sidecar absent or new, and its files under temporary names, which the next
// start's sweep removes. Each new file keeps the access rights of the file it replaces.
void writeSavegameFiles(const std::filesystem::path& path, std::string_view savegame, std::string_view sidecar);

// Why folder cannot take new savegames, in the player's words and naming the folder; empty when it can. The folder
// is made with its missing parents when it is not there. While this copy of the program does not hold the user-data
// folder (serialization::settingsFilesLeftAsTheyAre), saves are the holder's, and this one keeps none.
[[nodiscard]] std::optional<std::string> findSavegameFolderProblem(const std::filesystem::path& folder);
// Readies the folder of the savegame file path to be written: throws SavegameSaveError with
// findSavegameFolderProblem's reason.
void prepareSavegameWrite(const std::filesystem::path& path);
} // namespace engine
