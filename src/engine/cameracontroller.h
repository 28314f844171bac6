// The game camera: follows the player character, looks at objects, holds
// level cameras and plays cinematic paths; it is also the sound listener.
#pragma once

#include "audio/emitter.h"
#include "core/angle.h"
#include "core/boundingbox.h"
#include "core/units.h"
#include "core/vec.h"
#include "engine/floordata/floordata.h"
#include "engine/world/camerasink.h"
#include "engine/world/room.h"
#include "engine/world/location.h"
#include "render/portaltracer.h"
#include "serialization/objectreference.h"
#include "serialization/quantity.h"
#include "serialization/scalars.h"
#include "serialization/serialization.h"
#include "serialization/vec.h"

#include <boost/throw_exception.hpp>
#include <cstdint>
#include <glm/vec3.hpp>
#include <gsl/gsl-lite.hpp>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace render::scene
{
class Camera;
}

namespace engine::world
{
struct Portal;
}

namespace engine::objects
{
class Object;
}

namespace engine
{
enum class CameraMode : uint8_t
{
  // behind the target object
  Chase = 0,
  // a level camera, held while its trigger keeps firing
  Fixed = 1,
  // the player looks around, or turns the head towards an object
  FreeLook = 2,
  // aiming at an enemy
  Combat = 3,
  // a scripted frame sequence
  Cinematic = 4,
  // a level camera of a heavy trigger, held until its timeout runs out
  Heavy = 5,
};

enum class CameraModifier : uint8_t
{
  None = 0,
  // the look-at point moves along the target's facing to its box centre
  FollowCenter = 1,
  // the camera's height queries keep steep slants
  AllowSteepSlants = 2,
  // chase the target even while a fixed mode is set
  ChaseObject = 3,
};

// One frame of the level's cinematic camera path; both positions are relative
// to the cinematic's origin and unrotated.
struct CinematicFrame
{
  core::GenericVec<core::Length> lookAt;
  core::GenericVec<core::Length> position;
  // radians
  float fov = 0;
  float roll = 0;
};

// What the camera reads of a game object.
struct CameraSubject
{
  Location location;
  core::QXRotation rotation;
  // relative to the location; in y the minimum is the top
  core::BoundingBox box;
};

// What the camera needs of the level it films: rooms, camera sinks, cinematic
// frames, the height queries and line of sight with the level's object
// patches, and the game objects. The world implements it.
class CameraWorld
{
public:
  virtual ~CameraWorld() = default;

  [[nodiscard]] virtual const std::vector<world::Room>& getRooms() const = 0;
  [[nodiscard]] virtual std::vector<world::CameraSink>& getCameraSinks() = 0;
  [[nodiscard]] virtual std::span<const CinematicFrame> getCinematicFrames() const = 0;

  // Floor and ceiling at the position, starting from the sector, with slants
  // and object floor patches.
  [[nodiscard]] virtual core::Length getFloorHeight(
    gsl_lite::not_null<const world::Sector*> sector, const core::GenericVec<core::Length>& position) const = 0;
  [[nodiscard]] virtual core::Length getCeilingHeight(
    gsl_lite::not_null<const world::Sector*> sector, const core::GenericVec<core::Length>& position) const = 0;
  // engine::traceLineOfSight with the level's objects.
  [[nodiscard]] virtual std::pair<bool, Location> traceLineOfSight(
    const Location& start, const core::GenericVec<core::Length>& goal) const = 0;

  // The object with the id, or empty.
  [[nodiscard]] virtual std::shared_ptr<objects::Object> getObject(uint16_t id) const = 0;
  // The player character's object, or empty in cutscene levels.
  [[nodiscard]] virtual std::shared_ptr<objects::Object> getPlayerObject() const = 0;
  [[nodiscard]] virtual CameraSubject getSubject(const objects::Object& object) const = 0;
  [[nodiscard]] virtual bool isAlreadyLookedAt(const objects::Object& object) const = 0;
  virtual void setAlreadyLookedAt(objects::Object& object) = 0;

  // The player character's head and torso rotation (written by the head
  // turning) and its current aim; only called while there is a player object.
  [[nodiscard]] virtual core::QXRotation& getPlayerHeadRotation() = 0;
  [[nodiscard]] virtual core::QXRotation& getPlayerTorsoRotation() = 0;
  [[nodiscard]] virtual core::QXRotationXY getPlayerWeaponTargetVector() const = 0;
};

// The game camera of one level run. Everything that the rest of the game sets
// during a tick (mode, modifier, look-at object, orbit rotation, distance)
// holds for that tick only: update() applies it once at the end of the tick
// and puts it back to its default. Positions are integer world lengths and
// angles full-width; all arithmetic truncates toward zero. Main thread only.
class CameraController final : public audio::Listener
{
public:
  using Vec = core::GenericVec<core::Length>;
  using PortalSet = render::PortalTracer::PortalSet;

