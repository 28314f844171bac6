#include "core/quoted.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iomanip>
#include <limits>
#include <sstream>
#include <utf8.h>

namespace core
{
namespace
{
// The length of the longest prefix of text with at most maxBytes bytes that does not end inside a UTF-8 sequence.
std::size_t prefixLength(std::string_view text, std::size_t maxBytes) noexcept
{
  if(text.size() <= maxBytes)
    return text.size();
  std::size_t length = maxBytes;
  // back up over continuation bytes (10xxxxxx) to the start of the sequence that the cut would split
  while(length > 0 && (static_cast<unsigned char>(text[length]) & 0xc0u) == 0x80u)
    --length;
  return length;
}

std::string sizeSuffix(std::size_t size)
{
  return "... (" + std::to_string(size) + " bytes)";
}

bool changesDirectionOrBreaksLines(std::uint32_t c) noexcept
{
  return c == 0x061c || c == 0x200e || c == 0x200f || (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069) ||
         c == 0x2028 || c == 0x2029;
}

std::string hexEscape(const char* prefix, unsigned value, int digits)
{
  constexpr std::string_view Digits = "0123456789ABCDEF";
  std::string escape{prefix};
  for(int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
    escape += Digits[(value >> static_cast<unsigned>(shift)) & 0xfu];
  return escape;
}
} // namespace

std::string byteEscape(unsigned char byte)
{
  return hexEscape("\\x", byte, 2);
}

std::string printable(std::string_view text, std::size_t maxBytes)
{
  // the longest sequence of UTF-8
  constexpr std::ptrdiff_t MaxSequenceBytes = 4;
  std::string shown;
  auto at = text.begin();
  while(at != text.end())
  {
    std::string piece;
    auto after = at;
    // a byte that starts no valid sequence (overlong, a surrogate, beyond Unicode, cut short) is shown escaped, and
    // the text goes on after it
    if(utf8::find_invalid(at, at + std::min(MaxSequenceBytes, text.end() - at)) == at)
      piece = byteEscape(static_cast<unsigned char>(*after++));
    else
    {
      const auto codePoint = utf8::unchecked::next(after);
      if(codePoint < 0x20 || (codePoint >= 0x7f && codePoint <= 0x9f))
      {
        // C1 controls are two bytes in UTF-8: each byte is shown, as for a byte that is no UTF-8
        for(auto byte = at; byte != after; ++byte)
          piece += byteEscape(static_cast<unsigned char>(*byte));
      }
      else if(changesDirectionOrBreaksLines(codePoint))
        piece = hexEscape("\\u", codePoint, 4);
      else
        piece.assign(at, after);
    }
    if(shown.size() + piece.size() > maxBytes)
      return shown + "... (" + std::to_string(text.end() - at) + " more bytes not shown)";
    shown += piece;
    at = after;
  }
  return shown;
}

std::string printableLines(std::string_view text, std::size_t maxLineBytes)
{
  std::string shown;
  while(true)
  {
    const auto end = text.find('\n');
    shown += printable(text.substr(0, end), maxLineBytes);
    if(end == std::string_view::npos)
      return shown;
    shown += '\n';
    text.remove_prefix(end + 1);
  }
}

std::string bounded(std::string_view text, std::size_t maxBytes)
{
  if(text.size() <= maxBytes)
    return std::string{text};
  return std::string{text.substr(0, prefixLength(text, maxBytes))} + sizeSuffix(text.size());
}

std::string quoted(const std::filesystem::path& path)
{
  return quotedValue(path.string(), MaxQuotedPathBytes);
}

std::string quotedValue(std::string_view value, std::size_t maxBytes)
{
  std::ostringstream text;
  text << std::quoted(value.substr(0, prefixLength(value, maxBytes)));
  // the escapes of std::quoted print; every other escape is printable's
  auto shown = printable(text.str(), std::numeric_limits<std::size_t>::max());
  if(value.size() > maxBytes)
    shown += sizeSuffix(value.size());
  return shown;
}
} // namespace core
