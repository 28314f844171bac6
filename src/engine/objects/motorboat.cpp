/*
 * Each update moves the goal animation state one step ahead of the current state, 1 to 2 and 2 to
 * 3, and kills the boat once it is in state 3. Every other state only animates.
 */
#include "motorboat.h"

namespace engine::objects
{
Motorboat::Motorboat(const std::string& name, const gsl_lite::not_null<ObjectWorld*>& world,
  const gsl_lite::not_null<const world::Room*>& room, const loader::file::Item& item,
  const gsl_lite::not_null<const world::SkeletalModelType*>& model)
    : ModelObject{name, world, room, item, true, model, false}
{
}

Motorboat::Motorboat(const gsl_lite::not_null<ObjectWorld*>& world, const Location& location)
    : ModelObject{world, location}
{
}

Motorboat::~Motorboat() = default;

void Motorboat::update()
{
  switch(m_state.currentAnimState.get())
  {
  case 1:
    m_state.goalAnimState = core::AnimStateId{uint16_t{2}};
    break;
  case 2:
    m_state.goalAnimState = core::AnimStateId{uint16_t{3}};
    break;
  case 3:
    // stepAnimation still runs after the kill in this same tick.
    kill();
    break;
  default:
    break;
  }
  stepAnimation();
}
} // namespace engine::objects
