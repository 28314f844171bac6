// The player's guns: one constant record per weapon type with everything that tells them apart.
#pragma once

#include "core/angle.h"
#include "core/units.h"
#include "engine/soundeffects_qx1.h"
#include "engine/weapontype.h"

namespace engine
{
// Bounds of angles relative to the player's facing; both bounds belong to the range.
struct WeaponAngleLimits
{
  core::Angle yMin{0};
  core::Angle yMax{0};
  core::Angle xMin{0};
  core::Angle xMax{0};

  [[nodiscard]] constexpr bool contains(const core::QXRotationXY& angles) const noexcept
  {
    return angles.y >= yMin && angles.y <= yMax && angles.x >= xMin && angles.x <= xMax;
  }
};

// Never changed after the table is built.
struct Weapon
{
  WeaponType type = WeaponType::None;
  // both arms lock onto a target within these; the target search takes only candidates within them
  WeaponAngleLimits lockLimits;
  // outside the lock limits an arm keeps its lock while the target stays within its own limits
  WeaponAngleLimits leftArmLimits;
  WeaponAngleLimits rightArmLimits;
  // the largest change of an arm's aim per tick on each axis
  core::Angle aimSpeed{0};
  // every shot deviates by up to half of it either way on each axis
  core::Angle shotSpread{0};
  // shots and target searches start this far above the player's position
  core::Length gunHeight{0};
  core::Health damage{0};
  core::Length targetRange{0};
  // recoil frames of a two-weapon arm after a shot
  core::Frame recoilFrames{0};
  // ticks a two-weapon arm's muzzle flash shows after a shot
  core::Frame flashDuration{0};
  QX1SoundEffect shotSound{0};

  // The record of the type; std::domain_error "invalid weapon type" for a value that names none.
  [[nodiscard]] static const Weapon& get(WeaponType type);
};
} // namespace engine
