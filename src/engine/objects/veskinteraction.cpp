/*
 * Helpers for objects the player uses while standing at them, such as wall switches and key or
 * puzzle holes. They provide the shared standing limits, checks on the action input and on whether
 * the player is ready, and a way to step the player's animation into a use state within the same
 * tick. insertIntoHole builds on animateVeskIntoState and on the player's alignment: it takes the
 * item, moves the player into place and animates the insertion. startAlternativeVeskAnimation lets
 * a use play an animation that belongs to the alternative player model.
 */
#include "veskinteraction.h"

#include "core/logging.h"
#include "engine/objectmanager.h"
#include "engine/player.h"
#include "engine/skeletalmodelnode.h"
#include "engine/skeletalmodelworld.h"
#include "engine/world/animation.h"
#include "engine/world/animationchecks.h"
#include "engine/world/skeletalmodeltype.h"
#include "hid/inputhandler.h"
#include "objectworld.h"
#include "veskobject.h"

namespace engine::objects
{
namespace
{
// Frames beyond the current animation's that a use may take to reach its state.
constexpr int32_t FrameMargin = 256;
} // namespace

// The limits are a function-local static, so they are built on the first call and every later call
// returns the same object.
const InteractionLimits& getWallFixtureLimits()
{
  static const InteractionLimits limits{{{core::Length{-200}, core::Length{200}}, {core::Length{0}, core::Length{0}},
                                          {core::Length{312}, core::Length{512}}},
    {core::Angle{static_cast<int32_t>(0xF8E40000u)}, core::Angle{static_cast<int32_t>(0xEAAB0000u)},
      core::Angle{static_cast<int32_t>(0xF8E40000u)}},
    {core::Angle{0x071C0000}, core::Angle{0x15550000}, core::Angle{0x071C0000}}};
  return limits;
}

bool isActionHeld(const VeskObject& vesk)
{
  return vesk.getInputHandler().hasAction(hid::Action::Action);
}

bool isReadyToUse(VeskObject& vesk)
{
  return vesk.handStatus == HandStatus::None && !vesk.m_state.falling &&
         vesk.m_state.currentAnimState == toAnimState(VeskStateId::Stop);
}

bool animateVeskIntoState(VeskObject& vesk, VeskStateId state, VeskStateId restState, const std::string& userName)
{
  const auto* anim = vesk.getSkeleton()->getAnim();
  gsl_Expects(anim != nullptr);
  // Example: if the current animation runs from frame 10 to 29, the limit is 20 + 256 = 276 steps
  // before the use is given up.
  const auto limit = (anim->lastFrame - anim->firstFrame).get() + 1 + FrameMargin;
  for(int32_t frames = 0; vesk.m_state.currentAnimState != toAnimState(state); ++frames)
  {
    if(frames >= limit)
    {
      BOOST_LOG_TRIVIAL(warning) << userName << ": the player's animations do not lead to state "
                                 << EnumUtil<VeskStateId>::toString(state) << " within " << limit
                                 << " frames; the use is abandoned";
      vesk.m_state.goalAnimState = toAnimState(restState);
      return false;
    }
    // The goal is set again before every step, so each step heads for state whatever goal the
    // previous step's commands left behind.
    vesk.m_state.goalAnimState = toAnimState(state);
    vesk.handleAnimCommands();
  }
  return true;
}

void insertIntoHole(VeskObject& vesk, ModelObject& hole, const std::optional<QX1ItemId>& item,
  const core::GenericVec<core::Length>& offset, VeskStateId insertState)
{
  auto& inventory = vesk.getPlayerRecord().getInventory();
  // tryTake is evaluated last, so the inventory is touched only when the hole is visible and an
  // item is named; a refused use takes nothing.
  if(hole.m_state.triggerState == TriggerState::Invisible || !item.has_value() || !inventory.tryTake(*item))
  {
    vesk.playSoundEffect(QX1SoundEffect::VeskNo);
    return;
  }

  vesk.alignForInteraction(offset, hole.m_state);
  // The hole's skeleton name is used in the warning to say which object was being used.
  if(!animateVeskIntoState(vesk, insertState, VeskStateId::Stop, hole.getSkeleton()->getName()))
  {
    // the item never went in
    (void)inventory.put(core::TypeId{static_cast<uint16_t>(*item)}, nullptr);
    return;
  }
  vesk.m_state.goalAnimState = toAnimState(VeskStateId::Stop);
  vesk.handStatus = HandStatus::Grabbing;
  hole.m_state.triggerState = TriggerState::Active;
}

void startAlternativeVeskAnimation(VeskObject& vesk, std::size_t index, VeskStateId state)
{
  const auto* model = vesk.getWorld().getSkeletalModelWorld().findAnimatedModelForType(
    core::TypeId{static_cast<uint16_t>(QX1ItemId::AlternativeVesk)});
  gsl_Expects(model != nullptr);
  vesk.getSkeleton()->setAnimationOptionalFrame(gsl_lite::make_not_null(&engine::world::getModelAnimation(
    vesk.getWorld().getSkeletalModelWorld().getAnimationTables(), model->animations, model->type, index)));
  // Current and goal state are set to the same value, so the player stays in state until a handler
  // sets a new goal.
  vesk.m_state.currentAnimState = toAnimState(state);
  vesk.m_state.goalAnimState = toAnimState(state);
}
} // namespace engine::objects
