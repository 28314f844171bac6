// The game flow's file lookups under the asset folder, tolerating differences
// in letter case (util::findFileIgnoringCase).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace engine::script
{
// The first of `alternatives` that resolves (util::findFileIgnoringCase) to a
// regular file under `root`, spelled as on disk; the empty path when none does.
[[nodiscard]] std::filesystem::path findFirstExistingAlternative(
  const std::filesystem::path& root, const std::vector<std::filesystem::path>& alternatives);

// Nothing when `relative` resolves (util::findFileIgnoringCase) to a regular file
// under `root`, else `relative` alone: an item's list of missing files.
[[nodiscard]] std::vector<std::filesystem::path> missingUnlessFound(
  const std::filesystem::path& root, const std::filesystem::path& relative);

// Script-given alternative file names as paths, in order; throws
// std::invalid_argument "paths is empty" when there is none.
[[nodiscard]] std::vector<std::filesystem::path> toAlternativePaths(const std::vector<std::string>& paths);
} // namespace engine::script
