// Wall and underwater switches: the levers the player throws to drive the level's switch triggers.
#pragma once

#include "modelobject.h"

namespace engine::objects
{
// Two animation states, 0 and 1. The player's use sets the other state as goal and activates the switch; its
// animation ends with the command that sets trigger state 2, after which a switch trigger calls triggerSwitch
// (the model object's), which re-arms the switch or starts a timed return to state 1. Saves only the model-object
// keys: everything it remembers lives in its object state.
class Switch : public ModelObject
{
public:
  Switch(const std::string& name, const gsl_lite::not_null<ObjectWorld*>& world,
    const gsl_lite::not_null<const world::Room*>& room, const loader::file::Item& item,
    const gsl_lite::not_null<const world::SkeletalModelType*>& model);
  Switch(const gsl_lite::not_null<ObjectWorld*>& world, const Location& location);
  ~Switch() override;

  // Completes the activation set every tick, so only the timer and the inversion decide; when that test fails the
  // switch heads for state 1 with its timer at 0. Then one animation step.
  void update() override;
  // The player standing still in front of it with free hands and the action input held throws a ready switch
  // (trigger state 0): the player turns to the switch's heading and is in its pulling state within this tick.
  void collide(CollisionInfo& collisionInfo) override;

protected:
  // The player's hands become busy; the switch becomes active and takes its first step towards its goal.
  void throwSwitch();
};

// The variant used while diving; shares the wall switch's update. The diving player is first moved over several
// ticks to float in front of it, then pulls it down or up with the same pulling state.
class UnderwaterSwitch final : public Switch
{
public:
  using Switch::Switch;
  ~UnderwaterSwitch() override;

  void collide(CollisionInfo& collisionInfo) override;
};
} // namespace engine::objects
