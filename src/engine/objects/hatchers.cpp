/*
 * Builds a hidden creature for each hatcher and lets it out when the player comes near. Each
 * hatcher creates its child in its constructor, registers it with the object manager and marks it
 * invisible; on release the child is linked under the hatcher's room node, its transform is
 * snapped, its touch bits cleared, and it is activated and marked active. The egg picks the
 * child's class and model from selector bits of its activation word and, on hatching, shows the
 * parts below the base and shatters its shell; the statue poses a centaur in its statue animation
 * and shatters whole. The child link is saved as an object reference.
 */
#include "hatchers.h"

#include "centaurmutant.h"
#include "core/logging.h"
#include "engine/creatureai.h"
#include "engine/items_qx1.h"
#include "engine/objectmanager.h"
#include "engine/skeletalmodelnode.h"
#include "engine/skeletalmodelworld.h"
#include "engine/world/animation.h"
#include "engine/world/animationchecks.h"
#include "engine/world/room.h"
#include "engine/world/skeletalmodeltype.h"
#include "levelobjecthelpers.h"
#include "loader/file/item.h"
#include "mutant.h"
#include "render/scene/node.h"
#include "serialization/objectreference.h"
#include "shatter.h"
#include "torsoboss.h"

#include <algorithm>
#include <bitset>

