// What the creatures' code relies on in their models: the bones it turns, bites, shoots from or hides by index, and
// the other models it uses (the other form a crocodile or rat changes into, the skateboard kid's board). Building a
// world checks every level item against it, so that a level whose models lack what every tick needs is refused at
// its start instead of failing while it plays; the other form is checked only when the level has it. The same goes
// for the game flow's traits of every creature type a level item makes (findCreatureTypes).
#pragma once

#include "engine/items_qx1.h"

#include <array>
#include <cstddef>
#include <optional>
#include <vector>

namespace loader::file
{
struct Item;
}

namespace engine::objects
{
class FactoryWorld;

struct CreatureModel
{
  QX1ItemId type;
  // the model the creature is drawn with: the walking mutants use the flying mutant's
  QX1ItemId model;
  // one past the highest bone index the creature's code addresses
  std::size_t bones;
  // another model the creature's code uses, and what it is to the creature
  std::optional<QX1ItemId> otherModel = std::nullopt;
  const char* otherModelRole = nullptr;
  // whether the level must have it: a crocodile or rat without its other form keeps its form at the water's edge,
  // while the skateboard kid rides its board every tick
  bool otherModelRequired = false;
};

// Types whose code addresses no bone by index (the torso boss, the doppelganger, which copies the player's bones and
// is checked against the player's model when it is built) have no entry.
// clang-format off
inline constexpr std::array<CreatureModel, 24> CreatureModels{{
  {QX1ItemId::Wolf, QX1ItemId::Wolf, 7},                      // head 3, jaw 6
  {QX1ItemId::Bear, QX1ItemId::Bear, 15},                     // head 14, which also bites
  {QX1ItemId::Bat, QX1ItemId::Bat, 5},                        // mouth 4
  // head 8, jaw 9 in both forms
  {QX1ItemId::CrocodileOnLand, QX1ItemId::CrocodileOnLand, 10, QX1ItemId::CrocodileInWater, "other form"},
  {QX1ItemId::CrocodileInWater, QX1ItemId::CrocodileInWater, 10, QX1ItemId::CrocodileOnLand, "other form"},
  {QX1ItemId::LionMale, QX1ItemId::LionMale, 22},             // head 20, jaw 21
  {QX1ItemId::LionFemale, QX1ItemId::LionFemale, 22},
  {QX1ItemId::Panther, QX1ItemId::Panther, 22},
  {QX1ItemId::Gorilla, QX1ItemId::Gorilla, 16},               // head 14, hand 15
  // head 2, jaw 3 in both forms
  {QX1ItemId::RatOnLand, QX1ItemId::RatOnLand, 4, QX1ItemId::RatInWater, "other form"},
  {QX1ItemId::RatInWater, QX1ItemId::RatInWater, 4, QX1ItemId::RatOnLand, "other form"},
  {QX1ItemId::TRex, QX1ItemId::TRex, 13},                     // neck 11, head 12
  {QX1ItemId::Raptor, QX1ItemId::Raptor, 23},                 // head 20, jaw 22
  {QX1ItemId::Mummy, QX1ItemId::Mummy, 15},                   // head 3, hidden parts 11 to 14
  {QX1ItemId::Dravik, QX1ItemId::Dravik, 15},                 // head 7, gun 14
  {QX1ItemId::Tolvan, QX1ItemId::Tolvan, 15},                 // head 7, guns 11 and 14
  {QX1ItemId::SkateboardKid, QX1ItemId::SkateboardKid, 8, QX1ItemId::Skateboard, "skateboard", true}, // head 0, guns 4, 7
  {QX1ItemId::Cowboy, QX1ItemId::Cowboy, 9},                  // head 0, guns 5 and 8
  {QX1ItemId::Sarn, QX1ItemId::Sarn, 10},                     // head 0, gun 9
  // blood 10 where it strikes, bullets from 9, grenades from 14: the shooting states may be entered by the
  // animations' own transitions, so the mutant that does not choose to shoot needs them too
  {QX1ItemId::FlyingMutant, QX1ItemId::FlyingMutant, 15},
  {QX1ItemId::WalkingMutant1, QX1ItemId::FlyingMutant, 15},
  {QX1ItemId::WalkingMutant2, QX1ItemId::FlyingMutant, 15},
  {QX1ItemId::CentaurMutant, QX1ItemId::CentaurMutant, 14},   // blood 5, aiming 11, grenades 13
  {QX1ItemId::Quessa, QX1ItemId::Quessa, 5},                  // gun 4
}};
// clang-format on

// The entry of the type; null when it has none.
[[nodiscard]] constexpr const CreatureModel* findCreatureModel(QX1ItemId type) noexcept
{
  for(const auto& entry : CreatureModels)
    if(entry.type == type)
      return &entry;
  return nullptr;
}

// The two forms a creature changes between in play (AIAgent::changeType): on land and in water. A creature of either
// type may take the other.
inline constexpr std::array<std::array<QX1ItemId, 2>, 2> CreatureForms{{
  {QX1ItemId::CrocodileOnLand, QX1ItemId::CrocodileInWater},
  {QX1ItemId::RatOnLand, QX1ItemId::RatInWater},
}};

// The form a creature of the type changes into; none for a creature that keeps its form.
[[nodiscard]] constexpr std::optional<QX1ItemId> findOtherForm(QX1ItemId type) noexcept
{
  for(const auto& forms : CreatureForms)
  {
    if(forms[0] == type)
      return forms[1];
    if(forms[1] == type)
      return forms[0];
  }
  return std::nullopt;
}

// Both forms are the other models their entries name.
static_assert(
  []
  {
    for(const auto& forms : CreatureForms)
      for(std::size_t i = 0; i < forms.size(); ++i)
        if(const auto* entry = findCreatureModel(forms[i]); entry == nullptr || entry->otherModel != forms[1 - i])
          return false;
    return true;
  }());

// Whether objects of the type are creatures, which read the game flow's creature traits of their type: every type
// with an entry, and the torso boss.
[[nodiscard]] constexpr bool isCreatureType(QX1ItemId type) noexcept
{
  return findCreatureModel(type) != nullptr || type == QX1ItemId::TorsoBoss;
}

// One past the highest bone index the code of the type addresses; 0 without an entry.
[[nodiscard]] constexpr std::size_t getCreatureBones(QX1ItemId type) noexcept
{
  const auto* entry = findCreatureModel(type);
  return entry == nullptr ? 0 : entry->bones;
}

// Refuses the level item (index: its place in the level's items) when a creature it brings lacks what its code
// relies on: its own creature, the other form a crocodile or rat changes into, the creature an egg or a statue
// hatches. A model with too few bones throws std::runtime_error "the model of <model type> (item N of type T) has B
// bones; the creature needs at least K"; a missing required other model MissingModel "the level has no model for
// the item's <role>, type <type> <name> (item N of type T <name>)". A missing own or hatched model is left to the
// factory and the hatcher, a missing other form to the creature, which keeps its form.
void requireCreatureModels(const FactoryWorld& world, const loader::file::Item& item, std::size_t index);

// Every creature type the level item makes that the level has the model of, each once: the item's own type, the
// creature an egg or a statue hatches, and the other form each of them changes into. A creature reads the game flow's
// traits of each (its own when it is built, its other form's when it changes into it); one without its model is never
// made (the factory refuses the item, the hatcher stays empty, the creature keeps its form).
[[nodiscard]] std::vector<QX1ItemId> findCreatureTypes(const FactoryWorld& world, const loader::file::Item& item);

// Refuses the level item when the animation its object starts in (its model's first) cannot be posed from the
// level's keyframes: std::runtime_error "the keyframes of animation A, which item N of type T starts in, do not lie
// whole in the pose data". Items without a model, or whose model has no animations, pass.
void requirePosableStart(const FactoryWorld& world, const loader::file::Item& item, std::size_t index);
} // namespace engine::objects
