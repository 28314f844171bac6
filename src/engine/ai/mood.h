// An enemy's mood, which decides where it moves and whether it attacks.
#pragma once

#include <cstdint>

namespace engine::ai
{
enum class Mood : uint8_t
{
  Bored = 0,
  Attack = 1,
  Escape = 2,
  Stalk = 3,
};
} // namespace engine::ai
