/*
 * Implements the inventory with two constant rule tables: putRules tells put what each pickup or
 * held type does to counts or ammunition, and useRules tells tryUse whether a type requests a
 * weapon or heals. findRule searches a table linearly and returns null for any type it does not
 * list. A used medipack is removed through tryTake, while using a weapon leaves the counts alone
 * and only changes the player's requested or selected weapon and vesk's hands. getAmmo serves both
 * put and outside callers and resets the pistols' shots on every call.
 */
#include "inventory.h"

#include "core/logging.h"
#include "engine/engineconfig.h"
#include "engine/gameplayrules.h"
#include "engine/player.h"

#include <algorithm>
#include <boost/throw_exception.hpp>
#include <optional>
#include <stdexcept>

namespace engine
{
namespace
{
// The cap that healing is clamped to, and the health at or above which a medipack is refused.
constexpr core::Health FullHealth{1000};
// Written into the pistols' shots by every getAmmo call.
constexpr std::uint64_t PistolsShots = 1000;

// The name of an item type for log texts; a type without a name is written as its number.
std::string itemName(QX1ItemId type)
{
  const char* name = EnumUtil<QX1ItemId>::toString(type);
  return name != nullptr ? std::string{name} : std::to_string(static_cast<std::underlying_type_t<QX1ItemId>>(type));
}

// What put does with a given type.
enum class PutAction : std::uint8_t
{
  Pistols, // the pistols: count set to 1
  Weapon,  // another weapon: count set to 1, its pickups become ammunition, one clip added
  Ammo,    // ammunition: clips added to the weapon's shots
  Count,   // any other item: count added to
};

// Each item has one row for its pickup form and one for its held form, agreeing on held and
// weapon, so taking either has the same effect; several pickups can share one held type, e.g.
// ScionPiece1 and ScionPiece2 both count into ScionPieceCounter. Types with no row, such as
// PistolAmmoSprite or Explosive, are refused by put.
struct PutRule
{
  QX1ItemId given;
  PutAction action;
  QX1ItemId held;                // the held form (Count), or the weapon's held item type
  WeaponType weapon;             // Weapon and Ammo: whose shots change
  QX1ItemId replacedPickup{};    // Weapon: the pickup left in the level ...
  QX1ItemId replacementPickup{}; // ... and what it becomes
};

using enum QX1ItemId;

// clang-format off
constexpr PutRule putRules[] = {
  {PistolsSprite,       PutAction::Pistols, Pistols,           WeaponType::Pistols},
  {Pistols,             PutAction::Pistols, Pistols,           WeaponType::Pistols},
  {ShotgunSprite,       PutAction::Weapon,  Shotgun,           WeaponType::Shotgun, ShotgunSprite, ShotgunAmmoSprite},
  {Shotgun,             PutAction::Weapon,  Shotgun,           WeaponType::Shotgun, ShotgunSprite, ShotgunAmmoSprite},
  {MagnumsSprite,       PutAction::Weapon,  Magnums,           WeaponType::Magnums, MagnumsSprite, MagnumAmmoSprite},
  {Magnums,             PutAction::Weapon,  Magnums,           WeaponType::Magnums, MagnumsSprite, MagnumAmmoSprite},
  {UzisSprite,          PutAction::Weapon,  Uzis,              WeaponType::Uzis,    UzisSprite,    UziAmmoSprite},
  {Uzis,                PutAction::Weapon,  Uzis,              WeaponType::Uzis,    UzisSprite,    UziAmmoSprite},
  {ShotgunAmmoSprite,   PutAction::Ammo,    ShotgunAmmo,       WeaponType::Shotgun},
  {ShotgunAmmo,         PutAction::Ammo,    ShotgunAmmo,       WeaponType::Shotgun},
  {MagnumAmmoSprite,    PutAction::Ammo,    MagnumAmmo,        WeaponType::Magnums},
  {MagnumAmmo,          PutAction::Ammo,    MagnumAmmo,        WeaponType::Magnums},
  {UziAmmoSprite,       PutAction::Ammo,    UziAmmo,           WeaponType::Uzis},
  {UziAmmo,             PutAction::Ammo,    UziAmmo,           WeaponType::Uzis},
  {SmallMedipackSprite, PutAction::Count,   SmallMedipack,     WeaponType::None},
  {SmallMedipack,       PutAction::Count,   SmallMedipack,     WeaponType::None},
  {LargeMedipackSprite, PutAction::Count,   LargeMedipack,     WeaponType::None},
  {LargeMedipack,       PutAction::Count,   LargeMedipack,     WeaponType::None},
  {Puzzle1Sprite,       PutAction::Count,   Puzzle1,           WeaponType::None},
  {Puzzle1,             PutAction::Count,   Puzzle1,           WeaponType::None},
  {Puzzle2Sprite,       PutAction::Count,   Puzzle2,           WeaponType::None},
  {Puzzle2,             PutAction::Count,   Puzzle2,           WeaponType::None},
  {Puzzle3Sprite,       PutAction::Count,   Puzzle3,           WeaponType::None},
  {Puzzle3,             PutAction::Count,   Puzzle3,           WeaponType::None},
  {Puzzle4Sprite,       PutAction::Count,   Puzzle4,           WeaponType::None},
  {Puzzle4,             PutAction::Count,   Puzzle4,           WeaponType::None},
  {LeadBarSprite,       PutAction::Count,   LeadBar,           WeaponType::None},
  {LeadBar,             PutAction::Count,   LeadBar,           WeaponType::None},
  {Key1Sprite,          PutAction::Count,   Key1,              WeaponType::None},
  {Key1,                PutAction::Count,   Key1,              WeaponType::None},
  {Key2Sprite,          PutAction::Count,   Key2,              WeaponType::None},
  {Key2,                PutAction::Count,   Key2,              WeaponType::None},
  {Key3Sprite,          PutAction::Count,   Key3,              WeaponType::None},
  {Key3,                PutAction::Count,   Key3,              WeaponType::None},
  {Key4Sprite,          PutAction::Count,   Key4,              WeaponType::None},
  {Key4,                PutAction::Count,   Key4,              WeaponType::None},
  {Item141,             PutAction::Count,   Item148,           WeaponType::None},
  {Item148,             PutAction::Count,   Item148,           WeaponType::None},
  {Item142,             PutAction::Count,   Item149,           WeaponType::None},
  {Item149,             PutAction::Count,   Item149,           WeaponType::None},
  {ScionPiece1,         PutAction::Count,   ScionPieceCounter, WeaponType::None},
  {ScionPiece2,         PutAction::Count,   ScionPieceCounter, WeaponType::None},
  {ScionPieceCounter,   PutAction::Count,   ScionPieceCounter, WeaponType::None},
};

// What tryUse does with a given type: a weapon to request or a medipack's healing.
struct UseRule
{
  QX1ItemId given;
  QX1ItemId item;
  WeaponType weapon; // None for a medipack
  core::Health heal; // medipacks only
};

// Types missing here, keys and puzzle items among them, make tryUse return true without doing
// anything. A large pack's 1000 always reaches the 1000 cap.
constexpr UseRule useRules[] = {
  {PistolsSprite,       Pistols,       WeaponType::Pistols, core::Health{0}},
  {Pistols,             Pistols,       WeaponType::Pistols, core::Health{0}},
  {ShotgunSprite,       Shotgun,       WeaponType::Shotgun, core::Health{0}},
  {Shotgun,             Shotgun,       WeaponType::Shotgun, core::Health{0}},
  {MagnumsSprite,       Magnums,       WeaponType::Magnums, core::Health{0}},
  {Magnums,             Magnums,       WeaponType::Magnums, core::Health{0}},
  {UzisSprite,          Uzis,          WeaponType::Uzis,    core::Health{0}},
  {Uzis,                Uzis,          WeaponType::Uzis,    core::Health{0}},
  {SmallMedipackSprite, SmallMedipack, WeaponType::None,    core::Health{500}},
  {SmallMedipack,       SmallMedipack, WeaponType::None,    core::Health{500}},
  {LargeMedipackSprite, LargeMedipack, WeaponType::None,    core::Health{1000}},
  {LargeMedipack,       LargeMedipack, WeaponType::None,    core::Health{1000}},
};
// clang-format on

template <typename TRule, std::size_t N> const TRule* findRule(const TRule (&rules)[N], QX1ItemId given) noexcept
{
  // Linear search; each given type appears at most once in either table, so the first match is the
  // only one.
  const auto it =
    std::find_if(std::begin(rules), std::end(rules), [given](const TRule& rule) { return rule.given == given; });
  return it != std::end(rules) ? it : nullptr;
}
} // namespace

// The blank is added even without a letter, so the pistols' 1000 shots read "1000 ".
std::string Ammo::getDisplayString() const
{
  auto text = std::to_string(shots) + ' ';
  if(displayLetter != '\0')
    text += displayLetter;
  return text;
}

// Pistols ignore quantity and the world. Weapons and ammunition add quantity clips: an Uzis pickup
// with quantity 2 adds 2 × 100 = 200 shots. Count rows create the entry if it is missing.
std::uint64_t Inventory::put(core::TypeId type, PickupReplacer* world, std::uint64_t quantity)
{
  const auto given = type.getAs<QX1ItemId>();
  BOOST_LOG_TRIVIAL(debug) << "Object " << itemName(given) << " added to inventory";

  const auto* rule = findRule(putRules, given);
  if(rule == nullptr)
  {
    BOOST_LOG_TRIVIAL(warning) << "Cannot add object " << itemName(given) << " to inventory";
    return 0;
  }

  switch(rule->action)
  {
  case PutAction::Pistols:
    m_items[rule->held] = 1;
    return 1;
  case PutAction::Weapon:
  {
    auto& ammo = getAmmo(rule->weapon);
    // ammo.weaponItemType equals the rule's held type for every weapon row.
    m_items[ammo.weaponItemType] = 1;
    // Without a world, the weapon is still taken but the level's pickups stay as they are.
    if(world != nullptr)
      world->replaceItemSprites(rule->replacedPickup, rule->replacementPickup);
    ammo.shots += quantity * ammo.roundsPerClip;
    return ammo.shots;
  }
  case PutAction::Ammo:
  {
    auto& ammo = getAmmo(rule->weapon);
    ammo.shots += quantity * ammo.roundsPerClip;
    return ammo.shots;
  }
  case PutAction::Count:
    return m_items[rule->held] += quantity;
  }
  // Reached only when the action holds a value outside the four enumerators.
  gsl_FailFast();
}

// Unlisted types count as used (true) even though nothing changes.
bool Inventory::tryUse(ItemUser& vesk, QX1ItemId type, const GameplayRules& rules, const hid::InputHandler& input)
{
  const auto* rule = findRule(useRules, type);
  if(rule == nullptr)
    return true;
  if(rule->weapon != WeaponType::None)
    return tryUseWeapon(vesk, rule->item, rule->weapon, rules, input);
  return tryUseMedipack(vesk, rule->item, rule->heal, rules);
}

// Only reads the inventory; its effects go to the player record and to vesk.
bool Inventory::tryUseWeapon(
  ItemUser& vesk, QX1ItemId item, WeaponType weapon, const GameplayRules& rules, const hid::InputHandler& input) const
{
  if(count(item) == 0)
    return false;
  if(rules.pistolsOnly && weapon != WeaponType::Pistols)
  {
    vesk.playSoundEffect(QX1SoundEffect::VeskNo);
    return false;
  }

  auto& player = vesk.getPlayer();
  player.requestedWeaponType = weapon;
  // A weapon other than the selected one is only requested here.
  if(player.selectedWeaponType != weapon)
    return true; // the weapon step takes the request over once the hands are free

  // From here on the weapon is already selected: at None it is drawn again, in Combat it is
  // holstered, and while the hands are busy the request just waits.
  switch(vesk.getHandStatus())
  {
  case objects::HandStatus::None:
    // the weapon step sees the request differ from the selection, selects it again and draws it
    player.selectedWeaponType = WeaponType::None;
    break;
  case objects::HandStatus::Combat:
    // Holsters the drawn weapon and runs one weapon step at once with the given input, instead of
    // waiting for the next frame.
    vesk.setHandStatus(objects::HandStatus::Holster);
    vesk.updateVeskWeaponsStatus(input);
    break;
  case objects::HandStatus::Grabbing:
  case objects::HandStatus::DrawWeapon:
  case objects::HandStatus::Holster:
    break;
  }
  return true;
}

// Checks in this order: held, rules, health range, preservation; only a pack that passes all of
// them is spent.
bool Inventory::tryUseMedipack(ItemUser& vesk, QX1ItemId item, core::Health amount, const GameplayRules& rules)
{
  if(count(item) == 0)
    return false;
  if(rules.noMeds)
  {
    vesk.playSoundEffect(QX1SoundEffect::VeskNo);
    return false;
  }

  const auto health = vesk.getHealth();
  const auto& config = vesk.getEngineConfig();
  // Dead or full-health characters are refused; the "no" sound plays here only when preservation
  // is enabled.
  if(health <= core::Health{0} || health >= FullHealth)
  {
    if(config.mediPackPreservationEnabled)
      vesk.playSoundEffect(QX1SoundEffect::VeskNo);
    return false;
  }
  // Preservation: refuse while more than the preserved share of the pack would be wasted.
  if(config.mediPackPreservationEnabled &&
     (FullHealth - health).get() < config.mediPackPreservation * amount.get() / 100)
  {
    // Example with a preservation of 50 and a small pack of 500: the threshold is 250, so at
    // health 800 (200 missing) the pack is refused and at 700 (300 missing) it is used.
    vesk.playSoundEffect(QX1SoundEffect::VeskNo);
    return false;
  }

  // Clamped to the cap: 700 + 500 heals to 1000.
  vesk.setHealth(std::min(health + amount, FullHealth));
  // The count was checked above, so this removes one unit.
  tryTake(item);
  vesk.playSoundEffect(QX1SoundEffect::VeskSigh);
  return true;
}

// An entry holding 0 counts as absent; the last unit erases the entry rather than leaving a 0
// behind.
bool Inventory::tryTake(QX1ItemId type)
{
  BOOST_LOG_TRIVIAL(debug) << "Taking object " << itemName(type) << " from inventory";
  const auto it = m_items.find(type);
  if(it == m_items.end() || it->second == 0)
    return false;
  if(it->second == 1)
    m_items.erase(it);
  else
    --it->second;
  return true;
}

std::uint64_t Inventory::count(QX1ItemId type) const
{
  const auto it = m_items.find(type);
  return it != m_items.end() ? it->second : 0;
}

// No effect when the type is absent.
void Inventory::drop(QX1ItemId type)
{
  m_items.erase(type);
}

// Pistol shots are reset before the switch, so even a call that throws resets them.
Ammo& Inventory::getAmmo(WeaponType weaponType)
{
  m_pistolsAmmo.shots = PistolsShots;
  switch(weaponType)
  {
  case WeaponType::Pistols:
    return m_pistolsAmmo;
  case WeaponType::Magnums:
    return m_magnumsAmmo;
  case WeaponType::Uzis:
    return m_uzisAmmo;
  case WeaponType::Shotgun:
    return m_shotgunAmmo;
  case WeaponType::None:
    break;
  }
  // Thrown for None and for any value that names no weapon.
  BOOST_THROW_EXCEPTION(std::domain_error{"weaponType"});
}
} // namespace engine
