/*
 * Holds one constant record per weapon type in a table indexed by the type's numeric value.
 * Returns records by type and throws for values past the table's end.
 */
#include "weapon.h"

#include <array>
#include <boost/throw_exception.hpp>
#include <cstddef>
#include <stdexcept>

namespace engine
{
namespace
{
using namespace core::literals;

// The order is yMin, yMax, xMin, xMax. The left arm's yaw reaches 170 degrees to one side and the
// right arm's to the other, while the lock cone stays at 60.
constexpr WeaponAngleLimits TwoWeaponLock{-60_deg, 60_deg, -60_deg, 60_deg};
constexpr WeaponAngleLimits TwoWeaponLeftArm{-170_deg, 60_deg, -80_deg, 80_deg};
constexpr WeaponAngleLimits TwoWeaponRightArm{-60_deg, 170_deg, -80_deg, 80_deg};
constexpr WeaponAngleLimits ShotgunLock{-60_deg, 60_deg, -55_deg, 55_deg};
constexpr WeaponAngleLimits ShotgunArm{-80_deg, 80_deg, -65_deg, 65_deg};

// The three two-weapon types share every limit, aim speed 10, spread 4, gun height 650 and range
// 8192. Only damage, recoil, flash and sound differ between them.
constexpr Weapon twoWeapons(
  WeaponType type, core::Health damage, core::Frame recoilFrames, core::Frame flashDuration, QX1SoundEffect sound)
{
  return Weapon{type, TwoWeaponLock, TwoWeaponLeftArm, TwoWeaponRightArm, 10_deg, 4_deg, 650_len, damage, 8192_len,
    recoilFrames, flashDuration, sound};
}

// indexed by the type's value
constexpr std::array<Weapon, 5> Weapons{
  Weapon{},
  twoWeapons(WeaponType::Pistols, core::Health{1}, 9_frame, 3_frame, QX1SoundEffect::VeskShootPistols),
  twoWeapons(WeaponType::Magnums, core::Health{2}, 9_frame, 3_frame, QX1SoundEffect::CowboyShoot),
  twoWeapons(WeaponType::Uzis, core::Health{1}, 3_frame, 2_frame, QX1SoundEffect::VeskShootUzis),
  Weapon{WeaponType::Shotgun, ShotgunLock, ShotgunArm, ShotgunArm, 10_deg, 0_deg, 500_len, core::Health{4}, 8192_len, 9_frame,
    3_frame, QX1SoundEffect::VeskShootShotgun},
};
} // namespace

const Weapon& Weapon::get(WeaponType type)
{
  const auto index = static_cast<std::size_t>(type);
  // A value converting to 5 or more names no record and throws.
  if(index >= Weapons.size())
    BOOST_THROW_EXCEPTION(std::domain_error{"invalid weapon type"});
  return Weapons[index];
}
} // namespace engine
