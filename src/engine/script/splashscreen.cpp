#include "splashscreen.h"

#include "filelookup.h"
#include "notplayable.h"

namespace engine::script
{
SplashScreen::SplashScreen(
  std::filesystem::path path, int32_t durationSeconds, int32_t fadeInDurationSeconds, int32_t fadeOutDurationSeconds)
    : m_path{std::move(path)}, m_durationSeconds{durationSeconds}, m_fadeInDurationSeconds{fadeInDurationSeconds},
      m_fadeOutDurationSeconds{fadeOutDurationSeconds}
{
  gsl_Expects(m_durationSeconds > 0);
  gsl_Expects(m_fadeInDurationSeconds >= 0);
  gsl_Expects(m_fadeOutDurationSeconds >= 0);
}

LevelLoopResultWithIndex SplashScreen::run(gsl_lite::not_null<Engine*> /*engine*/,
  const std::shared_ptr<Player>& /*player*/, const std::shared_ptr<Player>& /*levelStartPlayer*/)
{
  throwNotPlayable("Splash screen");
}

bool SplashScreen::isLevel(const std::filesystem::path& /*path*/) const
{
  return false;
}

std::vector<std::filesystem::path> SplashScreen::getMissingFiles(const std::filesystem::path& assetDir) const
{
  return missingUnlessFound(assetDir, m_path);
}
} // namespace engine::script
