/*
 * The constructor hides a fixed range of mesh parts and rebuilds the mesh once. Each update turns
 * the head toward the player while the mummy is watching. It then steps the animation, and the
 * mummy is deactivated after the end commands have marked it Deactivated.
 */
#include "mummy.h"

#include "creaturemodels.h"
#include "engine/skeletalmodelnode.h"
#include "engine/objectmanager.h"
#include "objectworld.h"

#include <algorithm>

namespace engine::objects
{
using namespace core::literals;

namespace
{
constexpr core::AnimStateId Watching{uint16_t{1}};
constexpr core::AnimStateId Falling{uint16_t{2}};
constexpr core::Angle HeadLimit = 90_deg;
constexpr core::Angle HeadTurnSpeed = 5_deg;
constexpr std::size_t FirstHiddenPart = 11;
constexpr std::size_t LastHiddenPart = 14;
// the world refuses a level whose model lacks them
static_assert(std::max(Mummy::HeadBone, LastHiddenPart) < getCreatureBones(QX1ItemId::Mummy));
} // namespace

Mummy::Mummy(const std::string& name, const gsl_lite::not_null<ObjectWorld*>& world,
  const gsl_lite::not_null<const world::Room*>& room, const loader::file::Item& item,
  const gsl_lite::not_null<const world::SkeletalModelType*>& model)
    : ModelObject{name, world, room, item, true, model, true}
{
  const auto& skeleton = getSkeleton();
  // Inclusive bounds, so four parts are hidden.
  for(auto part = FirstHiddenPart; part <= LastHiddenPart; ++part)
    skeleton->getMeshPart(part).visible = false;
  skeleton->rebuildMesh();
}

Mummy::Mummy(const gsl_lite::not_null<ObjectWorld*>& world, const Location& location)
    : ModelObject{world, location}
{
}

Mummy::~Mummy() = default;

void Mummy::update()
{
  if(m_state.currentAnimState == Watching)
  {
    const auto& vesk = getWorld().getObjectManager().getVesk();
    const auto d = vesk.m_state.location.position - m_state.location.position;
    // The bearing is relative to the body and clamped to the limit. A player at 120 degrees gives
    // 90, and a head at 80 then turns only to 85.
    const auto bearing = std::clamp(core::angleFromAtan(d.x, d.z) - m_state.rotation.y, -HeadLimit, HeadLimit);
    m_headRotation += std::clamp(bearing - m_headRotation, -HeadTurnSpeed, HeadTurnSpeed);
    getSkeleton()->getMeshPart(HeadBone).patch = core::QXRotation{0_deg, m_headRotation, 0_deg}.toMatrix();
    // touchBits still hold what collideWithVesk set during collide, because stepAnimation below
    // clears them.
    if(m_state.health <= core::Health{0} || m_state.touchBits.any())
      m_state.goalAnimState = Falling;
  }

  stepAnimation();

  // The state is set by a Deactivate end command run inside stepAnimation above.
  if(m_state.triggerState == TriggerState::Deactivated)
  {
    deactivate();
    m_state.health = core::Health{-16384};
  }
}

void Mummy::collide(CollisionInfo& collisionInfo)
{
  collideWithVesk(collisionInfo, true);
}
} // namespace engine::objects
