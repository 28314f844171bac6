// One item of every type the object factory has an entry for, for kit levels that hold them all.
#pragma once

#include "engine/objects/objectfactory.h"
#include "factorymodels.h"
#include "traptesting.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <vector>

namespace worldtest
{
// Where addEveryFactoryObject puts its items: the n-th on sector (firstX + n % columns, firstZ + n / columns) of
// the room.
struct FactoryObjectGrid
{
  std::size_t room = 0;
  int firstX = 1;
  int firstZ = 1;
  int columns = 1;
};

// An item of every type of the factory table but the player's and the unsupported ones, each with the given item
// flags, and for each type the builder has nothing for yet a two-bone model of five states (an enemy's of 23 bones
// and 23 animations) or a sprite sequence as its kind needs. Returns the items' object ids by type.
inline std::map<QX1ItemId, std::size_t> addEveryFactoryObject(
  LevelBuilder& b, const FactoryObjectGrid& grid, uint16_t flags = 0)
{
  using engine::objects::FactoryKind;
  const auto addModel = [&b](QX1ItemId type, const std::vector<uint16_t>& states, std::size_t bones)
  {
    if(!b.hasModel(itemType(type)))
      addStateModel(b, type, states, 16, bones);
  };

  std::map<QX1ItemId, std::size_t> ids;
  int slot = 0;
  for(const auto& [type, factory] : engine::objects::getFactoryTable())
  {
    const auto kind = engine::objects::getFactoryKind(type);
    if(type == QX1ItemId::Vesk || kind == FactoryKind::Unsupported)
      continue;
    switch(*kind)
    {
    case FactoryKind::Sprite:
      if(!b.hasSpriteSequence(itemType(type)))
        b.addSpriteSequence(itemType(type), 2);
      break;
    case FactoryKind::Model:
      if(isFactoryEnemy(type))
      {
        addModel(type, factoryEnemyStates(), 23);
        // the kid's board plays the animations of the kid's
        if(type == QX1ItemId::SkateboardKid)
          addModel(QX1ItemId::Skateboard, factoryEnemyStates(), 2);
        break;
      }
      addModel(type, {0, 1, 2, 3, 4}, factoryObjectBoneCount(type));
      break;
    case FactoryKind::HiddenModel:
    case FactoryKind::WalkingMutant:
    case FactoryKind::Unsupported:
      addModel(type, {0, 1, 2, 3, 4}, 2);
      break;
    }
    ids[type] = b.addItem(
      itemType(type), grid.room, grid.firstX + slot % grid.columns, grid.firstZ + slot / grid.columns, 0, flags);
    ++slot;
  }
  if(ids.contains(QX1ItemId::WalkingMutant1))
    addModel(QX1ItemId::FlyingMutant, {0, 1, 2, 3, 4}, 2);
  return ids;
}
} // namespace worldtest
