// Texts from outside data as messages show them: quoted, and bounded in length.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace core
{
// The most bytes of an outside value that a message quotes.
inline constexpr std::size_t MaxQuotedValueBytes = 256;
// The most bytes of a path that a message quotes; longer than any path a system here opens.
inline constexpr std::size_t MaxQuotedPathBytes = 4096;

// The text as it is when it has at most maxBytes; otherwise its first bytes (at most maxBytes, never cutting a UTF-8
// sequence) followed by "... (<size> bytes)". Whatever the input, the result has at most maxBytes + 32 bytes.
[[nodiscard]] std::string bounded(std::string_view text, std::size_t maxBytes = MaxQuotedValueBytes);

// The path between double quotes, backslashes and quotes escaped (as std::quoted writes it); a path of more than
// MaxQuotedPathBytes shows its beginning, the closing quote, then "... (<size> bytes)".
[[nodiscard]] std::string quoted(const std::filesystem::path& path);
} // namespace core
