/*
 * Scenery whose animation follows its trigger through followTriggerWithAnimation, while collide
 * keeps it solid for the player; neither method holds any state of its own.
 */
#include "barricade.h"

#include "animating.h"

namespace engine::objects
{
Barricade::Barricade(const std::string& name, const gsl_lite::not_null<ObjectWorld*>& world,
  const gsl_lite::not_null<const world::Room*>& room, const loader::file::Item& item,
  const gsl_lite::not_null<const world::SkeletalModelType*>& model)
    : ModelObject{name, world, room, item, true, model, false}
{
}

Barricade::Barricade(const gsl_lite::not_null<ObjectWorld*>& world, const Location& location)
    : ModelObject{world, location}
{
}

Barricade::~Barricade() = default;

void Barricade::update()
{
  followTriggerWithAnimation(*this);
}

void Barricade::collide(CollisionInfo& collisionInfo)
{
  collideWithVesk(collisionInfo, true);
}
} // namespace engine::objects
