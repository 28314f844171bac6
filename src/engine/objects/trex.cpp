/*
 * Runs the T. rex each tick. Perception yields the head target and turn. wantsAttack stores in
 * m_wantAttack whether it should stalk, and chooseStates reads that to pick standing, walking,
 * running or biting. A bite whose jaw bones touch the player seizes the player through seizeVesk,
 * which kills them on the spot in the rex's pose. A dead rex is only steered back to standing and
 * into its death state.
 */
#include "trex.h"
#include "animstate.h"

#include "creaturemodels.h"
#include "engine/creatureai.h"
#include "engine/cameracontroller.h"
#include "engine/items_qx1.h"
#include "engine/player.h"
#include "engine/veskstateids.h"
#include "engine/world.h"
#include "serialization/serialization.h"
#include "util/helpers.h"
#include "veskinteraction.h"
#include "veskobject.h"

#include <algorithm>

namespace engine::objects
{
using namespace core::literals;

namespace
{
// Squared distances, compared with info.distance: 1500 units gives 2,250,000.
constexpr int32_t BiteRange = 1500 * 1500;
constexpr int32_t StopRange = 5120 * 5120;
constexpr int32_t StalkRange = 4096 * 4096;
constexpr std::size_t HeadBone = 12;
constexpr std::size_t NeckBone = 11;
// the world refuses a level whose model lacks them
static_assert(std::max(HeadBone, NeckBone) < getCreatureBones(QX1ItemId::TRex));
// the seized player's animation in the alternative player model
constexpr std::size_t SeizedAnimation = 1;

} // namespace

bool TRex::wantsAttack(const ai::AiInfo& info, ai::Mood mood)
{
  // The player is not in front of the rex but faces it within ±90°, and the rex is not escaping.
  const bool behindFacingPlayer = mood != ai::Mood::Escape && !info.ahead && info.enemyFacing > -90_deg
                                  && info.enemyFacing < 90_deg;
  // The bite-capable player lies between the bite and stalk ranges, 1500 to 4096 units.
  const bool middleRange = info.distance > BiteRange && info.distance < StalkRange && info.bite;
  return behindFacingPlayer || middleRange;
}

void TRex::update()
{
  beginUpdate();
  auto headTarget = 0_deg;
  auto turn = 0_deg;

  // The goal is set here, but any change of animation is left to the state machine.
  if(m_state.health <= core::Health{0})
  {
    // no animation starts here: the creature first returns to standing, then dies from there
    m_state.goalAnimState = m_state.currentAnimState == toAnimState(TRexState::Stand) ? toAnimState(TRexState::Death)
                                                                                  : toAnimState(TRexState::Stand);
  }
  else
  {
    const auto perception = perceiveAndTurn(true);
    headTarget = perception.headTarget;
    turn = perception.turn;

    // Contact costs more while running; the damage applies on every tick with any touching bone.
    if(m_state.touchBits.any())
      (void)getLevel().hitVesk(m_state.currentAnimState == toAnimState(TRexState::Run) ? RunContactDamage : ContactDamage);
    m_wantAttack = wantsAttack(perception.info, m_creatureInfo->mood);
    chooseStates(perception.info);
  }

  if(m_creatureInfo != nullptr)
  {
    // The head gets half the target and the neck copies it, so the two bones share the turn.
    rotateCreatureHead(headTarget / 2);
    m_creatureInfo->neckRotation = m_creatureInfo->headRotation;
    patchHeadBone(NeckBone);
    patchHeadBone(HeadBone);
  }
  moveCreature(turn, 0_deg);
  // Collision is switched on again after every tick, dead or alive.
  m_state.collidable = true;
}

void TRex::chooseStates(const ai::AiInfo& info)
{
  const auto mood = m_creatureInfo->mood;
  const auto setGoal = [this](TRexState goal) { m_state.goalAnimState = toAnimState(goal); };
  const auto idle = [this]
  {
    m_state.goalAnimState = toAnimState(TRexState::Stand);
    m_state.requiredAnimState = toAnimState(TRexState::Idle);
  };
  const auto setTurnSpeed = [this](core::Angle perFrame)
  { m_creatureInfo->maxTurnSpeed = core::RotationSpeed{perFrame.get()}; };

  switch(static_cast<TRexState>(m_state.currentAnimState.get()))
  {
  case TRexState::Stand:
    // A required state set earlier, such as Idle or Walk after a bite, wins over every other
    // choice.
    if(m_state.requiredAnimState != core::AnimStateId{uint16_t{0}})
      m_state.goalAnimState = m_state.requiredAnimState;
    else if(info.bite && info.distance < BiteRange)
      setGoal(TRexState::Bite);
    else if(mood != ai::Mood::Bored && !m_wantAttack)
      setGoal(TRexState::Run);
    else
      setGoal(TRexState::Walk);
    break;
  case TRexState::Walk:
    setTurnSpeed(2_deg);
    // Walking lasts only while bored and stalking; anything else returns it to Stand to choose
    // again.
    if(mood != ai::Mood::Bored || !m_wantAttack)
      setGoal(TRexState::Stand);
    else if(info.ahead && util::chance(0x200))
      idle();
    break;
  case TRexState::Run:
    setTurnSpeed(4_deg);
    // Close to a bite-capable player, within 5120 units, it stops so Stand can choose the bite.
    if(info.bite && info.distance < StopRange)
      setGoal(TRexState::Stand);
    else if(m_wantAttack)
      setGoal(TRexState::Stand);
    else if(mood != ai::Mood::Escape && info.ahead && util::chance(0x200))
      idle();
    else if(mood == ai::Mood::Bored)
      setGoal(TRexState::Stand);
    break;
  case TRexState::Bite:
    if(touched(JawMask))
    {
      setGoal(TRexState::Kill);
      seizeVesk();
    }
    // Set whether or not the bite connected, so the next Stand leads into a walk.
    m_state.requiredAnimState = toAnimState(TRexState::Walk);
    break;
  case TRexState::Death:
  case TRexState::Idle:
  case TRexState::Kill:
    break;
  }
}

void TRex::seizeVesk()
{
  auto& level = getLevel();
  auto& vesk = getVesk();
  vesk.m_state.falling = false;
  vesk.setCurrentRoom(m_state.location.room);
  // Only the position is copied, not the room's sector data, and the yaw matches the rex so the
  // seized pose lines up.
  vesk.m_state.location.position = m_state.location.position;
  vesk.m_state.rotation = core::QXRotation{0_deg, m_state.rotation.y, 0_deg};
  // a level without the alternative player model leaves the player in its own animation
  if(level.findAnimatedModelForType(core::TypeId{static_cast<uint16_t>(QX1ItemId::AlternativeVesk)}) != nullptr)
    startAlternativeVeskAnimation(vesk, SeizedAnimation, VeskStateId::BoulderDeath);
  else
    vesk.m_state.currentAnimState = vesk.m_state.goalAnimState = toAnimState(VeskStateId::BoulderDeath);
  auto& members = vesk.getMembers();
  members.handStatus = HandStatus::Grabbing;
  // Weapons are put away and the hands marked as grabbing, so the player cannot act while seized.
  level.getPlayer().selectedWeaponType = WeaponType::None;

  auto& camera = level.getCameraController();
  camera.setModifier(CameraModifier::FollowCenter);
  camera.setRotationAroundVesk(-25_deg, 170_deg);

  // From here on the alternative player model is shown.
  level.useAlternativeVesk(true);

  members.air = core::Frame{-1};
  // No air and instant-death health: the seizure is always fatal.
  vesk.m_state.health = ObjectState::InstantDeath;
  vesk.m_state.isHit = true;
}

void TRex::serialize(const serialization::Serializer<ObjectWorld>& ser) const
{
  AIAgent::serialize(ser);
  // Saved as well, though a living rex recomputes it before chooseStates on each tick.
  ser("wantAttack", m_wantAttack);
}

void TRex::deserialize(const serialization::Deserializer<ObjectWorld>& ser)
{
  AIAgent::deserialize(ser);
  ser("wantAttack", m_wantAttack);
}
} // namespace engine::objects
