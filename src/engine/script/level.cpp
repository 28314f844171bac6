#include "level.h"

#include "core/logging.h"
#include "filelookup.h"
#include "notplayable.h"

namespace engine::script
{
Level::Level(std::string name, bool useAlternativeVesk, Titles titles, ItemTitles itemTitles,
  std::optional<QX1TrackId> ambient, bool allowSave, WeaponType defaultWeapon, const glm::vec3& waterColor,
  float waterDensity, std::optional<std::string> alternativeSplashscreen, loader::file::level::Game game)
    : m_name{std::move(name)}, m_useAlternativeVesk{useAlternativeVesk}, m_titles{std::move(titles)},
      m_itemTitles{std::move(itemTitles)}, m_ambient{ambient}, m_allowSave{allowSave}, m_defaultWeapon{defaultWeapon},
      m_waterColor{waterColor}, m_waterDensity{waterDensity},
      m_alternativeSplashscreen{std::move(alternativeSplashscreen)}, m_game{game}
{
}

LevelLoopResultWithIndex Level::run(gsl_lite::not_null<Engine*> /*engine*/, const std::shared_ptr<Player>& /*player*/,
  const std::shared_ptr<Player>& /*levelStartPlayer*/)
{
  throwNotPlayable("Level");
}

LevelLoopResultWithIndex Level::runFromSave(gsl_lite::not_null<Engine*> /*engine*/,
  const std::optional<size_t>& /*slot*/, const std::shared_ptr<Player>& /*player*/,
  const std::shared_ptr<Player>& /*levelStartPlayer*/)
{
  gsl_Expects(m_allowSave);
  throwNotPlayable("Level");
}

bool Level::isLevel(const std::filesystem::path& path) const
{
  return pathsEqualIgnoringCase(m_name, path);
}

std::vector<std::filesystem::path> Level::getMissingFiles(const std::filesystem::path& assetDir) const
{
  return missingUnlessFound(assetDir, m_name);
}

std::string Level::getTitle(const std::string& language) const
{
  if(const auto it = m_titles.find(language); it != m_titles.end())
    return it->second;

  BOOST_LOG_TRIVIAL(warning) << "Missing level title translation for language " << language
                             << ", falling back to language en_GB";
  if(const auto it = m_titles.find("en_GB"); it != m_titles.end())
    return it->second;

  BOOST_LOG_TRIVIAL(error) << "Missing level title";
  return "NO TRANSLATION - " + m_name;
}

TitleMenu::TitleMenu(std::string name, bool useAlternativeVesk, Titles titles, ItemTitles itemTitles,
  std::optional<QX1TrackId> ambient, loader::file::level::Game game)
    : Level{std::move(name), useAlternativeVesk, std::move(titles), std::move(itemTitles), ambient, false,
        WeaponType::None, DefaultWaterColor, DefaultWaterDensity, std::nullopt, game}
{
}

LevelLoopResultWithIndex TitleMenu::run(gsl_lite::not_null<Engine*> /*engine*/,
  const std::shared_ptr<Player>& /*player*/, const std::shared_ptr<Player>& /*levelStartPlayer*/)
{
  throwNotPlayable("Title menu");
}

bool TitleMenu::isLevel(const std::filesystem::path& /*path*/) const
{
  return false;
}
} // namespace engine::script
