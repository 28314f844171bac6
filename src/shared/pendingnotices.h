// What an engine run has found to tell the player, kept on disk until it has been told, so that a run killed or
// crashed before it could tell it has it told by the next start.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace shared
{
// The file in the user-data folder that holds the notices not yet told.
inline constexpr const char* PendingNoticesFileName = "untold-notices.yaml";

// Keeps notices, in place of any kept before, until dropPendingNotices(). Written whole or not at all; a failure is
// logged and loses the notices for a later start only.
void keepPendingNotices(const std::filesystem::path& userDataDir, const std::vector<std::string>& notices) noexcept;
// The notices kept and not yet told; none when there are none or they cannot be read (logged).
[[nodiscard]] std::vector<std::string> readPendingNotices(const std::filesystem::path& userDataDir) noexcept;
// The notices kept have been told.
void dropPendingNotices(const std::filesystem::path& userDataDir) noexcept;
// None of these touches the file while serialization::settingsFilesLeftAsTheyAre(): it belongs to the copy of the
// program that holds the folder.
} // namespace shared
