// The player's weapons.
#pragma once

#include <cstdint>

namespace engine
{
// Saved as its number.
enum class WeaponType : uint8_t
{
  None = 0,
  Pistols = 1,
  Magnums = 2,
  Uzis = 3,
  Shotgun = 4,
};
} // namespace engine
