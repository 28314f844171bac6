#include "video.h"

#include "filelookup.h"
#include "notplayable.h"

namespace engine::script
{
Video::Video(const std::vector<std::string>& paths, bool optional)
    : m_paths{toAlternativePaths(paths)}, m_optional{optional}
{
}

LevelLoopResultWithIndex Video::run(gsl_lite::not_null<Engine*> /*engine*/, const std::shared_ptr<Player>& /*player*/,
  const std::shared_ptr<Player>& /*levelStartPlayer*/)
{
  throwNotPlayable("Video");
}

bool Video::isLevel(const std::filesystem::path& /*path*/) const
{
  return false;
}

std::vector<std::filesystem::path> Video::getMissingFiles(const std::filesystem::path& assetDir) const
{
  if(m_optional || !findFirstExistingAlternative(assetDir, m_paths).empty())
    return {};
  return m_paths;
}
} // namespace engine::script
