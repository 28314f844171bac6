#include "switch.h"

namespace engine::objects
{
Switch::Switch(const std::string& name, const gsl_lite::not_null<ObjectWorld*>& world,
  const gsl_lite::not_null<const world::Room*>& room, const loader::file::Item& item,
  const gsl_lite::not_null<const world::SkeletalModelType*>& model)
    : ModelObject{name, world, room, item, true, model, false}
{
}

Switch::Switch(const gsl_lite::not_null<ObjectWorld*>& world, const Location& location) : ModelObject{world, location}
{
}

Switch::~Switch() = default;

void Switch::update()
{
  m_state.activationState.activationSet.set();
  if(!m_state.updateActivationTimer())
  {
    m_state.goalAnimState = core::AnimStateId{uint16_t{1}};
    m_state.timer = core::Frame{0};
  }
  stepAnimation();
}

UnderwaterSwitch::~UnderwaterSwitch() = default;
} // namespace engine::objects
