/*
 * TrackInfo keeps a soundtrack's alternative files. Both lookups go through
 * findFirstExistingAlternative, whose empty result means that no alternative exists.
 */
#include "trackinfo.h"

#include "filelookup.h"

#include <boost/throw_exception.hpp>
#include <stdexcept>

namespace engine::script
{
TrackInfo::TrackInfo(const std::vector<std::string>& paths, size_t slot, bool looping, int32_t fadeDurationSeconds)
    : paths{toAlternativePaths(paths)}, slot{slot}, looping{looping}, fadeDurationSeconds{fadeDurationSeconds}
{
}

std::vector<std::filesystem::path> TrackInfo::getMissingFiles(const std::filesystem::path& assetDir) const
{
  // Any one alternative suffices, so when none exists, all of them are reported, not just one.
  if(!findFirstExistingAlternative(assetDir, paths).empty())
    return {};
  return paths;
}

std::filesystem::path TrackInfo::getFirstValidAlternative(const std::filesystem::path& assetDir) const
{
  auto resolved = findFirstExistingAlternative(assetDir, paths);
  if(resolved.empty())
    BOOST_THROW_EXCEPTION(std::runtime_error{"no valid alternative found"});
  return resolved;
}
} // namespace engine::script
