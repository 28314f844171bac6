/*
 * Moves the game camera once per tick and turns its result into the render camera's view. update()
 * picks a target (the player, or an object named by a trigger), sets the look-at point and then
 * hands over by mode: chase, a level's fixed camera, free look, combat or cinematic frames. Each
 * path works out a goal, keeps it out of walls with clampPosition and clampBox, and eases the eye
 * towards it in moveEye. setFixedCamera and processTriggerCommands set the mode, camera id and
 * object for the next update(), which falls back to chase afterwards unless a heavy camera's
 * timeout still runs. Each tick saves the previous eye and look-at so that updateRenderCamera can
 * blend the two between ticks; the audio listener reads its position back from that view.
 */
#include "cameracontroller.h"

#include "core/logging.h"
#include "engine/world/box.h"
#include "engine/world/heightqueries.h"
#include "render/portaltracer.h"
#include "render/scene/camera.h"
#include "render/scene/node.h"
#include "util/helpers.h"

#include <algorithm>
#include <boost/throw_exception.hpp>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/mat4x4.hpp>
#include <stdexcept>
#include <string>

namespace engine
{
using namespace core::literals;

namespace
{
using Vec = CameraController::Vec;

// Kept between the eye and the floor or ceiling in moveEye, and moved inwards from the probed box
// limits in clampPosition.
constexpr core::Length EyeMargin{256};
constexpr core::Length FixedCameraMargin{256};
constexpr core::Length FreeLookMargin{306};
// Divisor for chase moves: each tick the eye covers a twelfth of what is left to its goal.
constexpr int32_t ChaseSmoothing = 12;
// about 50 degrees, 85 degrees and 4 degrees in the upper half of the angle
constexpr int64_t MaxHeadYaw = int64_t{0x238E} * 65536;
constexpr int64_t MaxHeadTilt = int64_t{0x3C71} * 65536;
// Largest step per tick in turnHeadTowardsLookAtObject's turnTowards.
constexpr int32_t MaxHeadTurn = 0x2D8 * 65536;
// a move this long between ticks is a cut, not a motion
constexpr int64_t JumpDistance = 256;
// trigger types that matter to camera commands
constexpr uint8_t SwitchTrigger = 2;
// Any trigger type other than these two cannot take over the camera that is already current (see
// setFixedCamera).
constexpr uint8_t CombatTrigger = 7;

// a - b with 32-bit wrap-around
[[nodiscard]] int32_t wrappingSub(int32_t a, int32_t b) noexcept
{
  // Done in unsigned arithmetic so angle sums and differences wrap around instead of overflowing.
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

[[nodiscard]] int32_t wrappingAdd(int32_t a, int32_t b) noexcept
{
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

[[nodiscard]] core::Angle clampPitch(int32_t pitch) noexcept
{
  const auto max = CameraController::MaxPitch.get();
  return core::Angle{std::clamp(pitch, -max, max)};
}

[[nodiscard]] int64_t square(int64_t v) noexcept
{
  return v * v;
}

// sqrt(n) as a double, truncated
[[nodiscard]] int32_t root(int64_t n) noexcept
{
  // For example, root(65537) is 256.
  return static_cast<int32_t>(std::sqrt(static_cast<double>(n)));
}

[[nodiscard]] int64_t distanceSquared(const Vec& a, const Vec& b) noexcept
{
  // Used by updateRenderCamera to tell a cut from a motion.
  const auto d = a - b;
  return square(d.x.get()) + square(d.y.get()) + square(d.z.get());
}

[[nodiscard]] glm::vec3 toRenderSpace(const Vec& v) noexcept
{
  // Flips y and z between the world's axes and the render camera's.
  return {v.x.get<float>(), -v.y.get<float>(), -v.z.get<float>()};
}

[[nodiscard]] const world::Box* boxAt(const Location& location)
{
  const auto* sector = location.getCurrentSector();
  // The box may be null; clampPosition handles a sector without one.
  gsl_Expects(sector != nullptr);
  return sector->box;
}
} // namespace

// Starts the eye a sector from the player on y and a further 100 back on z, and the look-at a
// sector from the player on y.
CameraController::CameraController(gsl_lite::not_null<audio::SoundEngine*> soundEngine,
  gsl_lite::not_null<CameraWorld*> world, std::shared_ptr<render::scene::Camera> renderCamera)
    : Listener{soundEngine}, m_world{world}, m_renderCamera{std::move(renderCamera)}, m_eye{playerSubject().location},
      m_previousEye{m_eye}, m_lookAt{m_eye}, m_previousLookAt{m_eye}
{
  m_eye.position.y -= core::SectorSize;
  m_eye.position.z -= core::Length{100};
  m_lookAt.position.y -= core::SectorSize;
}

// Starts at the origin of room 0; at() throws when the world has no rooms.
CameraController::CameraController(gsl_lite::not_null<audio::SoundEngine*> soundEngine,
  gsl_lite::not_null<CameraWorld*> world, std::shared_ptr<render::scene::Camera> renderCamera, WithoutPlayer)
    : Listener{soundEngine}, m_world{world}, m_renderCamera{std::move(renderCamera)},
      m_eye{&world->getRooms().at(0), Vec{}}, m_previousEye{m_eye}, m_lookAt{m_eye}, m_previousLookAt{m_eye}
{
}

CameraSubject CameraController::playerSubject() const
{
  const auto vesk = m_world->getPlayerObject();
  // Update relies on this in every tick that does not look at an object.
  gsl_Expects(vesk != nullptr);
  return m_world->getSubject(*vesk);
}

// listener

glm::vec3 CameraController::getPosition() const
{
  // The translation column of the inverse view, so the listener follows the last
  // updateRenderCamera and not the current tick.
  gsl_Expects(m_renderCamera != nullptr);
  return glm::vec3{glm::inverse(m_renderCamera->getViewMatrix())[3]};
}

glm::vec3 CameraController::getFrontVector() const
{
  gsl_Expects(m_renderCamera != nullptr);
  // w = 0 keeps the translation out, so only the direction is transformed.
  return glm::vec3{glm::inverse(m_renderCamera->getViewMatrix()) * glm::vec4{0, 0, -1, 0}};
}

glm::vec3 CameraController::getUpVector() const
{
  gsl_Expects(m_renderCamera != nullptr);
  return glm::vec3{glm::inverse(m_renderCamera->getViewMatrix()) * glm::vec4{0, 1, 0, 0}};
}

// the tick

void CameraController::update()
{
  // Saved before anything moves, so that updateRenderCamera blends between this tick and the last
  // one.
  m_previousEye = m_eye;
  m_previousLookAt = m_lookAt;
  // The pitch can be changed between ticks, so it is brought back into range here.
  m_rotationAroundVesk.x = clampPitch(m_rotationAroundVesk.x.get());

  // The return skips the reset at the end, so cinematic mode lasts until another caller changes
  // it.
  if(m_mode == CameraMode::Cinematic)
  {
    updateCinematic(m_world->getCinematicFrames(), true);
    return;
  }

  // A global that height queries read; it is cleared again at the end of the tick and in moveEye.
  if(m_modifier != CameraModifier::AllowSteepSlants)
    world::ignoreSteepSlants = true;

  // Only fixed and heavy cameras aim at the object itself; in the other modes the object only
  // turns the player's head.
  const bool lookingAtObject =
    m_lookAtObject != nullptr && (m_mode == CameraMode::Fixed || m_mode == CameraMode::Heavy);
  const auto target = lookingAtObject ? m_world->getSubject(*m_lookAtObject) : playerSubject();

  auto box = target.box;
  const auto targetY = target.location.position.y.get();
  core::Length lookAtHeight{0};
  // An object is looked at in the middle of its box, the player three quarters of the way from max
  // to min. For a box with max 0 and min -762, the player's height is targetY + (-762 * 3 / 4) =
  // targetY - 571.
  if(lookingAtObject)
    lookAtHeight = core::Length{targetY} + box.y.mid();
  else
    lookAtHeight = core::Length{targetY} + box.y.max + (box.y.min - box.y.max) * 3 / 4;

  // This may replace box with the object's box and switch the mode to FreeLook, so the branch
  // below takes the free-look path.
  if(m_lookAtObject != nullptr && !lookingAtObject)
    turnHeadTowardsLookAtObject(target, lookAtHeight, box);

  m_lookAt.room = target.location.room;

  if(m_mode == CameraMode::FreeLook || m_mode == CameraMode::Combat)
  {
    const auto goalY = lookAtHeight - EyeMargin;
    // Coming from a fixed view, the look-at jumps to its height and smoothing 1 makes the eye cut
    // as well.
    if(m_wasFixedMode)
    {
      m_lookAt.position.y = goalY;
      m_smoothingFactor = 1;
    }
    else
    {
      // Closes a quarter of the gap each tick; a gap of 400 moves by 100.
      m_lookAt.position.y += (goalY - m_lookAt.position.y) / 4;
      m_smoothingFactor = m_mode == CameraMode::FreeLook ? 4 : 8;
    }
    m_wasFixedMode = false;
    if(m_mode == CameraMode::FreeLook)
      handleFreeLook();
    else
      handleEnemy();
  }
  else
  {
    m_lookAt.position.x = target.location.position.x;
    m_lookAt.position.z = target.location.position.z;
    // FollowCenter shifts the look-at along the target's facing by the middle of its box on z.
    if(m_modifier == CameraModifier::FollowCenter)
      m_lookAt.position += util::yawVector(box.z.mid(), target.rotation.y, core::Length{0});

    // At the start of a tick m_wasFixedMode holds last tick's lookingAtObject, so equality means
    // the kind of target did not change. It is then false on the eased path and true on the cut
    // path, and chaseObject reads it to choose smoothing 1 (a cut) or ChaseSmoothing.
    if(m_wasFixedMode == lookingAtObject)
    {
      m_lookAt.position.y += (lookAtHeight - m_lookAt.position.y) / 4;
      m_wasFixedMode = false;
    }
    else
    {
      // the target changed between an object and the player: cut
      m_lookAt.position.y = lookAtHeight;
      m_smoothingFactor = 1;
      m_wasFixedMode = true;
    }

    m_lookAt.room = target.location.room;
    // When the floor height compared here lies below the look-at's y, steep slants count again for
    // the rest of the tick.
    if(floorAt(m_lookAt) < m_lookAt.position.y)
      world::ignoreSteepSlants = false;

    // handleFixedCamera expects an id of at least zero, which only setFixedCamera gives.
    if(m_mode != CameraMode::Chase && m_modifier != CameraModifier::ChaseObject)
      handleFixedCamera();
    else
      chaseObject(target);
  }

  // Overrides whatever the paths above set, so the next tick's test compares against this tick's
  // target kind.
  m_wasFixedMode = lookingAtObject;
  // Lets setFixedCamera and processTriggerCommands recognise a trigger for the camera that is
  // already in use.
  m_currentFixedCameraId = m_fixedCameraId;

  // Every mode except Heavy lasts one tick and needs its trigger again. Heavy lasts until
  // handleFixedCamera turns its expired timeout into -1.
  if(m_mode != CameraMode::Heavy || m_overrideTimeout.get() < 0)
  {
    m_mode = CameraMode::Chase;
    m_modifier = CameraModifier::None;
    // The previous object is kept so that processTriggerCommands does not drop an object that is
    // being looked at from tick to tick.
    m_previousLookAtObject = std::move(m_lookAtObject);
    m_lookAtObject.reset();
    m_rotationAroundVesk.x = core::Angle{0};
    m_rotationAroundVesk.y = core::Angle{0};
    m_distance = DefaultDistance;
    m_fixedCameraId = -1;
  }

  world::ignoreSteepSlants = false;
}

// The yaw is half the bearing to the object minus the player's facing, and the tilt is half the
// angle of elevation. Outside the limits the head and mode stay as they are. Otherwise the head
// turns by at most MaxHeadTurn per axis, the torso copies it, and the object is marked as looked
// at for processTriggerCommands.
void CameraController::turnHeadTowardsLookAtObject(
  const CameraSubject& target, const core::Length& lookAtHeight, core::BoundingBox& box)
{
  const auto object = m_world->getSubject(*m_lookAtObject);
  box = object.box;
  gsl_Expects(box.y.isValid());
  const auto d = object.location.position - target.location.position;
  const auto dx = d.x.get<float>();
  const auto dy = d.y.get<float>();
  const auto dz = d.z.get<float>();

  // The difference wraps before it is halved, so bearings on either side of the half turn give a
  // short turn.
  const int32_t yaw = wrappingSub(core::angleFromRad(std::atan2(dx, dz)).get(), target.rotation.y.get()) / 2;
  const auto distance = static_cast<int32_t>(std::sqrt(dx * dx + dy * dy + dz * dz));
  const auto height = lookAtHeight - (object.location.position.y + box.y.mid());
  const int32_t tilt = core::angleFromRad(std::atan2(height.get<float>(), static_cast<float>(distance))).get() / 2;

  if(std::abs(int64_t{yaw}) >= MaxHeadYaw || std::abs(int64_t{tilt}) >= MaxHeadTilt)
    return;

  auto& head = m_world->getPlayerHeadRotation();
  auto& torso = m_world->getPlayerTorsoRotation();
  const auto turnTowards = [](core::Angle& angle, int32_t goal)
  {
    // For example, with goal - angle at five times MaxHeadTurn, only MaxHeadTurn is turned this
    // tick.
    const auto step = std::clamp(wrappingSub(goal, angle.get()), -MaxHeadTurn, MaxHeadTurn);
    angle = core::Angle{wrappingAdd(angle.get(), step)};
  };
  turnTowards(head.y, yaw);
  torso.y = head.y;
  turnTowards(head.x, tilt);
  torso.x = head.x;
  m_mode = CameraMode::FreeLook;
  m_world->setAlreadyLookedAt(*m_lookAtObject);
}

// level cameras and triggers

void CameraController::setFixedCamera(const floordata::CameraParameters& parameters, std::size_t cameraIndex,
  uint8_t triggerType, bool isHeavy, core::Frame triggerTimeout, bool switchIsOn)
{
  // at() throws for an index past the sinks. Bit 1 marks a oneshot camera that has already been
  // used; it is set further down.
  auto& sink = m_world->getCameraSinks().at(cameraIndex);
  if((sink.flags & 1u) != 0)
    return;

  const auto index = gsl_lite::narrow<int32_t>(cameraIndex);
  // Recorded even when the mode below is kept, so it becomes m_currentFixedCameraId at the end of
  // update().
  m_fixedCameraId = index;
  if(m_mode == CameraMode::FreeLook || m_mode == CameraMode::Combat || triggerType == CombatTrigger)
    return;
  if(triggerType == SwitchTrigger)
  {
    if(triggerTimeout.get() != 0 && switchIsOn)
      return;
  }
  else if(index == m_currentFixedCameraId)
  {
    return;
  }

  // Timeout 1 stays one frame; any other value is multiplied by 30, so 2 gives 60 frames.
  m_overrideTimeout = core::Frame{parameters.timeout == 1 ? 1 : parameters.timeout * 30};
  if(parameters.oneshot)
    sink.flags |= 1u;
  // Smoothness 0 gives 1, which is a cut; 3 gives 13.
  m_smoothingFactor = parameters.smoothness * 4 + 1;
  m_mode = isHeavy ? CameraMode::Heavy : CameraMode::Fixed;
}

void CameraController::processTriggerCommands(const floordata::FloorDataValue* commands)
{
  gsl_Expects(commands != nullptr);
  // A heavy camera ignores trigger commands until it is reset.
  if(m_mode == CameraMode::Heavy)
    return;

  enum class CameraState
  {
    None,
    Released,
    Kept,
  };
  auto state = CameraState::None;
  const bool looking = m_mode == CameraMode::FreeLook || m_mode == CameraMode::Combat;
  floordata::forEachCommand(commands,
    [&](const floordata::Command& command)
    {
      switch(command.opcode)
      {
      case floordata::CommandOpcode::LookAt:
        // While free look or combat is running, a LookAt command is ignored.
        if(!looking)
          m_lookAtObject = m_world->getObject(command.parameter);
        break;
      // Any SwitchCamera releases the looked-at object. One that names the current camera keeps
      // the fixed mode only while its timeout has not expired and no look is running; otherwise
      // the timeout is set to -1, so update() resets.
      case floordata::CommandOpcode::SwitchCamera:
        state = CameraState::Released;
        if(command.parameter != m_currentFixedCameraId)
          break;
        m_fixedCameraId = m_currentFixedCameraId;
        if(m_overrideTimeout.get() >= 0 && !looking)
        {
          m_mode = CameraMode::Fixed;
          state = CameraState::Kept;
        }
        else
        {
          m_overrideTimeout = core::Frame{-1};
        }
        break;
      default:
        break;
      }
    });

  // Without a SwitchCamera, an object already looked at is dropped unless it was also last tick's
  // object.
  if(state == CameraState::Released)
    m_lookAtObject.reset();
  else if(state == CameraState::None && m_lookAtObject != nullptr && m_world->isAlreadyLookedAt(*m_lookAtObject) &&
          m_lookAtObject != m_previousLookAtObject)
    m_lookAtObject.reset();
}

// the modes

std::pair<Vec, core::Length> CameraController::orbit(
  const core::Length& distance, const core::Angle& pitch, const core::Angle& yaw) const
{
  // The horizontal reach is distance * cos(pitch), and the eye rises by -distance * sin(pitch)
  // behind the look-at along yaw. The horizontal reach is returned because ToRadius uses it as the
  // radius.
  const auto horizontal = util::cos(distance, pitch);
  const auto vertical = -util::sin(distance, pitch);
  return {m_lookAt.position - util::yawVector(horizontal, yaw, vertical), horizontal};
}

void CameraController::chaseObject(const CameraSubject& target)
{
  // The target's own pitch is added on top of the orbit pitch, and the sum is clamped.
  m_rotationAroundVesk.x = clampPitch(wrappingAdd(m_rotationAroundVesk.x.get(), target.rotation.x.get()));
  const auto [ideal, horizontal] = orbit(m_distance, m_rotationAroundVesk.x,
    core::Angle{wrappingAdd(m_rotationAroundVesk.y.get(), target.rotation.y.get())});
  const auto goal = clampPosition(
    m_lookAt, ideal, ClampFunction{ClampFunction::Kind::ToRadius, static_cast<int32_t>(square(horizontal.get()))});
  moveEye(goal, m_wasFixedMode ? m_smoothingFactor : ChaseSmoothing);
}

void CameraController::handleFixedCamera()
{
  gsl_Expects(m_fixedCameraId >= 0);
  const auto& sink = m_world->getCameraSinks().at(static_cast<std::size_t>(m_fixedCameraId));
  // When the sink cannot be seen, the reachable point is pulled in from the walls. clampBox's
  // vertical correction is not used here.
  auto [visible, goal] = m_world->traceLineOfSight(m_lookAt, sink.position);
  if(!visible)
    (void)clampBox(goal, FixedCameraMargin);

  m_wasFixedMode = true;
  moveEye(goal, m_smoothingFactor);

  // A positive timeout counts down by one each tick; on reaching 0 it becomes -1, which lets
  // update() reset.
  if(m_overrideTimeout.get() != 0)
  {
    m_overrideTimeout -= core::Frame{1};
    if(m_overrideTimeout.get() == 0)
      m_overrideTimeout = core::Frame{-1};
  }
}

void CameraController::handleFreeLook()
{
  // The orbit angles are the sum of torso, head and body rotation. The goal is computed from the
  // unsmoothed look-at, and only the look-at's x and z are then eased from their old values.
  const auto oldX = m_lookAt.position.x;
  const auto oldZ = m_lookAt.position.z;
  const auto player = playerSubject();
  const auto& head = m_world->getPlayerHeadRotation();
  const auto& torso = m_world->getPlayerTorsoRotation();

  m_lookAt.position.x = player.location.position.x;
  m_lookAt.position.z = player.location.position.z;
  m_rotationAroundVesk.x = core::Angle{wrappingAdd(wrappingAdd(torso.x.get(), head.x.get()), player.rotation.x.get())};
  m_rotationAroundVesk.y = core::Angle{wrappingAdd(wrappingAdd(torso.y.get(), head.y.get()), player.rotation.y.get())};
  m_distance = DefaultDistance;

  // lean along the facing with the pitch, unless that point is inside a wall
  m_lookAt.position +=
    util::yawVector(util::sin(core::Length{-512}, m_rotationAroundVesk.x), player.rotation.y, core::Length{0});
  if(isBlocked(m_lookAt))
  {
    m_lookAt.position.x = player.location.position.x;
    m_lookAt.position.z = player.location.position.z;
  }
  // clampBox may also move x and z; it only returns the y correction, which is applied here.
  m_lookAt.position.y += clampBox(m_lookAt, FreeLookMargin);

  const auto [ideal, horizontal] = orbit(DefaultDistance, m_rotationAroundVesk.x, m_rotationAroundVesk.y);
  const auto goal = clampPosition(m_lookAt, ideal, ClampFunction{ClampFunction::Kind::AlongLine});

  // For example, old x 1000, new x 1400 and factor 4 give 1100.
  m_lookAt.position.x = oldX + (m_lookAt.position.x - oldX) / m_smoothingFactor;
  m_lookAt.position.z = oldZ + (m_lookAt.position.z - oldZ) / m_smoothingFactor;
  moveEye(goal, m_smoothingFactor);
}

void CameraController::handleEnemy()
{
  const auto player = playerSubject();
  m_lookAt.position.x = player.location.position.x;
  m_lookAt.position.z = player.location.position.z;

  // Without an object the view follows the head and torso; with one it follows the weapon's aim.
  if(m_lookAtObject == nullptr)
  {
    const auto& head = m_world->getPlayerHeadRotation();
    const auto& torso = m_world->getPlayerTorsoRotation();
    m_rotationAroundVesk.x =
      core::Angle{wrappingAdd(wrappingAdd(torso.x.get(), head.x.get()), player.rotation.x.get())};
    m_rotationAroundVesk.y =
      core::Angle{wrappingAdd(wrappingAdd(torso.y.get(), head.y.get()), player.rotation.y.get())};
  }
  else
  {
    const auto aim = m_world->getPlayerWeaponTargetVector();
    m_rotationAroundVesk.x = core::Angle{wrappingAdd(aim.x.get(), player.rotation.x.get())};
    m_rotationAroundVesk.y = core::Angle{wrappingAdd(aim.y.get(), player.rotation.y.get())};
  }
  m_distance = CombatDistance;

  const auto [ideal, horizontal] = orbit(CombatDistance, m_rotationAroundVesk.x, m_rotationAroundVesk.y);
  const auto goal = clampPosition(
    m_lookAt, ideal, ClampFunction{ClampFunction::Kind::ToRadius, static_cast<int32_t>(square(horizontal.get()))});
  moveEye(goal, m_smoothingFactor);
}

void CameraController::startCinematic(const Vec& position, const core::QXRotation& rotation)
{
  // Frame 0 is never shown; the first updateCinematic reads frame 1.
  m_mode = CameraMode::Cinematic;
  m_cinematicFrame = core::Frame{0};
  m_cinematicPos = position;
  m_cinematicRot = rotation;
}

bool CameraController::updateCinematic(std::span<const CinematicFrame> frames, bool addRotation)
{
  // Returns false without moving once the last frame is reached. With 3 frames, two calls read
  // frames 1 and 2, and the third returns false.
  const auto n = int64_t{m_cinematicFrame.get()};
  if(n < 0 || n + 1 >= static_cast<int64_t>(frames.size()))
    return false;

  m_cinematicFrame = core::Frame{static_cast<int32_t>(n + 1)};
  const auto& frame = frames[static_cast<std::size_t>(n + 1)];
  // Frame offsets are relative to m_cinematicPos and turned by the base yaw, plus the start yaw
  // when addRotation is set.
  auto angle = m_cinematicBaseRotation.y;
  if(addRotation)
    angle = core::Angle{wrappingAdd(angle.get(), m_cinematicRot.y.get())};

  m_previousLookAt = m_lookAt;
  m_lookAt.position = m_cinematicPos + util::rotateY(frame.lookAt, angle);
  (void)m_lookAt.resolveSector();
  m_previousEye = m_eye;
  m_eye.position = m_cinematicPos + util::rotateY(frame.position, angle);
  (void)m_eye.resolveSector();

  m_previousRoll = std::exchange(m_roll, frame.roll);
  m_previousFieldOfView = std::exchange(m_fieldOfView, frame.fov);

  // On the first frame, previous is set to current so the blend does not sweep from the view
  // before the cinematic.
  if(m_cinematicFrame.get() == 1)
  {
    m_previousLookAt = m_lookAt;
    m_previousEye = m_eye;
    m_previousRoll = m_roll;
    m_previousFieldOfView = m_fieldOfView;
  }
  return true;
}

// collision and movement

core::Length CameraController::floorAt(Location& location) const
{
  // Takes a non-const location because resolving the sector may change its room.
  const auto sector = location.resolveSector();
  return m_world->getFloorHeight(sector, location.position);
}

core::Length CameraController::ceilingAt(Location& location) const
{
  const auto sector = location.resolveSector();
  return m_world->getCeilingHeight(sector, location.position);
}

bool CameraController::isBlocked(const Location& location) const
{
  // A copy, so resolving leaves the caller's location as it was.
  auto resolved = location;
  const auto sector = resolved.resolveSector();
  const auto y = resolved.position.y;
  return y >= m_world->getFloorHeight(sector, resolved.position) ||
         y <= m_world->getCeilingHeight(sector, resolved.position);
}

// (a, b) are the result on the crossed axis and the other axis, (c, d) the start, e the crossed
// border, g the opposite border, and f and h the other axis's limits. ToRadius puts a on e and b
// on the circle around the start. For r2 = 1000000, c = d = 0, e = 600 and f = 900: 810000 +
// 360000 > r2, so a = 600 and b = ±root(640000) = ±800. 65536 is 256 squared.
void CameraController::ClampFunction::operator()(
  int32_t& a, int32_t& b, int32_t c, int32_t d, int32_t e, int32_t f, int32_t g, int32_t h) const
{
  if(kind == Kind::ToRadius)
  {
    const int64_t r2 = radiusSquared;
    const auto ce = square(int64_t{c} - e);
    // b on the circle of the radius around (c, d) at a = e, towards the
    // side given by above
    const auto onCircle = [&](bool above)
    {
      a = e;
      if(r2 - ce < 0)
        return;
      b = above ? d + root(r2 - ce) : d - root(r2 - ce);
    };

    if(square(int64_t{d} - f) + ce > r2)
    {
      onCircle(f >= h);
    }
    else if(square(int64_t{d} - f) + ce > 65536)
    {
      a = e;
      b = f;
    }
    else if(const auto s = square(int64_t{d} - h) + ce; s > r2)
    {
      onCircle(f < h);
    }
    else if(s > 65536)
    {
      a = e;
      b = h;
    }
    else if(r2 >= square(int64_t{c} - g) + square(int64_t{d} - f))
    {
      a = g;
      b = f;
    }
    else
    {
      const auto rest = r2 - square(int64_t{d} - f);
      if(rest < 0)
        return;
      b = f;
      a = e < g ? c + root(rest) : c - root(rest);
    }
    return;
  }

  // AlongLine slides the point along the line from the start. For c = d = 0, a = 1000, b = 500 and
  // e = 800 this gives b = 800 * 500 / 1000 = 400 and a = 800; the same is then done against f on
  // the other axis.
  const int64_t dA = int64_t{a} - c;
  const int64_t dB = int64_t{b} - d;
  if((e < g) != (c < e))
  {
    b = static_cast<int32_t>((int64_t{e} - c) * dB / dA + d);
    a = e;
  }
  if((b < f && f < std::min(h, d)) || (b > f && f > std::max(h, d)))
  {
    a = static_cast<int32_t>((int64_t{f} - d) * dA / dB + c);
    b = f;
  }
}

// Traces from start towards ideal, then uses the goal's box, or the start's box when the goal has
// none or the start's box contains the result. Each side of the result's sector is probed, and the
// first blocked side the point has crossed is clamped. The arguments are passed with z first for z
// sides; min and max are swapped when the result lies on the high side of the start.
Location CameraController::clampPosition(const Location& start, const Vec& ideal, const ClampFunction& clamp) const
{
  auto result = m_world->traceLineOfSight(start, ideal).second;
  const auto* startBox = boxAt(start);
  const auto* goalBox = boxAt(result);

  const world::Box* box = goalBox;
  if(goalBox == nullptr && startBox == nullptr)
    return result;
  if(goalBox == nullptr || (startBox != nullptr && startBox->contains(result.position)))
    box = startBox;

  auto& p = result.position;
  // one edge: whether the sector across the border is blocked, and the
  // limit, extended to the far bound of an open neighbour's box
  const auto probe = [&](core::Length Vec::*axis, const core::Length& across, core::Length limit, bool low)
  {
    auto neighbour = result;
    neighbour.position.*axis = across;
    const auto sector = neighbour.resolveSector();
    const auto y = neighbour.position.y;
    const bool blocked = y >= m_world->getFloorHeight(sector, neighbour.position) ||
                         y <= m_world->getCeilingHeight(sector, neighbour.position);
    if(!blocked && sector->box != nullptr)
    {
      const auto& interval = axis == &Vec::z ? sector->box->zInterval : sector->box->xInterval;
      limit = low ? std::min(limit, interval.min) : std::max(limit, interval.max);
    }
    return std::pair{blocked, low ? limit + EyeMargin : limit - EyeMargin};
  };
  // Integer division: for v at 2.5 sectors, this gives 2 * SectorSize - 1 and highBorder gives 3 *
  // SectorSize.
  const auto lowBorder = [](const core::Length& v)
  {
    return (v / core::SectorSize) * core::SectorSize - 1_len;
  };
  const auto highBorder = [](const core::Length& v)
  {
    return (v / core::SectorSize + 1) * core::SectorSize;
  };

  auto [lowZBlocked, zMin] = probe(&Vec::z, lowBorder(p.z), box->zInterval.min, true);
  auto [highZBlocked, zMax] = probe(&Vec::z, highBorder(p.z), box->zInterval.max, false);
  auto [lowXBlocked, xMin] = probe(&Vec::x, lowBorder(p.x), box->xInterval.min, true);
  auto [highXBlocked, xMax] = probe(&Vec::x, highBorder(p.x), box->xInterval.max, false);

  int32_t rx = p.x.get();
  int32_t rz = p.z.get();
  const int32_t lx = start.position.x.get();
  const int32_t lz = start.position.z.get();
  if(lowZBlocked && p.z < zMin)
  {
    if(p.x >= start.position.x)
      std::swap(xMin, xMax);
    clamp(rz, rx, lz, lx, zMin.get(), xMin.get(), zMax.get(), xMax.get());
  }
  else if(highZBlocked && p.z > zMax)
  {
    if(p.x >= start.position.x)
      std::swap(xMin, xMax);
    clamp(rz, rx, lz, lx, zMax.get(), xMin.get(), zMin.get(), xMax.get());
  }
  else if(lowXBlocked && p.x < xMin)
  {
    if(p.z >= start.position.z)
      std::swap(zMin, zMax);
    clamp(rx, rz, lx, lz, xMin.get(), zMin.get(), xMax.get(), zMax.get());
  }
  else if(highXBlocked && p.x > xMax)
  {
    if(p.z >= start.position.z)
      std::swap(zMin, zMax);
    clamp(rx, rz, lx, lz, xMax.get(), zMin.get(), xMin.get(), zMax.get());
  }
  else
  {
    return result;
  }

  p.x = core::Length{rx};
  p.z = core::Length{rz};
  (void)result.resolveSector();
  return result;
}

// Moves x and z in from a box side only when the point past the margin is blocked. Returns the y
// correction without applying it. Floor 1000, ceiling 600 and margin 256 give 744 and 856, which
// cross and meet at 800; at y 900 the result is -100.
core::Length CameraController::clampBox(Location& goal, const core::Length& margin) const
{
  const auto sector = goal.resolveSector();
  const auto* box = sector->box;
  if(box == nullptr)
  {
    // Without a box, nothing is clamped.
    BOOST_LOG_TRIVIAL(warning) << "Invalid camera goal: " << goal;
    return core::Length{0};
  }

  auto& p = goal.position;
  if(p.z < box->zInterval.min + margin && isBlocked(goal.moved(0_len, 0_len, -margin)))
    p.z = box->zInterval.min + margin;
  else if(p.z > box->zInterval.max - margin && isBlocked(goal.moved(0_len, 0_len, margin)))
    p.z = box->zInterval.max - margin;

  if(p.x < box->xInterval.min + margin && isBlocked(goal.moved(-margin, 0_len, 0_len)))
    p.x = box->xInterval.min + margin;
  else if(p.x > box->xInterval.max - margin && isBlocked(goal.moved(margin, 0_len, 0_len)))
    p.x = box->xInterval.max - margin;

  auto floor = m_world->getFloorHeight(sector, p) - margin;
  auto ceiling = m_world->getCeilingHeight(sector, p) + margin;
  if(floor < ceiling)
    floor = ceiling = (floor + ceiling) / 2;

  if(p.y > floor)
    return floor - p.y;
  if(p.y < ceiling)
    return ceiling - p.y;
  return core::Length{0};
}

// Each axis closes 1/smoothing of its gap: a gap of 1000 with smoothing 4 moves by 250. The room
// is taken from the goal as it is.
void CameraController::moveEye(const Location& goal, int32_t smoothing)
{
  gsl_Expects(smoothing != 0);
  world::ignoreSteepSlants = false;

  auto& eye = m_eye.position;
  eye.y += (goal.position.y - eye.y) / smoothing;
  eye.z += (goal.position.z - eye.z) / smoothing;
  eye.x += (goal.position.x - eye.x) / smoothing;
  m_eye.room = goal.room;

  auto sector = m_eye.resolveSector();
  auto floor = m_world->getFloorHeight(sector, eye) - EyeMargin;
  // When both the goal and the eased eye are past the floor margin, the eye is traced again from
  // the look-at to a reachable point.
  if(std::min(goal.position.y, eye.y) >= floor)
  {
    m_eye = m_world->traceLineOfSight(m_lookAt, eye).second;
    sector = m_eye.resolveSector();
    floor = m_world->getFloorHeight(sector, eye) - EyeMargin;
  }
  auto ceiling = m_world->getCeilingHeight(sector, eye) + EyeMargin;
  if(floor < ceiling)
    floor = ceiling = (floor + ceiling) / 2;

  // A negative amplitude shakes both points by a random offset scaled by rand15s() / 32768 and
  // decays by 5 each tick: -20 takes four ticks to reach 0. A positive amplitude lifts y once and
  // is cleared.
  if(m_shakeAmplitude.get() < 0)
  {
    const auto offset = [this]()
    {
      return core::Length{
        static_cast<int32_t>(m_shakeAmplitude.get<float>() * static_cast<float>(util::rand15s()) / 32768.0f)};
    };
    Vec d{};
    d.z = offset();
    d.y = offset();
    d.x = offset();
    eye += d;
    m_lookAt.position += d;
    m_shakeAmplitude += core::Length{5};
  }
  else if(m_shakeAmplitude.get() > 0)
  {
    eye.y += m_shakeAmplitude;
    m_lookAt.position.y += m_shakeAmplitude;
    m_shakeAmplitude = core::Length{0};
  }

  // Applied after the shake, so the shake cannot push the eye past the floor or ceiling margins.
  if(eye.y > floor)
    eye.y = floor;
  else if(eye.y < ceiling)
    eye.y = ceiling;
  (void)m_eye.resolveSector();
}

// rendering

void CameraController::updateRenderCamera(float t)
{
  // t blends the previous tick (0) with the current one (1). Field of view and roll come from the
  // frames only in cinematic mode.
  gsl_Expects(m_renderCamera != nullptr);
  const bool cinematic = m_mode == CameraMode::Cinematic;
  const float fieldOfView =
    cinematic ? m_previousFieldOfView * (1 - t) + m_fieldOfView * t : m_renderCamera->getFieldOfView();
  const float roll = m_previousRoll * (1 - t) + m_roll * t;

  // A move of 256 or more is shown at once instead of swept across the frame.
  if(root(distanceSquared(m_eye.position, m_previousEye.position)) >= JumpDistance ||
     root(distanceSquared(m_lookAt.position, m_previousLookAt.position)) >= JumpDistance)
  {
    m_previousEye.position = m_eye.position;
    m_previousLookAt.position = m_lookAt.position;
  }

  const auto eye = toRenderSpace(m_previousEye.position) * (1 - t) + toRenderSpace(m_eye.position) * t;
  const auto center = toRenderSpace(m_previousLookAt.position) * (1 - t) + toRenderSpace(m_lookAt.position) * t;
  auto view = glm::lookAtRH(eye, center, glm::vec3{0, 1, 0});
  if(cinematic)
    view = glm::rotate(view, roll, -glm::vec3{view[2]});

  m_renderCamera->setViewMatrix(view);
  if(cinematic)
    m_renderCamera->setFieldOfView(fieldOfView);
}

CameraController::PortalSet CameraController::traceVisiblePortals()
{
  gsl_Expects(m_renderCamera != nullptr);
  // Every room is hidden and its scissors cleared before the trace starts from the eye's room.
  for(const auto& room : m_world->getRooms())
  {
    gsl_Assert(room.node != nullptr);
    room.node->setVisible(false);
    room.node->clearScissors();
  }
  return render::PortalTracer::trace(*m_eye.room, *m_renderCamera);
}

CameraController::PortalSet CameraController::collectWaterSurfacePortals() const
{
  PortalSet result;
  for(const auto& room : m_world->getRooms())
  {
    // Collects each portal from a dry room into a water room; portals between two water rooms or
    // out of water are left out.
    if(room.isWaterRoom)
      continue;
    for(const auto& portal : room.portals)
      if(portal.adjoiningRoom->isWaterRoom)
        result.emplace(&portal);
  }
  return result;
}

CameraMode CameraController::checkedMode(uint8_t value)
{
  // Accepts every value up to Heavy's and throws for any larger one.
  if(value > static_cast<uint8_t>(CameraMode::Heavy))
    BOOST_THROW_EXCEPTION(std::domain_error{"Invalid camera mode " + std::to_string(value)});
  return static_cast<CameraMode>(value);
}

CameraModifier CameraController::checkedModifier(uint8_t value)
{
  if(value > static_cast<uint8_t>(CameraModifier::ChaseObject))
    BOOST_THROW_EXCEPTION(std::domain_error{"Invalid camera modifier " + std::to_string(value)});
  return static_cast<CameraModifier>(value);
}
} // namespace engine