namespace engine::objects
{
using namespace core::literals;

namespace
{
// Bits 9 to 13 of the activation word; 0x3E00 >> 9 is 0x1F, so the selector ranges from 0 to 31.
constexpr uint16_t SelectorBits = 0x3E00;
constexpr core::Length HatchDistance{4096};
// Egg mesh parts from this one on are the base; the parts below it are shown when it hatches.
constexpr std::size_t FirstBasePart = 24;

core::TypeId typeId(QX1ItemId type)
{
  return core::TypeId{static_cast<uint16_t>(type)};
}

// A creature of the class with the record and model, not yet in the scene.
using ChildMaker = std::shared_ptr<AIAgent> (*)(const std::string& name, ObjectWorld& world, const world::Room& room,
  const loader::file::Item& item, const world::SkeletalModelType& model);

// Adapts each class's constructor to one function-pointer type, so findEggChild can return the
// maker as data.
template <typename T>
std::shared_ptr<AIAgent> makeChild(const std::string& name, ObjectWorld& world, const world::Room& room,
  const loader::file::Item& item, const world::SkeletalModelType& model)
{
  return std::make_shared<T>(name, &world, &room, item, &model);
}

struct EggChild
{
  QX1ItemId type;
  // the walking mutants are drawn with the flying mutant's model
  QX1ItemId model;
  ChildMaker make;
};

// Only selectors 1, 2, 4 and 8 pick a special child; any other, 0, 3 and 16 included, gives a
// flying mutant. For example flags 0x1000 give (0x1000 & 0x3E00) >> 9 = 8, a second walking
// mutant.
EggChild findEggChild(uint16_t activationWord)
{
  switch((activationWord & SelectorBits) >> 9u)
  {
  case 1:
    return {QX1ItemId::WalkingMutant1, QX1ItemId::FlyingMutant, &makeChild<WalkingMutant>};
  case 2:
    return {QX1ItemId::CentaurMutant, QX1ItemId::CentaurMutant, &makeChild<CentaurMutant>};
  case 4:
    return {QX1ItemId::TorsoBoss, QX1ItemId::TorsoBoss, &makeChild<TorsoBoss>};
  case 8:
    return {QX1ItemId::WalkingMutant2, QX1ItemId::FlyingMutant, &makeChild<WalkingMutant>};
  default:
    return {QX1ItemId::FlyingMutant, QX1ItemId::FlyingMutant, &makeChild<FlyingMutant>};
  }
}

// Null when the world has no animated model for the type, which the constructors treat as nothing
// to hatch.
const world::SkeletalModelType* findModel(const ObjectWorld& world, QX1ItemId type)
{
  return world.getSkeletalModelWorld().findAnimatedModelForType(typeId(type));
}
} // namespace

Hatcher::~Hatcher() = default;

void Hatcher::collide(CollisionInfo& collisionInfo)
{
  collideWithVesk(collisionInfo, true);
}

void Hatcher::serialize(const serialization::Serializer<ObjectWorld>& ser) const
{
  ModelObject::serialize(ser);
  // Written as a reference to the child, which the object manager also holds.
  ser("childObject", serialization::ObjectReference{m_childObject});
}

void Hatcher::deserialize(const serialization::Deserializer<ObjectWorld>& ser)
{
  ModelObject::deserialize(ser);
  ser("childObject", serialization::ObjectReference{m_childObject});
}

MutantEgg::MutantEgg(const std::string& name, const gsl_lite::not_null<ObjectWorld*>& world,
  const gsl_lite::not_null<const world::Room*>& room, const loader::file::Item& item,
  const gsl_lite::not_null<const world::SkeletalModelType*>& model)
    : Hatcher{name, world, room, item, true, model, false}
{
  // The selector bits are cleared first so they are not read as part of the activation set.
  m_state.activationState
    = floordata::ActivationState::fromSetupWord(static_cast<uint16_t>(item.flags & ~SelectorBits));

  const auto child = findEggChild(item.flags);
  // the child stands where the egg stands, with its rotation and activation word
  auto childItem = item;
  childItem.type = typeId(child.type);
  // Without the child's model m_childObject stays empty and only the warning below is logged.
  if(const auto* childModel = findModel(*world, child.model); childModel != nullptr)
    m_childObject = child.make(formatObjectName(childItem.type, 999999), *world, *room, childItem, *childModel);

  if(m_childObject == nullptr)
  {
    BOOST_LOG_TRIVIAL(warning) << "Mutant egg does not have an object to hatch";
  }
  else
  {
    // The child is registered at once but kept Invisible until hatch() makes it active.
    world->getObjectManager().registerObject(gsl_lite::make_not_null(std::shared_ptr<Object>{m_childObject}));
    m_childObject->m_state.triggerState = TriggerState::Invisible;
  }

  applyMeshMask(*getSkeleton(), WholeEggMeshParts);
  disableScissorTest(*this);
}

MutantEgg::MutantEgg(const gsl_lite::not_null<ObjectWorld*>& world, const Location& location)
    : Hatcher{world, location}
{
}

MutantEgg::~MutantEgg() = default;

core::TypeId MutantEgg::childType(uint16_t activationWord) noexcept
{
  return typeId(findEggChild(activationWord).type);
}

// Goal state 1 is set only by hatch(), so it marks an egg that has hatched.
bool MutantEgg::isHatched() const noexcept
{
  return m_state.goalAnimState == core::AnimStateId{uint16_t{1}};
}

void MutantEgg::update()
{
  if(!isHatched())
  {
    const auto d = getWorld().getObjectManager().getVesk().m_state.location.position - m_state.location.position;
    // Near means within 4096 on every axis, a box rather than a sphere: d = (3000, -5000, 100) has
    // a largest component of 5000, so that egg waits.
    const bool veskNear = std::max({abs(d.x), abs(d.y), abs(d.z)}) < HatchDistance;
    // A one-shot activation or a big egg hatches on its first update whatever the distance.
    if(m_state.activationState.oneshot || m_state.type == typeId(QX1ItemId::MutantEggBig) || veskNear)
      hatch();
  }
  // The animation steps on every tick, before and after hatching.
  stepAnimation();
}

void MutantEgg::hatch()
{
  auto& skeleton = *getSkeleton();
  if(m_childObject != nullptr)
    BOOST_LOG_TRIVIAL(debug) << skeleton.getName() << ": Hatching " << m_childObject->getNode()->getName();
  else
    BOOST_LOG_TRIVIAL(debug) << skeleton.getName() << ": Hatching";

  m_state.goalAnimState = core::AnimStateId{uint16_t{1}};
  // The empty egg no longer collides.
  m_state.collidable = false;
  for(std::size_t i = 0; i < skeleton.getBoneCount(); ++i)
    skeleton.getMeshPart(i).visible = i < FirstBasePart;
  skeleton.rebuildMesh();
  (void)shatterModel(*this, std::bitset<32>{ShellMeshParts}, 0_len);

  if(m_childObject == nullptr)
    return;
  auto& child = *m_childObject;
  // The child takes the egg's location and yaw as they are at hatch time.
  child.m_state.location = m_state.location;
  child.m_state.rotation.y = m_state.rotation.y;
  // The egg's room must have a scene node for the child to be attached to.
  gsl_Expects(m_state.location.room->node != nullptr);
  render::scene::addChild(gsl_lite::make_not_null(m_state.location.room->node), gsl_lite::make_not_null(child.getNode()));
  child.snapTransform();
  // Touch bits are cleared so no contact from before the release carries over, and the creature
  // info is set up before activation.
  child.m_state.touchBits.reset();
  child.initCreatureInfo();
  child.activate();
  child.m_state.triggerState = TriggerState::Active;
}

void MutantEgg::deserialize(const serialization::Deserializer<ObjectWorld>& ser)
{
  Hatcher::deserialize(ser);
  // A loaded egg comes through the location constructor, which does not disable the scissor test,
  // so it is done again here.
  disableScissorTest(*this);
}

CentaurStatue::CentaurStatue(const std::string& name, const gsl_lite::not_null<ObjectWorld*>& world,
  const gsl_lite::not_null<const world::Room*>& room, const loader::file::Item& item,
  const gsl_lite::not_null<const world::SkeletalModelType*>& model)
    : Hatcher{name, world, room, item, true, model, true}
{
  // Without the centaur model m_childObject stays empty, which update() treats as nothing to
  // release.
  const auto* centaurModel = findModel(*world, QX1ItemId::CentaurMutant);
  if(centaurModel == nullptr)
  {
    BOOST_LOG_TRIVIAL(warning) << "Centaur statue does not have an object to hatch";
    return;
  }

  auto childItem = item;
  childItem.type = typeId(QX1ItemId::CentaurMutant);
  // The flags are cleared so the centaur gets no activation bits from the statue; it is made
  // one-shot instead.
  childItem.flags = 0;
  auto& objectManager = world->getObjectManager();
  auto child = std::make_shared<CentaurMutant>(
    formatObjectName(childItem.type, objectManager.getObjectCounter()), world, room, childItem, centaurModel);

  child->m_state.activationState.oneshot = true;
  const auto* animation = &engine::world::getModelAnimation(world->getSkeletalModelWorld().getAnimationTables(),
    centaurModel->animations, centaurModel->type, CentaurMutant::StatueAnimation);
  // Poses the centaur at frame 36 of its statue animation, counted from that animation's first
  // frame, and keeps that state by making it the goal.
  auto frame = animation->firstFrame + StatueFrame;
  auto& skeleton = *child->getSkeleton();
  skeleton.setAnimation(child->m_state.currentAnimState, gsl_lite::make_not_null(animation), frame);
  child->m_state.goalAnimState = child->m_state.currentAnimState;
  child->m_state.rotation.y = m_state.rotation.y;
  skeleton.computePose();
  child->m_state.triggerState = TriggerState::Invisible;

  m_childObject = child;
  objectManager.registerObject(gsl_lite::make_not_null(std::shared_ptr<Object>{child}));
}

CentaurStatue::CentaurStatue(const gsl_lite::not_null<ObjectWorld*>& world, const Location& location)
    : Hatcher{world, location}
{
}

CentaurStatue::~CentaurStatue() = default;

void CentaurStatue::update()
{
  const auto d = getWorld().getObjectManager().getVesk().m_state.location.position - m_state.location.position;
  // Both tests must pass: d = (3000, 500, 2000) is within 1024 in height, but 3000² + 2000² =
  // 13,000,000 is not below 3584² = 12,845,056, so the statue keeps waiting.
  if(abs(d.y) >= ReleaseHeight
     || ai::squaredDistance(d.x, d.z) >= ReleaseDistance.get() * ReleaseDistance.get())
    return;

  (void)shatterModel(*this, std::bitset<32>{}.set(), 0_len);
  // All 32 mesh bits are set, so the whole statue shatters before it is killed and deactivated.
  kill();
  m_state.triggerState = TriggerState::Deactivated;

  // a statue built without a centaur model has nothing to release
  if(m_childObject == nullptr)
    return;
  auto& child = *m_childObject;
  // the centaur was built hidden and outside the scene; from now on it is drawn with the statue's room
  gsl_Expects(m_state.location.room->node != nullptr);
  render::scene::addChild(gsl_lite::make_not_null(m_state.location.room->node), gsl_lite::make_not_null(child.getNode()));
  child.snapTransform();
  child.m_state.touchBits.reset();
  child.activate();
  child.m_state.triggerState = TriggerState::Active;
  // The explosion sound is played from the released centaur.
  child.playSoundEffect(QX1SoundEffect::ShrapnelExplosion);
}
} // namespace engine::objects
