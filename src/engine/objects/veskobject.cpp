/*
 * Implements the player object. Construction sets up a land or water start pose, the two muzzle
 * flash nodes, a lights buffer and the holstered weapon meshes. Saving and loading go through
 * small local wrappers: one for 8-bit enums, one for the optional hit axis, and one for the route,
 * which needs the level as its context. After loading, the state and the position are checked. The
 * VeskControl hooks forward to the level world's engine, camera controller, collision world,
 * particles and player record, and each of them fails through getLevel if the object world is not
 * a level. Each tick is run by vesk::updateVesk. updateCheatSequence keeps the state of a movement
 * sequence between ticks and ends in applyCheat.
 */
#include "veskobject.h"

#include "aiagent.h"
#include "engine/animationids.h"
#include "engine/cameracontroller.h"
#include "engine/collisioninfo.h"
#include "engine/engineconfig.h"
#include "engine/flameparticles.h"
#include "engine/instancedparticles.h"
#include "engine/objectmanager.h"
#include "engine/particleworld.h"
#include "engine/player.h"
#include "engine/skeletalmodelnode.h"
#include "engine/skeletalmodelworld.h"
#include "engine/spriteparticles.h"
#include "engine/vesk/statehandlertable.h"
#include "engine/vesk/veskupdate.h"
#include "engine/veskstateids.h"
#include "engine/world.h"
#include "engine/world/animation.h"
#include "engine/world/room.h"
#include "engine/world/sector.h"
#include "engine/world/skeletalmodeltype.h"
#include "objectstate.h"
#include "render/scene/node.h"
#include "serialization/objectreference.h"
#include "serialization/optional.h"
#include "serialization/quantity.h"
#include "serialization/scalars.h"
#include "serialization/vec.h"
#include "util/helpers.h"

#include <algorithm>
#include <array>
#include <boost/throw_exception.hpp>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <tuple>

namespace engine::objects
{
namespace
{
// An 8-bit enumeration saved as its plain number: written widened to 16 bits; reading a number that does not name
// a value up to Last throws serialization::Exception "<name> <number> out of range 0..<Last>".
template <typename T, T Last> class EnumNumber
{
public:
  EnumNumber(T& value, const char* name) noexcept
      : m_value{&value}, m_name{name}
  {
  }

  template <typename TContext> void serialize(const serialization::Serializer<TContext>& ser) const
  {
    // The value is cast through std::uint16_t, so the save holds the enumerator's plain number.
    serialization::serialize(static_cast<std::uint16_t>(*m_value), ser);
  }
  template <typename TContext> void deserialize(const serialization::Deserializer<TContext>& ser) const
  {
    std::uint16_t raw = 0;
    serialization::deserialize(raw, ser);
    // Last is widened for the comparison, so any raw value above it fails, including values above
    // 255. Example: if Last has the value 3, a saved 4 throws and a saved 3 loads as Last.
    if(raw > static_cast<std::uint8_t>(Last))
      BOOST_THROW_EXCEPTION(serialization::Exception{std::string{m_name} + " " + std::to_string(raw)
                                                     + " out of range 0.." + std::to_string(static_cast<int>(Last))});
    *m_value = static_cast<T>(raw);
  }

private:
  // Points at the member being saved or loaded; each wrapper is built for a single ser call and
  // must not outlive it.
  T* m_value;
  const char* m_name;
};

using HandStatusNumber = EnumNumber<HandStatus, HandStatus::Combat>;
using UnderwaterStateNumber = EnumNumber<UnderwaterState, UnderwaterState::Swimming>;
using AxisNumber = EnumNumber<core::Axis, core::Axis::NegX>;

// "hitDirection": the null value for none, else the axis as a number.
class HitDirection
{
public:
  explicit HitDirection(std::optional<core::Axis>& value) noexcept
      : m_value{&value}
  {
  }

