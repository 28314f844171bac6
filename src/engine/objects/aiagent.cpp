/*
 * Base behaviour of enemy creatures that live in a level world: cached creature traits, creature
 * info with a path finder that is made when first needed, steering toward a target, easing of head
 * and tilt, shooting and biting the player, death and form-change animations, and the savegame
 * record. The perceive helpers look at the player, update the mood and may turn toward the AI
 * target; finishUpdate then eases tilt and head, patches the head bone and moves the creature.
 * Most helpers require the creature info, which beginUpdate creates or loading restores. Loading
 * checks the radius, the route and the type against the type the object was saved as.
 */
#include "aiagent.h"

#include "core/angle.h"
#include "core/logging.h"
#include "creaturemodels.h"
#include "engine/collisioninfo.h"
#include "engine/creatureai.h"
#include "engine/items_qx1.h"
#include "engine/objectmanager.h"
#include "engine/particle.h"
#include "engine/particleworld.h"
#include "engine/skeletalmodelnode.h"
#include "engine/skeletalmodelworld.h"
#include "engine/spriteparticles.h"
#include "engine/world.h"
#include "engine/world/animation.h"
#include "engine/world/animationchecks.h"
#include "engine/world/box.h"
#include "engine/world/sector.h"
#include "engine/world/skeletalmodeltype.h"
#include "levelobjecthelpers.h"
#include "serialization/exception.h"
#include "serialization/unique_ptr.h"
#include "util/helpers.h"
#include "veskobject.h"

#include <boost/throw_exception.hpp>
#include <stdexcept>
#include <string>

