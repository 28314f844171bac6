// The user-data folder and the engine data folder, found afresh on every call.
//
// The user-data folder holds the imported game data (its folder "data"), the
// configuration, savegames, ghosts, screenshots, logs and crash dumps. The
// engine data folder holds what ships with the program: game flows, shaders,
// fonts, controller icons and translations. Candidates are built from the
// process's current working directory, not from the executable's location.
// Nothing is cached, so a folder created in the meantime is found by the next
// call.
//
// The existence tests treat a missing path as "does not qualify"; any other
// file-system failure (for example access denied) is thrown as
// std::filesystem::filesystem_error naming the path.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string_view>

// The folders of an installed game's data that the launcher imports, in the
// order it looks for them.
inline constexpr std::array<std::string_view, 4> GameDataFolderNames{"FMV", "DATA", "Music", "pictures"};

// The current folder when it holds a folder "data" (the portable layout, which
// wins), else getAppDataUserDir() when that holds one; empty otherwise.
// Logs every candidate and the folder found ("User data dir: ").
[[nodiscard]] std::optional<std::filesystem::path> findUserDataDir();

// The first of current folder / "share" / "queltengine", current folder /
// "share" and installedEngineDataDir() that holds the file
// "SteinAntik-Bold.ttf"; empty when none does. Logs every candidate and the
// folder found ("Engine data dir: ").
[[nodiscard]] std::optional<std::filesystem::path> findEngineDataDir();

// The per-user folder: the local application-data folder joined with
// "queltengine", whether or not it exists (the launcher creates it).
// Throws std::runtime_error when no local application-data folder can be
// determined at all.
[[nodiscard]] std::filesystem::path getAppDataUserDir();

// The engine data folder of an installed build: the install prefix followed by
// "share/queltengine", fixed when the program is built.
[[nodiscard]] std::filesystem::path installedEngineDataDir();

// Whether the candidate qualifies; each logs the candidate it tests.
[[nodiscard]] bool checkUserDataDir(const std::filesystem::path& candidate);
[[nodiscard]] bool checkEngineDataDir(const std::filesystem::path& candidate);
