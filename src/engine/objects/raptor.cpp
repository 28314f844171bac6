/*
 * Drives the raptor each tick. A dead raptor plays one of its death animations and makes no turn,
 * tilt or head movement. A living one perceives the player and turns, then chooseStates picks its
 * next animation state from the current one, sets the body tilt and lands attacks. finishUpdate
 * then applies the turn, tilt and head angle through the head bone. chooseStates takes the turn
 * already made this tick, so perception must come before it.
 */
#include "raptor.h"
#include "animstate.h"

#include "creaturemodels.h"
#include "engine/creatureai.h"
#include "util/helpers.h"

#include <algorithm>

namespace engine::objects
{
using namespace core::literals;

namespace
{
// Squared distances of the raptor's attacks.
constexpr int32_t CloseRange = 680 * 680;
// Compared directly with info.distance, so that distance is squared as well: a player 1000 units
// away gives 1000000, beyond CloseRange (462400) but inside LeapRange (2359296), so a standing
// raptor leaps.
constexpr int32_t LeapRange = 1536 * 1536;
static_assert(CloseRange == 462400 && LeapRange == 0x240000);
constexpr std::size_t HeadBone = 20;
constexpr std::size_t JawBone = 22;
// the world refuses a level whose model lacks them
static_assert(std::max(HeadBone, JawBone) < getCreatureBones(QX1ItemId::Raptor));
const core::GenericVec<core::Length> JawOffset{0_len, 66_len, 318_len};
// the first of the model's two death animations
constexpr std::size_t FirstDeathAnimation = 9;

} // namespace

void Raptor::update()
{
  beginUpdate();
  if(m_state.health <= core::Health{0})
  {
    // Perception is skipped when dead, and finishUpdate gets zero turn, tilt and head angle.
    startOneOfDeaths(FirstDeathAnimation, 2, toAnimState(RaptorState::Death));
    finishUpdate(0_deg, 0_deg, 0_deg, HeadBone);
    return;
  }

  const auto [info, headTarget, turn] = perceiveAndTurn(true);
  auto tilt = 0_deg;
  chooseStates(info, turn, tilt);
  finishUpdate(turn, tilt, headTarget, HeadBone);
}

void Raptor::chooseStates(const ai::AiInfo& info, core::Angle turn, core::Angle& tilt)
{
  using ai::Mood;
  auto& creatureInfo = *m_creatureInfo;
  const auto mood = creatureInfo.mood;
  const auto noRequired = core::AnimStateId{uint16_t{0}};
  const auto setGoal = [this](RaptorState goal) { m_state.goalAnimState = toAnimState(goal); };
  const auto roar = [this]
  {
    m_state.goalAnimState = toAnimState(RaptorState::Stand);
    m_state.requiredAnimState = toAnimState(RaptorState::Roar);
  };
  const auto setTurnSpeed = [&creatureInfo](core::Angle perFrame)
  { creatureInfo.maxTurnSpeed = core::RotationSpeed{perFrame.get()}; };
  const bool touching = touched(TouchMask);
  const auto attack = [this](RaptorState followUp) { bite(JawBone, JawOffset, AttackDamage, toAnimState(followUp)); };
  // An attack lands only while a touch is registered and no required state is pending.
  const bool canAttack = m_state.requiredAnimState == noRequired && touching;

  switch(static_cast<RaptorState>(m_state.currentAnimState.get()))
  {
  case RaptorState::Stand:
    // A pending required state, such as a queued roar, becomes the goal ahead of every attack
    // choice.
    if(m_state.requiredAnimState != noRequired)
      m_state.goalAnimState = m_state.requiredAnimState;
    else if(touching)
      setGoal(RaptorState::CloseAttack);
    else if(info.bite && info.distance < CloseRange)
      setGoal(RaptorState::CloseAttack);
    else if(info.bite && info.distance < LeapRange)
      setGoal(RaptorState::Leap);
    else
      setGoal(mood == Mood::Bored ? RaptorState::Walk : RaptorState::Run);
    break;
  case RaptorState::Walk:
    // Each moving state sets the turn speed again every tick: slow when walking, fast when
    // running.
    setTurnSpeed(1_deg);
    if(mood != Mood::Bored)
      setGoal(RaptorState::Stand);
    else if(info.ahead && util::chance(0x100))
      roar();
    break;
  case RaptorState::Run:
    setTurnSpeed(4_deg);
    // Running and the three attack states lean into the turn by tilting as far as they turn.
    tilt = turn;
    if(touching)
      setGoal(RaptorState::Stand);
    else if(info.bite && info.distance < LeapRange)
    {
      // a stop ordered in an earlier tick stands
      if(m_state.goalAnimState == toAnimState(RaptorState::Run))
        setGoal(util::chance(0x2000) ? RaptorState::Stand : RaptorState::RunningAttack);
    }
    else if(info.ahead && mood != Mood::Escape && util::chance(0x100))
      roar();
    else if(mood == Mood::Bored)
      setGoal(RaptorState::Stand);
    break;
  case RaptorState::Leap:
    tilt = turn;
    // The leap and the running attack hit only a player ahead, but the close attack hits on touch
    // alone.
    if(canAttack && info.ahead)
      attack(RaptorState::Stand);
    break;
  case RaptorState::RunningAttack:
    tilt = turn;
    if(canAttack && info.ahead)
      attack(RaptorState::Run);
    break;
  case RaptorState::CloseAttack:
    tilt = turn;
    if(canAttack)
      attack(RaptorState::Stand);
    break;
  case RaptorState::Death:
  case RaptorState::Roar:
    break;
  }
}
} // namespace engine::objects
