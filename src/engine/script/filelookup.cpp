/*
 * Resolves files that the script names under the asset folder through util::findFileIgnoringCase,
 * and accepts a match only when it is a regular file. The game flow's items use these helpers to
 * pick a present alternative and to report what is missing.
 */
#include "filelookup.h"

#include "util/filelookup.h"

#include <boost/throw_exception.hpp>
#include <stdexcept>
#include <string>

namespace engine::script
{
std::filesystem::path findFirstExistingAlternative(
  const std::filesystem::path& root, const std::vector<std::filesystem::path>& alternatives)
{
  for(const auto& alternative : alternatives)
  {
    // A folder, or a name that resolves to nothing, fails the regular-file check, so the next
    // alternative is tried.
    if(auto resolved = util::findFileIgnoringCase(root, alternative); std::filesystem::is_regular_file(resolved))
      return resolved;
  }
  return {};
}

std::vector<std::filesystem::path> missingUnlessFound(
  const std::filesystem::path& root, const std::filesystem::path& relative)
{
  if(std::filesystem::is_regular_file(util::findFileIgnoringCase(root, relative)))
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
