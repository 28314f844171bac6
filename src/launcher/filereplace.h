// Writing files under their final name only once they are complete.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace launcher
{
// Copies source to destination through a temporary file beside destination,
// so destination is either replaced whole or left as it was. False (nothing
// left behind) when the copy fails.
[[nodiscard]] bool replaceFileByCopy(const std::filesystem::path& source, const std::filesystem::path& destination);

// Writes bytes to target the same way.
[[nodiscard]] bool replaceFileContent(const std::filesystem::path& target, const std::vector<std::uint8_t>& bytes);
} // namespace launcher
