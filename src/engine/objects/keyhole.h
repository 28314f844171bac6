// Key holes: the receptacles the player puts a key into to open the way on.
#pragma once

#include "modelobject.h"

namespace engine::objects
{
// Keyhole1 to Keyhole4 take Key1 to Key4. The player standing still in front of it with free hands and the action
// input held inserts one key from the inventory (trigger state 1); the level's key trigger then marks it used
// (trigger state 2) and it ignores the player from then on. Without the key, or while invisible, the player says
// no. Has no update function; saves only the model-object keys.
class KeyHole final : public ModelObject
{
public:
  KeyHole(const std::string& name, const gsl_lite::not_null<ObjectWorld*>& world,
    const gsl_lite::not_null<const world::Room*>& room, const loader::file::Item& item,
    const gsl_lite::not_null<const world::SkeletalModelType*>& model);
  KeyHole(const gsl_lite::not_null<ObjectWorld*>& world, const Location& location);
  ~KeyHole() override;

  void update() override;
  void collide(CollisionInfo& collisionInfo) override;
};
} // namespace engine::objects
