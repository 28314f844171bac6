// The game of the playthrough test: its one level, written as a first-generation level file by the test-world kit,
// and the input scripts that play it.
#pragma once

#include <filesystem>
#include <string>

namespace playthrough
{
inline constexpr const char* LevelFileName = "E2E.PHD";

// Writes the level into folder as LevelFileName.
void writeLevel(const std::filesystem::path& folder);

// The first run's input: from the title menu into the level, a fight, a pickup and a secret, then a save through the
// menu; the window is closed.
[[nodiscard]] std::string firstRunScript();
// The second run's input: the saved game loaded from the title menu, a switch pulled and the level finished over
// its movement course (a slope, a jump to a ledge, a pool).
[[nodiscard]] std::string secondRunScript();
// A run on a user-data folder that keeps no saves: the first run's new game with its save through the menu, then a
// quick save, each waited for as refused; then the second run's switch and course to the level's end and the title.
[[nodiscard]] std::string unkeptSavesScript();
} // namespace playthrough