  static constexpr core::Length DefaultDistance{1536};
  static constexpr core::Length CombatDistance{2560};
  // 85 degrees in the upper half of the angle.
  static constexpr core::Angle MaxPitch{0x3C71 * 65536};

  // A clamp function of the collision step (see clampPosition).
  struct ClampFunction
  {
    enum class Kind : uint8_t
    {
      ToRadius,
      AlongLine,
    };
    Kind kind;
    // the horizontal orbit distance squared, for ToRadius
    int32_t radiusSquared = 0;

    void operator()(int32_t& a, int32_t& b, int32_t c, int32_t d, int32_t e, int32_t f, int32_t g, int32_t h) const;
  };

  // Following the player character, which the world must have ("m_vesk !=
  // nullptr"): the eye 1024 above the player and 100 towards -z, the look-at
  // point 1024 above the player.
  CameraController(gsl_lite::not_null<audio::SoundEngine*> soundEngine, gsl_lite::not_null<CameraWorld*> world,
    std::shared_ptr<render::scene::Camera> renderCamera);
  // For levels without a player: every location in the first room at the
  // origin.
  struct WithoutPlayer
  {
  };
  CameraController(gsl_lite::not_null<audio::SoundEngine*> soundEngine, gsl_lite::not_null<CameraWorld*> world,
    std::shared_ptr<render::scene::Camera> renderCamera, WithoutPlayer);

  // the listener, from the render camera's inverse view matrix
  [[nodiscard]] glm::vec3 getPosition() const override;
  [[nodiscard]] glm::vec3 getFrontVector() const override;
  [[nodiscard]] glm::vec3 getUpVector() const override;

  // One tick, after every object has moved.
  void update();
  // Once per rendered frame: the render camera's view from the eye and look-at
  // point interpolated by t between the last two ticks.
  void updateRenderCamera(float t);
  // The portals where the view changes between dry and water rooms, after
  // the portal tracer marked the rooms seen from the eye's room visible.
  [[nodiscard]] PortalSet traceVisiblePortals();
  // Every portal from a dry room into a water room.
  [[nodiscard]] PortalSet collectWaterSurfacePortals() const;

  // A SwitchCamera command of a trigger. triggerType: bits 8..13 of the
  // command-sequence header; triggerTimeout in ticks; switchIsOn: the
  // trigger's switch object is in animation state 1. An index beyond the
  // camera sinks throws std::out_of_range.
  void setFixedCamera(const floordata::CameraParameters& parameters, std::size_t cameraIndex, uint8_t triggerType,
    bool isHeavy, core::Frame triggerTimeout, bool switchIsOn);
  // Shown every trigger command list before its conditions are tested;
  // commands points at the first command word.
  void processTriggerCommands(const floordata::FloorDataValue* commands);

  void startCinematic(const Vec& position, const core::QXRotation& rotation);
  // One step along the frames; false, changing nothing, when they are used up.
  bool updateCinematic(std::span<const CinematicFrame> frames, bool addRotation);

  // requests of the current tick

