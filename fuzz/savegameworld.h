// The world of the savegame target and its seeds: a kit level of two rooms (the second the first's alternate) holding
// the engine's own object classes (the player, a wolf and a bat, a door, a wall switch, a pushable block, a falling
// block, a swinging blade and three pickups), built on the test-world kit's headless engine and stand-in engine run
// as the level run builds a world. Its file lies at "levels/TEST.PHD" in the stand-in's asset data folder, so every
// savegame of it names that level. Needs an X display (GL); main thread.
#pragma once

#include "support/levelfile/level.h"
#include "support/testworld/headless.h"
#include "support/testworld/worldengine.h"

#include <filesystem>
#include <memory>

namespace engine
{
class Player;
}

namespace engine::world
{
class World;
}

namespace fuzz
{
class SavegameWorld final
{
public:
  SavegameWorld();
  ~SavegameWorld();
  SavegameWorld(const SavegameWorld&) = delete;
  SavegameWorld& operator=(const SavegameWorld&) = delete;

  // A fresh world of the level in place of the last one: built for loading a savegame (no objects), or as a level
  // starts. The first world builds the level's geometry; the later ones reuse it, as the engine's cache does.
  engine::world::World& build(bool fromSave);

  // The savegame file of slot 0, which World::load(0) reads.
  [[nodiscard]] std::filesystem::path savegamePath();

  [[nodiscard]] testsupport::testworld::StandInEngine& standIn() noexcept
  {
    return m_standIn;
  }

private:
  testsupport::testworld::HeadlessEngine m_headless;
  testsupport::testworld::StandInEngine m_standIn;
  testsupport::levelfile::LevelData m_level;
  std::filesystem::path m_levelPath;
  std::unique_ptr<engine::world::World> m_world;
};
} // namespace fuzz
