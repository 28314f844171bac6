// The interface of every item of a game flow: levels, title menu, cutscenes, videos, inventory and audio commands.
#pragma once

#include "engine/levelloopresult.h"

#include <cstddef>
#include <filesystem>
#include <gsl/gsl-lite.hpp>
#include <memory>
#include <optional>
#include <vector>

namespace engine
{
class Engine;
class Player;
} // namespace engine

namespace engine::script
{
// An item is built once by the game-flow script and is immutable afterwards;
// the engine shell plays it any number of times and continues according to
// the result. Items are held by shared pointer, by the game flow and by the
// script objects that created them.
class LevelSequenceItem
{
public:
  LevelSequenceItem() = default;
  LevelSequenceItem(const LevelSequenceItem&) = delete;
  LevelSequenceItem& operator=(const LevelSequenceItem&) = delete;
  virtual ~LevelSequenceItem();

  // Plays the item. `player` is the record that travels from level to level,
  // `levelStartPlayer` its copy taken when the current level started.
  virtual LevelLoopResultWithIndex run(gsl_lite::not_null<Engine*> engine, const std::shared_ptr<Player>& player,
    const std::shared_ptr<Player>& levelStartPlayer) = 0;

  // Plays the item from a savegame (an empty slot is the quick save). Only
  // levels can; every other item logs and throws "Cannot run from save".
  virtual LevelLoopResultWithIndex runFromSave(gsl_lite::not_null<Engine*> engine, const std::optional<size_t>& slot,
    const std::shared_ptr<Player>& player, const std::shared_ptr<Player>& levelStartPlayer);

  // Whether this item plays the given level file.
  [[nodiscard]] virtual bool isLevel(const std::filesystem::path& path) const = 0;

  // The item's required files (relative to the asset folder, as configured)
  // that are not regular files under `assetDir`.
  [[nodiscard]] virtual std::vector<std::filesystem::path> getMissingFiles(
    const std::filesystem::path& assetDir) const = 0;
};
} // namespace engine::script
