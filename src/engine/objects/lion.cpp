/*
 * Runs the AI of the male lion, the female lion and the panther each tick. After beginUpdate, a
 * creature at zero health or less starts one of its model's death animations. Otherwise it
 * perceives, turns, chooses states and finishes the tick with its head tracking on HeadBone.
 * chooseStates works per current state: Stand picks the next goal from mood and view, Walk and Run
 * set the turn speed and may roar, and Lunge and Bite deal damage on touch. requiredAnimState is
 * the guard against hitting twice.
 */
#include "lion.h"
#include "animstate.h"

#include "creaturemodels.h"
#include "engine/creatureai.h"
#include "engine/items_qx1.h"
#include "util/helpers.h"

#include <algorithm>

namespace engine::objects
{
using namespace core::literals;

namespace
{
// Squared distance within which a standing lion lunges (one sector).
constexpr int32_t LungeRange = 1024 * 1024;
// HeadBone is the bone that turns toward the head target; JawBone and JawOffset place the bite.
constexpr std::size_t HeadBone = 20;
constexpr std::size_t JawBone = 21;
// the world refuses a level whose model lacks them
static_assert(std::max(HeadBone, JawBone) < getCreatureBones(QX1ItemId::LionMale));
// Each model has to reach past both bones.
static_assert(std::max(HeadBone, JawBone) < getCreatureBones(QX1ItemId::LionFemale));
static_assert(std::max(HeadBone, JawBone) < getCreatureBones(QX1ItemId::Panther));
const core::GenericVec<core::Length> JawOffset{-2_len, -10_len, 132_len};
// the first of the two death animations of each model
constexpr std::size_t PantherDeathAnimation = 4;
constexpr std::size_t LionDeathAnimation = 7;

} // namespace

void Lion::update()
{
  beginUpdate();
  if(m_state.health <= core::Health{0})
  {
    // The panther starts from animation 4 and both lions from 7; the 2 passed along is the count
    // of death animations.
    const auto first = m_state.type == core::TypeId{static_cast<uint16_t>(QX1ItemId::Panther)} ? PantherDeathAnimation
                                                                                              : LionDeathAnimation;
    startOneOfDeaths(first, 2, toAnimState(LionState::Death));
    finishUpdate(0_deg, 0_deg, 0_deg, HeadBone);
    return;
  }

  const auto [info, headTarget, turn] = perceiveAndTurn(true);
  auto tilt = 0_deg;
  // tilt stays zero unless the state is Run.
  chooseStates(info, turn, tilt);
  finishUpdate(turn, tilt, headTarget, HeadBone);
}

void Lion::chooseStates(const ai::AiInfo& info, core::Angle turn, core::Angle& tilt)
{
  using ai::Mood;
  auto& creatureInfo = *m_creatureInfo;
  const auto mood = creatureInfo.mood;
  // A required state of 0 means that none is pending.
  const auto noRequired = core::AnimStateId{uint16_t{0}};
  const auto setGoal = [this](LionState goal) { m_state.goalAnimState = toAnimState(goal); };
  const auto roarByChance = [this]
  {
    // A roar goes through Stand: the goal is Stand and the required state is Roar.
    if(!util::chance(0x80))
      return;
    m_state.goalAnimState = toAnimState(LionState::Stand);
    m_state.requiredAnimState = toAnimState(LionState::Roar);
  };
  const auto setTurnSpeed = [&creatureInfo](core::Angle perFrame)
  { creatureInfo.maxTurnSpeed = core::RotationSpeed{perFrame.get()}; };
  const bool touching = touched(TouchMask);

  switch(static_cast<LionState>(m_state.currentAnimState.get()))
  {
  case LionState::Stand:
    // A pending required state, such as a Roar set while walking or running, wins over every other
    // choice.
    if(m_state.requiredAnimState != noRequired)
      m_state.goalAnimState = m_state.requiredAnimState;
    else if(mood == Mood::Bored)
      setGoal(LionState::Walk);
    else if(!info.ahead)
      setGoal(LionState::Run);
    else if(touching)
      setGoal(LionState::Bite);
    else if(info.distance < LungeRange)
      setGoal(LionState::Lunge);
    else
      setGoal(LionState::Run);
    break;
  case LionState::Walk:
    setTurnSpeed(2_deg);
    if(mood != Mood::Bored)
      setGoal(LionState::Stand);
    else
      roarByChance();
    break;
  case LionState::Run:
    // A running lion leans into the turn, so the tilt equals this tick's turn.
    tilt = turn;
    setTurnSpeed(5_deg);
    if(mood == Mood::Bored)
      setGoal(LionState::Stand);
    else if(info.ahead && (info.distance < LungeRange || touching))
      setGoal(LionState::Stand);
    else if(mood != Mood::Escape)
      roarByChance();
    break;
  case LionState::Lunge:
    if(m_state.requiredAnimState == noRequired && touching)
    {
      // Requiring Stand marks the hit as dealt, so a lunge hurts once even while the touch lasts.
      hitVesk(LungeDamage);
      m_state.requiredAnimState = toAnimState(LionState::Stand);
    }
    break;
  case LionState::Bite:
    if(m_state.requiredAnimState == noRequired && touching)
      bite(JawBone, JawOffset, BiteDamage, toAnimState(LionState::Stand));
    break;
  case LionState::Death:
  case LionState::Roar:
    break;
  }
}
} // namespace engine::objects
