// A path as messages show it.
#pragma once

#include <filesystem>
#include <string>

namespace core
{
// The path between double quotes, backslashes and quotes escaped (as std::quoted writes it).
[[nodiscard]] std::string quoted(const std::filesystem::path& path);
} // namespace core
