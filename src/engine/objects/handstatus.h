// What the player character's hands are doing.
#pragma once

#include <cstdint>

namespace engine::objects
{
// Saved as its number.
enum class HandStatus : std::uint8_t
{
  None = 0,       // hands free
  Grabbing = 1,   // hands busy: climbing, hanging, pushing, using
  DrawWeapon = 2, // drawing a weapon
  Holster = 3,    // putting the weapons away
  Combat = 4,     // weapons drawn and ready
};
} // namespace engine::objects
