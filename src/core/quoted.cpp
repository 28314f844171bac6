#include "core/quoted.h"

#include <iomanip>
#include <sstream>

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
} // namespace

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
