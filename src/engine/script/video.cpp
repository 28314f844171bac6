/*
 * Video is a level-sequence item that plays the first existing of its alternative files and then
 * always moves to the next item. Optional videos are neither reported as missing nor played when
 * absent.
 */
#include "video.h"

#include "audio/soundengine.h"
#include "engine/engine.h"
#include "engine/presenter.h"
#include "filelookup.h"

namespace engine::script
{
Video::Video(const std::vector<std::string>& paths, bool optional)
    : m_paths{toAlternativePaths(paths)}, m_optional{optional}
{
}

LevelLoopResultWithIndex Video::run(gsl_lite::not_null<Engine*> engine, const std::shared_ptr<Player>& /*player*/,
  const std::shared_ptr<Player>& /*levelStartPlayer*/)
{
  const auto& presenter = engine->getPresenter();
  gsl_Expects(presenter != nullptr);
  // The sound engine is reset even when no file is found and nothing plays.
  presenter->getSoundEngine()->reset();
  // a missing optional video, or one the check at engine start let through, is skipped silently
  if(const auto file = findFirstExistingAlternative(engine->getAssetDataPath(), m_paths); !file.empty())
    presenter->playVideo(file);
  return {LevelLoopResult::NextLevel, std::nullopt};
}

bool Video::isLevel(const std::filesystem::path& /*path*/) const
{
  return false;
}

std::vector<std::filesystem::path> Video::getMissingFiles(const std::filesystem::path& assetDir) const
{
  // An optional video is never reported, so the start-up check lets it pass; run then skips it
  // when no alternative exists.
  if(m_optional || !findFirstExistingAlternative(assetDir, m_paths).empty())
    return {};
  return m_paths;
}
} // namespace engine::script
