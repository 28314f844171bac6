// Finding the game's files in an installation made through the Steam storefront.
//
// Steam keeps its library folders in <install folder>/steamapps/libraryfolders.vdf;
// each library that holds the game has the manifest
// <library>/steamapps/appmanifest_871305.acf, whose "installdir" names the
// game's folder below <library>/steamapps/common. The scan only reads.
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

namespace launcher
{
// The game's application id in the storefront.
inline constexpr const char* SteamAppManifestName = "appmanifest_871305.acf";

// Where Steam is usually installed, most common first: ~/.steam/steam,
// ~/.local/share/Steam (or $XDG_DATA_HOME/Steam), ~/.steam/debian-installation
// and the Flatpak's folder. Empty without a home folder.
[[nodiscard]] std::vector<std::filesystem::path> steamInstallFolderCandidates();

// The library folders listed in installFolder/steamapps/libraryfolders.vdf,
// in file order. Empty (with a debug log line) when the folder or the list is
// missing, the list is not a valid "libraryfolders" tree (a warning names the
// file and the fault), or no entry is usable; entries whose key is not a
// number or that lack "path" are skipped.
[[nodiscard]] std::vector<std::filesystem::path> getSteamLibraryFolders(const std::filesystem::path& installFolder);

// The file fileName in the game's install folder of the first library that
// holds it, taking the library folders of the first install folder that lists
// any; none when no library has the game with that file. Unreadable or
// malformed manifests are logged and skipped.
[[nodiscard]] std::optional<std::filesystem::path> findSteamFile(
  const std::filesystem::path& fileName, const std::vector<std::filesystem::path>& installFolders);

// findSteamFile over steamInstallFolderCandidates().
[[nodiscard]] std::optional<std::filesystem::path> findSteamFile(const std::filesystem::path& fileName);
} // namespace launcher
