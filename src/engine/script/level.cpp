/*
 * Plays a level file of the game flow. loadLevelFile opens and reads it, turning reader errors
 * into player-facing std::runtime_error messages. Level::loadWorld builds the World, swaps weapon
 * pickups the player already owns for ammunition and applies the level's water fog. Level::run and
 * Level::runFromSave set the splash image and reset the sound around the level loop, and
 * runFromSave also restores the world from a savegame. TitleMenu reuses the same world loading but
 * runs the title menu loop, with saving off and an emptied inventory.
 */
#include "level.h"

#include "audio/soundengine.h"
#include "core/i18n.h"
#include "core/logging.h"
#include "core/quoted.h"
#include "core/regularfile.h"
#include "engine/engine.h"
#include "engine/engineconfig.h"
#include "engine/loop/frameloops.h"
#include "engine/loop/levelloop.h"
#include "engine/player.h"
#include "engine/presenter.h"
#include "engine/savegame.h"
#include "engine/world.h"
#include "filelookup.h"
#include "gameflow.h"
#include "loader/file/level/level.h"
#include "render/material/material.h"
#include "render/material/materialmanager.h"
#include "render/material/uniformparameter.h"
#include "scriptengine.h"
#include "util/filelookup.h"
#include "util/helpers.h"

#include <array>
#include <boost/throw_exception.hpp>
#include <exception>
#include <filesystem>
#include <gsl/gsl-lite.hpp>
#include <stdexcept>
#include <string>
#include <tuple>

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

namespace
{
// A level's weapon pickups that become ammunition when the player owns the weapon already.
struct WeaponPickup
{
  QX1ItemId weapon;
  QX1ItemId sprite;
  QX1ItemId ammoSprite;
};

// loadWorld checks all three entries; a weapon not listed here keeps its pickup sprite whatever
// the player carries.
constexpr std::array WeaponPickups{
  WeaponPickup{QX1ItemId::Shotgun, QX1ItemId::ShotgunSprite, QX1ItemId::ShotgunAmmoSprite},
  WeaponPickup{QX1ItemId::Uzis, QX1ItemId::UzisSprite, QX1ItemId::UziAmmoSprite},
  WeaponPickup{QX1ItemId::Magnums, QX1ItemId::MagnumsSprite, QX1ItemId::MagnumAmmoSprite},
};

void setWaterFog(Engine& engine, const glm::vec3& color, float density)
{
  auto& materials = engine.getMaterialManager();
  // Both water states and both depth-of-field states get the same fog, 2 × 2 = 4 compositions, so
  // the fog is the same whichever of them is drawn.
  for(const bool inWater : {false, true})
  {
    for(const bool dof : {false, true})
    {
      const auto material = materials.getWorldComposition(inWater, dof);
      const auto waterColor = material->getUniform("u_waterColor");
      const auto waterDensity = material->getUniform("u_waterDensity");
      // A composition without these uniforms is a contract failure.
      gsl_Expects(waterColor != nullptr && waterDensity != nullptr);
      waterColor->set(color);
      waterDensity->set(density);
    }
  }
}

void setSplashImage(Engine& engine, const std::optional<std::string>& alternative)
{
  auto& presenter = *engine.getPresenter();
  if(alternative.has_value())
  {
    // The alternative is looked up ignoring case under the asset folder; a missing or non-regular
    // file falls back to clearing the override.
    if(const auto path = util::findFileIgnoringCase(engine.getAssetDataPath(), *alternative);
       !path.empty() && std::filesystem::is_regular_file(path))
    {
      presenter.setSplashImageTextureOverride(path);
      return;
    }
  }
  presenter.clearSplashImageTextureOverride();
}

LevelRunOptions levelRunOptions(bool allowSave)
{
  const auto& gameflow = *ScriptEngine::getGameflow();
  // The options are read from the script's game flow each time a level starts, so a cheat the
  // script changed since is seen; the last flag tells whether a home sequence exists.
  return LevelRunOptions{allowSave, gameflow.isGodMode(), gameflow.hasAllAmmoCheat(), !gameflow.getVeskHome().empty()};
}
} // namespace

