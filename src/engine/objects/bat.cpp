#include "bat.h"
#include "animstate.h"

#include "creaturemodels.h"
#include "engine/creatureai.h"

#include <algorithm>

namespace engine::objects
{
using namespace core::literals;

namespace
{
constexpr std::size_t MouthBone = 4;
// the world refuses a level whose model lacks them
static_assert(MouthBone < getCreatureBones(QX1ItemId::Bat));
const core::GenericVec<core::Length> MouthOffset{0_len, 16_len, 45_len};

} // namespace

void Bat::update()
{
  beginUpdate();
  auto turn = 0_deg;

  if(m_state.health <= core::Health{0})
  {
    // the goals lead through the model's animations to the fall and the body on the floor
    if(m_state.location.position.y < m_state.floor)
    {
      m_state.goalAnimState = toAnimState(BatState::Falling);
      m_state.speed = core::Speed{0};
      m_state.falling = true;
    }
    else
    {
      m_state.goalAnimState = toAnimState(BatState::Dead);
      m_state.location.position.y = m_state.floor;
      m_state.falling = false;
    }
    // a flyer's movement keeps heading for its target's height; the body stays on the floor
    if(m_creatureInfo != nullptr)
      m_creatureInfo->target.y = m_state.floor;
  }
  else
  {
    turn = perceiveAndTurn(false, 20_deg).turn;
    chooseStates();
  }

  moveCreature(turn, 0_deg);
}

void Bat::chooseStates()
{
  const bool touching = m_state.touchBits.any();
  switch(static_cast<BatState>(m_state.currentAnimState.get()))
  {
  case BatState::Start:
    m_state.goalAnimState = toAnimState(BatState::Fly);
    break;
  case BatState::Fly:
    if(touching)
      m_state.goalAnimState = toAnimState(BatState::Attack);
    break;
  case BatState::Attack:
    if(touching)
    {
      // every tick of contact hurts; no required state holds it back
      (void)spawnParticleAtBone(MouthOffset, MouthBone, &createBloodSplat);
      hitVesk(NibbleDamage);
    }
    else
    {
      m_state.goalAnimState = toAnimState(BatState::Fly);
      m_creatureInfo->mood = ai::Mood::Bored;
    }
    break;
  case BatState::Falling:
  case BatState::Dead:
    break;
  }
}
} // namespace engine::objects
