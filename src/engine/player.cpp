/*
 * Turns a saved weapon number into a weapon type, and folds the finished level's statistics, with
 * the hit and miss counts of four weapons, into their running totals.
 */
#include "player.h"

#include "serialization/exception.h"

#include <boost/throw_exception.hpp>
#include <string>

namespace engine
{
namespace detail
{
WeaponType toWeaponType(std::uint8_t number)
{
  // Numbers from 0 up to Shotgun's number pass; any larger number throws with the number in its
  // message.
  if(number > static_cast<std::uint8_t>(WeaponType::Shotgun))
    BOOST_THROW_EXCEPTION(serialization::Exception{"invalid weapon type " + std::to_string(number)});
  return static_cast<WeaponType>(number);
}
} // namespace detail

void Player::accumulateLevelStats()
{
  const auto fold = [](auto& level, auto& total)
  {
    total += level;
    level = {};
  };
  fold(pickups, pickupsTotal);
  fold(kills, killsTotal);
  fold(secrets, secretsTotal);
  fold(smallMedipacks, smallMedipacksTotal);
  fold(largeMedipacks, largeMedipacksTotal);
  fold(timeSpent, timeSpentTotal);

  for(const auto weapon : {WeaponType::Pistols, WeaponType::Shotgun, WeaponType::Uzis, WeaponType::Magnums})
  {
    auto& ammo = m_inventory.getAmmo(weapon);
    fold(ammo.hits, ammo.hitsTotal);
    fold(ammo.misses, ammo.missesTotal);
  }
}
} // namespace engine
