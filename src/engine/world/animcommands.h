// The command lists of animations: what each command word means and one walk over a list that never reads past
// the level's command words.
#pragma once

#include "animation.h"

#include <cstdint>
#include <functional>
#include <gsl/gsl-lite.hpp>
#include <span>

namespace engine::world
{
// The command codes; any other code is a command without operands.
enum class AnimCommand : int16_t
{
  // x, y, z: moves the object in its own frame
  Move = 1,
  // vertical, horizontal: throws the object
  Jump = 2,
  EmptyHands = 3,
  Deactivate = 4,
  // frame, sound effect
  PlaySound = 5,
  // frame, global effect
  PlayEffect = 6,
};

// The operand words that follow a command code.
[[nodiscard]] constexpr std::size_t animCommandOperandCount(int16_t code) noexcept
{
  switch(static_cast<AnimCommand>(code))
  {
  case AnimCommand::Move:
    return 3;
  case AnimCommand::Jump:
  case AnimCommand::PlaySound:
  case AnimCommand::PlayEffect:
    return 2;
  case AnimCommand::EmptyHands:
  case AnimCommand::Deactivate:
    return 0;
  }
  return 0;
}

// Calls f(code, operands) for every command of the animation's list, in order. table is the level's command words
// (AnimationTables::getAnimCommands); every word read must lie inside it, so a list that malformed level data lets
// run past the table is a contract failure instead of a read beyond it.
template <typename F> void forEachAnimCommand(const Animation& animation, std::span<const int16_t> table, F&& f)
{
  const int16_t* const begin = table.data();
  const int16_t* const end = begin + table.size();
  // [word, word + count) inside the table; std::less orders pointers into unrelated arrays as well
  const auto inTable = [begin, end](const int16_t* word, std::size_t count)
  {
    return !std::less<>{}(word, begin) && !std::less<>{}(end, word) && count <= static_cast<std::size_t>(end - word);
  };

  const int16_t* word = animation.animCommands;
  for(int16_t i = 0; i < animation.animCommandCount; ++i)
  {
    gsl_Expects(inTable(word, 1));
    const int16_t code = *word++;
    const auto operands = animCommandOperandCount(code);
    gsl_Expects(inTable(word, operands));
    f(code, std::span<const int16_t>{word, operands});
    word += operands;
  }
}
} // namespace engine::world
