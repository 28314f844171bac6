// The engine's frame loops over a world a game-flow item has built: a level, a cutscene, the title screen, and the
// statistics screen at the end of a level. Each pass polls the window, advances the engine's frame timer, runs at
// most one logic tick (30 per second) and draws one frame.
#pragma once

#include "engine/levelloopresult.h"

#include <filesystem>

namespace engine
{
class Engine;
class SavegameAccess;
} // namespace engine

namespace engine::world
{
class World;
}

namespace engine
{
// What a level run takes from its game-flow item and the game flow.
struct LevelRunOptions
{
  // The level allows saving: the quick-save key and "Save Game" on the inventory passport.
  bool allowSave = false;
  // The game flow's cheats.
  bool godMode = false;
  bool allAmmo = false;
  // The game flow has a home sequence.
  bool hasHomeSequence = false;
};

// Runs the level until the window closes (ExitGame), the level is finished and its statistics left (NextLevel),
// the Load key finds a quick save (LoadGame), or the ring menu ends it (title, exit, restart, load a slot).
// The run records the player's ghost into "<user data>/ghosts/<game flow>/<level>.rec", replays the level's kept
// ghost, shows the co-op players' ghosts, and on leaving with the ghost setting on asks whether to keep the recording.
[[nodiscard]] LevelLoopResultWithIndex runLevel(
  Engine& engine, world::World& world, const LevelRunOptions& options, SavegameAccess& savegames);

// Plays the cutscene in the cinematic camera until its frames run out, the level is finished or Menu skips it:
// NextLevel; ExitGame when the window closes.
[[nodiscard]] LevelLoopResultWithIndex runCutscene(Engine& engine, world::World& world);

// The title screen: the backdrop picture (a file that must exist) fitted into the window with the title ring over
// it, until the ring's choice (or Load with a quick save) gives the result.
[[nodiscard]] LevelLoopResultWithIndex runTitleMenu(Engine& engine, world::World& world,
  const std::filesystem::path& backdrop, bool hasHomeSequence, const SavegameAccess& savegames);

// The statistics screen over the still running camera; true when left with Action, false when the window closed.
[[nodiscard]] bool showLevelStats(Engine& engine, world::World& world);
} // namespace engine
