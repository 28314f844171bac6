// File lookups that tolerate differences in letter case.
//
// Game data comes from media whose file system ignores case: level files and
// game-flow scripts name files the way the media spelled them
// ("DATA/LEVEL1.PHD"), while the copies may be stored in another case on a
// file system that distinguishes case. Exact spellings always win; other
// spellings match when they are equal after folding ASCII letters (other bytes
// must be equal, whatever the locale).
#pragma once

#include <filesystem>

namespace util
{
// The entry `name` of `directory` (the empty path: the current directory):
// directory/name when that exists (any kind of entry), else the first entry
// whose name equals `name` ignoring ASCII case, else the empty path. A
// directory that does not exist (or is no directory) has no entries. Throws
// std::filesystem::filesystem_error (a core::FileFailure of
// core::FileOperation::Read) when the directory cannot be read for another
// reason.
[[nodiscard]] std::filesystem::path findEntryIgnoringCase(
  const std::filesystem::path& directory, const std::filesystem::path& name);

// root/relative when it exists; otherwise the path whose components are
// looked up one by one with findEntryIgnoringCase, spelled as on disk; the
// empty path when a component cannot be found.
[[nodiscard]] std::filesystem::path findFileIgnoringCase(
  const std::filesystem::path& root, const std::filesystem::path& relative);
} // namespace util
