// What a game-flow item or an engine loop asks the game-flow driver to run next.
#pragma once

#include <cstddef>
#include <optional>
#include <utility>

namespace engine
{
enum class LevelLoopResult
{
  NextLevel = 0,
  TitleMenu = 1,
  VeskHome = 2,
  ExitGame = 3,
  // Carries the savegame slot; an empty slot means the quick save.
  LoadGame = 4,
  // Carries the index into the game flow's level sequence.
  RequestLevel = 5,
  RestartLevel = 6,
};

// A result with the number it carries: the savegame slot of LoadGame, the level
// index of RequestLevel, empty for every other result.
using LevelLoopResultWithIndex = std::pair<LevelLoopResult, std::optional<size_t>>;
} // namespace engine
