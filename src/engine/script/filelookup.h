// File lookups under the asset folder that tolerate differences in letter case.
//
// Game-flow scripts name game files the way the original media spelled them
// ("DATA/LEVEL1.PHD"), while imported files may be stored in another case on a
// file system that distinguishes case. Exact spellings always win.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace engine::script
{
// The entry `name` of `directory`: directory/name when that exists (any kind
// of entry), else the first entry whose name equals `name` ignoring ASCII
// case, else the empty path. A directory that does not exist (or is no
// directory) has no entries. Throws std::filesystem::filesystem_error when the
// directory cannot be read for another reason.
[[nodiscard]] std::filesystem::path findEntryIgnoringCase(
  const std::filesystem::path& directory, const std::filesystem::path& name);

// root/relative when it exists; otherwise the path whose components are
// looked up one by one with findEntryIgnoringCase, spelled as on disk; the
// empty path when a component cannot be found.
[[nodiscard]] std::filesystem::path findFileIgnoringCase(
  const std::filesystem::path& root, const std::filesystem::path& relative);

// The first of `alternatives` that resolves (findFileIgnoringCase) to a
// regular file under `root`, spelled as on disk; the empty path when none does.
[[nodiscard]] std::filesystem::path findFirstExistingAlternative(
  const std::filesystem::path& root, const std::vector<std::filesystem::path>& alternatives);

// Nothing when `relative` resolves (findFileIgnoringCase) to a regular file
// under `root`, else `relative` alone: an item's list of missing files.
[[nodiscard]] std::vector<std::filesystem::path> missingUnlessFound(
  const std::filesystem::path& root, const std::filesystem::path& relative);

// Script-given alternative file names as paths, in order; throws
// std::invalid_argument "paths is empty" when there is none.
[[nodiscard]] std::vector<std::filesystem::path> toAlternativePaths(const std::vector<std::string>& paths);
} // namespace engine::script
