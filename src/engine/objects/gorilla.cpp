/*
 * An AI gorilla. Each update either plays one of two deaths or perceives the player, picks the
 * next animation state, turns its head and moves. It is provoked for good once hit or once the
 * player comes within 2048. Until then it idles with displays and sidesteps. A sidestep turns the
 * model 90 degrees for its animation, and that turn is undone before any movement or return to
 * standing. When a movement step lifts it a climb's height or more, it is put back at its old
 * height just inside the sector edge, facing the edge, and the climb animation plays.
 */
#include "gorilla.h"

#include "animstate.h"
#include "creaturemodels.h"
#include "engine/creatureai.h"
#include "serialization/serialization.h"
#include "util/helpers.h"

#include <algorithm>

namespace engine::objects
{
using namespace core::literals;

namespace
{
// Squared distances of the gorilla's decisions.
constexpr int32_t AttackRange = 430 * 430;
// the distances they are compared with are squared too, which saves a square root
constexpr int32_t ProvokeRange = 2048 * 2048;
static_assert(AttackRange == 184900 && ProvokeRange == 0x400000);
// the bearing within which an unprovoked running gorilla stops
constexpr core::Angle FacingRange = 45_deg;
constexpr std::size_t HeadBone = 14;
constexpr std::size_t HandBone = 15;
// the world refuses a level whose model lacks them
static_assert(std::max(HeadBone, HandBone) < getCreatureBones(QX1ItemId::Gorilla));
// the point on the hand bone where the bite's damage is placed
const core::GenericVec<core::Length> HandOffset{0_len, -19_len, 75_len};
// the first of the model's two death animations
constexpr std::size_t FirstDeathAnimation = 7;
constexpr std::size_t ClimbAnimation = 19;
// a movement step that lifts the gorilla this high or more makes it climb
constexpr core::Length ClimbHeight = 384_len;
// where a climb starts before the sector boundary
constexpr core::Length ClimbMargin = 75_len;
// the sector width, used to turn world coordinates into sector indices by integer division
constexpr int32_t SectorSize = 1024;

} // namespace

void Gorilla::update()
{
  beginUpdate();
  if(m_state.health <= core::Health{0})
  {
    // one of the two death animations from index 7 on; the head is given bone 14
    startOneOfDeaths(FirstDeathAnimation, 2, toAnimState(GorillaState::Death));
    finishUpdate(0_deg, 0_deg, 0_deg, HeadBone);
    return;
  }

  const auto [info, headTarget, turn] = perceiveAndTurn(false);
  chooseStates(info);

  rotateCreatureHead(headTarget);
  patchHeadBone(HeadBone);
  moveOrClimb(turn);
}

void Gorilla::chooseStates(const ai::AiInfo& info)
{
  using ai::Mood;
  auto& creatureInfo = *m_creatureInfo;
  const auto mood = creatureInfo.mood;
  const auto noRequired = core::AnimStateId{uint16_t{0}};
  const auto setGoal = [this](GorillaState goal)
  {
    m_state.goalAnimState = toAnimState(goal);
  };
  const auto stopFor = [this](GorillaState required)
  {
    m_state.goalAnimState = toAnimState(GorillaState::Stand);
    m_state.requiredAnimState = toAnimState(required);
  };
  const auto setTurnSpeed = [&creatureInfo](core::Angle perFrame)
  {
    creatureInfo.maxTurnSpeed = core::RotationSpeed{perFrame.get()};
  };
  // Latched: nothing in this file clears m_wantAttack, so a gorilla once hit or approached stays
  // provoked. It is also saved.
  if(m_state.isHit || info.distance < ProvokeRange)
    m_wantAttack = true;

  switch(static_cast<GorillaState>(m_state.currentAnimState.get()))
  {
  case GorillaState::Stand:
    undoSidestepTurn();
    // a state requested through stopFor is passed through the stand before anything else is chosen
    if(m_state.requiredAnimState != noRequired)
      m_state.goalAnimState = m_state.requiredAnimState;
    else if(info.bite && info.distance < AttackRange)
      setGoal(GorillaState::Attack);
    else if(m_wantAttack || info.enemyUnreachable || info.zone != info.enemyZone || !info.ahead)
      setGoal(GorillaState::Run);
    else
    {
      // the unprovoked gorilla's idle choice
      const auto choice = util::rand15(1024);
      if(choice < 160)
        setGoal(GorillaState::Display3);
      else if(choice < 320)
        setGoal(GorillaState::Display1);
      else if(choice < 480)
        setGoal(GorillaState::Display2);
      else
      {
        setGoal(choice < 752 ? GorillaState::SidestepLeft : GorillaState::SidestepRight);
        // a sidestep gets no turning speed, so the gorilla does not also steer toward its target
        // during it
        setTurnSpeed(0_deg);
      }
    }
    break;
  case GorillaState::Run:
    setTurnSpeed(5_deg);
    // an unprovoked gorilla with no sidestep turn pending stops once the player is within 45
    // degrees either side of straight ahead
    if(!m_wantAttack && !m_turnedRight && !m_turnedLeft && info.angle > -FacingRange && info.angle < FacingRange)
      setGoal(GorillaState::Stand);
    else if(info.ahead && touched(TouchMask))
      stopFor(GorillaState::Attack);
    else if(mood != Mood::Escape)
    {
      // drawn from the whole rand15 range, so a running display is far rarer than the idle choice
      // at a stand
      const auto draw = util::rand15();
      if(draw < 160)
        stopFor(GorillaState::Display3);
      else if(draw < 320)
        stopFor(GorillaState::Display1);
      else if(draw < 480)
        stopFor(GorillaState::Display2);
    }
    break;
  case GorillaState::Attack:
    // the bite is only tried while no state is required; it is handed Stand as its follow-up
    if(m_state.requiredAnimState == noRequired && touched(TouchMask))
      bite(HandBone, HandOffset, AttackDamage, toAnimState(GorillaState::Stand));
    break;
  case GorillaState::SidestepLeft:
    if(!m_turnedLeft)
    {
      // the model is turned only once per sidestep, and the flag lets the turn be undone later
      m_state.rotation.y -= 90_deg;
      m_turnedLeft = true;
    }
    setGoal(GorillaState::Stand);
    break;
  case GorillaState::SidestepRight:
    if(!m_turnedRight)
    {
      m_state.rotation.y += 90_deg;
      m_turnedRight = true;
    }
    setGoal(GorillaState::Stand);
    break;
  case GorillaState::Death:
  case GorillaState::Display1:
  case GorillaState::Display2:
  case GorillaState::Display3:
  case GorillaState::Climb:
    break;
  }
}

// each call undoes at most one turn, and the right turn is checked first
void Gorilla::undoSidestepTurn()
{
  if(m_turnedRight)
  {
    m_state.rotation.y -= 90_deg;
    m_turnedRight = false;
  }
  else if(m_turnedLeft)
  {
    m_state.rotation.y += 90_deg;
    m_turnedLeft = false;
  }
}

void Gorilla::moveOrClimb(core::Angle turn)
{
  if(m_state.currentAnimState == toAnimState(GorillaState::Climb))
  {
    // during a climb the movement comes from the animation as it stands, with no sidestep undo and
    // no new climb check
    moveCreature(turn, 0_deg);
    return;
  }
  // a sidestep turns only the sidestep's animation, never the movement
  undoSidestepTurn();
  const auto oldPosition = m_state.location.position;
  moveCreature(turn, 0_deg);
  (void)climbIfLifted(oldPosition);
}

bool Gorilla::climbIfLifted(const core::GenericVec<core::Length>& oldPosition)
{
  auto& position = m_state.location.position;
  // Larger heights are deeper, so a lift means a smaller height. Example: from height 0, reaching
  // -384 or above climbs, while -383 does not.
  if(position.y > oldPosition.y - ClimbHeight)
    return false;

  const auto oldX = oldPosition.x.get() / SectorSize;
  const auto oldZ = oldPosition.z.get() / SectorSize;
  const auto newX = position.x.get() / SectorSize;
  const auto newZ = position.z.get() / SectorSize;
  // only a move across an x or a z sector edge is snapped to that edge; when both indices change,
  // the moved x and z are kept
  if(oldZ == newZ)
  {
    if(oldX == newX)
      return false;
    if(newX > oldX)
    {
      // Example: from x 2000 (sector 1) to x 2100 (sector 2), x becomes 2048 - 75 = 1973, facing
      // 90 degrees. The reverse move becomes 2048 + 75 = 2123, facing -90 degrees.
      position.x = core::Length{newX * SectorSize} - ClimbMargin;
      m_state.rotation.y = 90_deg;
    }
    else
    {
      position.x = core::Length{oldX * SectorSize} + ClimbMargin;
      m_state.rotation.y = -90_deg;
    }
  }
  else if(oldX == newX)
  {
    if(newZ > oldZ)
    {
      position.z = core::Length{newZ * SectorSize} - ClimbMargin;
      m_state.rotation.y = 0_deg;
    }
    else
    {
      position.z = core::Length{oldZ * SectorSize} + ClimbMargin;
      m_state.rotation.y = 180_deg;
    }
  }
  // the climb starts from the height before the step; the animation supplies the rise
  position.y = oldPosition.y;
  // the step back may cross into the room it came from, whose sector, unlike the other room's portal rim, has a box
  (void)m_state.location.resolveSector();
  setCurrentRoom(m_state.location.room);
  playAnimation(ClimbAnimation, toAnimState(GorillaState::Climb));
  return true;
}

void Gorilla::serialize(const serialization::Serializer<ObjectWorld>& ser) const
{
  AIAgent::serialize(ser);
  // the keys follow the AI agent's own keys, in the same order in which deserialize reads them
  ser("wantAttack", m_wantAttack, "turnedRight", m_turnedRight, "turnedLeft", m_turnedLeft);
}

void Gorilla::deserialize(const serialization::Deserializer<ObjectWorld>& ser)
{
  AIAgent::deserialize(ser);
  ser("wantAttack", m_wantAttack, "turnedRight", m_turnedRight, "turnedLeft", m_turnedLeft);
}
} // namespace engine::objects
