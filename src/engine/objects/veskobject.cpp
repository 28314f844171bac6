#include "veskobject.h"

#include "engine/cameracontroller.h"
#include "engine/collisioninfo.h"
#include "engine/player.h"
#include "engine/skeletalmodelnode.h"
#include "engine/particleworld.h"
#include "engine/skeletalmodelworld.h"
#include "engine/spriteparticles.h"
#include "engine/veskstateids.h"
#include "engine/vesk/veskupdate.h"
#include "engine/world.h"
#include "engine/world/animation.h"
#include "engine/world/room.h"
#include "engine/world/sector.h"
#include "engine/world/skeletalmodeltype.h"
#include "objectstate.h"

#include <boost/throw_exception.hpp>
#include <stdexcept>
#include <tuple>

namespace engine::objects
{
VeskObject::VeskObject(const std::string& name, const gsl_lite::not_null<ObjectWorld*>& world,
  const gsl_lite::not_null<const world::Room*>& room, const loader::file::Item& item,
  const gsl_lite::not_null<const world::SkeletalModelType*>& model)
    : ModelObject{name, world, room, item, false, model, true}
{
  if(const auto* sector = m_state.getCurrentSector(); sector != nullptr)
    underwaterRoute.setLimits(
      getLevel(), sector->box, core::Length{20480}, core::Length{-20480}, core::Length{256});
  m_state.health = core::Health{1000};
  m_state.collidable = true;
  // the player starts standing, or floating in a water room
  const bool inWater = room->isWaterRoom;
  underwaterState = inWater ? UnderwaterState::Diving : UnderwaterState::OnLand;
  setAnimation(inWater ? AnimationId::UNDERWATER_IDLE : AnimationId::STAY_SOLID, std::nullopt);
  m_state.currentAnimState = m_state.goalAnimState
    = core::AnimStateId{static_cast<uint16_t>(inWater ? VeskStateId::UnderwaterStop : VeskStateId::Stop)};
  std::ignore = getLevel();
}

VeskObject::VeskObject(const gsl_lite::not_null<ObjectWorld*>& world, const Location& location)
    : ModelObject{world, location}
{
  std::ignore = getLevel();
}

world::World& VeskObject::getLevel() const
{
  auto* level = dynamic_cast<world::World*>(&getWorld());
  if(level == nullptr)
    BOOST_THROW_EXCEPTION(std::logic_error{"the player object needs a level world"});
  return *level;
}

const world::Animation& VeskObject::getAnimation(AnimationId animation) const
{
  const auto& model = getSkeleton()->getModel();
  gsl_Expects(model.animations != nullptr);
  return model.animations[static_cast<std::size_t>(animation)];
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
  auto startFrame = frame.value_or(anim.firstFrame);
  getSkeleton()->setAnimation(m_state.currentAnimState, &anim, startFrame);
}

void VeskObject::updateSkeletonPose()
{
  getSkeleton()->computePose();
}

void VeskObject::handleAnimCommands()
{
  const auto& skeleton = getSkeleton();
  const auto& commands = getWorld().getSkeletalModelWorld().getAnimationTables().getAnimCommands();
  if(skeleton->stepFrame(m_state))
  {
    const auto* ended = skeleton->getAnim();
    vesk::runAnimationEndCommands(*this, *ended, commands);
    const auto* next = ended->nextAnimation;
    gsl_Expects(next != nullptr);
    auto frame = ended->nextFrame;
    skeleton->setAnimation(m_state.currentAnimState, next, frame);
  }
  vesk::runAnimationFrameCommands(*this, *skeleton->getAnim(), commands, skeleton->getFrame());
  integrateMovement(true);
}

void VeskObject::translateLocal(const core::GenericVec<core::Length>& offset)
{
  Object::translateLocal(offset);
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

core::Health VeskObject::getHealth() const
{
  return m_state.health;
}

void VeskObject::setHealth(core::Health health)
{
  m_state.health = health;
}

HandStatus VeskObject::getHandStatus() const
{
  return handStatus;
}

void VeskObject::setHandStatus(HandStatus status)
{
  handStatus = status;
}

void VeskObject::updateVeskWeaponsStatus(const hid::InputHandler& /*input*/)
{
  // the weapon step reads the input through the player object's own handler
  updateWeapons();
}

Player& VeskObject::getPlayer()
{
  return getPlayerRecord();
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
  // no cheat sequence is recognised yet
}

void VeskObject::emitBubbles()
{
  // the bubbles arrive with the player's particles
}

void VeskObject::handleObjectCollisions(CollisionInfo& collisionInfo)
{
  vesk::handleObjectCollisions(*this, getWorld().getObjectManager(), collisionInfo);
}

std::optional<core::GenericVec<core::Length>> VeskObject::findUnderwaterCurrentTarget()
{
  const auto* sector = m_state.getCurrentSector();
  if(sector == nullptr || sector->box == nullptr || underwaterRoute.getTargetBox() == nullptr)
    return std::nullopt;
  auto target = m_state.location.position;
  underwaterRoute.calculateTarget(getLevel(), target, m_state.location.position, gsl_lite::make_not_null(sector->box));
  return target;
}

void VeskObject::updateWeapons()
{
  // the player object carries no weapons yet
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
  auto probe = m_state.location.moved(core::Length{0}, offset, core::Length{0});
  const auto sector = probe.resolveSector();
  m_state.floor = getCollisionWorld().getFloorHeight(sector, m_state.location.position).height;
  if(probe.room != m_state.location.room)
    setCurrentRoom(probe.room);
}

void VeskObject::spawnSplashes(core::Length /*surfaceHeight*/)
{
  // the splashes arrive with the player's particles
}

void VeskObject::spawnFlames()
{
  // the flames arrive with the player's particles
}
} // namespace engine::objects