std::unique_ptr<loader::file::level::Level> loadLevelFile(
  const std::filesystem::path& path, loader::file::level::Game game)
{
  // Every message thrown below starts with this prefix naming the file.
  const auto cannotBePlayed = "The level file " + core::quoted(path) + " cannot be played: ";
  std::unique_ptr<loader::file::level::Level> level;
  try
  {
    // a file too short to tell its kind by its first bytes fails here
    level = loader::file::level::Level::createLoader(path, game);
  }
  catch(const gsl_lite::fail_fast&)
  {
    // Contract failures pass unchanged, so crash reporting sees them.
    throw;
  }
  catch(const core::FileError&)
  {
    // names the file and what the system found
    throw;
  }
  catch(const std::filesystem::filesystem_error&)
  {
    // File-system errors pass unchanged, so catchDataErrors can sort them by operation.
    throw;
  }
  catch(const std::exception& e)
  {
    BOOST_LOG_TRIVIAL(error) << "Cannot open the level file " << core::quoted(path) << ": " << e.what();
    // Other loader errors are logged in full and rethrown with the prefix, so the player sees
    // which file failed.
    BOOST_THROW_EXCEPTION(std::runtime_error{cannotBePlayed + e.what()});
  }
  if(level == nullptr)
    BOOST_THROW_EXCEPTION(std::runtime_error{
      cannotBePlayed + "its extension and its first bytes match no kind of level file that the engine reads"});
  try
  {
    level->loadFileData();
  }
  catch(const gsl_lite::fail_fast&)
  {
    throw;
  }
  catch(const std::exception& e)
  {
    // what the reader found ("EOF unexpectedly reached") means little to a player without the file and the cause
    BOOST_LOG_TRIVIAL(error) << "Cannot read the level file " << core::quoted(path) << ": " << e.what();
    // Example: a file cut short gives the prefix, then the damage notice with the reader's own
    // text in parentheses.
    BOOST_THROW_EXCEPTION(std::runtime_error{cannotBePlayed + "it is damaged or cut short (" + e.what() + ")"});
  }
  return level;
}

std::unique_ptr<loader::file::level::Level> loadLevel(
  Engine& engine, const std::string& name, const std::string& title, loader::file::level::Game game)
{
  // The loading screen is drawn before the file is read, with the title filled into the translated
  // format.
  engine.drawLoadingScreen(core::translateFormat("Loading %1%", title));
  return loadLevelFile(engine.getAssetDataPath() / name, game);
}

std::unique_ptr<world::World> Level::loadWorld(Engine& engine, const std::shared_ptr<Player>& player,
  const std::shared_ptr<Player>& levelStartPlayer, bool fromSave) const
{
  engine.getPresenter()->flushInput();
  const auto title = getTitle(engine.getLocaleWithoutEncoding());
  const std::filesystem::path levelPath{m_name};
  // Cached geometry is fetched by the level's path and handed to the World together with the
  // loaded file.
  auto geometry = engine.getCachedWorldGeometry(levelPath);
  auto level = loadLevel(engine, m_name, util::replaceUmlautMarkers(title), m_game);

  world::World::ItemTitles itemTitles;
  // Item titles are copied language by language into the World's own map type.
  for(const auto& [language, titles] : m_itemTitles)
    itemTitles[language].insert(titles.begin(), titles.end());
  auto world = std::make_unique<world::World>(engine, std::move(level), title, m_ambient, m_useAlternativeVesk,
    std::move(itemTitles), player, levelStartPlayer, fromSave, std::move(geometry), levelPath);

  const auto& inventory = player->getInventory();
  // Example: a player carrying the Shotgun or a ShotgunSprite finds every ShotgunSprite in this
  // level replaced by a ShotgunAmmoSprite.
  for(const auto& pickup : WeaponPickups)
    if(inventory.count(pickup.weapon) > 0 || inventory.count(pickup.sprite) > 0)
      world->replaceItemSprites(pickup.sprite, pickup.ammoSprite);

  // Applied on every load, so the previous level's fog never carries over.
  setWaterFog(engine, m_waterColor, m_waterDensity);
  return world;
}

LevelLoopResultWithIndex Level::run(gsl_lite::not_null<Engine*> engine, const std::shared_ptr<Player>& player,
  const std::shared_ptr<Player>& levelStartPlayer)
{
  gsl_Expects(player != nullptr);
  BOOST_LOG_TRIVIAL(info) << "Playing the level " << m_name;
  setSplashImage(*engine, m_alternativeSplashscreen);
  engine->getSoundEngine()->reset();
  // The requested and the selected weapon both become the level's default weapon before the world
  // is built.
  player->requestedWeaponType = m_defaultWeapon;
  player->selectedWeaponType = m_defaultWeapon;
  // With restoreHealth set, the health is refilled to 1000 at each level start.
  if(engine->getEngineConfig().restoreHealth)
    player->veskHealth = core::Health{1000};

  LevelLoopResultWithIndex result;
  {
    // The world and the savegames live only in this block, so they are destroyed before the splash
    // override is cleared.
    const auto world = loadWorld(*engine, player, levelStartPlayer, false);
    EngineSavegames savegames{*engine};
    result = runLevel(*engine, *world, levelRunOptions(m_allowSave), savegames);
  }
  engine->getPresenter()->clearSplashImageTextureOverride();
  return result;
}

