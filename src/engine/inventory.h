// What the player carries: item counts and the ammunition of the four weapons.
#pragma once

#include "core/id.h"
#include "core/units.h"
#include "engine/items_qx1.h"
#include "engine/objects/handstatus.h"
#include "engine/soundeffects_qx1.h"
#include "engine/weapontype.h"
#include "serialization/map.h"
#include "serialization/quantity.h"
#include "serialization/scalars.h"
#include "serialization/serialization.h"

#include <cstdint>
#include <map>
#include <string>

namespace hid
{
class InputHandler;
}

namespace engine
{
class Player;
struct EngineConfig;
struct GameplayRules;

// The ammunition of one weapon. The first four members are fixed per weapon (set by the inventory, never changed and
// never saved); the others are the shots left and the level's and the earlier levels' hit statistics.
struct Ammo
{
  std::uint64_t roundsPerClip; // shots added per unit of an ammunition pickup
  std::uint64_t roundsPerShot; // projectiles per shot: the shotgun's pellets, one bullet for the others
  QX1ItemId weaponItemType;    // the weapon's held item type
  char displayLetter;          // shown after the shot count; 0 for none

  std::uint64_t shots = 0;
  std::uint32_t hits = 0;        // projectiles that hit in the current level (each pellet counts)
  std::uint32_t hitsTotal = 0;   // hits in the levels already completed
  std::uint32_t misses = 0;      // projectiles that missed in the current level (each pellet counts)
  std::uint32_t missesTotal = 0; // misses in the levels already completed

  // The HUD's ammunition text: the shots in decimal, a blank and the display letter ("12 A").
  [[nodiscard]] std::string getDisplayString() const;

  // serialization

  template <typename TContext> void serialize(const serialization::Serializer<TContext>& ser) const
  {
    ser("shots", shots, "hits", hits, "hitsTotal", hitsTotal, "misses", misses, "missesTotal", missesTotal);
  }

  // Absent or null "shots", "hitsTotal" and "missesTotal" keep their current values; "hits" and "misses" are required.
  template <typename TContext> void deserialize(const serialization::Deserializer<TContext>& ser)
  {
    ser.ensureIsMap();
    // clang-format off
    ser("shots",       serialization::Optional{shots},
        "hits",        hits,
        "hitsTotal",   serialization::Optional{hitsTotal},
        "misses",      misses,
        "missesTotal", serialization::Optional{missesTotal});
    // clang-format on
  }
};

// The player character as using an item sees it: its health and hands, its weapon step and its voice, and the player
// record and configuration of the engine that runs its world. The player object provides it.
class ItemUser
{
public:
  virtual ~ItemUser() = default;

  [[nodiscard]] virtual core::Health getHealth() const = 0;
  virtual void setHealth(core::Health health) = 0;
  [[nodiscard]] virtual objects::HandStatus getHandStatus() const = 0;
  virtual void setHandStatus(objects::HandStatus status) = 0;
  // One step of the weapon handling: draws a requested weapon when the hands are free, holsters at Holster.
  virtual void updateVeskWeaponsStatus(const hid::InputHandler& input) = 0;
  virtual void playSoundEffect(QX1SoundEffect id) = 0;
  // The player record of the character's world.
  [[nodiscard]] virtual Player& getPlayer() = 0;
  [[nodiscard]] virtual const EngineConfig& getEngineConfig() const = 0;
};

// The pickups lying in the level, as taking a weapon changes them. The world provides it.
class PickupReplacer
{
public:
  virtual ~PickupReplacer() = default;

  // Every pickup of the source type becomes one of the target type; when the level has no sprite of the target
  // type, they stay as they are (with a warning naming the level file and the sprite).
  virtual void replaceItemSprites(QX1ItemId source, QX1ItemId target) = 0;
};

// The items the player holds and the ammunition of the four weapons; part of the player record, so it is copied,
// saved and carried from level to level with it. Item types are the held forms (Pistols, Key1 ...); put and tryUse
// also accept the pickup forms (PistolsSprite, Key1Sprite ...). Main thread only.
class Inventory
{
public:
  // Nothing held, all ammunition at 0.
  Inventory() = default;

  // items

  // Adds quantity units of an item, taking a weapon's or an ammunition pickup's shots into its record. With a
  // world (may be null), taking a weapon turns the level's remaining pickups of that weapon into its ammunition.
  // Returns the held type's new count, the weapon's new shots for weapons and ammunition, 1 for the pistols, and 0
  // (with a logged warning, nothing changed) for a type the inventory does not take.
  std::uint64_t put(core::TypeId type, PickupReplacer* world, std::uint64_t quantity = 1);

  // Uses a weapon (requesting, drawing or holstering it) or a medipack (healing vesk). False when the item is not
  // held or a rule or the medipack preservation refuses it (the latter two say "no"); true when it was used or the
  // type has no use. input is passed on to vesk's weapon step.
  bool tryUse(ItemUser& vesk, QX1ItemId type, const GameplayRules& rules, const hid::InputHandler& input);

  // Removes one unit; false when none is held.
  bool tryTake(QX1ItemId type);

  // The count held, 0 when the type is absent.
  [[nodiscard]] std::uint64_t count(QX1ItemId type) const;

  // Removes the type's entry whatever its count.
  void drop(QX1ItemId type);

  // ammunition

  // The weapon's ammunition record. The pistols never run out: every call first sets their shots to 1000. None and
  // any other value that names no weapon throw std::domain_error "weaponType".
  [[nodiscard]] Ammo& getAmmo(WeaponType weaponType);

  // serialization

  template <typename TContext> void serialize(const serialization::Serializer<TContext>& ser) const
  {
    // clang-format off
    ser("inventory",   m_items,
        "pistolsAmmo", m_pistolsAmmo,
        "magnumsAmmo", m_magnumsAmmo,
        "uzisAmmo",    m_uzisAmmo,
        "shotgunAmmo", m_shotgunAmmo);
    // clang-format on
  }

  // All five keys are required; a failure leaves what was read before it.
  template <typename TContext> void deserialize(const serialization::Deserializer<TContext>& ser)
  {
    ser.ensureIsMap();
    // clang-format off
    ser("inventory",   m_items,
        "pistolsAmmo", m_pistolsAmmo,
        "magnumsAmmo", m_magnumsAmmo,
        "uzisAmmo",    m_uzisAmmo,
        "shotgunAmmo", m_shotgunAmmo);
    // clang-format on
  }

private:
  bool tryUseWeapon(ItemUser& vesk, QX1ItemId item, WeaponType weapon, const GameplayRules& rules,
    const hid::InputHandler& input) const;
  bool tryUseMedipack(ItemUser& vesk, QX1ItemId item, core::Health amount, const GameplayRules& rules);

  std::map<QX1ItemId, std::uint64_t> m_items; // an entry may hold 0
  Ammo m_pistolsAmmo{1, 1, QX1ItemId::Pistols, '\0'};
  Ammo m_magnumsAmmo{50, 1, QX1ItemId::Magnums, 'B'};
  Ammo m_uzisAmmo{100, 1, QX1ItemId::Uzis, 'C'};
  Ammo m_shotgunAmmo{2, 6, QX1ItemId::Shotgun, 'A'};
};
} // namespace engine
