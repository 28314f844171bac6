/*
 * Doors that slam while their activation timer is on and otherwise open. Each tick sets the goal
 * state, Shut or Open, and steps the animation. While the goal is shut, the doors have fully shut
 * and a touch bit is set, the player takes crush damage and blood sprays from three heights on
 * each of two closing edges, placed by the bones' current transforms. Collision is handled by the
 * shared trap-collision helper.
 */
#include "slammingdoors.h"

#include "engine/skeletalmodelnode.h"
#include "engine/world.h"
#include "levelobjecthelpers.h"

#include <array>
#include <glm/vec4.hpp>
#include <string>

namespace engine::objects
{
namespace
{
constexpr core::AnimStateId Open{uint16_t{0}};
constexpr core::AnimStateId Shut{uint16_t{1}};
constexpr core::Health CrushDamage{400};

// The closing edge of each wing: its bone and the edge's x in the bone's frame.
struct Edge
{
  std::size_t bone;
  float x;
};
// Bone 0's edge sits at x -23, bone 1's at 71, in each bone's own frame.
constexpr std::array<Edge, 2> Edges{{{0, -23.0f}, {1, 71.0f}}};
// Three heights per edge, six splats per crushing tick.
constexpr std::array<float, 3> EdgeHeights{0.0f, 10.0f, -10.0f};
constexpr float EdgeDepth = 1718.0f;

// Casts toward zero, so -3.7 becomes -3.
core::Length truncate(float value)
{
  return core::Length{static_cast<int32_t>(value)};
}
} // namespace

SlammingDoors::SlammingDoors(const std::string& name, const gsl_lite::not_null<ObjectWorld*>& world,
  const gsl_lite::not_null<const world::Room*>& room, const loader::file::Item& item,
  const gsl_lite::not_null<const world::SkeletalModelType*>& model)
    : ModelObject{name, world, room, item, true, model, false}
{
}

SlammingDoors::SlammingDoors(const gsl_lite::not_null<ObjectWorld*>& world, const Location& location)
    : ModelObject{world, location}
{
}

SlammingDoors::~SlammingDoors() = default;

void SlammingDoors::update()
{
  // Timer off: the doors head for Open and no crush check runs.
  if(!m_state.updateActivationTimer())
  {
    m_state.goalAnimState = Open;
    stepAnimation();
    return;
  }

  m_state.goalAnimState = Shut;
  // The current state must already be Shut, so a touch while the doors are still closing does no
  // harm; once shut, each touched tick hits again.
  if(m_state.touchBits.any() && m_state.currentAnimState == Shut)
  {
    getLevel(getWorld()).hitVesk(CrushDamage);
    sprayBlood();
  }
  stepAnimation();
}

void SlammingDoors::sprayBlood()
{
  auto& level = getLevel(getWorld());
  const auto spheres = getSkeleton()->collectBoneSpheres();
  for(const auto& edge : Edges)
  {
    // a model without the edge's bone crushes all the same, without that edge's blood
    if(edge.bone >= spheres.size())
    {
      // The message is built inside a lambda and keyed by gap kind and object type.
      getWorld().warnOnce(ObjectWorld::DataGap::Bone, m_state.type.get(),
        [&]
        {
          return "the slamming doors' model (type " + std::to_string(m_state.type.get()) + ") has " +
                 std::to_string(spheres.size()) + " bones, no bone " + std::to_string(edge.bone) +
                 " for a closing edge's blood";
        });
      continue;
    }
    const auto& pose = spheres[edge.bone].transform;
    for(const auto y : EdgeHeights)
    {
      // The height is negated here and y again below, so a height of 10 ends up 10 units on the
      // other side of the edge's centre in world y.
      const auto p = pose * glm::vec4{edge.x, -y, EdgeDepth, 1.0f};
      // Each splat takes the doors' speed and yaw.
      spawnBloodSplat(level, Location{m_state.location.room, {truncate(p.x), -truncate(p.y), -truncate(p.z)}},
        core::Length{m_state.speed.get()}, m_state.rotation.y);
    }
  }
}

void SlammingDoors::collide(CollisionInfo& collisionInfo)
{
  trapCollideWithVesk(collisionInfo);
}
} // namespace engine::objects
