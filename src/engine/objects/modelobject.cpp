/*
 * A concrete object calls stepAnimation once per tick. It advances the skeleton, runs the end
 * commands and switches to the follow-up animation when the old one ran out, then runs this
 * frame's commands and finally integrateMovement, which moves the object and recomputes the pose.
 * Collision with the player narrows in steps: isNear tests the boxes, collideBoneSpheres fills
 * touchBits, and pushVeskOut may move the player. Saving writes the skeleton through
 * SavedSkeleton, and loading rebuilds mesh parts and lighting. NullRenderModelObject strips its
 * skeleton again after both construction and loading.
 */
#include "modelobject.h"

#include "core/elementat.h"
#include "core/logging.h"
#include "engine/collisioninfo.h"
#include "engine/objectmanager.h"
#include "engine/particleworld.h"
#include "engine/skeletalmodelnode.h"
#include "engine/vesk/veskupdate.h"
#include "engine/world/animcommands.h"
#include "engine/world/room.h"
#include "engine/world/skeletalmodeltype.h"
#include "render/scene/node.h"
#include "util/helpers.h"
#include "veskobject.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <glm/vec4.hpp>
#include <span>

namespace engine::objects
{
namespace
{
using world::AnimCommand;
} // namespace

// Object's constructor runs first, so m_state already holds the item's animation state when the
// mesh parts are set up from it.
ModelObject::ModelObject(const std::string& name, const gsl_lite::not_null<ObjectWorld*>& world,
  const gsl_lite::not_null<const world::Room*>& room, const loader::file::Item& item, bool hasUpdateFunction,
  const gsl_lite::not_null<const world::SkeletalModelType*>& model, bool shadowCaster)
    : Object{world, room, item, hasUpdateFunction}
    , m_skeleton{std::make_shared<SkeletalModelNode>(name, &world->getSkeletalModelWorld(), model, shadowCaster)}
{
  m_skeleton->initMeshParts(m_state.currentAnimState);
  m_lighting.bind(*m_skeleton, world->getDynamicLightsSource());
}

ModelObject::ModelObject(const gsl_lite::not_null<ObjectWorld*>& world, const Location& location)
    : Object{world, location}
{
}

// Detaches the node from the scene, since other owners of the shared pointer may outlive this
// object; a location-built object that was never loaded has no skeleton.
ModelObject::~ModelObject()
{
  if(m_skeleton != nullptr)
    render::scene::setParent(gsl_lite::not_null<std::shared_ptr<render::scene::Node>>{m_skeleton}, nullptr);
}

std::shared_ptr<render::scene::Node> ModelObject::getNode() const
{
  return m_skeleton;
}

// Any state other than Deactivated returns false and changes nothing. In state 0 with timeout 30,
// the object becomes Active with timer 30; with timeout 0 or another animation state, it is
// deactivated and becomes Inactive.
bool ModelObject::triggerSwitch(core::Frame timeout)
{
  if(m_state.triggerState != TriggerState::Deactivated)
    return false;

  if(m_state.currentAnimState == core::AnimStateId{uint16_t{0}} && timeout > core::Frame{0})
  {
    m_state.timer = timeout;
    m_state.triggerState = TriggerState::Active;
  }
  else
  {
    deactivate();
    m_state.triggerState = TriggerState::Inactive;
  }
  return true;
}

void ModelObject::updateLighting()
{
  m_lighting.update(-1, *m_state.location.room);
}

core::BoundingBox ModelObject::getBoundingBox() const
{
  return m_skeleton->getBoundingBox();
}

core::BoundingBox ModelObject::getNearestKeyframeBox() const
{
  const auto pair = m_skeleton->getKeyframePair();
  // An exact halfway bias of 0.5 still picks the first keyframe.
  return (pair.bias <= 0.5f ? pair.firstKeyframe : pair.secondKeyframe).getBoundingBox();
}

void ModelObject::setSkeleton(std::shared_ptr<SkeletalModelNode> skeleton)
{
  m_skeleton = std::move(skeleton);
}

void ModelObject::bindSkeleton()
{
  m_skeleton->initMeshParts(m_state.currentAnimState);
  m_lighting.bind(*m_skeleton, m_world->getDynamicLightsSource());
}

std::span<const int16_t> ModelObject::getAnimCommandTable() const
{
  return m_world->getSkeletalModelWorld().getAnimationTables().getAnimCommands();
}

void ModelObject::runEndCommands()
{
  // Visits each command of the current animation's list in the table. Only end-of-animation
  // effects are handled here; the frame-bound commands are left to runFrameCommands.
  world::forEachAnimCommand(*m_skeleton->getAnim(), getAnimCommandTable(),
    [this](int16_t opcode, std::span<const int16_t> operands)
    {
      switch(static_cast<AnimCommand>(opcode))
      {
      case AnimCommand::Move:
        // The move offset is given in the object's own frame and is turned by its yaw before it is
        // added.
        m_state.location.position += util::rotateY(
          {core::Length{operands[0]}, core::Length{operands[1]}, core::Length{operands[2]}}, m_state.rotation.y);
        // Marks each bone's smoothed poses invalid after the position jump.
        for(std::size_t i = 0; i < m_skeleton->getBoneCount(); ++i)
        {
          auto& part = m_skeleton->getMeshPart(i);
          part.smoothedPoseValid = false;
          part.smoothedNextPoseValid = false;
        }
        break;
      case AnimCommand::Jump:
        // The jump only sets speeds and the falling flag; integrateMovement applies gravity from
        // the next call on.
        m_state.fallspeed = core::Speed{operands[0]};
        m_state.speed = core::Speed{operands[1]};
        m_state.falling = true;
        break;
      case AnimCommand::Deactivate:
        m_state.triggerState = TriggerState::Deactivated;
        break;
      case AnimCommand::EmptyHands:
      case AnimCommand::PlaySound:
      case AnimCommand::PlayEffect:
        break;
      }
    });
}

void ModelObject::runFrameCommands()
{
  // Runs on every tick. A sound or effect fires only when the skeleton's frame equals operand 0,
  // so it fires once per pass through that frame.
  world::forEachAnimCommand(*m_skeleton->getAnim(), getAnimCommandTable(),
    [this](int16_t opcode, std::span<const int16_t> operands)
    {
      switch(static_cast<AnimCommand>(opcode))
      {
      case AnimCommand::PlaySound:
        if(m_skeleton->getFrame() == core::Frame{operands[0]})
          playSoundEffect(static_cast<QX1SoundEffect>(static_cast<uint16_t>(operands[1])));
        break;
      case AnimCommand::PlayEffect:
        if(m_skeleton->getFrame() == core::Frame{operands[0]})
          m_world->runEffect(static_cast<std::size_t>(operands[1]), this);
        break;
      case AnimCommand::Move:
      case AnimCommand::Jump:
      case AnimCommand::EmptyHands:
      case AnimCommand::Deactivate:
        break;
      }
    });
}

void ModelObject::stepAnimation()
{
  // touchBits and isHit are cleared right after the frame step, so update code must read them
  // before calling stepAnimation.
  const bool endReached = m_skeleton->stepFrame(m_state);
  m_state.isHit = false;
  m_state.touchBits.reset();

  if(endReached)
  {
    runEndCommands();
    const auto* next = m_skeleton->getAnim()->nextAnimation;
    // Every animation that can end must name a follow-up.
    gsl_Expects(next != nullptr);
    auto frame = m_skeleton->getAnim()->nextFrame;
    m_skeleton->setAnimation(m_state.currentAnimState, next, frame);
    // The goal is set to the new current state so the object rests in the follow-up state until
    // told otherwise; a required state is cleared once it has been reached.
    m_state.goalAnimState = m_state.currentAnimState;
    if(m_state.requiredAnimState == m_state.currentAnimState)
      m_state.requiredAnimState = core::AnimStateId{uint16_t{0}};
  }

  // Runs after any switch, so the commands come from the follow-up animation when one has just
  // started.
  runFrameCommands();
  integrateMovement(false);
}

void ModelObject::integrateMovement(bool isPlayer)
{
  if(!m_state.falling)
  {
    m_state.speed = m_skeleton->getAnimationSpeed();
  }
  else
  {
    // Gravity adds 6 per tick below 128 and 1 from there on: 120 becomes 126, then 132, then 133.
    m_state.fallspeed += m_state.fallspeed < core::Speed{128} ? core::Speed{6} : core::Speed{1};
    if(isPlayer)
      m_state.speed += m_skeleton->getAnimationAcceleration();
  }

  const auto delta = util::yawVector(core::Length{m_state.speed.get()}, getMovementAngle(), core::Length{0});
  auto& position = m_state.location.position;
  position.x += delta.x;
  // Fall speed moves the object vertically only while it is falling; the yaw vector itself has no
  // vertical part.
  position.y += delta.y + (m_state.falling ? core::Length{m_state.fallspeed.get()} : core::Length{0});
  position.z += delta.z;

  if(!isPlayer)
  {
    (void)m_state.location.resolveSector();
    setCurrentRoom(m_state.location.room);
  }

  // The pose is computed first and the transform snapped after it, so the scene node matches the
  // new position and frame.
  m_skeleton->computePose(true);
  snapTransform();
}

bool ModelObject::isNear(const ModelObject& other, const core::Length& radius) const
{
  const auto a = getNearestKeyframeBox();
  const auto b = other.getNearestKeyframeBox();
  const auto& here = m_state.location.position;
  const auto& there = other.m_state.location.position;
  // The vertical spans must overlap strictly. For example, here.y 0 with a box from -100 to 0 and
  // there.y 50 with a box from -200 to 0 gives -100 < 50 and -150 < 0, which overlap.
  if(!(here.y + a.y.min < there.y + b.y.max && there.y + b.y.min < here.y + a.y.max))
    return false;

  // Puts the other object's origin into this object's unrotated frame, so the axis-aligned box
  // widened by radius can be compared inclusively.
  const auto local = util::rotateY(there - here, -m_state.rotation.y);
  return a.x.min - radius <= local.x && local.x <= a.x.max + radius && a.z.min - radius <= local.z
         && local.z <= a.z.max + radius;
}

bool ModelObject::isNear(const core::GenericVec<core::Length>& position, const core::Length& radius) const
{
  const auto d = position - m_state.location.position;
  const auto r = radius.get();
  const auto dx = d.x.get();
  const auto dz = d.z.get();
  // Cheap square and height rejects come before the circle test. With r 100 and dx = dz = 80, each
  // axis passes but 6400 + 6400 > 10000 fails.
  if(std::abs(dx) > r || std::abs(dz) > r || std::abs(d.y.get()) > 3072 || dx * dx + dz * dz > r * r)
    return false;

  const auto box = getNearestKeyframeBox();
  return box.y.min <= d.y && d.y <= box.y.max + core::Length{100};
}

bool ModelObject::collideBoneSpheres(const ModelObject& other)
{
  // Cleared first so that a miss, or an early bone of this object, leaves no stale bit.
  m_state.touchBits.reset();
  const auto spheres = m_skeleton->collectBoneSpheres();
  const auto otherSpheres = other.m_skeleton->collectBoneSpheres();
  const auto centre = [](const SkeletalModelNode::Sphere& sphere)
  {
    // Flips the sphere centre's y and z into render axes before applying the bone transform.
    return glm::vec3{sphere.transform
                     * glm::vec4{sphere.center.x.get<float>(), -sphere.center.y.get<float>(),
                       -sphere.center.z.get<float>(), 1.0f}};
  };

  bool warned = false;
  for(std::size_t i = 0; i < spheres.size(); ++i)
  {
    const auto& sphere = spheres[i];
    if(sphere.radius <= core::Length{0})
      continue;
    for(const auto& otherSphere : otherSpheres)
    {
      if(otherSphere.radius <= core::Length{0})
        continue;
      // Spheres touch only when the centre distance is strictly less than the sum of the radii.
      if(glm::distance(centre(sphere), centre(otherSphere)) >= (sphere.radius + otherSphere.radius).get<float>())
        continue;
      if(i >= m_state.touchBits.size())
      {
        // Warns at most once per call, however many bones lack a bit.
        if(!warned)
          BOOST_LOG_TRIVIAL(warning) << "Bone " << i << " of " << m_skeleton->getName() << " has no touch bit";
        warned = true;
      }
      else
      {
        m_state.touchBits.set(i);
      }
      // One touching sphere is enough for the bone's bit, so the remaining spheres of the other
      // object are not checked.
      break;
    }
  }
  return m_state.touchBits.any();
}

void ModelObject::pushVeskOut(CollisionInfo& collisionInfo, bool hitReaction, bool widenByRadius)
{
  // A reference dynamic_cast throws std::bad_cast when the manager's player is not a VeskObject.
  auto& vesk = dynamic_cast<VeskObject&>(m_world->getObjectManager().getVesk());
  auto& position = vesk.m_state.location.position;
  const auto& origin = m_state.location.position;
  const auto d = position - origin;

  const auto box = getNearestKeyframeBox();
  auto x = box.x;
  auto z = box.z;
  if(widenByRadius)
  {
    const auto r = collisionInfo.collisionRadius;
    x = {x.min - r, x.max + r};
    z = {z.min - r, z.max + r};
  }

  auto local = util::rotateY(d, -m_state.rotation.y);
  // towards min x, max x, min z, max z; a tie goes to the first
  const std::array distances{local.x - x.min, x.max - local.x, local.z - z.min, z.max - local.z};
  const auto nearest = std::min_element(distances.begin(), distances.end());
  // A distance of zero or less means the player is outside the box or on its face, so there is no
  // push.
  if(*nearest <= core::Length{0})
    return;
  switch(nearest - distances.begin())
  {
  case 0:
    local.x = x.min;
    break;
  case 1:
    local.x = x.max;
    break;
  case 2:
    local.z = z.min;
    break;
  default:
    local.z = z.max;
    break;
  }
  // Only x and z are written back; the player's height is left to the floor update below.
  const auto pushed = origin + util::rotateY(local, m_state.rotation.y);
  position.x = pushed.x;
  position.z = pushed.z;

  if(hitReaction)
  {
    gsl_Expects(x.isValid() && z.isValid());
    const auto centre = util::rotateY({x.mid(), core::Length{0}, z.mid()}, m_state.rotation.y);
    // The hit direction is the bearing from the box centre to the player, taken relative to the
    // player's own yaw.
    vesk::registerHit(vesk, vesk.m_state.rotation.y - core::angleFromAtan(d.x - centre.x, d.z - centre.z));
  }

  // When the probe reports a blocked position, x and z return to the collision record's initial
  // position; otherwise the floor height is refreshed.
  if(collisionInfo.probePushedPosition(position, vesk.getCollisionWorld()))
  {
    position.x = collisionInfo.initialPosition.x;
    position.z = collisionInfo.initialPosition.z;
  }
  else
  {
    vesk.updateFloorHeight(core::Length{-10});
  }
}

void ModelObject::collideWithVesk(CollisionInfo& collisionInfo, bool push)
{
  const auto& vesk = dynamic_cast<const ModelObject&>(m_world->getObjectManager().getVesk());
  // The box test runs first, so the bone spheres, and the touchBits they set, are only computed
  // when the player is near.
  if(!isNear(vesk, collisionInfo.collisionRadius) || !collideBoneSpheres(vesk))
    return;
  if(push && collisionInfo.hasPolicy(CollisionInfo::PolicyFlags::EnableObjectPush))
    pushVeskOut(collisionInfo, false, true);
}

void ModelObject::trapCollideWithVesk(CollisionInfo& collisionInfo)
{
  switch(m_state.triggerState)
  {
  case TriggerState::Active:
    collideWithVesk(collisionInfo, false);
    break;
  case TriggerState::Invisible:
    break;
  case TriggerState::Inactive:
  case TriggerState::Deactivated:
    collideWithVesk(collisionInfo, true);
    break;
  }
}

Location ModelObject::getBoneLocation(const core::GenericVec<core::Length>& localOffset, std::size_t boneIndex)
{
  const auto spheres = m_skeleton->collectBoneSpheres();
  const auto p = core::elementAt(std::span{spheres.data(), spheres.size()}, boneIndex).transform
                 * glm::vec4{localOffset.toRenderSystem(), 1.0f};
  // Converts back from render axes by negating y and z and truncating each coordinate to whole
  // units.
  return Location{m_state.location.room,
    {core::Length{static_cast<int32_t>(p.x)}, -core::Length{static_cast<int32_t>(p.y)},
      -core::Length{static_cast<int32_t>(p.z)}}};
}

std::shared_ptr<Particle> ModelObject::spawnParticleAtBone(
  const core::GenericVec<core::Length>& localOffset, std::size_t boneIndex, ParticleFactory factory)
{
  const auto location = getBoneLocation(localOffset, boneIndex);
  auto& particles = m_world->getParticleWorld();
  // The particle starts with the object's current speed and yaw.
  auto particle = factory(particles, location, core::Length{m_state.speed.get()}, m_state.rotation.y);
  if(particle != nullptr)
    particles.getParticles().emplace_back(gsl_lite::make_not_null(particle));
  return particle;
}

void SavedSkeleton::serialize(const serialization::Serializer<ObjectWorld>& ser) const
{
  ser.context->saveSkeleton(skeleton, ser);
}

void SavedSkeleton::deserialize(const serialization::Deserializer<ObjectWorld>& ser) const
{
  ser.context->loadSkeleton(skeleton, ser);
}

void ModelObject::bindLighting(render::scene::Node& node) const
{
  m_lighting.bind(node, m_world->getDynamicLightsSource());
}

void ModelObject::serialize(const serialization::Serializer<ObjectWorld>& ser) const
{
  Object::serialize(ser);
  gsl_Expects(m_skeleton != nullptr);
  // Copied because SavedSkeleton holds a non-const reference, which a const member cannot give.
  auto skeleton = m_skeleton;
  ser("skeleton", SavedSkeleton{skeleton});
}

void ModelObject::deserialize(const serialization::Deserializer<ObjectWorld>& ser)
{
  Object::deserialize(ser);
  ser("skeleton", SavedSkeleton{m_skeleton});
  // A skeleton saved without parts (a model that draws nothing) gets them back without restarting its animation.
  const auto* anim = m_skeleton->getBoneCount() == 0 ? m_skeleton->getAnim() : nullptr;
  const auto frame = m_skeleton->getFrame();
  const auto animState = m_state.currentAnimState;
  m_skeleton->initMeshParts(m_state.currentAnimState);
  if(anim != nullptr)
  {
    m_skeleton->setAnimationOptionalFrame(gsl_lite::make_not_null(anim), frame);
    m_state.currentAnimState = animState;
  }
  m_lighting.bind(*m_skeleton, m_world->getDynamicLightsSource());
}

NullRenderModelObject::NullRenderModelObject(const std::string& name, const gsl_lite::not_null<ObjectWorld*>& world,
  const gsl_lite::not_null<const world::Room*>& room, const loader::file::Item& item, bool hasUpdateFunction,
  const gsl_lite::not_null<const world::SkeletalModelType*>& model)
    : ModelObject{name, world, room, item, hasUpdateFunction, model, false}
{
  // Stripped after the base constructor has built and bound the full skeleton.
  stripSkeleton();
}

NullRenderModelObject::NullRenderModelObject(const gsl_lite::not_null<ObjectWorld*>& world, const Location& location)
    : ModelObject{world, location}
{
}

void NullRenderModelObject::deserialize(const serialization::Deserializer<ObjectWorld>& ser)
{
  ModelObject::deserialize(ser);
  // Loading rebuilds the mesh parts in ModelObject::deserialize, so they have to be stripped
  // again.
  stripSkeleton();
}

void NullRenderModelObject::stripSkeleton()
{
  const auto& skeleton = getSkeleton();
  skeleton->clear();
  skeleton->clearMeshParts();
}
} // namespace engine::objects
