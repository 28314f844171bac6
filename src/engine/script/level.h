// The playable level and the title menu, a level whose world runs behind the title ring.
#pragma once

#include "engine/items_qx1.h"
#include "engine/tracks_qx1.h"
#include "engine/weapontype.h"
#include "levelsequenceitem.h"
#include "loader/file/level/game.h"

#include <filesystem>
#include <glm/vec3.hpp>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

namespace engine::world
{
class World;
}

namespace loader::file::level
{
class Level;
}

namespace engine::script
{
// Reads the level file at the path. A file the system refuses, or that is no regular file, fails as
// loader::file::level::Level::createLoader tells it; every other failure is a std::runtime_error
// "The level file <path> cannot be played: <reason>", the path quoted as core::quoted writes it. The reason is
// "its extension and its first bytes match no kind of level file that the engine reads" for a file of no known kind,
// "it is damaged or cut short (<what the reader found>)" for damaged records, and what createLoader found otherwise
// ("EOF unexpectedly reached" for a file too short to tell its kind, "required file not found").
[[nodiscard]] std::unique_ptr<loader::file::level::Level> loadLevelFile(
  const std::filesystem::path& path, loader::file::level::Game game);

// Reads the level file (relative to the asset folder) behind the loading screen "Loading <title>". Fails as
// loadLevelFile.
[[nodiscard]] std::unique_ptr<loader::file::level::Level> loadLevel(
  Engine& engine, const std::string& name, const std::string& title, loader::file::level::Game game);

// A level file of the game flow with what the engine needs to play it. File
// names are relative to the asset folder.
class Level : public LevelSequenceItem
{
public:
  // Language code to title.
  using Titles = std::unordered_map<std::string, std::string>;
  // Language code to (item type to title).
  using ItemTitles = std::unordered_map<std::string, std::unordered_map<QX1ItemId, std::string>>;

  // The water fog of levels that name none, and of every title menu.
  static constexpr glm::vec3 DefaultWaterColor{0.0f, 0.462f, 0.494f};
  static constexpr float DefaultWaterDensity = 0.2f;

  Level(std::string name, bool useAlternativeVesk, Titles titles, ItemTitles itemTitles,
    std::optional<QX1TrackId> ambient, bool allowSave, WeaponType defaultWeapon, const glm::vec3& waterColor,
    float waterDensity, std::optional<std::string> alternativeSplashscreen, loader::file::level::Game game);

  LevelLoopResultWithIndex run(gsl_lite::not_null<Engine*> engine, const std::shared_ptr<Player>& player,
    const std::shared_ptr<Player>& levelStartPlayer) override;
  // Requires a level that allows saving.
  LevelLoopResultWithIndex runFromSave(gsl_lite::not_null<Engine*> engine, const std::optional<size_t>& slot,
    const std::shared_ptr<Player>& player, const std::shared_ptr<Player>& levelStartPlayer) override;
  // Whether `path` names this level's file, ignoring ASCII case.
  [[nodiscard]] bool isLevel(const std::filesystem::path& path) const override;
  // The level file when it cannot be found (ignoring case) under assetDir.
  [[nodiscard]] std::vector<std::filesystem::path> getMissingFiles(
    const std::filesystem::path& assetDir) const override;

  // The title in `language` (a locale without its encoding, such as "de_DE").
  // Falls back to "en_GB" with a warning, then to "NO TRANSLATION - <name>"
  // with an error.
  [[nodiscard]] std::string getTitle(const std::string& language) const;

  // Builds the level's world for the player (fromSave: without the level's objects, a savegame follows): weapons
  // the player owns turn into ammunition pickups, and the level's water fog is set.
  [[nodiscard]] std::unique_ptr<world::World> loadWorld(Engine& engine, const std::shared_ptr<Player>& player,
    const std::shared_ptr<Player>& levelStartPlayer, bool fromSave) const;

  // the description
  [[nodiscard]] const std::string& getName() const noexcept
  {
    return m_name;
  }
  [[nodiscard]] bool useAlternativeVesk() const noexcept
  {
    return m_useAlternativeVesk;
  }
  [[nodiscard]] const Titles& getTitles() const noexcept
  {
    return m_titles;
  }
  [[nodiscard]] const ItemTitles& getItemTitles() const noexcept
  {
    return m_itemTitles;
  }
  [[nodiscard]] const std::optional<QX1TrackId>& getAmbient() const noexcept
  {
    return m_ambient;
  }
  [[nodiscard]] bool isAllowSave() const noexcept
  {
    return m_allowSave;
  }
  [[nodiscard]] WeaponType getDefaultWeapon() const noexcept
  {
    return m_defaultWeapon;
  }
  // Colour of the water fog: red, green, blue.
  [[nodiscard]] const glm::vec3& getWaterColor() const noexcept
  {
    return m_waterColor;
  }
  [[nodiscard]] float getWaterDensity() const noexcept
  {
    return m_waterDensity;
  }
  // Picture shown instead of the standard splash image while the level loads.
  [[nodiscard]] const std::optional<std::string>& getAlternativeSplashscreen() const noexcept
  {
    return m_alternativeSplashscreen;
  }
  [[nodiscard]] loader::file::level::Game getGame() const noexcept
  {
    return m_game;
  }

private:
  std::string m_name;
  bool m_useAlternativeVesk;
  Titles m_titles;
  ItemTitles m_itemTitles;
  std::optional<QX1TrackId> m_ambient;
  bool m_allowSave;
  WeaponType m_defaultWeapon;
  glm::vec3 m_waterColor;
  float m_waterDensity;
  std::optional<std::string> m_alternativeSplashscreen;
  loader::file::level::Game m_game;
};

// The level the title screen runs on. It cannot be saved, starts without a
// weapon and is never the level of a savegame.
class TitleMenu final : public Level
{
public:
  TitleMenu(std::string name, bool useAlternativeVesk, Titles titles, ItemTitles itemTitles,
    std::optional<QX1TrackId> ambient, loader::file::level::Game game);

  LevelLoopResultWithIndex run(gsl_lite::not_null<Engine*> engine, const std::shared_ptr<Player>& player,
    const std::shared_ptr<Player>& levelStartPlayer) override;
  // Always false, even for its own file.
  [[nodiscard]] bool isLevel(const std::filesystem::path& path) const override;
};
} // namespace engine::script