  template <typename TContext> void serialize(const serialization::Serializer<TContext>& ser) const
  {
    // An empty optional is written as the null value, and deserialize turns that back into an
    // empty optional.
    if(!m_value->has_value())
    {
      ser.setNull();
      return;
    }
    // The axis is copied out because AxisNumber holds a non-const pointer, even when it only
    // writes.
    auto axis = **m_value;
    AxisNumber{axis, "hitDirection"}.serialize(ser);
  }
  template <typename TContext> void deserialize(const serialization::Deserializer<TContext>& ser) const
  {
    if(ser.isNull())
    {
      m_value->reset();
      return;
    }
    core::Axis axis{};
    AxisNumber{axis, "hitDirection"}.deserialize(ser);
    *m_value = axis;
  }

private:
  std::optional<core::Axis>* m_value;
};

// "underwaterRoute": the route's boxes are the level's, which only the level world holds.
class UnderwaterRoute
{
public:
  UnderwaterRoute(ai::PathFinder& route, world::World& level) noexcept
      : m_route{&route}, m_level{&level}
  {
  }

  void serialize(const serialization::Serializer<ObjectWorld>& ser) const
  {
    // The same node and lazy queue are used; only the context changes from the object world to the
    // level, whose boxes the route refers to.
    m_route->serialize(serialization::Serializer<world::World>{ser.node, m_level, ser.lazyQueue});
  }
  void deserialize(const serialization::Deserializer<ObjectWorld>& ser) const
  {
    m_route->deserialize(serialization::Deserializer<world::World>{ser.node, m_level, ser.lazyQueue});
  }

private:
  ai::PathFinder* m_route;
  gsl_lite::not_null<world::World*> m_level;
};

gsl_lite::not_null<std::shared_ptr<render::scene::Node>> makeFlashNode(const char* name)
{
  return gsl_lite::make_shared<render::scene::Node>(name);
}

// Room for both muzzle flashes' lights, written with unlit lights so that no byte a shader could read is undefined.
std::unique_ptr<LightsBuffer> makeDynamicLightsBuffer()
{
  // The array is value-initialised, so every field of both lights is zero.
  static const std::array<ShaderLight, 2> Unlit{};
  return std::make_unique<LightsBuffer>(
    "dynamic-lights", gl::api::BufferUsage::DynamicDraw, std::span<const ShaderLight>{Unlit});
}

[[nodiscard]] bool isTwoWeaponType(WeaponType type) noexcept
{
  // These are the weapons that are held one per hand. The shotgun and None give false.
  return type == WeaponType::Pistols || type == WeaponType::Magnums || type == WeaponType::Uzis;
}
} // namespace

VeskObject::VeskObject(const std::string& name, const gsl_lite::not_null<ObjectWorld*>& world,
  const gsl_lite::not_null<const world::Room*>& room, const loader::file::Item& item,
  const gsl_lite::not_null<const world::SkeletalModelType*>& model)
    : ModelObject{name, world, room, item, false, model, true}
    , m_muzzleFlashLeft{makeFlashNode("muzzle flash left")}
    , m_muzzleFlashRight{makeFlashNode("muzzle flash right")}
    , m_dynamicLightsBuffer{makeDynamicLightsBuffer()}
{
  // Without a current sector, the route's limits are left as they are.
  if(const auto* sector = m_state.getCurrentSector(); sector != nullptr)
    underwaterRoute.setLimits(
      getLevel(), sector->box, core::Length{20480}, core::Length{-20480}, core::Length{256});
  m_state.health = core::Health{1000};
  m_state.collidable = true;
  // the player starts standing, or floating in a water room
  const bool inWater = room->isWaterRoom;
  // Only the room decides the start pose: in a water room the player starts diving with the
  // underwater idle animation, otherwise it stands on land.
  underwaterState = inWater ? UnderwaterState::Diving : UnderwaterState::OnLand;
  setAnimation(inWater ? AnimationId::UNDERWATER_IDLE : AnimationId::STAY_SOLID, std::nullopt);
  // Current and goal state are equal, so the first tick begins in that state with no transition
  // pending.
  m_state.currentAnimState = m_state.goalAnimState
    = core::AnimStateId{static_cast<uint16_t>(inWater ? VeskStateId::UnderwaterStop : VeskStateId::Stop)};
  initMuzzleFlashes();
  // the holstered guns show from the start
  if(const auto selected = getPlayerRecord().selectedWeaponType; isTwoWeaponType(selected))
  {
    leftArm.overrideHolsterTwoWeaponsMeshes(*this, selected);
    rightArm.overrideHolsterTwoWeaponsMeshes(*this, selected);
  }
  initWeaponAnimData();
}

// Builds a bare player at a location, without the level item's health, start pose or weapon setup.
VeskObject::VeskObject(const gsl_lite::not_null<ObjectWorld*>& world, const Location& location)
    : ModelObject{world, location}
    , m_muzzleFlashLeft{makeFlashNode("muzzle flash left")}
    , m_muzzleFlashRight{makeFlashNode("muzzle flash right")}
    , m_dynamicLightsBuffer{makeDynamicLightsBuffer()}
{
  // Called only for its check: a world that is not a level world throws std::logic_error here, at
  // construction, instead of at the first hook that needs the level.
  std::ignore = getLevel();
  initMuzzleFlashes();
}

VeskObject::~VeskObject()
{
  // the flashes read their brightness from this object while drawn
  render::scene::setParent(m_muzzleFlashLeft, nullptr);
  render::scene::setParent(m_muzzleFlashRight, nullptr);
}

void VeskObject::serialize(const serialization::Serializer<ObjectWorld>& ser) const
{
  // The base's keys come first; deserialize reads the same keys in the same order.
  ModelObject::serialize(ser);
  // The wrappers hold non-const pointers, so the members they wrap are reached through self;
  // serialize only reads through them.
  auto& self = const_cast<VeskObject&>(*this);
  // clang-format off
  ser("yRotationSpeed",             yRotationSpeed,
      "fallSpeedOverride",          fallSpeedOverride,
      "movementAngle",              movementAngle,
      "air",                        air,
      "currentSlideAngle",          currentSlideAngle,
      "handStatus",                 HandStatusNumber{self.handStatus, "handStatus"},
      "underwaterState",            UnderwaterStateNumber{self.underwaterState, "underwaterState"},
      "swimToDiveKeypressDuration", swimToDiveKeypressDuration,
      "headRotation",               headRotation,
      "torsoRotation",              torsoRotation,
      "underwaterCurrentStrength",  underwaterCurrentStrength,
      "underwaterRoute",            UnderwaterRoute{self.underwaterRoute, getLevel()},
      "hitDirection",               HitDirection{self.hitDirection},
      "hitFrame",                   hitFrame,
      "explosionStumblingDuration", explosionStumblingDuration,
      "leftArm",                    leftArm,
      "rightArm",                   rightArm,
      "weaponTargetVector",         weaponTargetVector,
      "aimAt",                      serialization::ObjectReference{aimAt});
  // clang-format on
}

void VeskObject::deserialize(const serialization::Deserializer<ObjectWorld>& ser)
{
  ModelObject::deserialize(ser);
  // clang-format off
  ser("yRotationSpeed",             yRotationSpeed,
      "fallSpeedOverride",          fallSpeedOverride,
      "movementAngle",              movementAngle,
      "air",                        air,
      "currentSlideAngle",          currentSlideAngle,
      "handStatus",                 HandStatusNumber{handStatus, "handStatus"},
      "underwaterState",            UnderwaterStateNumber{underwaterState, "underwaterState"},
      "swimToDiveKeypressDuration", swimToDiveKeypressDuration,
      "headRotation",               headRotation,
      "torsoRotation",              torsoRotation,
      "underwaterCurrentStrength",  underwaterCurrentStrength,
      "underwaterRoute",            UnderwaterRoute{underwaterRoute, getLevel()},
      "hitDirection",               HitDirection{hitDirection},
      "hitFrame",                   hitFrame,
      "explosionStumblingDuration", explosionStumblingDuration,
      "leftArm",                    leftArm,
      "rightArm",                   rightArm,
      "weaponTargetVector",         weaponTargetVector,
      "aimAt",                      serialization::ObjectReference{aimAt});
  // clang-format on
  // the player's state chooses its handler on the next tick: a state without one is a damaged savegame
  if(const auto state = m_state.currentAnimState.get(); !vesk::hasStateHandler(static_cast<VeskStateId>(state)))
  {
    // The error names the key currentAnimState enclosed in state, so the message points at the
    // saved field.
    serialization::Exception error{"the player's state " + std::to_string(state) + " is no state of the player"};
    error.addEnclosingKey("currentAnimState");
    error.addEnclosingKey("state");
    BOOST_THROW_EXCEPTION(error);
  }
  // the player stands on its room's grid between ticks (the walls hold it, and it takes the room it reaches), and
  // the camera's line of sight from it relies on that
  const auto& location = m_state.location;
  // Each offset from the room's origin, widened to 64 bits, is divided into whole sectors.
  // Example: for a position 2.5 sectors right of the room's x, column is 2, which must be below
  // sectorCountX.
  const auto column = (int64_t{location.position.x.get()} - location.room->position.x.get()) / core::SectorSize.get();
  const auto row = (int64_t{location.position.z.get()} - location.room->position.z.get()) / core::SectorSize.get();
  if(column < 0 || column >= location.room->sectorCountX || row < 0 || row >= location.room->sectorCountZ)
  {
    serialization::Exception error{"the player's position (" + std::to_string(location.position.x.get()) + ", "
                                   + std::to_string(location.position.z.get()) + ") lies outside its room's sectors"};
    error.addEnclosingKey("location");
    error.addEnclosingKey("state");
    BOOST_THROW_EXCEPTION(error);
  }
  // the explosion's position is not saved: a stumbling in progress runs out without a direction
  explosionPosition.reset();
}

world::World& VeskObject::getLevel() const
{
  // The object world may be of another kind; only a level world can serve the player, so anything
  // else throws std::logic_error.
  auto* level = dynamic_cast<world::World*>(&getWorld());
  if(level == nullptr)
    BOOST_THROW_EXCEPTION(std::logic_error{"the player object needs a level world"});
  return *level;
}

const world::Animation& VeskObject::getAnimation(AnimationId animation) const
{
  const auto& model = getSkeleton()->getModel();
  if(model.animations == nullptr)
    BOOST_THROW_EXCEPTION(std::runtime_error{"the player's model has no animations"});
  // the level's animations must hold it
  const auto& animations = getWorld().getSkeletalModelWorld().getAnimationTables().getAnimations();
  // The model's animations pointer lies inside the level's shared table, so its offset there is
  // the index of the model's first animation. Example: if the model starts at entry 100 and
  // animation 12 is asked for, entry 112 is read; if the table has 110 entries, the error says the
  // level has 10 animations from the model's first on.
  const auto first = static_cast<std::size_t>(model.animations - animations.data());
  const auto index = first + static_cast<std::size_t>(animation);
  if(index >= animations.size())
  {
    const auto* name = EnumUtil<AnimationId>::toString(animation);
    BOOST_THROW_EXCEPTION(
      std::runtime_error{"the player's model has no animation " + std::string{name != nullptr ? name : "?"} + " (" +
                         std::to_string(static_cast<std::size_t>(animation)) + "): the level has " +
                         std::to_string(animations.size() - first) + " animations from the model's first on"});
  }
  return animations[index];
}

void VeskObject::update()
{
  vesk::updateVesk(*this);
}

void VeskObject::prepareInterpolation()
{
  vesk::prepareInterpolation(m_state, *this);
}

core::Frame VeskObject::getSkeletonFrame() const
{
  return getSkeleton()->getFrame();
}

core::Frame VeskObject::getFirstFrame(AnimationId animation) const
{
  return getAnimation(animation).firstFrame;
}

void VeskObject::setAnimation(AnimationId animation, const std::optional<core::Frame>& frame)
{
  const auto& anim = getAnimation(animation);
  // Without a frame, the animation starts at its own first frame. The current state is handed to
  // the skeleton together with the animation.
  auto startFrame = frame.value_or(anim.firstFrame);
  getSkeleton()->setAnimation(m_state.currentAnimState, &anim, startFrame);
}

void VeskObject::handleAnimCommands()
{
  const auto& skeleton = getSkeleton();
  const auto& commands = getWorld().getSkeletalModelWorld().getAnimationTables().getAnimCommands();
  // When the step runs past the animation's end, its end commands run first, while the skeleton
  // still holds the ended animation. Only then does the skeleton switch to the next animation, at
  // the frame the ended one names.
  if(skeleton->stepFrame(m_state))
  {
    const auto* ended = skeleton->getAnim();
    vesk::runAnimationEndCommands(*this, *ended, commands);
    const auto* next = ended->nextAnimation;
    gsl_Expects(next != nullptr);
    auto frame = ended->nextFrame;
    skeleton->setAnimation(m_state.currentAnimState, next, frame);
  }
  // Frame commands run on every step for the animation now playing, which after a switch is the
  // next one at its entry frame; the movement is integrated afterwards.
  vesk::runAnimationFrameCommands(*this, *skeleton->getAnim(), commands, skeleton->getFrame());
  integrateMovement(true);
}

void VeskObject::translateLocal(const core::GenericVec<core::Length>& offset)
{
  Object::translateLocal(offset);
  // After a local move, the skeleton's smoothing is reset so that it does not carry over from the
  // previous position.
  getSkeleton()->resetSmoothing();
}

void VeskObject::runEffect(int16_t effect)
{
  getWorld().runEffect(static_cast<std::size_t>(effect), this);
}

core::Length VeskObject::getBoundingBoxMinY() const
{
  return getBoundingBox().y.min;
}

const hid::InputHandler& VeskObject::getInputHandler() const
{
  return getLevel().getEngine().getInputHandler();
}

// This hook and the camera setters below forward to the level's camera controller.
CameraMode VeskObject::getCameraMode() const
{
  return getLevel().getCameraController().getMode();
}

void VeskObject::setCameraMode(CameraMode mode)
{
  getLevel().getCameraController().setMode(mode);
}

void VeskObject::setCameraModifier(CameraModifier modifier)
{
  getLevel().getCameraController().setModifier(modifier);
}

void VeskObject::setCameraRotationAroundVesk(core::Angle x, core::Angle y)
{
  getLevel().getCameraController().setRotationAroundVesk(x, y);
}

void VeskObject::setCameraRotationAroundVeskX(core::Angle x)
{
  getLevel().getCameraController().setRotationAroundVeskX(x);
}

void VeskObject::setCameraRotationAroundVeskY(core::Angle y)
{
  getLevel().getCameraController().setRotationAroundVeskY(y);
}

void VeskObject::setCameraDistance(core::Length distance)
{
  getLevel().getCameraController().setDistance(distance);
}

void VeskObject::setCameraEyeRotation(core::Angle x, core::Angle y)
{
  // The two angles become the camera's cinematic base rotation, with zero roll.
  getLevel().getCameraController().setCinematicBaseRotation({x, y, core::Angle{0}});
}

SkeletalModelNode& VeskObject::getSkeletonNode()
{
  return *getSkeleton();
}

const world::SkeletalModelType* VeskObject::findModel(QX1ItemId type) const
{
  return getWorld().getSkeletalModelWorld().findAnimatedModelForType(core::TypeId{static_cast<uint16_t>(type)});
}

void VeskObject::spawnSparkle(const core::GenericVec<core::Length>& position)
{
  auto& particles = getWorld().getParticleWorld();
  // The sparkle is added to the particle world's list, located in the player's current room.
  particles.getParticles().emplace_back(
    std::make_shared<SparkleParticle>(Location{m_state.location.room, position}, particles));
}

const CollisionWorld& VeskObject::getCollisionWorld() const
{
  return getLevel().getCollisionWorld();
}

void VeskObject::handleCommandSequence(const floordata::FloorDataValue* floorData, bool fromHeavy)
{
  getLevel().handleCommandSequence(floorData, fromHeavy);
}

void VeskObject::playSoundEffect(QX1SoundEffect effect)
{
  Object::playSoundEffect(effect);
}

void VeskObject::stopSoundEffect(QX1SoundEffect effect)
{
  getLevel().stopSoundEffect(effect, &m_state);
}

bool VeskObject::useItem(QX1ItemId item)
{
  auto& level = getLevel();
  return getPlayerRecord().getInventory().tryUse(
    *this, item, level.getEngine().getGameplayRules(), level.getEngine().getInputHandler());
}

const EngineConfig& VeskObject::getEngineConfig() const
{
  return getLevel().getEngine().getEngineConfig();
}

Player& VeskObject::getPlayerRecord()
{
  return getLevel().getPlayer();
}

void VeskObject::updateCheatSequence()
{
  // Each call moves the sequence on by at most one step, judged by the current state. Example:
  // WalkForward sets 1, Stop sets 3, WalkBackward sets 2, Stop sets 6, TurnRightSlow sets 5, the
  // end of turning sets 7, JumpPrepare sets 8, and once fallspeed is above zero the current jump
  // state chooses the cheat.
  const auto state = static_cast<VeskStateId>(m_state.currentAnimState.get());
  // the step stays while the state is the step's own, moves on at the state it waits for, and restarts otherwise
  const auto step = [this, state](VeskStateId stay, VeskStateId advance, std::uint8_t next)
  {
    if(state == advance)
      m_cheatState = next;
    else if(state != stay)
      m_cheatState = 0;
  };

  switch(m_cheatState)
  {
  case 0:
    if(state == VeskStateId::WalkForward)
      m_cheatState = 1;
    break;
  case 1:
    step(VeskStateId::WalkForward, VeskStateId::Stop, 3);
    break;
  case 3:
    step(VeskStateId::Stop, VeskStateId::WalkBackward, 2);
    break;
  case 2:
    step(VeskStateId::WalkBackward, VeskStateId::Stop, 6);
    break;
  case 6:
    if(state == VeskStateId::Stop)
      break;
    // Any state other than Stop ends step 6. The turn sum restarts here, and only TurnRightSlow
    // carries on to step 5.
    m_cheatTurn = core::Angle{0};
    m_cheatLastYRotation = m_state.rotation.y;
    m_cheatState = state == VeskStateId::TurnRightSlow ? 5 : 0;
    break;
  case 5:
    if(state == VeskStateId::TurnRightSlow || state == VeskStateId::TurnFast)
    {
      // While the player turns, each tick's change in yaw is added to the sum.
      m_cheatTurn += m_state.rotation.y - m_cheatLastYRotation;
      m_cheatLastYRotation = m_state.rotation.y;
    }
    else
    {
      // Any state that ends the turn moves on to step 7, which then stays on Stop, advances on
      // JumpPrepare and restarts on anything else.
      m_cheatState = 7;
    }
    break;
  case 7:
    step(VeskStateId::Stop, VeskStateId::JumpPrepare, 8);
    break;
  case 8:
    // Waits while fallspeed is zero or below; the state at the first call with a positive
    // fallspeed is the jump passed to applyCheat.
    if(m_state.fallspeed <= core::Speed{0})
      break;
    m_cheatState = 0;
    applyCheat(state);
    break;
  default:
    // Step numbers the sequence never sets, such as 4, restart it.
    m_cheatState = 0;
    break;
  }
}

void VeskObject::applyCheat(VeskStateId jump)
{
  auto& player = getPlayerRecord();
  auto& inventory = player.getInventory();
  auto& level = getLevel();
  // Items are put with the level as context, and the result of put is discarded.
  const auto put = [&inventory, &level](QX1ItemId item, std::uint64_t quantity)
  {
    std::ignore = inventory.put(core::TypeId{item}, &level, quantity);
  };
  switch(jump)
  {
  case VeskStateId::JumpForward:
    player.usedCheats = true;
    level.finishLevel();
    break;
  case VeskStateId::JumpBack:
    player.usedCheats = true;
    put(QX1ItemId::PistolsSprite, 1);
    put(QX1ItemId::ShotgunSprite, 1);
    // The ammunition is set, not added: after this cheat the shotgun holds exactly 500 shots,
    // whatever it held before.
    inventory.getAmmo(WeaponType::Shotgun).shots = 500;
    put(QX1ItemId::MagnumsSprite, 1);
    inventory.getAmmo(WeaponType::Magnums).shots = 500;
    put(QX1ItemId::UzisSprite, 1);
    inventory.getAmmo(WeaponType::Uzis).shots = 5000;
    playSoundEffect(QX1SoundEffect::VeskHolster);
    break;
  case VeskStateId::JumpLeft:
    player.usedCheats = true;
    put(QX1ItemId::SmallMedipackSprite, 5);
    put(QX1ItemId::LargeMedipackSprite, 5);
    playSoundEffect(QX1SoundEffect::VeskSigh);
    break;
  case VeskStateId::JumpRight:
    // every living enemy keeps half its health, at least 1
    for(const auto& [id, object] : getWorld().getObjectManager().getObjects())
    {
      auto& health = object->m_state.health;
      // Only objects that are AIAgents with health above zero are halved. Example: 35 becomes 17,
      // and 1 stays at 1 because of the max.
      if(dynamic_cast<const AIAgent*>(object.get().get()) != nullptr && health > core::Health{0})
        health = std::max(health / 2, core::Health{1});
    }
    playSoundEffect(QX1SoundEffect::VeskShootShotgun);
    break;
  default:
    break;
  }
}

void VeskObject::emitBubbles()
{
  // Nothing is spawned unless the engine config's buttBubbles option is on.
  if(!getEngineConfig().buttBubbles)
    return;
  // a point 50 behind and 20 below the first bone
  const auto location = getBoneLocation({core::Length{0}, core::Length{20}, core::Length{-50}}, 0);
  auto& level = getLevel();
  // The bubbles go into the particle list of the room the bone point lies in, found by that room's
  // index in the level's rooms.
  auto& roomParticles = level.getRoomParticles()[static_cast<std::size_t>(location.room - level.getRooms().data())];
  for(auto count = util::rand15(2); count > 0; --count)
  {
    const auto bubble = gsl_lite::make_shared<BubbleParticle>(location, level, false, true);
    // Each bubble's scale is 0.2 plus a random part from util::rand15(0.8f).
    bubble->scale = 0.2f + util::rand15(0.8f);
    roomParticles.emplace_back(bubble);
  }
}

void VeskObject::handleObjectCollisions(CollisionInfo& collisionInfo)
{
  vesk::handleObjectCollisions(*this, getWorld().getObjectManager(), collisionInfo);
}

std::optional<core::GenericVec<core::Length>> VeskObject::findUnderwaterCurrentTarget()
{
  const auto* sector = m_state.getCurrentSector();
  // With no sector, no box under the player, or no target box on the route, the caller gets no
  // target.
  if(sector == nullptr || sector->box == nullptr || underwaterRoute.getTargetBox() == nullptr)
    return std::nullopt;
  auto target = m_state.location.position;
  // The target starts at the player's position, and the route moves it toward the target box,
  // starting from the box under the player.
  underwaterRoute.calculateTarget(getLevel(), target, m_state.location.position, gsl_lite::make_not_null(sector->box));
  return target;
}

void VeskObject::updateWeapons()
{
  updateVeskWeaponsStatus(getInputHandler());
}

void VeskObject::snapTransform()
{
  Object::snapTransform();
}

bool VeskObject::isInWaterRoom() const
{
  return m_state.location.room->isWaterRoom;
}

std::optional<core::Length> VeskObject::findWaterSurfaceHeight() const
{
  return Object::findWaterSurfaceHeight();
}

void VeskObject::updateFloorHeight(core::Length offset)
{
  // The probe is the player's location shifted vertically by offset. Its sector gives the floor
  // height, measured at the player's own position. If the probe lies in another room, that room
  // becomes the player's.
  auto probe = m_state.location.moved(core::Length{0}, offset, core::Length{0});
  const auto sector = probe.resolveSector();
  m_state.floor = getCollisionWorld().getFloorHeight(sector, m_state.location.position).height;
  if(probe.room != m_state.location.room)
    setCurrentRoom(probe.room);
}

void VeskObject::spawnSplashes(core::Length surfaceHeight)
{
  auto location = m_state.location;
  // The sector is resolved on the copied location for its effect there, and the result is ignored.
  // The height is then set to the surface, so the splashes appear on the water at the player's x
  // and z.
  std::ignore = location.resolveSector();
  location.position.y = surfaceHeight;
  auto& particles = getWorld().getParticleWorld();
  for(int i = 0; i < 10; ++i)
    spawnParticle(particles, gsl_lite::make_shared<SplashParticle>(location, particles, false), false);
}

void VeskObject::spawnFlames()
{
  auto& particles = getWorld().getParticleWorld();
  // Ten flames are spawned at the player's current location.
  for(int i = 0; i < 10; ++i)
    spawnParticle(particles, gsl_lite::make_shared<FlameParticle>(m_state.location, particles, true), false);
}
} // namespace engine::objects
