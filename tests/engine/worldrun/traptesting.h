// Kit levels for the traps and mechanisms: a room with the player and the objects of a test, built into a world with
// the engine's own object classes. Tests drive the objects' update and collide directly, so that the player's own
// tick does not run.
#pragma once

#include "engine/animationids.h"
#include "engine/collisioninfo.h"
#include "engine/items_qx1.h"
#include "engine/objects/veskobject.h"
#include "engine/veskstateids.h"
#include "loader/file/item.h"
#include "loader/file/level/level.h"
#include "support/testworld/scriptedrandom.h"
#include "worldtesting.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace worldtest
{
using engine::QX1ItemId;

// A room of 10 x 10 sectors at the origin, floor 0 and ceiling -4096, with a box, a camera and the player model;
// the player stands at sector (playerX, playerZ).
inline LevelBuilder trapLevel(int playerX = 2, int playerZ = 2)
{
  LevelBuilder b;
  const auto room = b.addRoom(0, 0, 10, 10, 0, -4096);
  (void)b.addBox(room, 1, 1, 8, 8);
  b.addCamera({{2048, -512, 2048}, 0, 0});
  addPlayerModel(b);
  b.addItem(0, room, playerX, playerZ);
  return b;
}

inline uint16_t itemType(QX1ItemId type)
{
  return static_cast<uint16_t>(type);
}

// A model of the type whose animations show the states, framesEach frames each, and lead to each other (a
// step past an animation's last frame takes no transition, so the default is long).
inline void addStateModel(LevelBuilder& b, QX1ItemId type, const std::vector<uint16_t>& states,
  uint16_t framesEach = 16, std::size_t bones = 1)
{
  b.addSimpleModel(itemType(type), bones, permissiveAnimations(states, bones, framesEach));
}

class TrapTest : public WorldTest
{
protected:
  engine::world::World& start(const LevelBuilder& builder)
  {
    standIn->factory.realObjects = true;
    return build(builder);
  }

  template <typename T> [[nodiscard]] ObjectHandle<T> object(std::size_t id) const
  {
    return objectOf<T>(*world, static_cast<uint16_t>(id));
  }

  [[nodiscard]] engine::objects::VeskObject& vesk() const
  {
    return dynamic_cast<engine::objects::VeskObject&>(world->getObjectManager().getVesk());
  }

  // What the player's collision step hands to the objects near it: radius 100, pushing and hit reactions on.
  [[nodiscard]] engine::CollisionInfo playerCollision() const
  {
    engine::CollisionInfo info;
    info.collisionRadius = core::Length{100};
    info.addPolicy(engine::CollisionInfo::PolicyFlags::EnableObjectPush);
    info.addPolicy(engine::CollisionInfo::PolicyFlags::EnableHitReaction);
    info.initialPosition = vesk().m_state.location.position;
    return info;
  }

  [[nodiscard]] std::size_t particleCount() const
  {
    return world->getObjectManager().getParticles().size();
  }

  // Fully activated, as a trigger without timeout leaves an object.
  static void trigger(engine::objects::Object& object)
  {
    object.m_state.activationState.activationSet.set();
  }
};

[[nodiscard]] inline core::GenericVec<core::Length> at(int32_t x, int32_t y, int32_t z)
{
  return {core::Length{x}, core::Length{y}, core::Length{z}};
}
} // namespace worldtest
