#include "filelookup.h"

#include <algorithm>
#include <boost/throw_exception.hpp>
#include <stdexcept>
#include <string>

namespace engine::script
{
namespace
{
[[nodiscard]] constexpr char toLowerAscii(char c) noexcept
{
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

[[nodiscard]] bool equalsIgnoringCase(const std::string& a, const std::string& b) noexcept
{
  return std::ranges::equal(a, b, [](char x, char y) { return toLowerAscii(x) == toLowerAscii(y); });
}
} // namespace

std::filesystem::path findEntryIgnoringCase(const std::filesystem::path& directory, const std::filesystem::path& name)
{
  auto exact = directory / name;
  if(std::filesystem::exists(exact))
    return exact;

  if(!std::filesystem::is_directory(directory))
    return {};

  const auto wanted = name.string();
  for(const auto& entry : std::filesystem::directory_iterator{directory})
  {
    auto entryName = entry.path().filename();
    if(equalsIgnoringCase(entryName.string(), wanted))
      return directory / entryName;
  }
  return {};
}

std::filesystem::path findFileIgnoringCase(const std::filesystem::path& root, const std::filesystem::path& relative)
{
  auto exact = root / relative;
  if(std::filesystem::exists(exact))
    return exact;

  auto current = root;
  for(const auto& component : relative)
  {
    current = findEntryIgnoringCase(current, component);
    if(current.empty())
      return {};
  }
  return current;
}

std::filesystem::path findFirstExistingAlternative(
  const std::filesystem::path& root, const std::vector<std::filesystem::path>& alternatives)
{
  for(const auto& alternative : alternatives)
  {
    if(auto resolved = findFileIgnoringCase(root, alternative); std::filesystem::is_regular_file(resolved))
      return resolved;
  }
  return {};
}

std::vector<std::filesystem::path> missingUnlessFound(
  const std::filesystem::path& root, const std::filesystem::path& relative)
{
  if(std::filesystem::is_regular_file(findFileIgnoringCase(root, relative)))
    return {};
  return {relative};
}

std::vector<std::filesystem::path> toAlternativePaths(const std::vector<std::string>& paths)
{
  if(paths.empty())
    BOOST_THROW_EXCEPTION(std::invalid_argument{"paths is empty"});
  return {paths.begin(), paths.end()};
}
} // namespace engine::script