  void setMode(CameraMode mode) noexcept
  {
    m_mode = mode;
  }
  [[nodiscard]] CameraMode getMode() const noexcept
  {
    return m_mode;
  }
  void setModifier(CameraModifier modifier) noexcept
  {
    m_modifier = modifier;
  }
  [[nodiscard]] CameraModifier getModifier() const noexcept
  {
    return m_modifier;
  }
  void setRotationAroundVesk(const core::Angle& x, const core::Angle& y) noexcept
  {
    m_rotationAroundVesk.x = x;
    m_rotationAroundVesk.y = y;
  }
  void setRotationAroundVeskX(const core::Angle& x) noexcept
  {
    m_rotationAroundVesk.x = x;
  }
  void setRotationAroundVeskY(const core::Angle& y) noexcept
  {
    m_rotationAroundVesk.y = y;
  }
  [[nodiscard]] const core::QXRotation& getRotationAroundVesk() const noexcept
  {
    return m_rotationAroundVesk;
  }
  void setDistance(const core::Length& distance) noexcept
  {
    m_distance = distance;
  }
  [[nodiscard]] core::Length getDistance() const noexcept
  {
    return m_distance;
  }
  // Negative: a random shake decaying by 5 per tick; positive: a single
  // vertical bounce.
  void setShakeAmplitude(const core::Length& amplitude) noexcept
  {
    m_shakeAmplitude = amplitude;
  }
  [[nodiscard]] core::Length getShakeAmplitude() const noexcept
  {
    return m_shakeAmplitude;
  }
  void setTargetObject(gsl_lite::not_null<std::shared_ptr<objects::Object>> object)
  {
    m_lookAtObject = std::move(object).get();
  }
  [[nodiscard]] const std::shared_ptr<objects::Object>& getLookAtObject() const noexcept
  {
    return m_lookAtObject;
  }
  [[nodiscard]] const std::shared_ptr<objects::Object>& getPreviousLookAtObject() const noexcept
  {
    return m_previousLookAtObject;
  }
  void setCinematicBaseRotation(const core::QXRotation& rotation) noexcept
  {
    m_cinematicBaseRotation = rotation;
  }
  [[nodiscard]] const core::QXRotation& getCinematicBaseRotation() const noexcept
  {
    return m_cinematicBaseRotation;
  }
  // The origin of the cinematic frames, where the cutscene's figures stand.
  [[nodiscard]] const Vec& getCinematicPosition() const noexcept
  {
    return m_cinematicPos;
  }
  // Moves the eye, keeping its room (the cutscene set-up).
  void setEyePosition(const Vec& position) noexcept
  {
    m_eye.position = position;
  }

  // state

  [[nodiscard]] const Location& getEye() const noexcept
  {
    return m_eye;
  }
  [[nodiscard]] const Location& getLookAt() const noexcept
  {
    return m_lookAt;
  }
  [[nodiscard]] const Location& getPreviousEye() const noexcept
  {
    return m_previousEye;
  }
  [[nodiscard]] const Location& getPreviousLookAt() const noexcept
  {
    return m_previousLookAt;
  }
  [[nodiscard]] bool getWasFixedMode() const noexcept
  {
    return m_wasFixedMode;
  }
  [[nodiscard]] int32_t getSmoothingFactor() const noexcept
  {
    return m_smoothingFactor;
  }
  [[nodiscard]] int32_t getFixedCameraId() const noexcept
  {
    return m_fixedCameraId;
  }
  [[nodiscard]] int32_t getCurrentFixedCameraId() const noexcept
  {
    return m_currentFixedCameraId;
  }
  [[nodiscard]] core::Frame getOverrideTimeout() const noexcept
  {
    return m_overrideTimeout;
  }
  [[nodiscard]] core::Frame getCinematicFrame() const noexcept
  {
    return m_cinematicFrame;
  }
  [[nodiscard]] float getFieldOfView() const noexcept
  {
    return m_fieldOfView;
  }
  [[nodiscard]] float getRoll() const noexcept
  {
    return m_roll;
  }

  // collision and movement (also used by the mode steps)

  // Whether the location, resolved, lies at or below its floor or at or above
  // its ceiling.
  [[nodiscard]] bool isBlocked(const Location& location) const;
  // The ideal eye pulled back along the line of sight from start and then
  // kept off the blocked edges of the box around it.
  [[nodiscard]] Location clampPosition(const Location& start, const Vec& ideal, const ClampFunction& clamp) const;
  // Moves the goal's x and z margin away from blocked edges of its box and
  // returns the vertical correction that would keep it margin away from floor
  // and ceiling (negative: upwards). A goal without a box is logged and left.
  core::Length clampBox(Location& goal, const core::Length& margin) const;
  // The eye 1/smoothing of the way towards the goal, kept 256 off floor and
  // ceiling, with the shake added.
  void moveEye(const Location& goal, int32_t smoothing);

  // savegames (context: the world, with getRooms() and the object manager)

  template <typename TContext> void serialize(const serialization::Serializer<TContext>& ser) const
  {
    const auto mode = static_cast<uint8_t>(m_mode);
    const auto modifier = static_cast<uint8_t>(m_modifier);
    const core::Frame smoothing{m_smoothingFactor};
    serializeKeys(*this, ser, mode, modifier, smoothing);
  }

