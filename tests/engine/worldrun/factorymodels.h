// The models kit levels give the types of the object factory: an enemy's, and the bones of the others.
#pragma once

#include "engine/items_qx1.h"

#include <cstddef>
#include <cstdint>
#include <set>
#include <vector>

namespace worldtest
{
// Enemies turn their head bone and bite or shoot from their bones (up to 22), and die in animations up to number 22.
inline bool isFactoryEnemy(engine::QX1ItemId type)
{
  static const std::set<engine::QX1ItemId> enemies{engine::QX1ItemId::Wolf, engine::QX1ItemId::Bear,
    engine::QX1ItemId::Gorilla, engine::QX1ItemId::Bat, engine::QX1ItemId::LionMale, engine::QX1ItemId::LionFemale,
    engine::QX1ItemId::Panther, engine::QX1ItemId::Raptor, engine::QX1ItemId::TRex, engine::QX1ItemId::Dravik,
    engine::QX1ItemId::Tolvan, engine::QX1ItemId::SkateboardKid, engine::QX1ItemId::Cowboy, engine::QX1ItemId::Sarn,
    engine::QX1ItemId::FlyingMutant, engine::QX1ItemId::CentaurMutant, engine::QX1ItemId::Quessa,
    engine::QX1ItemId::TorsoBoss, engine::QX1ItemId::CrocodileOnLand, engine::QX1ItemId::CrocodileInWater,
    engine::QX1ItemId::RatOnLand, engine::QX1ItemId::RatInWater};
  return enemies.contains(type);
}

// The bones of the other models: the mummy hides parts 11 to 14, the doppelganger has the player's one bone.
inline std::size_t factoryObjectBoneCount(engine::QX1ItemId type)
{
  switch(type)
  {
  case engine::QX1ItemId::Mummy:
    return 15;
  case engine::QX1ItemId::Doppelganger:
    return 1;
  default:
    return 2;
  }
}

// The states of an enemy model's 23 animations.
inline std::vector<uint16_t> factoryEnemyStates()
{
  std::vector<uint16_t> states;
  for(uint16_t i = 0; i < 23; ++i)
    states.emplace_back(i % 13);
  return states;
}
} // namespace worldtest