LevelLoopResultWithIndex Level::runFromSave(gsl_lite::not_null<Engine*> engine, const std::optional<size_t>& slot,
  const std::shared_ptr<Player>& player, const std::shared_ptr<Player>& levelStartPlayer)
{
  // Loading from a save requires a level that allows saving; Driver::load picks the level by file
  // name alone.
  gsl_Expects(m_allowSave);
  gsl_Expects(player != nullptr);
  BOOST_LOG_TRIVIAL(info) << "Playing the level " << m_name << " from a savegame";
  setSplashImage(*engine, m_alternativeSplashscreen);
  engine->getSoundEngine()->reset();
  // the savegame brings the inventory; nothing carried before survives
  player->getInventory() = Inventory{};

  LevelLoopResultWithIndex result;
  {
    const auto world = loadWorld(*engine, player, levelStartPlayer, true);
    try
    {
      // A SavegameLoadError sends the player to the title menu; other exceptions pass on.
      world->load(slot);
    }
    catch(const SavegameLoadError&)
    {
      // logged by the load; the half-read world is dropped
      engine->getPresenter()->clearSplashImageTextureOverride();
      // Returning leaves the block, so the partly loaded world is destroyed here.
      return {LevelLoopResult::TitleMenu, std::nullopt};
    }
    EngineSavegames savegames{*engine};
    result = runLevel(*engine, *world, levelRunOptions(m_allowSave), savegames);
  }
  engine->getPresenter()->clearSplashImageTextureOverride();
  return result;
}

bool Level::isLevel(const std::filesystem::path& path) const
{
  // File names are compared without regard to case, so a savegame's level matches whatever case
  // the script used.
  return pathsEqualIgnoringCase(m_name, path);
}

std::vector<std::filesystem::path> Level::getMissingFiles(const std::filesystem::path& assetDir) const
{
  return missingUnlessFound(assetDir, m_name);
}

std::string Level::getTitle(const std::string& language) const
{
  // The asked language comes first, then en_GB, then a placeholder with the file name. Example:
  // asking for de_DE when only en_GB exists logs a warning and returns the en_GB title.
  if(const auto it = m_titles.find(language); it != m_titles.end())
    return it->second;

  BOOST_LOG_TRIVIAL(warning) << "Missing level title translation for language " << language
                             << ", falling back to language en_GB";
  if(const auto it = m_titles.find("en_GB"); it != m_titles.end())
    return it->second;

  BOOST_LOG_TRIVIAL(error) << "Missing level title";
  return "NO TRANSLATION - " + m_name;
}

// A title menu is a level with saving off, no weapon, the default water and no alternative splash
// screen.
TitleMenu::TitleMenu(std::string name, bool useAlternativeVesk, Titles titles, ItemTitles itemTitles,
  std::optional<QX1TrackId> ambient, loader::file::level::Game game)
    : Level{std::move(name), useAlternativeVesk, std::move(titles), std::move(itemTitles), ambient, false,
        WeaponType::None, DefaultWaterColor, DefaultWaterDensity, std::nullopt, game}
{
}

LevelLoopResultWithIndex TitleMenu::run(gsl_lite::not_null<Engine*> engine, const std::shared_ptr<Player>& player,
  const std::shared_ptr<Player>& levelStartPlayer)
{
  gsl_Expects(player != nullptr);
  BOOST_LOG_TRIVIAL(info) << "Showing the title menu on " << getName();
  engine->getSoundEngine()->reset();
  // The title menu starts with an empty inventory, so loadWorld swaps no pickups for ammunition.
  player->getInventory() = Inventory{};
  const auto world = loadWorld(*engine, player, levelStartPlayer, false);
  const auto& gameflow = *ScriptEngine::getGameflow();
  EngineSavegames savegames{*engine};
  // The backdrop is joined to the asset folder as spelled, with no case lookup; the last flag
  // tells the menu whether a home sequence exists.
  return runTitleMenu(*engine, *world, engine->getAssetDataPath() / gameflow.getTitleMenuBackdrop(),
    !gameflow.getVeskHome().empty(), savegames);
}

bool TitleMenu::isLevel(const std::filesystem::path& /*path*/) const
{
  // Title menus never match a savegame's level, so Driver::load never resumes one.
  return false;
}
} // namespace engine::script
