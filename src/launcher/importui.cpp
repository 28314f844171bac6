#include "launcher/importui.h"

#include "core/quoted.h"

#include <limits>

namespace launcher
{
std::string fillPlaceholders(const std::string& text, const std::vector<std::string>& args)
{
  // One pass, so a value that itself holds "%2" is not filled in again.
  std::string result;
  result.reserve(text.size());
  for(std::size_t i = 0; i < text.size(); ++i)
  {
    if(text[i] == '%' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9')
    {
      const auto index = static_cast<std::size_t>(text[i + 1] - '1');
      if(index < args.size())
      {
        result += args[index];
        ++i;
        continue;
      }
    }
    result.push_back(text[i]);
  }
  return result;
}

std::string UiText::english() const
{
  return fillPlaceholders(source, args);
}

std::string displayPath(const std::filesystem::path& path)
{
  return core::printable(path.native(), core::MaxQuotedPathBytes);
}

std::string displayQuotedPath(const std::filesystem::path& path)
{
  // core::quoted bounds the text already; the escapes only lengthen it
  return core::printable(core::quoted(path), std::numeric_limits<std::size_t>::max());
}
} // namespace launcher
