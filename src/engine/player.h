// The player record: inventory, health, weapon choice and level statistics, carried from level to level.
#pragma once

#include "core/units.h"
#include "engine/inventory.h"
#include "engine/weapontype.h"
#include "serialization/quantity.h"
#include "serialization/scalars.h"
#include "serialization/serialization.h"

#include <boost/throw_exception.hpp>
#include <cstdint>
#include <gsl/gsl-lite.hpp>
#include <type_traits>

namespace engine
{
namespace detail
{
// The weapon type of a saved number; throws serialization::Exception "invalid weapon type <n>" for a number that
// names none (above Shotgun).
[[nodiscard]] WeaponType toWeaponType(std::uint8_t number);

// A weapon type saved as its number: written as a 16-bit value, read as one that must fit 8 bits (else
// serialization::Exception "<n> is not in the range 0 to 255") and name a weapon type.
template <typename TWeapon> class WeaponNumber
{
public:
  explicit WeaponNumber(TWeapon& value) noexcept : m_value{&value}
  {
  }

  template <typename TContext> void serialize(const serialization::Serializer<TContext>& ser) const
  {
    serialization::serialize(static_cast<std::uint16_t>(*m_value), ser);
  }

  template <typename TContext>
  requires(!std::is_const_v<TWeapon>) void deserialize(const serialization::Deserializer<TContext>& ser) const
  {
    std::uint8_t raw = 0;
    serialization::deserialize(raw, ser);
    *m_value = toWeaponType(raw);
  }

private:
  gsl_lite::not_null<TWeapon*> m_value;
};
} // namespace detail

// A savegame owner (the world) in which a player character may exist: findVesk() gives it, or null when there is
// none; the player character rebuilds its weapon state from the record's selected weapon in initWeaponAnimData().
template <typename T>
concept PlayerRecordOwner = requires(T& owner)
{
  owner.findVesk()->initWeaponAnimData();
};

// What the game keeps about the player apart from the player character object: its inventory, health, weapon
// selection, the statistics of the current level with their totals over the completed levels, and whether a cheat
// was used. Shared by the game-flow driver, the running level and its world; a copy taken when a level starts brings
// the level back on a restart (copies share nothing). Main thread only.
class Player
{
public:
  // A new record: full health, no weapon, all statistics 0, an empty inventory.
  Player() = default;

  core::Health veskHealth{1000};                     // the player character's health
  WeaponType selectedWeaponType = WeaponType::None;  // weapon in the hands or to be drawn
  WeaponType requestedWeaponType = WeaponType::None; // weapon asked for, taken over when the hands are free

  // level statistics: the current level, and the levels completed before it
  std::uint64_t pickups = 0;
  std::uint64_t pickupsTotal = 0;
  std::uint64_t kills = 0;
  std::uint64_t killsTotal = 0;
  std::uint64_t secrets = 0;
  std::uint64_t secretsTotal = 0;
  std::uint64_t smallMedipacks = 0; // used
  std::uint64_t smallMedipacksTotal = 0;
  std::uint64_t largeMedipacks = 0; // used
  std::uint64_t largeMedipacksTotal = 0;
  core::Frame timeSpent{0}; // logic ticks
  core::Frame timeSpentTotal{0};
  bool usedCheats = false; // in this run; never cleared

  [[nodiscard]] Inventory& getInventory() noexcept
  {
    return m_inventory;
  }

  [[nodiscard]] const Inventory& getInventory() const noexcept
  {
    return m_inventory;
  }

  // Folds the current level's statistics, with the weapons' hits and misses, into their totals and restarts them at
  // 0. Health, weapons, items, shots and usedCheats stay; the pistols' shots become 1000 (see Inventory::getAmmo).
  void accumulateLevelStats();

  // serialization

  template <typename TContext> void serialize(const serialization::Serializer<TContext>& ser) const
  {
    // clang-format off
    ser("inventory",           m_inventory,
        "veskHealth",          veskHealth,
        "selectedWeaponType",  detail::WeaponNumber{selectedWeaponType},
        "requestedWeaponType", detail::WeaponNumber{requestedWeaponType},
        "pickups",             pickups,
        "pickupsTotal",        pickupsTotal,
        "kills",               kills,
        "killsTotal",          killsTotal,
        "secrets",             secrets,
        "secretsTotal",        secretsTotal,
        "smallMedipacks",      smallMedipacks,
        "smallMedipacksTotal", smallMedipacksTotal,
        "largeMedipacks",      largeMedipacks,
        "largeMedipacksTotal", largeMedipacksTotal,
        "timeSpent",           timeSpent,
        "timeSpentTotal",      timeSpentTotal,
        "usedCheats",          usedCheats);
    // clang-format on
  }

  // Reads into this record; absent or null optional keys keep their values. When the owner already holds a player
  // character, its weapon state is rebuilt from the loaded selection once the whole document has been read.
  template <PlayerRecordOwner TContext> void deserialize(const serialization::Deserializer<TContext>& ser)
  {
    using serialization::Optional;
    ser.ensureIsMap();
    // clang-format off
    ser("inventory",           m_inventory,
        "veskHealth",          veskHealth,
        "selectedWeaponType",  detail::WeaponNumber{selectedWeaponType},
        "requestedWeaponType", detail::WeaponNumber{requestedWeaponType},
        "pickups",             pickups,
        "pickupsTotal",        Optional{pickupsTotal},
        "kills",               kills,
        "killsTotal",          Optional{killsTotal},
        "secrets",             secrets,
        "secretsTotal",        Optional{secretsTotal},
        "smallMedipacks",      Optional{smallMedipacks},
        "smallMedipacksTotal", Optional{smallMedipacksTotal},
        "largeMedipacks",      Optional{largeMedipacks},
        "largeMedipacksTotal", Optional{largeMedipacksTotal},
        "timeSpent",           timeSpent,
        "timeSpentTotal",      Optional{timeSpentTotal},
        "usedCheats",          Optional{usedCheats});
    // clang-format on

    if(ser.context->findVesk() == nullptr)
      return;
    ser.lazy(
      [](const serialization::Deserializer<TContext>& lazySer)
      {
        if(auto vesk = lazySer.context->findVesk(); vesk != nullptr)
          vesk->initWeaponAnimData();
      });
  }

private:
  Inventory m_inventory;
};
} // namespace engine
