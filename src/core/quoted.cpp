#include "core/quoted.h"

#include <iomanip>
#include <sstream>
#include <utility>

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

// The length of the UTF-8 sequence at the start of text, and its code point; length 0 when it is no valid sequence.
std::pair<std::size_t, char32_t> decodeUtf8(std::string_view text) noexcept
{
  const auto byte = [&text](std::size_t i)
  {
    return static_cast<unsigned char>(text[i]);
  };
  const unsigned char lead = byte(0);
  if(lead < 0x80u)
    return {1, lead};
  std::size_t length = 0;
  char32_t codePoint = 0;
  char32_t least = 0;
  if((lead & 0xe0u) == 0xc0u)
  {
    length = 2;
    codePoint = lead & 0x1fu;
    least = 0x80;
  }
  else if((lead & 0xf0u) == 0xe0u)
  {
    length = 3;
    codePoint = lead & 0x0fu;
    least = 0x800;
  }
  else if((lead & 0xf8u) == 0xf0u)
  {
    length = 4;
    codePoint = lead & 0x07u;
    least = 0x10000;
  }
  else
    return {0, 0};
  if(text.size() < length)
    return {0, 0};
  for(std::size_t i = 1; i < length; ++i)
  {
    if((byte(i) & 0xc0u) != 0x80u)
      return {0, 0};
    codePoint = (codePoint << 6u) | (byte(i) & 0x3fu);
  }
  // overlong forms, surrogates and values beyond Unicode are no UTF-8
  if(codePoint < least || (codePoint >= 0xd800 && codePoint <= 0xdfff) || codePoint > 0x10ffff)
    return {0, 0};
  return {length, codePoint};
}

bool changesDirectionOrBreaksLines(char32_t c) noexcept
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

std::string printable(std::string_view text, std::size_t maxBytes)
{
  std::string shown;
  std::size_t at = 0;
  while(at < text.size())
  {
    const auto [length, codePoint] = decodeUtf8(text.substr(at));
    std::string piece;
    std::size_t taken = length;
    if(length == 0)
    {
      piece = hexEscape("\\x", static_cast<unsigned char>(text[at]), 2);
      taken = 1;
    }
    else if(codePoint < 0x20 || (codePoint >= 0x7f && codePoint <= 0x9f))
    {
      // C1 controls are two bytes in UTF-8: each byte is shown, as for a byte that is no UTF-8
      for(std::size_t i = 0; i < length; ++i)
        piece += hexEscape("\\x", static_cast<unsigned char>(text[at + i]), 2);
    }
    else if(changesDirectionOrBreaksLines(codePoint))
      piece = hexEscape("\\u", static_cast<unsigned>(codePoint), 4);
    else
      piece = text.substr(at, length);
    if(shown.size() + piece.size() > maxBytes)
      return shown + "... (" + std::to_string(text.size() - at) + " more bytes not shown)";
    shown += piece;
    at += taken;
  }
  return shown;
}

std::string bounded(std::string_view text, std::size_t maxBytes)
{
  if(text.size() <= maxBytes)
    return std::string{text};
  return std::string{text.substr(0, prefixLength(text, maxBytes))} + sizeSuffix(text.size());
}

std::string quoted(const std::filesystem::path& path)
{
  const std::string native = path.string();
  std::ostringstream text;
  text << std::quoted(std::string_view{native}.substr(0, prefixLength(native, MaxQuotedPathBytes)));
  if(native.size() > MaxQuotedPathBytes)
    text << sizeSuffix(native.size());
  return text.str();
}
} // namespace core
