/*
 * Implements wall and underwater switches. Each collide checks whether the player may use the
 * switch, then sets the player's heading or moves the player into place. It puts the player into a
 * pull state, gives the switch its opposite state as goal and calls throwSwitch, which marks the
 * switch active and activates it. Each update then steps the animation. Once the activation timer
 * test fails, update sends the switch to state 1 with its timer at 0. The underwater variant
 * replaces only collide.
 */
#include "switch.h"

#include "engine/interactionlimits.h"
#include "engine/skeletalmodelnode.h"
#include "levelobjecthelpers.h"
#include "veskinteraction.h"
#include "veskobject.h"

namespace engine::objects
{
namespace
{
constexpr core::AnimStateId Down{uint16_t{0}};
constexpr core::AnimStateId Up{uint16_t{1}};

// The limits are built once, on first call, and every underwater switch shares them. The box spans
// ±1024 on x and y, but on z only from -1024 to 512.
const InteractionLimits& getUnderwaterLimits()
{
  // 80 degrees either way on every axis
  static const InteractionLimits limits{
    {{core::Length{-1024}, core::Length{1024}}, {core::Length{-1024}, core::Length{1024}},
      {core::Length{-1024}, core::Length{512}}},
    {core::Angle{static_cast<int32_t>(0xC71D0000u)}, core::Angle{static_cast<int32_t>(0xC71D0000u)},
      core::Angle{static_cast<int32_t>(0xC71D0000u)}},
    {core::Angle{0x38E30000}, core::Angle{0x38E30000}, core::Angle{0x38E30000}}};
  return limits;
}

// Where the diving player floats while it pulls, in the switch's frame.
const core::GenericVec<core::Length> UnderwaterPoseOffset{core::Length{0}, core::Length{0}, core::Length{108}};
} // namespace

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
    m_state.goalAnimState = Up;
    m_state.timer = core::Frame{0};
  }
  stepAnimation();
}

void Switch::collide(CollisionInfo& /*collisionInfo*/)
{
  auto& vesk = getVeskObject(getLevel(getWorld()));
  if(!isActionHeld(vesk) || !isReadyToUse(vesk) || m_state.triggerState != TriggerState::Inactive ||
     !getWallFixtureLimits().canInteract(m_state, vesk.m_state))
    return;

  // The heading is copied before the state check, so the player is turned even when the switch is
  // between states and the pull is refused.
  vesk.m_state.rotation.y = m_state.rotation.y;
  core::AnimStateId goal;
  VeskStateId pull;
  // Only the two resting states take a pull: Up is pulled down and Down is pulled up.
  if(m_state.currentAnimState == Up)
  {
    pull = VeskStateId::SwitchDown;
    goal = Down;
  }
  else if(m_state.currentAnimState == Down)
  {
    pull = VeskStateId::SwitchUp;
    goal = Up;
  }
  else
  {
    return;
  }

  // If the player cannot enter the pull state, the switch's goal and trigger state stay unchanged,
  // so a later collision can try again.
  if(!animateVeskIntoState(vesk, pull, VeskStateId::Stop, getSkeleton()->getName()))
    return;
  vesk.m_state.goalAnimState = toAnimState(VeskStateId::Stop);
  m_state.goalAnimState = goal;
  throwSwitch();
}

void Switch::throwSwitch()
{
  getVeskObject(getLevel(getWorld())).handStatus = HandStatus::Grabbing;
  m_state.triggerState = TriggerState::Active;
  activate();
  stepAnimation();
}

UnderwaterSwitch::~UnderwaterSwitch() = default;

void UnderwaterSwitch::collide(CollisionInfo& /*collisionInfo*/)
{
  auto& vesk = getVeskObject(getLevel(getWorld()));
  if(!isActionHeld(vesk) || m_state.triggerState != TriggerState::Inactive ||
     vesk.underwaterState != UnderwaterState::Diving ||
     vesk.m_state.currentAnimState != toAnimState(VeskStateId::UnderwaterStop) ||
     !getUnderwaterLimits().canInteract(m_state, vesk.m_state) ||
     (m_state.currentAnimState != Down && m_state.currentAnimState != Up))
    return;

  // the pull starts once the player floats at the switch; the next ticks' collisions go on approaching
  if(!vesk.approachObjectPose(UnderwaterPoseOffset, *this))
    return;

  // Vertical speed is cleared so that no leftover sinking or rising carries into the pull.
  vesk.m_state.fallspeed = core::Speed{0};
  if(!animateVeskIntoState(vesk, VeskStateId::SwitchDown, VeskStateId::UnderwaterStop, getSkeleton()->getName()))
    return;
  vesk.m_state.goalAnimState = toAnimState(VeskStateId::UnderwaterStop);
  // Both directions use the SwitchDown pull state here. The earlier check has already limited the
  // current state to 0 or 1, so the goal is always the other one.
  m_state.goalAnimState = m_state.currentAnimState == Up ? Down : Up;
  throwSwitch();
}
} // namespace engine::objects
