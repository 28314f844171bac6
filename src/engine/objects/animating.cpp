/*
 * Scenery whose whole update is followTriggerWithAnimation: the goal state from the activation
 * test, one animation step, then the room of the new position.
 */
#include "animating.h"

namespace engine::objects
{
void followTriggerWithAnimation(ModelObject& object)
{
  auto& state = object.m_state;
  state.goalAnimState = core::AnimStateId{static_cast<uint16_t>(state.updateActivationTimer() ? 1 : 0)};
  object.stepAnimation();
  (void)state.location.resolveSector();
  object.setCurrentRoom(state.location.room);
}

Animating::Animating(const std::string& name, const gsl_lite::not_null<ObjectWorld*>& world,
  const gsl_lite::not_null<const world::Room*>& room, const loader::file::Item& item,
  const gsl_lite::not_null<const world::SkeletalModelType*>& model)
    : ModelObject{name, world, room, item, true, model, true}
{
}

Animating::Animating(const gsl_lite::not_null<ObjectWorld*>& world, const Location& location)
    : ModelObject{world, location}
{
}

Animating::~Animating() = default;

void Animating::update()
{
  followTriggerWithAnimation(*this);
}
} // namespace engine::objects
