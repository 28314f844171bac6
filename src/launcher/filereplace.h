// Writing files under their final name only once they are complete.
#pragma once

#include <filesystem>
#include <functional>
#include <iosfwd>

namespace launcher
{
// Copies source to destination through a temporary file beside destination,
// so destination is either replaced whole or left as it was. False (nothing
// left behind) when the copy fails.
[[nodiscard]] bool replaceFileByCopy(const std::filesystem::path& source, const std::filesystem::path& destination);

// Lets write fill a temporary file beside target, then renames it over target. False (nothing left behind) when
// the file cannot be opened or written; an exception from write removes the temporary file and passes on.
[[nodiscard]] bool replaceFileByWriting(
  const std::filesystem::path& target, const std::function<void(std::ostream&)>& write);
} // namespace launcher
