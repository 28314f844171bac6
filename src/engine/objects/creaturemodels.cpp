/*
 * Checks each level item against the creature table while a world is built. requireCreatureModels
 * throws when a model has too few bones or a required other model is missing. findCreatureTypes
 * collects the creature types an item can bring, and requirePosableStart checks that the starting
 * animation can be posed. An item's creatures are its own type, its other form, and for hatchers
 * the type they let out, which is found through HatchedCreatures. Models are looked up by the type
 * a creature is drawn with, not by its own type.
 */
#include "creaturemodels.h"

#include "engine/skeletalmodelworld.h"
#include "engine/world/animation.h"
#include "engine/world/skeletalmodeltype.h"
#include "hatchers.h"
#include "loader/file/item.h"
#include "objectfactory.h"

#include <algorithm>
#include <array>
#include <boost/throw_exception.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace engine::objects
{
namespace
{
core::TypeId typeId(QX1ItemId type)
{
  return core::TypeId{static_cast<uint16_t>(type)};
}

// The creature a hatcher lets out: the egg's from the selector bits of its activation word.
struct HatchedCreature
{
  QX1ItemId hatcher;
  // Takes the item's flags word and returns the hatched type.
  QX1ItemId (*child)(uint16_t activationWord);
};

QX1ItemId eggChild(uint16_t activationWord)
{
  return static_cast<QX1ItemId>(MutantEgg::childType(activationWord).get());
}

// Eggs of both sizes hatch whatever their flags select; the statue always hatches a centaur
// mutant.
constexpr std::array<HatchedCreature, 3> HatchedCreatures{{
  {QX1ItemId::MutantEggSmall, &eggChild},
  {QX1ItemId::MutantEggBig, &eggChild},
  {QX1ItemId::CentaurStatue,
    [](uint16_t)
    {
      return QX1ItemId::CentaurMutant;
    }},
}};

// Items of any other type hatch nothing and give std::nullopt.
std::optional<QX1ItemId> findHatchedCreature(const loader::file::Item& item)
{
  for(const auto& entry : HatchedCreatures)
    if(typeId(entry.hatcher) == item.type)
      return entry.child(item.flags);
  return std::nullopt;
}

void requireBones(const world::SkeletalModelType& model, const CreatureModel& creature, const loader::file::Item& item,
  std::size_t index)
{
  // More bones than needed passes; only fewer throws.
  if(model.bones.size() >= creature.bones)
    return;
  BOOST_THROW_EXCEPTION(std::runtime_error{"the model of " + EnumUtil<QX1ItemId>::nameOf(creature.model) + " (item " +
                                           std::to_string(index) + " of type " + std::to_string(item.type.get()) +
                                           ") has " + std::to_string(model.bones.size()) +
                                           " bones; the creature needs at least " + std::to_string(creature.bones)});
}

// The bones of the creature's model, when the level has it.
void requireBonesIfModel(
  const FactoryWorld& world, const CreatureModel& creature, const loader::file::Item& item, std::size_t index)
{
  if(const auto* model = world.findAnimatedModelForType(typeId(creature.model)); model != nullptr)
    requireBones(*model, creature, item, index);
}
} // namespace

void requireCreatureModels(const FactoryWorld& world, const loader::file::Item& item, std::size_t index)
{
  const auto type = static_cast<QX1ItemId>(item.type.get());
  if(const auto* creature = findCreatureModel(type); creature != nullptr)
  {
    // without its own model the factory refuses the item
    const auto* own = world.findAnimatedModelForType(typeId(creature->model));
    if(own == nullptr)
      return;
    requireBones(*own, *creature, item, index);
    // Looked up only when the entry names another model.
    const auto* model = creature->otherModel.has_value() ? world.findAnimatedModelForType(typeId(*creature->otherModel))
                                                         : nullptr;
    // An optional other model is checked only when the level has it; a required one is checked
    // either way, so its absence throws.
    if(creature->otherModel.has_value() && (model != nullptr || creature->otherModelRequired))
    {
      const auto other = *creature->otherModel;
      if(model == nullptr)
        BOOST_THROW_EXCEPTION(
          MissingModel{"the level has no model for the item's " + std::string{creature->otherModelRole} + ", type " +
                       std::to_string(static_cast<int32_t>(other)) + " " + EnumUtil<QX1ItemId>::nameOf(other) +
                       " (item " + std::to_string(index) + " of type " + std::to_string(item.type.get()) + " " +
                       EnumUtil<QX1ItemId>::nameOf(type) + ")"});
      // The other model's bones are measured against the count in the other type's own entry, when
      // it has one.
      if(const auto* otherCreature = findCreatureModel(other); otherCreature != nullptr)
        requireBones(*model, *otherCreature, item, index);
    }
  }

  // The hatched creature is checked too, but only if the level has its model.
  if(const auto child = findHatchedCreature(item); child.has_value())
    if(const auto* creature = findCreatureModel(*child); creature != nullptr)
      requireBonesIfModel(world, *creature, item, index);
}

std::vector<QX1ItemId> findCreatureTypes(const FactoryWorld& world, const loader::file::Item& item)
{
  std::vector<QX1ItemId> types;
  const auto add = [&world, &types](QX1ItemId type)
  {
    const auto* creature = findCreatureModel(type);
    // Presence is tested with the model the creature is drawn with, so a walking mutant counts
    // when the level has the flying mutant's model.
    const auto model = creature != nullptr ? creature->model : type;
    // Non-creature types, types without a model, and repeats are dropped, so the result keeps the
    // order of first appearance.
    if(isCreatureType(type) && world.findAnimatedModelForType(typeId(model)) != nullptr &&
       std::find(types.begin(), types.end(), type) == types.end())
      types.emplace_back(type);
  };
  // First the item's own type, then the hatched one; each brings its other form right after it.
  for(const auto type : {std::optional{static_cast<QX1ItemId>(item.type.get())}, findHatchedCreature(item)})
  {
    if(!type.has_value())
      continue;
    add(*type);
    if(const auto other = findOtherForm(*type); other.has_value())
      add(*other);
  }
  return types;
}

void requirePosableStart(const FactoryWorld& world, const loader::file::Item& item, std::size_t index)
{
  const auto type = static_cast<QX1ItemId>(item.type.get());
  const auto* creature = findCreatureModel(type);
  const auto* model = world.findAnimatedModelForType(creature != nullptr ? typeId(creature->model) : item.type);
  if(model == nullptr || model->animations == nullptr)
    return;
  const auto& tables = world.getSkeletalModelWorld().getAnimationTables();
  if(tables.isPosable(*model->animations))
    return;
  // The animation's index is its pointer's distance from the start of the level's animation table.
  const auto animation = static_cast<std::size_t>(model->animations - tables.getAnimations().data());
  BOOST_THROW_EXCEPTION(std::runtime_error{"the keyframes of animation " + std::to_string(animation) + ", which item " +
                                           std::to_string(index) + " of type " + std::to_string(item.type.get()) +
                                           " starts in, do not lie whole in the pose data"});
}
} // namespace engine::objects