namespace engine::objects
{
using namespace core::literals;

namespace
{
// Squared distance within which a shot can hit (seven sectors).
constexpr int32_t ShotRange = 7168 * 7168;
static_assert(ShotRange == 51380224);

// A creature keeps a collision-free zone of its radius inside the 1024-unit sector it stands in, which leaves room for
// 0 to 511; a negative radius would clamp it past the edge of a sector it may not enter.
constexpr core::Length MaxCollisionRadius{511};

// The bounds are inclusive: 0 and 511 both pass, -1 and 512 do not.
bool isUsableCollisionRadius(core::Length radius)
{
  return radius >= 0_len && radius <= MaxCollisionRadius;
}

// The AI record in the savegame: its path finder names boxes by their index in the level world's list.
// The creature record under the level world's context: saving reads it, loading replaces it.
template <typename TInfo> struct SavedCreatureInfo
{
  TInfo* info;
  world::World* level;

  void serialize(const serialization::Serializer<ObjectWorld>& ser) const
  {
    serialization::serialize(*info, serialization::Serializer<world::World>{ser.node, level, ser.lazyQueue});
  }
  void deserialize(const serialization::Deserializer<ObjectWorld>& ser) const
  {
    serialization::deserialize(*info, serialization::Deserializer<world::World>{ser.node, level, ser.lazyQueue});
  }
};
// Lets SavedCreatureInfo{&m_creatureInfo, ...} deduce the pointee type, const in serialize and
// mutable in deserialize.
template <typename TInfo> SavedCreatureInfo(TInfo*, world::World*) -> SavedCreatureInfo<TInfo>;

core::Angle clampAngle(core::Angle value, core::Angle limit)
{
  // Symmetric clamp; with a limit of 3 degrees, 10 becomes 3 and -10 becomes -3.
  return std::clamp(value, -limit, limit);
}
} // namespace

AIAgent::AIAgent(const std::string& name, const gsl_lite::not_null<ObjectWorld*>& world,
  const gsl_lite::not_null<const world::Room*>& room, const loader::file::Item& item,
  const gsl_lite::not_null<const world::SkeletalModelType*>& model)
    : ModelObject{name, world, room, item, true, model, true}
{
  m_state.collidable = true;
  // Spreads the heading by a random offset from util::rand15s(90_deg), so creatures of one item
  // type do not all face the same way.
  m_state.rotation.y += util::rand15s(90_deg);
  // Passing false sets both the collision radius and the full hit points from the traits.
  loadObjectInfo(false);
  disableScissorTest(*this);
}

AIAgent::AIAgent(const gsl_lite::not_null<ObjectWorld*>& world, const Location& location)
    : ModelObject{world, location}
{
}

AIAgent::~AIAgent() = default;

// Throws std::logic_error when the object world is not a level world; every trait, zone and
// line-of-sight call goes through here.
world::World& AIAgent::getLevel() const
{
  auto* level = dynamic_cast<world::World*>(&getWorld());
  if(level == nullptr)
    BOOST_THROW_EXCEPTION(std::logic_error{"an enemy needs a level world"});
  return *level;
}

VeskObject& AIAgent::getVesk() const
{
  auto* vesk = dynamic_cast<VeskObject*>(&getWorld().getObjectManager().getVesk());
  gsl_Expects(vesk != nullptr);
  return *vesk;
}

const ai::CreatureTraits& AIAgent::getTraits() const
{
  // The cache is keyed by the type, so after changeType the next call fetches the traits of the
  // new form.
  if(!m_traits.has_value() || m_traitsType != m_state.type)
  {
    m_traits = getLevel().getCreatureTraits(m_state.type);
    m_traitsType = m_state.type;
  }
  return *m_traits;
}

void AIAgent::loadObjectInfo(bool withoutHealth)
{
  const auto& traits = getTraits();
  // the world refused the level when it was built
  gsl_Assert(!describeUnusableTraits(traits).has_value());
  m_collisionRadius = traits.radius;
  // changeType passes true, so a creature keeps its damage when it changes form while the radius
  // follows the new traits.
  if(!withoutHealth)
    m_state.health = traits.hitPoints;
}

std::optional<std::string> AIAgent::describeUnusableTraits(const ai::CreatureTraits& traits)
{
  // Returns no text for a usable radius; otherwise returns a message with the radius and the
  // allowed range.
  if(isUsableCollisionRadius(traits.radius))
    return std::nullopt;
  return "gives the collision radius " + std::to_string(traits.radius.get()) + ", but a creature needs 0 to " +
         std::to_string(MaxCollisionRadius.get());
}

void AIAgent::beginUpdate()
{
  // An invisible creature becomes active on its first update, before its AI state exists.
  if(m_state.triggerState == TriggerState::Invisible)
    m_state.triggerState = TriggerState::Active;
  initCreatureInfo();
}

void AIAgent::initCreatureInfo()
{
  // Made only once, at the box the creature stands in at that moment; a loaded creature info is
  // kept.
  if(m_creatureInfo != nullptr)
    return;
  m_creatureInfo = std::make_unique<ai::CreatureInfo>(getLevel(), getTraits(), m_state.getCurrentBox());
}

bool AIAgent::touched(uint32_t mask) const noexcept
{
  return (m_state.touchBits.to_ulong() & mask) != 0;
}

uint32_t AIAgent::getZone(const world::Box& box) const
{
  gsl_Expects(m_creatureInfo != nullptr);
  // zoneKind returns a pointer to member selecting which pair of zones this path finder uses; the
  // pair's second half applies while the rooms are swapped.
  const auto& zones = box.*(m_creatureInfo->pathFinder.zoneKind());
  return getLevel().roomsAreSwapped() ? zones.second : zones.first;
}

bool AIAgent::isValidTargetBox(uint32_t zone, const world::Box& box) const
{
  gsl_Expects(m_creatureInfo != nullptr);
  // A box qualifies only in the same zone, when the path finder may visit it, and when it does not
  // hold the creature's own position.
  return getZone(box) == zone && m_creatureInfo->pathFinder.canVisit(box) && !box.contains(m_state.location.position);
}

bool AIAgent::canShootAtVesk(const ai::AiInfo& info) const
{
  // info.distance is compared squared against the squared range, so the shot needs the player
  // ahead and closer than 7168 units.
  if(!info.ahead || info.distance >= ShotRange)
    return false;
  // Both ends of the trace are moved by the same vertical offset, so the line runs from eye to eye
  // rather than between the feet.
  const auto eyeHeight = core::GenericVec<core::Length>{0_len, -768_len, 0_len};
  const auto start = m_state.location.moved(eyeHeight);
  const auto goal = getVesk().m_state.location.position + eyeHeight;
  return getLevel().traceLineOfSight(start, goal).first;
}

core::Angle AIAgent::rotateTowardsTarget(core::Angle& maxTurn)
{
  // A standing creature and a zero turn limit both leave the heading unchanged and report no turn.
  if(m_state.speed == core::Speed{0} || maxTurn == 0_deg)
    return 0_deg;

  gsl_Expects(m_creatureInfo != nullptr);
  const auto dx = m_creatureInfo->target.x - m_state.location.position.x;
  const auto dz = m_creatureInfo->target.z - m_state.location.position.z;
  auto delta = core::angleFromAtan(dx, dz) - m_state.rotation.y;
  if(delta > 90_deg || delta < -90_deg)
  {
    // a target inside the turning circle would be circled for ever at the full turn
    const auto range = m_state.speed.get<float>() * static_cast<float>(1 << 30) / maxTurn.get<float>();
    const auto x = static_cast<int64_t>(dx.get());
    const auto z = static_cast<int64_t>(dz.get());
    if(range * range > static_cast<float>(x * x + z * z))
      maxTurn = core::Angle{maxTurn.get() / 2};
  }
  // The applied turn never exceeds the limit, so a target 40 degrees off with a 10-degree limit
  // turns the creature by 10.
  delta = clampAngle(delta, maxTurn);
  m_state.rotation.y += delta;
  return delta;
}

void AIAgent::rotateCreatureTilt(core::Angle tilt)
{
  // The roll moves toward four times the tilt by at most 3 degrees per call: a tilt of 2 degrees
  // aims at 8, and from 0 the roll reaches 3 this tick.
  m_state.rotation.z += clampAngle(core::Angle{tilt.get() * 4} - m_state.rotation.z, 3_deg);
}

void AIAgent::rotateCreatureHead(core::Angle angle)
{
  gsl_Expects(m_creatureInfo != nullptr);
  auto& head = m_creatureInfo->headRotation;
  // The head eases by at most 5 degrees per call toward the angle and never goes past 90 degrees
  // either way.
  head = clampAngle(head + clampAngle(angle - head, 5_deg), 90_deg);
}

void AIAgent::patchHeadBone(std::size_t bone)
{
  gsl_Expects(m_creatureInfo != nullptr);
  // The patch rotates the bone about the vertical axis only, by the eased head angle.
  getSkeleton()->getMeshPart(bone).patch = core::QXRotation{0_deg, m_creatureInfo->headRotation, 0_deg}.toMatrix();
}

void AIAgent::collide(CollisionInfo& collisionInfo)
{
  auto& vesk = getVesk();
  // The cheap nearness test runs first; bone spheres are checked only when the player is within
  // the collision radius.
  if(!isNear(vesk, collisionInfo.collisionRadius) || !collideBoneSpheres(vesk))
    return;
  if(collisionInfo.hasPolicy(CollisionInfo::PolicyFlags::EnableObjectPush))
    pushVeskOut(collisionInfo,
      m_state.health > core::Health{0} && collisionInfo.hasPolicy(CollisionInfo::PolicyFlags::EnableHitReaction),
      false);
}

bool AIAgent::shootAtVesk(ModelObject& shooter, int32_t distance, const core::GenericVec<core::Length>& offset,
  std::size_t bone, core::Angle aimAngle)
{
  // no draw at all beyond the range
  const bool hit = distance <= ShotRange && util::rand15() < (ShotRange - distance) / 1600 - 8192;
  auto& vesk = getVesk();
  auto& particles = getWorld().getParticleWorld();
  if(hit)
  {
    // at the bone, moving with the player
    const auto veskBone = util::rand15(vesk.getSkeleton()->getBoneCount());
    const auto location = vesk.getBoneLocation({}, veskBone);
    const core::Length speed{vesk.m_state.speed.get()};
    const auto heading = vesk.m_state.rotation.y;
    const auto blood = makeBloodSplatter(particles, location, speed, heading);
    spawnParticle(particles, gsl_lite::make_not_null(blood), false);
    // The hit sound plays only while the player is on land.
    if(vesk.underwaterState == UnderwaterState::OnLand)
      (void)vesk.playSoundEffect(QX1SoundEffect::BulletHitsVesk);
  }
  else
  {
    const auto& position = vesk.m_state.location.position;
    // A miss ricochets on the player's floor at a random offset of up to 512 on x and z.
    const auto x = position.x + util::rand15s(512_len);
    const auto z = position.z + util::rand15s(512_len);
    const Location location{vesk.m_state.location.room, {x, vesk.m_state.floor, z}};
    const auto ricochet = makeRicochet(particles, location);
    spawnParticle(particles, gsl_lite::make_not_null(ricochet), false, QX1SoundEffect::Ricochet);
  }

  const auto location = shooter.getBoneLocation(offset, bone);
  const auto heading = shooter.m_state.rotation.y;
  const auto flash = makeMuzzleFlash(particles, location, heading);
  spawnParticle(particles, gsl_lite::make_not_null(flash), false);
  // The aim angle is added after the flash is spawned, on top of the shooter's heading.
  flash->rotation.y += aimAngle;
  return hit;
}

void AIAgent::hitVesk(core::Health damage)
{
  (void)getLevel().hitVesk(damage);
}

void AIAgent::startDeath(std::size_t animation, core::AnimStateId deathState)
{
  // Does nothing while already in the death state, so a death animation is not restarted on every
  // tick.
  if(m_state.currentAnimState == deathState)
    return;
  (void)playAnimation(animation, deathState);
}

void AIAgent::startOneOfDeaths(std::size_t firstAnimation, std::size_t count, core::AnimStateId deathState)
{
  if(m_state.currentAnimState == deathState)
    return;
  (void)playAnimation(firstAnimation + util::rand15(count), deathState);
}

const world::Animation* AIAgent::findAnimation(std::size_t animation)
{
  const auto& model = getSkeleton()->getModel();
  const auto* found = engine::world::findModelAnimation(
    getWorld().getSkeletalModelWorld().getAnimationTables(), model.animations, animation);
  // A missing animation is warned about once per model type and reported as null.
  if(found == nullptr)
    getWorld().warnOnce(ObjectWorld::DataGap::Animation, model.type.get(),
      [&]
      {
        return "the model of type " + std::to_string(model.type.get()) + " has no animation " +
               std::to_string(animation) + ": " + getSkeleton()->getName() + " does not play it";
      });
  return found;
}

bool AIAgent::playAnimation(std::size_t animation, core::AnimStateId state)
{
  const auto* played = findAnimation(animation);
  if(played == nullptr)
    return false;
  auto frame = played->firstFrame;
  if(!getSkeleton()->setAnimation(m_state.currentAnimState, gsl_lite::make_not_null(played), frame))
    return false;
  // The state changes only when the skeleton accepted the animation; a failed call leaves it as it
  // was.
  m_state.currentAnimState = state;
  return true;
}

bool AIAgent::changeType(core::TypeId type, std::size_t animation)
{
  // the other forms are the ones the world checked the traits of
  gsl_Expects(findOtherForm(static_cast<QX1ItemId>(m_state.type.get())) == static_cast<QX1ItemId>(type.get()));
  const auto* model = getWorld().getSkeletalModelWorld().findAnimatedModelForType(type);
  const auto* first = model == nullptr ? nullptr
                                       : engine::world::findModelAnimation(
                                           getWorld().getSkeletalModelWorld().getAnimationTables(),
                                           model->animations, animation);
  // Missing model and missing start animation both leave the creature unchanged and return false,
  // warning once per target type.
  if(first == nullptr)
  {
    // the level lacks the other form's model, or the animation the form starts in: the creature keeps its form
    getWorld().warnOnce(ObjectWorld::DataGap::Model, type.get(),
      [&]
      {
        const auto* name = EnumUtil<QX1ItemId>::toString(static_cast<QX1ItemId>(type.get()));
        return getSkeleton()->getName() + " cannot change into " + (name != nullptr ? name : "type") + " " +
               std::to_string(type.get()) + ": the level has " +
               (model == nullptr ? "no model of that type" : "no animation " + std::to_string(animation) + " of it") +
               "; it keeps its form";
      });
    return false;
  }
  // The type is set before loadObjectInfo so getTraits fetches the traits of the new form.
  m_state.type = type;
  getSkeleton()->replaceModel(gsl_lite::make_not_null(model), animation, m_state.currentAnimState);
  // The goal is set to the state the new model starts in, so the creature does not head for a
  // state of its old form.
  m_state.goalAnimState = m_state.currentAnimState;
  loadObjectInfo(true);
  return true;
}

void AIAgent::bite(
  std::size_t bone, const core::GenericVec<core::Length>& offset, core::Health damage, core::AnimStateId followUp)
{
  (void)spawnParticleAtBone(offset, bone, &createBloodSplat);
  hitVesk(damage);
  // The next state is forced to followUp after the bite.
  m_state.requiredAnimState = followUp;
}

void AIAgent::finishUpdate(core::Angle turn, core::Angle tilt, core::Angle headTarget, std::size_t headBone)
{
  // The head is eased before its bone is patched, and movement comes last with the same turn and
  // tilt.
  rotateCreatureTilt(tilt);
  rotateCreatureHead(headTarget);
  patchHeadBone(headBone);
  moveCreature(turn, tilt);
}

AIAgent::Perception AIAgent::look()
{
  Perception perception{ai::AiInfo{*this}};
  // The head follows the player's angle only when the player is ahead; otherwise the default head
  // target is kept.
  if(perception.info.ahead)
    perception.headTarget = perception.info.angle;
  return perception;
}

core::Angle AIAgent::turnAtTurnSpeed()
{
  gsl_Expects(m_creatureInfo != nullptr);
  // The creature info's turn speed is copied, so halving inside rotateTowardsTarget affects only
  // this call.
  auto maxTurn = core::Angle{m_creatureInfo->maxTurnSpeed.get()};
  return rotateTowardsTarget(maxTurn);
}

AIAgent::Perception AIAgent::perceive(bool violent)
{
  auto perception = look();
  ai::updateMood(*this, perception.info, violent);
  return perception;
}

AIAgent::Perception AIAgent::perceiveAndTurn(bool violent)
{
  auto perception = perceive(violent);
  perception.turn = turnAtTurnSpeed();
  return perception;
}

AIAgent::Perception AIAgent::perceiveAndTurn(bool violent, core::Angle maxTurn)
{
  auto perception = perceive(violent);
  perception.turn = rotateTowardsTarget(maxTurn);
  return perception;
}

void AIAgent::serialize(const serialization::Serializer<ObjectWorld>& ser) const
{
  ModelObject::serialize(ser);
  ser("collisionRadius", m_collisionRadius, "creatureInfo", SavedCreatureInfo{&m_creatureInfo, &getLevel()});
}

void AIAgent::deserialize(const serialization::Deserializer<ObjectWorld>& ser)
{
  ModelObject::deserialize(ser);
  ser("collisionRadius", m_collisionRadius, "creatureInfo", SavedCreatureInfo{&m_creatureInfo, &getLevel()});
  // Throws a serialization::Exception whose key path starts with the given key.
  const auto fail = [](const char* key, const std::string& message)
  {
    serialization::Exception error{message};
    error.addEnclosingKey(key);
    BOOST_THROW_EXCEPTION(error);
  };
  // the game saves only a radius its object info gave, and loading the info refuses one movement cannot use
  if(!isUsableCollisionRadius(m_collisionRadius))
    fail("collisionRadius", "the radius " + std::to_string(m_collisionRadius.get()) + " is not in the range 0 to " +
                              std::to_string(MaxCollisionRadius.get()));
  // a creature's route always has a target box
  if(m_creatureInfo != nullptr && m_creatureInfo->pathFinder.getTargetBox() == nullptr)
    fail("creatureInfo", "the creature's route has no target box");
  // the class was chosen for the type the object was saved as; it changes only into that type's other form, and
  // reads the traits of both in play
  core::TypeId savedAs{uint16_t{0}};
  // The saved type defaults to 0 when the "@type" key is read into it.
  ser("@type", savedAs);
  std::optional<core::TypeId> otherForm;
  if(const auto form = findOtherForm(static_cast<QX1ItemId>(savedAs.get())); form.has_value())
    otherForm = core::TypeId{static_cast<uint16_t>(*form)};
  // A creature saved as one type may be in that type or in its other form; any third type fails
  // loading.
  if(m_state.type != savedAs && m_state.type != otherForm)
    fail("state", "the type " + std::to_string(m_state.type.get()) + " is neither the type " +
                    std::to_string(savedAs.get()) + " the object was saved as nor its other form");
  // The saved type's traits are always required; the other form's only when the level has an
  // animated model for it, since otherwise changeType keeps the form.
  getLevel().requireCreatureTraits(savedAs);
  if(otherForm.has_value() && getWorld().getSkeletalModelWorld().findAnimatedModelForType(*otherForm) != nullptr)
    getLevel().requireCreatureTraits(*otherForm);
  disableScissorTest(*this);
}
} // namespace engine::objects
