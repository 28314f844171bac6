// Stand-ins for the Windows interfaces the program relies on.
//
// Where the Windows build asks the system (the local application-data
// folder), this platform answers from its own conventions. Nothing here
// caches: every call looks again.
#pragma once

#include <filesystem>
#include <optional>

namespace shared
{
// The per-user local application-data folder, the parent of the program's
// per-user folder: LOCALAPPDATA when it is set and not empty (tests point it
// at a temporary folder), else XDG_DATA_HOME when it is an absolute path,
// else ~/.local/share. Empty when none of them is available. The folder
// returned need not exist.
[[nodiscard]] std::optional<std::filesystem::path> localAppDataFolder();
} // namespace shared
