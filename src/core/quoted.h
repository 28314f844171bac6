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

// The text as a box or a log line may show it: every character that does not print is replaced by a visible escape:
// the control characters (NUL, BEL, ESC, line breaks and the rest below U+0020, DEL and U+0080 to U+009F) and bytes
// that are no UTF-8 as "\xNN" per byte, the marks that change the writing direction (U+061C, U+200E, U+200F,
// U+202A to U+202E, U+2066 to U+2069) and the line and paragraph separators (U+2028, U+2029) as "\uNNNN". When that
// has more than maxBytes, its first bytes (never cutting a character or an escape) followed by
// "... (<n> more bytes not shown)", n counting the bytes of text left out.
[[nodiscard]] std::string printable(std::string_view text, std::size_t maxBytes);

// One byte as printable escapes it: "\x" and two capital hex digits, "\x1B" for ESC.
[[nodiscard]] std::string byteEscape(unsigned char byte);

// Each line of the text (split at '\n') as printable shows it, at most maxLineBytes of it, one a line: a text whose
// lines are the program's own, such as a failure's reason, with the outside values in it escaped so that none of them
// breaks a line or turns into lines of its own.
[[nodiscard]] std::string printableLines(std::string_view text, std::size_t maxLineBytes);

// The path between double quotes, backslashes and quotes escaped (as std::quoted writes it) and every character that
// does not print escaped as printable shows it, so that a name never breaks the line it stands in and shows the same
// wherever it is told; a path of more than MaxQuotedPathBytes shows its beginning, the closing quote, then
// "... (<size> bytes)".
[[nodiscard]] std::string quoted(const std::filesystem::path& path);

// An outside value (a device's or a driver's name, a title) as quoted shows a path, of at most maxBytes before the
// closing quote and its size.
[[nodiscard]] std::string quotedValue(std::string_view value, std::size_t maxBytes = MaxQuotedValueBytes);
} // namespace core
