// A boulder that rolls along its facing once triggered, crushes the player it rolls over and returns to its start
// when its trigger goes off.
#pragma once

#include "engine/world/location.h"
#include "modelobject.h"

namespace engine::objects
{
// Trigger state Active while rolling, Deactivated once stopped by a step or wall 512 ahead. The start is not saved:
// a boulder restored from a savegame starts where it was saved.
class Boulder final : public ModelObject
{
public:
  Boulder(const std::string& name, const gsl_lite::not_null<ObjectWorld*>& world,
    const gsl_lite::not_null<const world::Room*>& room, const loader::file::Item& item,
    const gsl_lite::not_null<const world::SkeletalModelType*>& model);
  Boulder(const gsl_lite::not_null<ObjectWorld*>& world, const Location& location);
  ~Boulder() override;

  void update() override;
  void collide(CollisionInfo& collisionInfo) override;
  void deserialize(const serialization::Deserializer<ObjectWorld>& ser) override;

private:
  void roll();
  void hitFallingVesk(CollisionInfo& collisionInfo);
  void crushVesk();

  Location m_startLocation;
};
} // namespace engine::objects
