/*
 * Drives the wolf's animation-state machine once per tick. update either starts a death animation
 * once health is gone, or perceives and turns; chooseStates then picks goal and required states
 * from the current state, the mood and the view, and finishUpdate ends the tick with turn, tilt
 * and head target. A required state is a follow-up queued behind the goal, and Stand and Ready
 * promote it when reached, chaining for example Run to Ready to Stalk.
 */
#include "wolf.h"
#include "animstate.h"

#include "core/logging.h"
#include "creaturemodels.h"
#include "engine/creatureai.h"
#include "engine/particle.h"
#include "engine/skeletalmodelnode.h"
#include "engine/world/animation.h"
#include "engine/world/skeletalmodeltype.h"
#include "util/helpers.h"

#include <algorithm>

namespace engine::objects
{
using namespace core::literals;

namespace
{
// Squared distances of the wolf's decisions.
constexpr int32_t BiteRange = 345 * 345;
// This is a float because info.distance is cast to float before comparing. 1536² = 2359296, while
// CloseLeapRange is half that, 1179648.
constexpr float LeapRange = 1536.0f * 1536.0f;
constexpr int32_t CloseLeapRange = 1536 * 1536 / 2;
// 3072² = 9437184. Beyond it a stalking wolf breaks into a run; within it a running wolf slows
// through Ready into Stalk.
constexpr int32_t StalkRange = 3072 * 3072;
// the first of the model's three death animations
constexpr std::size_t FirstDeathAnimation = 20;
constexpr std::size_t HeadBone = 3;
constexpr std::size_t JawBone = 6;
// the world refuses a level whose model lacks them
static_assert(std::max(HeadBone, JawBone) < getCreatureBones(QX1ItemId::Wolf));
const core::GenericVec<core::Length> JawOffset{0_len, -14_len, 174_len};
// where a new wolf's animation starts, in the level's frame numbering
constexpr core::Frame StartFrame{96};

} // namespace

Wolf::Wolf(const std::string& name, const gsl_lite::not_null<ObjectWorld*>& world,
  const gsl_lite::not_null<const world::Room*>& room, const loader::file::Item& item,
  const gsl_lite::not_null<const world::SkeletalModelType*>& model)
    : AIAgent{name, world, room, item, model}
{
  // A level whose first wolf animation does not hold that frame keeps the animation's own start, where the pose
  // can be computed.
  const auto& skeleton = getSkeleton();
  const auto* animation = skeleton->getAnim();
  if(animation->firstFrame <= StartFrame && StartFrame <= animation->lastFrame)
    skeleton->setAnimationOptionalFrame(gsl_lite::make_not_null(animation), StartFrame);
  else
    BOOST_LOG_TRIVIAL(warning) << name << " cannot start at frame " << StartFrame.get() << " of its animation";
  skeleton->computePose(true);
}

Wolf::Wolf(const gsl_lite::not_null<ObjectWorld*>& world, const Location& location)
    : AIAgent{world, location}
{
}

void Wolf::update()
{
  beginUpdate();
  if(m_state.health <= core::Health{0})
  {
    startOneOfDeaths(FirstDeathAnimation, 3, toAnimState(WolfState::Death));
    // A dead wolf hands zero turn, tilt and head target to finishUpdate.
    finishUpdate(0_deg, 0_deg, 0_deg, HeadBone);
    return;
  }

  auto [info, headTarget, turn] = perceiveAndTurn(false);
  // Only Run and RunningAttack change tilt, setting it to this tick's turn.
  auto tilt = 0_deg;
  chooseStates(info, turn, tilt, headTarget);
  finishUpdate(turn, tilt, headTarget, HeadBone);
}

void Wolf::chooseStates(const ai::AiInfo& info, core::Angle turn, core::Angle& tilt, core::Angle& headTarget)
{
  using ai::Mood;
  auto& creatureInfo = *m_creatureInfo;
  const auto mood = creatureInfo.mood;
  const auto setGoal = [this](WolfState goal) { m_state.goalAnimState = toAnimState(goal); };
  const auto setGoalRequired = [this](WolfState goal, WolfState required)
  {
    m_state.goalAnimState = toAnimState(goal);
    m_state.requiredAnimState = toAnimState(required);
  };
  // Promotes a pending required state to the goal, clears it and reports whether there was one. Id
  // 0 is treated as none.
  const auto passOnRequired = [this]
  {
    if(m_state.requiredAnimState == core::AnimStateId{uint16_t{0}})
      return false;
    m_state.goalAnimState = m_state.requiredAnimState;
    m_state.requiredAnimState = core::AnimStateId{uint16_t{0}};
    return true;
  };
  const auto noRequired = core::AnimStateId{uint16_t{0}};
  const auto setTurnSpeed = [&creatureInfo](core::Angle perFrame)
  { creatureInfo.maxTurnSpeed = core::RotationSpeed{perFrame.get()}; };
  // |enemyFacing| <= 90 degrees, with -180 degrees counting as more
  const bool facingWolf = info.enemyFacing >= -90_deg && info.enemyFacing <= 90_deg;
  // Needs both a squared distance below 119025 (345²) and the perception's bite flag.
  const bool inBiteRange = info.distance < BiteRange && info.bite;

  // A current state outside WolfState matches no case and leaves the goal and required states as
  // they were.
  switch(static_cast<WolfState>(m_state.currentAnimState.get()))
  {
  case WolfState::Stand:
    if(!passOnRequired())
      setGoal(WolfState::Walk);
    break;
  case WolfState::Walk:
    setTurnSpeed(2_deg);
    // Any mood but Bored goes straight to stalking and drops a queued state. A bored wolf, when
    // util::chance(32) holds, stands and then rests.
    if(mood != Mood::Bored)
    {
      m_state.goalAnimState = toAnimState(WolfState::Stalk);
      m_state.requiredAnimState = noRequired;
    }
    else if(util::chance(32))
    {
      setGoalRequired(WolfState::Stand, WolfState::Rest);
    }
    break;
  case WolfState::Run:
    setTurnSpeed(5_deg);
    tilt = turn;
    if(info.ahead && static_cast<float>(info.distance) < LeapRange)
    {
      // At squared distance 1000000 the wolf leaps whatever enemyFacing is. At 2000000 it leaps
      // only with enemyFacing within ±90 degrees; otherwise it slows through Ready into Stalk.
      if(info.distance <= CloseLeapRange || facingWolf)
      {
        m_state.goalAnimState = toAnimState(WolfState::RunningAttack);
        m_state.requiredAnimState = noRequired;
      }
      else
      {
        setGoalRequired(WolfState::Ready, WolfState::Stalk);
      }
    }
    else if(mood == Mood::Stalk)
    {
    }
    else if(info.distance < StalkRange)
    {
      // Reached only when the wolf is outside leap range or the player is not ahead, and the mood
      // is not Stalk. A Stalk mood keeps the wolf running with its goal untouched.
      setGoalRequired(WolfState::Ready, WolfState::Stalk);
    }
    else if(mood == Mood::Bored)
    {
      setGoal(WolfState::Ready);
    }
    break;
  case WolfState::Stalk:
    setTurnSpeed(2_deg);
    if(mood == Mood::Escape)
      setGoal(WolfState::Run);
    else if(inBiteRange)
      setGoal(WolfState::Bite);
    else if(info.distance > StalkRange)
      setGoal(WolfState::Run);
    else if(mood == Mood::Attack)
    {
      // An attacking wolf keeps stalking only while the player is ahead, within leap range, and
      // enemyFacing lies outside the open range -90..90. These bounds are strict, unlike
      // facingWolf, so exactly 90 degrees keeps the wolf stalking here yet lets Run leap.
      if(!info.ahead || static_cast<float>(info.distance) > LeapRange || (info.enemyFacing > -90_deg && info.enemyFacing < 90_deg))
        setGoal(WolfState::Run);
    }
    else if(util::chance(384))
      setGoalRequired(WolfState::Ready, WolfState::Pause);
    else if(mood == Mood::Bored)
      setGoal(WolfState::Ready);
    break;
  case WolfState::RunningAttack:
    tilt = turn;
    // The leap hurts only while no required state is queued and a sphere in TouchMask touches. The
    // goal returns to Run either way.
    if(m_state.requiredAnimState == noRequired && touched(TouchMask))
      bite(JawBone, JawOffset, LeapDamage, toAnimState(WolfState::Run));
    setGoal(WolfState::Run);
    break;
  case WolfState::Rest:
    headTarget = 0_deg;
    // Escaping or a reachable player both make the wolf stand up into Ready. An unreachable player
    // gets it walking again only when util::chance(32) holds.
    if(mood == Mood::Escape)
      setGoalRequired(WolfState::Stand, WolfState::Ready);
    else if(!info.isReachable())
    {
      if(util::chance(32))
        setGoalRequired(WolfState::Stand, WolfState::Walk);
    }
    else
      setGoalRequired(WolfState::Stand, WolfState::Ready);
    break;
  case WolfState::Ready:
    // A queued state, such as Stalk from Run or Pause from Stalk, takes precedence over the mood.
    if(passOnRequired())
      break;
    if(mood == Mood::Escape)
      setGoal(WolfState::Run);
    else if(inBiteRange)
      setGoal(WolfState::Bite);
    else if(mood == Mood::Stalk)
      setGoal(WolfState::Stalk);
    else if(mood == Mood::Attack)
      setGoal(WolfState::Run);
    else
      setGoal(WolfState::Stand);
    break;
  case WolfState::Bite:
    // Unlike the leap, the bite also needs the player ahead, and no goal is set in this state.
    if(m_state.requiredAnimState == noRequired && touched(TouchMask) && info.ahead)
      bite(JawBone, JawOffset, BiteDamage, toAnimState(WolfState::Ready));
    break;
  case WolfState::Pause:
  case WolfState::Death:
    break;
  }
}
} // namespace engine::objects