  template <typename TContext> void deserialize(const serialization::Deserializer<TContext>& ser)
  {
    uint8_t mode = 0;
    uint8_t modifier = 0;
    core::Frame smoothing{0};
    serializeKeys(*this, ser, mode, modifier, smoothing);
    m_mode = checkedMode(mode);
    m_modifier = checkedModifier(modifier);
    // the eye moves 1/smoothingFactor of the way per tick
    if(smoothing.get() < 1)
      BOOST_THROW_EXCEPTION(std::domain_error{"Invalid camera smoothing factor " + std::to_string(smoothing.get())});
    m_smoothingFactor = smoothing.get();
    // nothing to interpolate from until the first tick
    m_previousEye = m_eye;
    m_previousLookAt = m_lookAt;
  }

private:
  // The saved keys, one list for saving (self const) and loading; the mode, modifier and smoothing factor as they
  // are saved.
  template <typename TSelf, typename TSerializer, typename TByte, typename TFrame>
  static void serializeKeys(TSelf& self, const TSerializer& ser, TByte& mode, TByte& modifier, TFrame& smoothing)
  {
    ser("location", self.m_eye, "lookAt", self.m_lookAt, "mode", mode, "modifier", modifier,
      serialization::KeyWithFallback{"wasFixedMode", "completelyFixed"}, self.m_wasFixedMode, "lookAtObject",
      serialization::ObjectReference{self.m_lookAtObject}, "previousLookAtObject",
      serialization::ObjectReference{self.m_previousLookAtObject},
      serialization::KeyWithFallback{"shakeAmplitude", "bounce"}, self.m_shakeAmplitude, "distance", self.m_distance,
      serialization::KeyWithFallback{"cinematicBaseRotation", "eyeRotation"}, self.m_cinematicBaseRotation,
      "rotationAroundVesk", self.m_rotationAroundVesk, serialization::KeyWithFallback{"smoothingFactor", "smoothness"},
      smoothing, "fixedCameraId", self.m_fixedCameraId, "currentFixedCameraId", self.m_currentFixedCameraId,
      serialization::KeyWithFallback{"overrideTimeout", "camOverrideTimeout"}, self.m_overrideTimeout, "cinematicFrame",
      self.m_cinematicFrame, "cinematicPos", self.m_cinematicPos, "cinematicRot", self.m_cinematicRot);
  }

  // the steps of the modes
  void chaseObject(const CameraSubject& target);
  void handleFixedCamera();
  void handleFreeLook();
  void handleEnemy();

  // The orbit's ideal eye around the look-at point, and the horizontal
  // distance.
  [[nodiscard]] std::pair<Vec, core::Length> orbit(
    const core::Length& distance, const core::Angle& pitch, const core::Angle& yaw) const;
  void turnHeadTowardsLookAtObject(
    const CameraSubject& target, const core::Length& lookAtHeight, core::BoundingBox& box);
  [[nodiscard]] CameraSubject playerSubject() const;
  [[nodiscard]] core::Length floorAt(Location& location) const;
  [[nodiscard]] core::Length ceilingAt(Location& location) const;

  // Saved values outside the enums are rejected.
  [[nodiscard]] static CameraMode checkedMode(uint8_t value);
  [[nodiscard]] static CameraModifier checkedModifier(uint8_t value);

  gsl_lite::not_null<CameraWorld*> m_world;
  std::shared_ptr<render::scene::Camera> m_renderCamera;

  Location m_eye;
  Location m_previousEye;
  Location m_lookAt;
  Location m_previousLookAt;

  CameraMode m_mode = CameraMode::Chase;
  CameraModifier m_modifier = CameraModifier::None;
  bool m_wasFixedMode = false;
  core::Length m_shakeAmplitude{0};
  core::Length m_distance = DefaultDistance;
  // only y is read, by the cinematic step
  core::QXRotation m_cinematicBaseRotation{};
  // x: orbit pitch, y: orbit yaw
  core::QXRotation m_rotationAroundVesk{};
  std::shared_ptr<objects::Object> m_lookAtObject;
  std::shared_ptr<objects::Object> m_previousLookAtObject;
  // ticks over which the eye moves to its goal
  int32_t m_smoothingFactor = 8;
  // camera sink index of this tick's camera command, -1 for none
  int32_t m_fixedCameraId = -1;
  // the camera sink held on the last tick, -1 for none
  int32_t m_currentFixedCameraId = -1;
  // ticks left of a level camera, -1 for none; 0 holds it until replaced
  core::Frame m_overrideTimeout{-1};
  core::Frame m_cinematicFrame{0};
  Vec m_cinematicPos{};
  core::QXRotation m_cinematicRot{};

  float m_previousRoll = 0;
  float m_roll = 0;
  float m_previousFieldOfView = core::Pi / 3;
  float m_fieldOfView = core::Pi / 3;
};
} // namespace engine
