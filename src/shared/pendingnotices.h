// What an engine run has found to tell the player, kept on disk until it has been told, so that a run killed or
// crashed before it could tell it has it told by the next start.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace shared
{
// The file in the user-data folder that holds the notices not yet told.
inline constexpr const char* PendingNoticesFileName = "untold-notices.yaml";
// The most bytes of a notices file that is read; a larger one is damaged.
inline constexpr std::size_t MaxPendingNoticesBytes = 256 * 1024;
// The most notices told at once, and the most bytes shown of one.
inline constexpr std::size_t MaxNoticesTold = 20;
inline constexpr std::size_t MaxNoticeBytes = 8 * 1024;

// Keeps notices, in place of any kept before, until dropPendingNotices(). Written whole or not at all, and never
// through a link: an entry of that name that is a link or no regular file is none of the program's, and is left as
// it is. A failure is logged and loses the notices for a later start only.
void keepPendingNotices(const std::filesystem::path& userDataDir, const std::vector<std::string>& notices) noexcept;
// The notices kept and not yet told; none when there are none or they cannot be read (logged). Nothing is read
// through a link, from anything but a regular file, or beyond MaxPendingNoticesBytes: such a file is damaged, and a
// damaged file of the program's is removed so that it is not read again at every start.
[[nodiscard]] std::vector<std::string> readPendingNotices(const std::filesystem::path& userDataDir) noexcept;
// The notices kept have been told.
void dropPendingNotices(const std::filesystem::path& userDataDir) noexcept;
// None of these touches the file while serialization::settingsFilesLeftAsTheyAre(): it belongs to the copy of the
// program that holds the folder.

// The notices as the player is shown them (and the log has them), one a line: each as core::printable shows it, at
// most MaxNoticeBytes of it, and at most MaxNoticesTold of them, followed by a line saying how many more there are.
[[nodiscard]] std::string noticesText(const std::vector<std::string>& notices);
} // namespace shared
