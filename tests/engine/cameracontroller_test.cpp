/*
 * These tests drive CameraController against TestLevel, a CameraWorld over a synthetic 10 x 10
 * room whose player is an Actor and whose floor, ceiling and line-of-sight answers come from the
 * real world helpers with no objects. The CameraTest fixture creates its controller lazily, on the
 * first call to camera(), so a test can change the level first. Tests advance the camera with
 * update ticks and compare positions with integer results traced from its smoothing steps. Trigger
 * commands are written as raw floor data words, and savegames are round-tripped through YAML.
 */
#include "audio/soundengine.h"
#include "engine/cameracontroller.h"
#include "engine/objects/object.h"
#include "engine/raycast.h"
#include "engine/world/worldtesting.h"
#include "support/logcapture.h"
#include "support/testworld/objectworld.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <map>
#include <memory>

using namespace engine;
using namespace engine::world::testing;
using namespace core::literals;

namespace
{
// Without a sound card the listener plays into OpenAL Soft's null backend.
const bool nullBackendChosen = setenv("ALSOFT_DRIVERS", "null", 0) == 0;

// ORed into a floor data word when it ends a sequence built here: the camera parameter word, the
// look-at command and the portal chunk.
constexpr uint16_t Last = 0x8000;
// Wall sectors get both floor and ceiling at this height, which leaves them no open space.
constexpr int32_t Wall = -32512;
// Ceiling of the open sectors; the floor is 0 and y grows downwards, so the open space is y from
// -4096 to 0.
constexpr int32_t Ceiling = -4096;

Vec v(int32_t x, int32_t y, int32_t z)
{
  return {core::Length{x}, core::Length{y}, core::Length{z}};
}

// A game object as the camera sees it.
struct Actor : testsupport::testworld::TestObject
{
  // Returned by TestLevel::getSubject. Its location also places the underlying TestObject.
  CameraSubject subject;
  // Read and set only through TestLevel's isAlreadyLookedAt and setAlreadyLookedAt.
  bool alreadyLookedAt = false;

  // The base is built before the member, so TestObject reads subject.location before the member
  // initializer moves subject.
  Actor(testsupport::testworld::ObjectTestWorld& world, CameraSubject subject)
      : TestObject{&world, subject.location}, subject{std::move(subject)}
  {
  }
};

// The world the actors belong to as game objects: a room of one sector, no scene nodes.
loader::file::Room oneSector()
{
  return roomRecord(0, 0, 1, 1);
}

// A standing figure's box: 762 high, 200 wide and deep.
const core::BoundingBox StandingBox{{-100_len, 100_len}, {-762_len, 0_len}, {-100_len, 100_len}};

// One room of 10 x 10 sectors at the origin with walls on its outer ring,
// floor 0 and ceiling -4096. Box 0 covers rows 1 to 4, box 1 rows 5 to 8;
// sector (1, 1) has no box, sector (8, 8) a ceiling at -300. The player
// stands at (5120, 0, 7680) facing +z; camera sink 0 at (2560, -2048, 2560).
class TestLevel : public CameraWorld
{
public:
  // Sink 1 sits at (7680, -2048, 2560). With exactly two sinks, sink id 2 is out of range;
  // FixedCameraCommands expects std::out_of_range for it.
  TestLevel() : TestLevel{synthetic(), 0, v(5120, 0, 7680), 0_deg}
  {
    sinks.resize(2);
    sinks[0].position = v(2560, -2048, 2560);
    sinks[1].position = v(7680, -2048, 2560);
  }

  // Any level with the player standing in a room facing the yaw.
  TestLevel(TestWorld built, std::size_t playerRoom, const Vec& playerPosition, core::Angle yaw)
      : level{std::move(built)}
  {
    // rooms.at throws on a bad room index. The player is also registered as object 0, so
    // getObject(0) finds it.
    player = std::make_shared<Actor>(objectWorld,
      CameraSubject{Location{&level.rooms.at(playerRoom), playerPosition}, {0_deg, yaw, 0_deg}, StandingBox});
    objects[0] = player;
  }

  static TestWorld synthetic()
  {
    TestWorld level;
    world::Box low;
    // Sectors are 1024 wide, so x 1024 to 9215 covers columns 1 to 8, and z 1024 to 5119 covers
    // rows 1 to 4. The high box takes rows 5 to 8 (z 5120 to 9215).
    low.xInterval = {1024_len, 9215_len};
    low.zInterval = {1024_len, 5119_len};
    auto high = low;
    high.zInterval = {5120_len, 9215_len};
    level.boxes = {low, high};

    auto record = roomRecord(0, 0, 10, 10, 0, Ceiling);
    // The outer ring (index 0 or 9 on either axis) becomes wall. Inner sectors take box 0 for z <
    // 5 and box 1 otherwise.
    for(int x = 0; x < 10; ++x)
      for(int z = 0; z < 10; ++z)
      {
        auto& s = sectorRecord(record, x, z);
        if(x == 0 || z == 0 || x == 9 || z == 9)
          s.floorHeight = s.ceilingHeight = core::Length{Wall};
        else
          s.boxIndex = z < 5 ? 0 : 1;
      }
    // The sector at (1536, 1536) has no box. ClampBoxKeepsAMarginFromBlockedEdges expects an
    // invalid-goal log line for it.
    sectorRecord(record, 1, 1).boxIndex = -1;
    // This leaves a 300-high gap between floor 0 and ceiling -300 around (8704, 8704). The gap is
    // lower than two 256 margins, which the clampBox and moveEye tests rely on.
    sectorRecord(record, 8, 8).ceilingHeight = -300_len;
    level.build({record});
    return level;
  }

  // the serialization context

  [[nodiscard]] const TestLevel& getObjectManager() const
  {
    // saveYaml and loadYaml take the level; an object reference is looked up in the map that
    // getObjects returns. An unknown id fails the load, as the "object that does not exist" case
    // in SavegameErrors expects.
    return *this;
  }
  [[nodiscard]] const std::map<uint16_t, std::shared_ptr<objects::Object>>& getObjects() const
  {
    return objects;
  }

  // the camera's view of the level

  [[nodiscard]] const std::vector<world::Room>& getRooms() const override
  {
    return level.rooms;
  }
  [[nodiscard]] std::vector<world::CameraSink>& getCameraSinks() override
  {
    return sinks;
  }
  [[nodiscard]] std::span<const CinematicFrame> getCinematicFrames() const override
  {
    return frames;
  }
  [[nodiscard]] core::Length getFloorHeight(
    gsl_lite::not_null<const world::Sector*> sector, const Vec& position) const override
  {
    // Uses the empty noObjects map, so no object changes the height of the sector's floor or
    // ceiling.
    return world::computeFloorHeight(sector, position, noObjects).height;
  }
  [[nodiscard]] core::Length getCeilingHeight(
    gsl_lite::not_null<const world::Sector*> sector, const Vec& position) const override
  {
    return world::computeCeilingHeight(sector, position, noObjects).height;
  }
  [[nodiscard]] std::pair<bool, Location> traceLineOfSight(const Location& start, const Vec& goal) const override
  {
    // The real trace, unlike the cutscene level, so walls stop the eye here.
    return engine::traceLineOfSight(start, goal, noObjects);
  }
  [[nodiscard]] std::shared_ptr<objects::Object> getObject(uint16_t id) const override
  {
    const auto it = objects.find(id);
    // An unknown id yields null instead of throwing.
    return it == objects.end() ? nullptr : it->second;
  }
  [[nodiscard]] std::shared_ptr<objects::Object> getPlayerObject() const override
  {
    return player;
  }
  [[nodiscard]] CameraSubject getSubject(const objects::Object& object) const override
  {
    // A dynamic_cast on a reference throws std::bad_cast for an object that is not an Actor. Every
    // object registered here is an Actor.
    return dynamic_cast<const Actor&>(object).subject;
  }
  [[nodiscard]] bool isAlreadyLookedAt(const objects::Object& object) const override
  {
    return dynamic_cast<const Actor&>(object).alreadyLookedAt;
  }
  void setAlreadyLookedAt(objects::Object& object) override
  {
    dynamic_cast<Actor&>(object).alreadyLookedAt = true;
  }
  [[nodiscard]] core::QXRotation& getPlayerHeadRotation() override
  {
    // Unlike CutsceneLevel, head and torso are separate fields, so a test can check that both
    // turn.
    return head;
  }
  [[nodiscard]] core::QXRotation& getPlayerTorsoRotation() override
  {
    return torso;
  }
  [[nodiscard]] core::QXRotationXY getPlayerWeaponTargetVector() const override
  {
    return aim;
  }

  // An object at the position, registered under the id.
  std::shared_ptr<Actor> addActor(uint16_t id, const Vec& position)
  {
    auto actor =
      std::make_shared<Actor>(objectWorld, CameraSubject{Location{&level.rooms[0], position}, {}, StandingBox});
    objects[id] = actor;
    return actor;
  }

  testsupport::testworld::ObjectTestWorld objectWorld{{oneSector()}, false};
  TestWorld level;
  std::vector<world::CameraSink> sinks;
  std::vector<CinematicFrame> frames;
  std::map<uint16_t, std::shared_ptr<objects::Object>> objects;
  std::shared_ptr<Actor> player;
  core::QXRotation head{};
  core::QXRotation torso{};
  core::QXRotationXY aim{};
  // Always empty; passed to the floor, ceiling and line-of-sight helpers above.
  ObjectMap noObjects;
};

class CameraTest : public ::testing::Test
{
protected:
  [[nodiscard]] CameraController& camera()
  {
    // Built on first use with no render camera, so a fixture test can edit level before the
    // constructor reads the player and rooms.
    if(m_camera == nullptr)
      m_camera = std::make_unique<CameraController>(&m_sound, &level, nullptr);
    return *m_camera;
  }

  void ticks(int n)
  {
    for(int i = 0; i < n; ++i)
      camera().update();
  }

  [[nodiscard]] Location at(const Vec& position)
  {
    // Every location the fixture makes lies in room 0, even outside its sectors.
    return Location{&level.level.rooms[0], position};
  }

  TestLevel level;

private:
  audio::SoundEngine m_sound;
  std::unique_ptr<CameraController> m_camera;
};

// A camera command word for the sink, and its parameter word.
floordata::FloorDataValue cameraParameters(int8_t timeout, bool oneshot, uint8_t smoothness, bool last = true)
{
  // Bits 0 to 7 hold the timeout, cast through uint8_t so a negative value becomes 128 to 255. Bit
  // 8 is oneshot, and bit 9 up holds smoothness / 2, which drops an odd smoothness's low bit. For
  // example, timeout 3 and smoothness 6 give 3 | (3 << 9) = 0x603, plus Last.
  return static_cast<floordata::FloorDataValue>(
    static_cast<uint8_t>(timeout) | (oneshot ? 0x100 : 0) | ((smoothness / 2) << 9) | (last ? Last : 0));
}

floordata::CameraParameters parameters(int8_t timeout, bool oneshot = false, uint8_t smoothness = 0)
{
  // The word always carries Last.
  return floordata::CameraParameters{cameraParameters(timeout, oneshot, smoothness)};
}
} // namespace

TEST_F(CameraTest, StartsAboveThePlayerOrInTheFirstRoom)
{
  // The eye starts 1024 above the player and 100 behind it in z; the look-at point is 1024 above
  // the player. Both previous positions start at the player itself.
  EXPECT_EQ(camera().getEye().position, v(5120, -1024, 7580));
  EXPECT_EQ(camera().getLookAt().position, v(5120, -1024, 7680));
  EXPECT_EQ(camera().getPreviousEye().position, v(5120, 0, 7680));
  EXPECT_EQ(camera().getPreviousLookAt().position, v(5120, 0, 7680));
  EXPECT_EQ(camera().getMode(), CameraMode::Chase);
  EXPECT_EQ(camera().getDistance(), 1536_len);
  EXPECT_EQ(camera().getSmoothingFactor(), 8);

  audio::SoundEngine sound;
  const CameraController cutscene{&sound, &level, nullptr, CameraController::WithoutPlayer{}};
  for(const auto* location :
    {&cutscene.getEye(), &cutscene.getLookAt(), &cutscene.getPreviousEye(), &cutscene.getPreviousLookAt()})
  {
    EXPECT_EQ(location->room.get(), &level.level.rooms[0]);
    EXPECT_EQ(location->position, v(0, 0, 0));
  }

  // With no player object, constructing a player-following controller fails with
  // gsl_lite::fail_fast, whereas the WithoutPlayer form above puts all four locations at room 0's
  // origin.
  level.player.reset();
  EXPECT_THROW(CameraController(&sound, &level, nullptr), gsl_lite::fail_fast);
}

TEST_F(CameraTest, ChaseFollowsBehindThePlayer)
{
  // three quarters up the box: 0 + (-762) * 3 / 4
  const int32_t height = -571;
  ticks(1);
  // the look-at point moves a quarter of the way up, the eye 1/12 of the
  // way to 1536 behind it
  EXPECT_EQ(camera().getLookAt().position, v(5120, -1024 + (height + 1024) / 4, 7680));
  const auto lookAtY = -1024 + (height + 1024) / 4;
  // Worked: lookAtY = -1024 + 453 / 4 = -911. The eye y is -1024 + 113 / 12 = -1015, and the eye z
  // is 7580 + (-1436 / 12) = 7580 - 119 = 7461, since integer division truncates towards zero.
  EXPECT_EQ(camera().getEye().position, v(5120, -1024 + (lookAtY + 1024) / 12, 7580 + (6144 - 7580) / 12));
  EXPECT_EQ(camera().getPreviousEye().position, v(5120, -1024, 7580));

  ticks(200);
  EXPECT_EQ(camera().getLookAt().position, v(5120, height - 3, 7680)); // (h - y) / 4 stops 3 short
  // The eye moves by a twelfth of its remaining distance each tick, and integer division stalls it
  // once that distance drops below 12, hence the tolerance of 12.
  EXPECT_NEAR(camera().getEye().position.z.get(), 6144, 12);
  EXPECT_NEAR(camera().getEye().position.y.get(), height - 3, 12);
  EXPECT_EQ(camera().getEye().position.x, 5120_len);
}

TEST_F(CameraTest, RequestsHoldForOneTick)
{
  // Every request is made once and then one tick runs. Afterwards each is back to its default,
  // apart from the previous look-at object, which keeps actor 5.
  camera().setModifier(CameraModifier::FollowCenter);
  camera().setDistance(1024_len);
  camera().setRotationAroundVesk(10_deg, 20_deg);
  camera().setTargetObject(level.addActor(5, v(4096, 0, 4096)));
  ticks(1);
  EXPECT_EQ(camera().getMode(), CameraMode::Chase);
  EXPECT_EQ(camera().getModifier(), CameraModifier::None);
  EXPECT_EQ(camera().getDistance(), 1536_len);
  EXPECT_EQ(camera().getRotationAroundVesk(), core::QXRotation{});
  EXPECT_EQ(camera().getLookAtObject(), nullptr);
  EXPECT_EQ(camera().getPreviousLookAtObject(), level.objects.at(5));
  EXPECT_EQ(camera().getFixedCameraId(), -1);
}

TEST_F(CameraTest, OrbitPitchIsClampedTo85Degrees)
{
  struct Case
  {
    core::Angle pitch;
    int32_t behind; // eye distance behind the look-at point after settling
  };
  // The expected distances follow 1536 * cos(pitch): -30 degrees gives 1330. Both -90 and -120
  // give 134, which is 1536 * cos 85, so the pitch is clamped. The tolerance of 13 covers the
  // stall of integer smoothing.
  for(const auto& c : {Case{-30_deg, 1330}, Case{-90_deg, 134}, Case{-120_deg, 134}})
  {
    TestLevel fresh;
    audio::SoundEngine sound;
    CameraController cam{&sound, &fresh, nullptr};
    for(int i = 0; i < 300; ++i)
    {
      // Requests hold for a single tick, so the pitch is requested again before every update.
      cam.setRotationAroundVeskX(c.pitch);
      cam.update();
    }
    EXPECT_NEAR((cam.getLookAt().position.z - cam.getEye().position.z).get(), c.behind, 13) << c.pitch.get();
    // A smaller y is higher in this level, so the eye ends above the look-at point.
    EXPECT_LT(cam.getEye().position.y, cam.getLookAt().position.y) << c.pitch.get();
  }
}

TEST_F(CameraTest, FixedCameraCommands)
{
  struct Case
  {
    const char* name;
    CameraMode modeBefore;
    uint8_t triggerType;
    core::Frame triggerTimeout;
    bool switchIsOn;
    bool isHeavy;
    CameraMode expected;
  };
  const Case cases[] = {
    {"plain trigger", CameraMode::Chase, 0, 0_frame, false, false, CameraMode::Fixed},
    {"heavy trigger", CameraMode::Chase, 5, 0_frame, false, true, CameraMode::Heavy},
    {"while looking around", CameraMode::FreeLook, 0, 0_frame, false, false, CameraMode::FreeLook},
    {"while aiming", CameraMode::Combat, 0, 0_frame, false, false, CameraMode::Combat},
    {"combat trigger", CameraMode::Chase, 7, 0_frame, false, false, CameraMode::Chase},
    {"switch with timeout, switched on", CameraMode::Chase, 2, 30_frame, true, false, CameraMode::Chase},
    {"switch with timeout, switched off", CameraMode::Chase, 2, 30_frame, false, false, CameraMode::Fixed},
    {"switch without timeout", CameraMode::Chase, 2, 0_frame, true, false, CameraMode::Fixed},
  };
  for(const auto& c : cases)
  {
    TestLevel fresh;
    audio::SoundEngine sound;
    CameraController cam{&sound, &fresh, nullptr};
    cam.setMode(c.modeBefore);
    // Timeout 3 is expected to become an override timeout of 90 frames, and smoothness 6 a
    // smoothing factor of 25. Only the Fixed and Heavy outcomes check these.
    cam.setFixedCamera(parameters(3, false, 6), 1, c.triggerType, c.isHeavy, c.triggerTimeout, c.switchIsOn);
    EXPECT_EQ(cam.getMode(), c.expected) << c.name;
    EXPECT_EQ(cam.getFixedCameraId(), 1) << c.name;
    if(c.expected == CameraMode::Fixed || c.expected == CameraMode::Heavy)
    {
      EXPECT_EQ(cam.getOverrideTimeout(), 90_frame) << c.name;
      EXPECT_EQ(cam.getSmoothingFactor(), 25) << c.name;
    }
  }

  EXPECT_THROW(camera().setFixedCamera(parameters(0), 2, 0, false, 0_frame, false), std::out_of_range);

  // a one-shot camera marks its sink and is ignored from then on
  camera().setFixedCamera(parameters(0, true), 0, 0, false, 0_frame, false);
  EXPECT_EQ(camera().getMode(), CameraMode::Fixed);
  EXPECT_EQ(level.sinks[0].flags, 1);
  ticks(1);
  camera().setFixedCamera(parameters(0, true), 0, 0, false, 0_frame, false);
  EXPECT_EQ(camera().getMode(), CameraMode::Chase);
  EXPECT_EQ(camera().getFixedCameraId(), -1);
}

TEST_F(CameraTest, FixedCameraMovesTheEyeTowardsTheVisibleSink)
{
  const auto eye = camera().getEye().position;
  camera().setFixedCamera(parameters(0, false, 4), 0, 0, false, 0_frame, false);
  // Smoothness 4 is expected to give a smoothing factor of 17.
  ASSERT_EQ(camera().getSmoothingFactor(), 17);
  ticks(1);
  const auto sink = level.sinks[0].position;
  // After one tick each axis moves a seventeenth of the way to sink 0, each with its own
  // truncating division.
  EXPECT_EQ(
    camera().getEye().position, v(eye.x.get() + (sink.x - eye.x).get() / 17, eye.y.get() + (sink.y - eye.y).get() / 17,
                                  eye.z.get() + (sink.z - eye.z).get() / 17));
  EXPECT_EQ(camera().getCurrentFixedCameraId(), 0);
  EXPECT_EQ(camera().getMode(), CameraMode::Chase);

  // the same sink again is the running camera: no new smoothing
  camera().setFixedCamera(parameters(0, false, 8), 0, 0, false, 0_frame, false);
  EXPECT_EQ(camera().getMode(), CameraMode::Chase);
  EXPECT_EQ(camera().getSmoothingFactor(), 17);
}

TEST_F(CameraTest, HeavyCameraHoldsForItsTimeout)
{
  struct Case
  {
    int8_t timeout;
    int heldTicks; // -1: still held after 200 ticks
  };
  // The test expects timeout 1 to hold for one tick and timeout 2 for 60 ticks, while timeout 0
  // still holds after 200 ticks.
  for(const auto& c : {Case{1, 1}, Case{2, 60}, Case{0, -1}})
  {
    TestLevel fresh;
    audio::SoundEngine sound;
    CameraController cam{&sound, &fresh, nullptr};
    cam.setFixedCamera(parameters(c.timeout), 0, 5, true, 0_frame, false);
    int held = 0;
    while(cam.getMode() == CameraMode::Heavy && held < 200)
    {
      cam.update();
      ++held;
    }
    // The loop also stops at 200, so the timeout 0 case shows only that the camera held for every
    // one of those ticks.
    EXPECT_EQ(held, c.heldTicks < 0 ? 200 : c.heldTicks) << int{c.timeout};
    if(c.heldTicks >= 0)
    {
      EXPECT_EQ(cam.getMode(), CameraMode::Chase);
      EXPECT_EQ(cam.getOverrideTimeout(), -1_frame);
    }
  }
}

TEST_F(CameraTest, TriggerCommandsKeepTheRunningCameraAndPickObjects)
{
  const auto box = level.addActor(7, v(3072, 0, 3072));
  // The values at bit 10 and above select the command, 6 for the look-at and 1 for the camera
  // switch, and the low bits carry the object id (7) or the sink id.
  const auto lookAt = static_cast<floordata::FloorDataValue>((6 << 10) | 7);
  const auto switchCamera = static_cast<floordata::FloorDataValue>(1 << 10);

  // a look-at command alone names the object
  const std::vector<floordata::FloorDataValue> look{static_cast<floordata::FloorDataValue>(lookAt | Last)};
  camera().processTriggerCommands(look.data());
  EXPECT_EQ(camera().getLookAtObject(), box);

  // while the running camera's command keeps firing, the camera stays fixed;
  // a camera command releases the look-at object
  camera().setFixedCamera(parameters(10), 0, 0, false, 0_frame, false);
  ticks(1);
  ASSERT_EQ(camera().getCurrentFixedCameraId(), 0);
  // Sink 0's switch followed by its parameter word, which ends the sequence. Because sink 0 is the
  // running camera, the mode becomes Fixed and the look-at object set by the same sequence stays.
  const std::vector<floordata::FloorDataValue> keep{lookAt, switchCamera, cameraParameters(10, false, 0)};
  camera().processTriggerCommands(keep.data());
  EXPECT_EQ(camera().getMode(), CameraMode::Fixed);
  EXPECT_EQ(camera().getFixedCameraId(), 0);
  EXPECT_EQ(camera().getLookAtObject(), box);

  const std::vector<floordata::FloorDataValue> other{
    lookAt, static_cast<floordata::FloorDataValue>(switchCamera | 1), cameraParameters(10, false, 0)};
  camera().processTriggerCommands(other.data());
  EXPECT_EQ(camera().getLookAtObject(), nullptr);

  // an object the player already looked at is not picked again
  ticks(1);
  box->alreadyLookedAt = true;
  camera().processTriggerCommands(look.data());
  EXPECT_EQ(camera().getLookAtObject(), nullptr);

  // a heavy camera ignores the commands
  camera().setFixedCamera(parameters(0), 1, 5, true, 0_frame, false);
  // The flag is cleared so that only the heavy mode can explain why the object is not picked.
  box->alreadyLookedAt = false;
  camera().processTriggerCommands(look.data());
  EXPECT_EQ(camera().getLookAtObject(), nullptr);
}

TEST_F(CameraTest, HeadTurnsTowardsALookAtObjectWithinLimits)
{
  struct Case
  {
    const char* name;
    Vec position;
    bool turns;
  };
  const Case cases[] = {
    {"ahead and to the right", v(6144, 0, 8704), true},
    {"behind", v(5120, 0, 5120), false},
  };
  for(const auto& c : cases)
  {
    TestLevel fresh;
    audio::SoundEngine sound;
    CameraController cam{&sound, &fresh, nullptr};
    const auto object = fresh.addActor(3, c.position);
    cam.setTargetObject(object);
    cam.update();
    EXPECT_EQ(object->alreadyLookedAt, c.turns) << c.name;
    if(c.turns)
    {
      // 45 degrees to the right, halved, but at most 4 degrees per tick
      EXPECT_EQ(fresh.head.y, core::Angle{0x2D8 * 65536}) << c.name;
      EXPECT_EQ(fresh.torso.y, fresh.head.y) << c.name;
    }
    else
    {
      EXPECT_EQ(fresh.head, core::QXRotation{}) << c.name;
    }
    EXPECT_EQ(cam.getMode(), CameraMode::Chase) << c.name;
  }
}

TEST_F(CameraTest, FreeLookAndCombatOrbitThePlayer)
{
  for(int i = 0; i < 200; ++i)
  {
    // The mode is requested every tick because requests last for one tick.
    camera().setMode(CameraMode::FreeLook);
    camera().update();
  }
  // no pitch: no lean, and the eye settles 1536 behind the player
  EXPECT_EQ(camera().getLookAt().position.x, 5120_len);
  EXPECT_NEAR(camera().getLookAt().position.z.get(), 7680, 4);
  EXPECT_NEAR(camera().getEye().position.z.get(), 7680 - 1536, 4);

  for(int i = 0; i < 200; ++i)
  {
    camera().setMode(CameraMode::Combat);
    camera().update();
    // Combat backs the eye away to 2560 while getDistance still reports 1536.
    EXPECT_EQ(camera().getDistance(), 1536_len);
  }
  // 2560 behind would be z 5120 in the other box, which is open: no clamp
  EXPECT_NEAR(camera().getEye().position.z.get(), 7680 - 2560, 8);

  // looking up leans the look-at point forwards
  level.head.x = -30_deg;
  camera().setMode(CameraMode::FreeLook);
  camera().update();
  EXPECT_GT(camera().getLookAt().position.z, 7680_len);
}

TEST_F(CameraTest, CinematicStepsThroughItsFrames)
{
  // In each frame the first vector is the look-at point, the second the eye, the third the field
  // of view and the fourth the roll; frame 0 is never shown.
  level.frames = {
    {v(0, 0, 0), v(0, 0, 0), 1.0f, 0.0f},
    {v(0, -512, 1024), v(0, -512, 0), 0.8f, 0.1f},
    {v(0, -512, 2048), v(0, -512, 1024), 0.6f, 0.2f},
  };
  // Base rotation 90 degrees yaw, start at (4096, 0, 4096). Frame 1's look-at offset (0, -512,
  // 1024) becomes (1024, -512, 0) and lands at x 5120, z 4096.
  camera().setCinematicBaseRotation({0_deg, 90_deg, 0_deg});
  camera().startCinematic(v(4096, 0, 4096), {0_deg, 0_deg, 0_deg});
  ticks(1);
  EXPECT_EQ(camera().getMode(), CameraMode::Cinematic);
  EXPECT_EQ(camera().getCinematicFrame(), 1_frame);
  // turned by 90 degrees: +z becomes +x
  EXPECT_NEAR(camera().getLookAt().position.x.get(), 4096 + 1024, 1);
  EXPECT_NEAR(camera().getLookAt().position.z.get(), 4096, 1);
  EXPECT_EQ(camera().getEye().position, v(4096, -512, 4096));
  // the first step does not interpolate from before the cinematic
  EXPECT_EQ(camera().getPreviousEye().position, camera().getEye().position);
  EXPECT_EQ(camera().getPreviousLookAt().position, camera().getLookAt().position);
  EXPECT_FLOAT_EQ(camera().getFieldOfView(), 0.8f);

  ticks(1);
  EXPECT_EQ(camera().getCinematicFrame(), 2_frame);
  EXPECT_FLOAT_EQ(camera().getRoll(), 0.2f);
  EXPECT_EQ(camera().getPreviousEye().position, v(4096, -512, 4096));

  // used up: the camera stands still
  const auto eye = camera().getEye().position;
  // Frame 2 is the last of three frames, so stepping reports no progress. Later ticks keep frame 2
  // and the eye, and an empty frame list also reports false.
  EXPECT_FALSE(camera().updateCinematic(level.frames, true));
  ticks(3);
  EXPECT_EQ(camera().getCinematicFrame(), 2_frame);
  EXPECT_EQ(camera().getEye().position, eye);
  EXPECT_FALSE(camera().updateCinematic({}, false));
}

TEST_F(CameraTest, BlockedMeansAtOrBeyondFloorOrCeiling)
{
  struct Case
  {
    int32_t y;
    bool blocked;
  };
  // The floor is 0 and the ceiling -4096. Touching either, or lying below the floor (y 100),
  // counts as blocked; one unit inside is open.
  for(const auto& c : {Case{0, true}, Case{-1, false}, Case{100, true}, Case{Ceiling, true}, Case{Ceiling + 1, false}})
    EXPECT_EQ(camera().isBlocked(at(v(5120, c.y, 5120))), c.blocked) << c.y;
  // Column 0 at x 512 is wall.
  EXPECT_TRUE(camera().isBlocked(at(v(512, -512, 5120)))) << "inside a wall";
}

TEST_F(CameraTest, ClampBoxKeepsAMarginFromBlockedEdges)
{
  struct Case
  {
    const char* name;
    Vec goal;
    Vec expected;
    int32_t correction;
  };
  // With margin 256: a wall border at z 1024 clamps to 1280, and the high edge at 9215 clamps to
  // 8959. Floor: -256 - (-100) = -156. Ceiling: (-4096 + 256) - (-3900) = 60. In the 300 gap, the
  // middle -150 minus -100 gives -50. The vertical corrections are returned and y itself is left
  // unchanged.
  const Case cases[] = {
    {"100 inside a wall's border", v(5120, -512, 1124), v(5120, -512, 1280), 0},
    {"exactly at the margin", v(5120, -512, 1280), v(5120, -512, 1280), 0},
    {"near an open border", v(5120, -512, 5150), v(5120, -512, 5150), 0},
    {"near the low x wall", v(1100, -512, 5000), v(1280, -512, 5000), 0},
    {"near the high x wall", v(9100, -512, 5200), v(8959, -512, 5200), 0},
    {"near the high z wall", v(7000, -512, 9100), v(7000, -512, 8959), 0},
    {"too near the floor", v(5120, -100, 3072), v(5120, -100, 3072), -156},
    {"too near the ceiling", v(5120, -3900, 3072), v(5120, -3900, 3072), 60},
    {"a gap lower than both margins", v(8704, -100, 8704), v(8704, -100, 8704), -50},
  };
  for(const auto& c : cases)
  {
    auto goal = at(c.goal);
    EXPECT_EQ(camera().clampBox(goal, 256_len), core::Length{c.correction}) << c.name;
    EXPECT_EQ(goal.position, c.expected) << c.name;
  }

  testsupport::LogCapture log;
  // The sector at (1536, 1536) has no box, so the goal is left unchanged, 0 is returned and the
  // error is logged.
  auto noBox = at(v(1536, -512, 1536));
  EXPECT_EQ(camera().clampBox(noBox, 256_len), 0_len);
  EXPECT_EQ(noBox.position, v(1536, -512, 1536));
  EXPECT_TRUE(log.contains("Invalid camera goal: [Room:0 "));
}

TEST_F(CameraTest, ClampPositionPullsTheEyeOutOfWalls)
{
  using Clamp = CameraController::ClampFunction;
  struct Case
  {
    const char* name;
    Vec start;
    Vec ideal;
    Clamp clamp;
    Vec expected;
  };
  const Case cases[] = {
    {"inside the box", v(5120, -512, 3072), v(5120, -512, 2048), Clamp{Clamp::Kind::ToRadius, 2048 * 2048},
      v(5120, -512, 2048)},
    {"into the open neighbour box", v(5120, -512, 7168), v(5120, -512, 4096), Clamp{Clamp::Kind::ToRadius, 3072 * 3072},
      v(5120, -512, 4096)},
    // the line stops at z 1024; the eye slides along the wall to keep the radius
    {"behind a wall, radius", v(5120, -512, 2048), v(5120, -512, 0), Clamp{Clamp::Kind::ToRadius, 2048 * 2048},
      v(5120 + 1898, -512, 1280)},
    {"behind a wall, along the line", v(5120, -512, 2048), v(5120, -512, 0), Clamp{Clamp::Kind::AlongLine},
      v(5120, -512, 1280)},
  };
  for(const auto& c : cases)
  {
    const auto result = camera().clampPosition(at(c.start), c.ideal, c.clamp);
    EXPECT_EQ(result.position, c.expected) << c.name;
    // All four results stay in room 0.
    EXPECT_EQ(result.room.get(), &level.level.rooms[0]) << c.name;
  }
}

TEST(CameraClampFunction, MovesTheViolatingCoordinateOntoItsLimit)
{
  using Clamp = CameraController::ClampFunction;
  struct Case
  {
    const char* name;
    Clamp clamp;
    std::array<int32_t, 8> args; // a b c d e f g h
    int32_t a;
    int32_t b;
  };
  const Case cases[] = {
    {"radius beyond the far corner", {Clamp::Kind::ToRadius, 1000 * 1000}, {0, 0, 500, 0, 200, 2000, 800, -2000}, 200,
      953},
    {"radius to the first corner", {Clamp::Kind::ToRadius, 1000 * 1000}, {0, 0, 500, 0, 200, 400, 800, -2000}, 200,
      400},
    {"radius: impossible root leaves b", {Clamp::Kind::ToRadius, 100 * 100}, {0, 7, 500, 0, 200, 2000, 800, -2000}, 200,
      7},
    {"radius to the other corner", {Clamp::Kind::ToRadius, 1000 * 1000}, {0, 0, 500, 0, 300, 100, 800, 150}, 800, 100},
    {"line cut at the limit", {Clamp::Kind::AlongLine}, {0, 400, 1000, 0, 500, -3000, 2000, 3000}, 500, 200},
    {"line cut at the side limit", {Clamp::Kind::AlongLine}, {0, 1000, 1000, 0, 500, 300, 2000, -3000}, 700, 300},
  };
  for(const auto& c : cases)
  {
    // Structured bindings copy the case's array, so the call changes local copies while the table
    // stays const.
    auto [a, b, cc, d, e, f, g, h] = c.args;
    c.clamp(a, b, cc, d, e, f, g, h);
    EXPECT_EQ(a, c.a) << c.name;
    EXPECT_EQ(b, c.b) << c.name;
  }
}

TEST_F(CameraTest, MoveEyeKeepsOffFloorAndCeilingAndShakes)
{
  // below the floor: back along the line, then 256 above the floor
  camera().moveEye(at(v(5120, 300, 7000)), 1);
  EXPECT_EQ(camera().getEye().position.y, -256_len);

  // in a gap lower than 512: the middle of floor - 256 and ceiling + 256
  camera().moveEye(at(v(8704, -280, 8704)), 1);
  EXPECT_EQ(camera().getEye().position, v(8704, -150, 8704));

  // a bounce lifts eye and look-at point once
  const auto start = at(v(5120, -1024, 6144));
  camera().moveEye(start, 1);
  const auto lookAtY = camera().getLookAt().position.y;
  camera().setShakeAmplitude(500_len);
  // A positive amplitude is applied once: the eye goes from -1024 to -524, the look-at point moves
  // by the same 500, and the amplitude drops to 0.
  camera().moveEye(start, 1);
  EXPECT_EQ(camera().getEye().position.y, -524_len);
  EXPECT_EQ(camera().getLookAt().position.y, lookAtY + 500_len);
  EXPECT_EQ(camera().getShakeAmplitude(), 0_len);

  // a shake decays by 5 per tick
  camera().setShakeAmplitude(-250_len);
  int tick = 0;
  for(; camera().getShakeAmplitude() < 0_len && tick < 100; ++tick)
  {
    camera().moveEye(start, 1);
    const auto d = camera().getEye().position - start.position;
    EXPECT_LE(std::abs(d.x.get()), 125);
    EXPECT_LE(std::abs(d.y.get()), 125);
    EXPECT_LE(std::abs(d.z.get()), 125);
  }
  // A magnitude of 250 falling by 5 per tick takes 50 ticks. Each offset stays within 125 on every
  // axis.
  EXPECT_EQ(tick, 50);
}

TEST_F(CameraTest, WaterSurfacePortalsLeadFromDryIntoWater)
{
  std::vector<world::Room> rooms(3);
  // Only room 1 is water. The links are 0 to 1 and 2 to 1 (dry into water), 0 to 2 (dry to dry)
  // and 1 to 0 (water to dry); only the first two are expected.
  rooms[1].isWaterRoom = true;
  const auto link = [&](std::size_t from, uint16_t to)
  {
    loader::file::Portal record;
    record.adjoiningRoom = to;
    rooms[from].portals.emplace_back(record, rooms);
  };
  link(0, 1);
  link(0, 2);
  link(1, 0);
  link(2, 1);
  // The controller is built before the swap, so its construction sees the built level.
  // std::vector::swap exchanges buffers without moving elements, so the collected portal pointers
  // stay valid in rooms after the swap back.
  auto& cam = camera();
  level.level.rooms.swap(rooms);
  const auto portals = cam.collectWaterSurfacePortals();
  level.level.rooms.swap(rooms);
  EXPECT_EQ(portals, (CameraController::PortalSet{&rooms[0].portals[0], &rooms[2].portals[0]}));
}

namespace
{
// Replaces every occurrence of from in text.
std::string replaced(std::string text, const std::string& from, const std::string& to)
{
  // Searching again from at + to.size() skips the inserted text. This matters when to contains
  // from, as in the "smoothness" case below.
  for(auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}
} // namespace

TEST_F(CameraTest, SavegameRoundTrip)
{
  const auto sink = level.addActor(5, v(3072, 0, 3072));
  // Trigger type 5 with isHeavy gives a heavy camera at sink 0 with timeout 2, which is 60 frames.
  // After three ticks it reads 57.
  camera().setFixedCamera(parameters(2, false, 2), 0, 5, true, 0_frame, false);
  camera().setTargetObject(sink);
  camera().setShakeAmplitude(-100_len);
  camera().setCinematicBaseRotation({1_deg, 2_deg, 3_deg});
  ticks(3);
  ASSERT_EQ(camera().getMode(), CameraMode::Heavy);
  ASSERT_EQ(camera().getOverrideTimeout(), 57_frame);

  const auto yaml = saveYaml(level, camera());
  EXPECT_EQ(
    docKeys(yaml), (std::vector<std::string>{"location", "lookAt", "mode", "modifier", "wasFixedMode", "lookAtObject",
                     "previousLookAtObject", "shakeAmplitude", "distance", "cinematicBaseRotation",
                     "rotationAroundVesk", "smoothingFactor", "fixedCameraId", "currentFixedCameraId",
                     "overrideTimeout", "cinematicFrame", "cinematicPos", "cinematicRot"}));
  // The mode is saved as its number, and Heavy is expected as 5.
  EXPECT_NE(yaml.find("mode: 5"), std::string::npos);
  EXPECT_NE(yaml.find("previousLookAtObject: !!null"), std::string::npos);

  const auto expectLoaded = [&](const CameraController& loaded, const std::string& name)
  {
    EXPECT_EQ(loaded.getMode(), CameraMode::Heavy) << name;
    EXPECT_EQ(loaded.getOverrideTimeout(), 57_frame) << name;
    EXPECT_EQ(loaded.getEye().position, camera().getEye().position) << name;
    // Loading sets the previous eye to the saved eye, so nothing is interpolated from before the
    // load.
    EXPECT_EQ(loaded.getPreviousEye().position, camera().getEye().position) << name;
    EXPECT_EQ(loaded.getLookAt().position, camera().getLookAt().position) << name;
    EXPECT_EQ(loaded.getLookAtObject(), sink) << name;
    EXPECT_EQ(loaded.getPreviousLookAtObject(), nullptr) << name;
    EXPECT_EQ(loaded.getWasFixedMode(), camera().getWasFixedMode()) << name;
    EXPECT_EQ(loaded.getShakeAmplitude(), camera().getShakeAmplitude()) << name;
    EXPECT_EQ(loaded.getSmoothingFactor(), camera().getSmoothingFactor()) << name;
    EXPECT_EQ(loaded.getFixedCameraId(), 0) << name;
    EXPECT_EQ(loaded.getCurrentFixedCameraId(), 0) << name;
  };

  audio::SoundEngine sound;
  CameraController loaded{&sound, &level, nullptr, CameraController::WithoutPlayer{}};
  loadYaml(level, yaml, loaded);
  expectLoaded(loaded, "current keys");
  // Saving the loaded controller must reproduce the text exactly.
  EXPECT_EQ(saveYaml(level, loaded), yaml);

  // files of earlier versions name five members differently
  auto older = yaml;
  for(const auto& [from, to] : std::initializer_list<std::pair<std::string, std::string>>{
        {"shakeAmplitude:", "bounce:"}, {"cinematicBaseRotation:", "eyeRotation:"}, {"smoothingFactor:", "smoothness:"},
        {"overrideTimeout:", "camOverrideTimeout:"}, {"wasFixedMode:", "completelyFixed:"}})
    older = replaced(older, "  " + from, "  " + to);
  CameraController fromOlder{&sound, &level, nullptr, CameraController::WithoutPlayer{}};
  loadYaml(level, older, fromOlder);
  expectLoaded(fromOlder, "older keys");

  // the current key wins over the older one
  const auto both = replaced(yaml, "  smoothingFactor:", "  smoothness: !<frame> 77\n  smoothingFactor:");
  CameraController fromBoth{&sound, &level, nullptr, CameraController::WithoutPlayer{}};
  loadYaml(level, both, fromBoth);
  EXPECT_EQ(fromBoth.getSmoothingFactor(), camera().getSmoothingFactor());
}

TEST_F(CameraTest, SavegameErrors)
{
  const auto yaml = saveYaml(level, camera());
  audio::SoundEngine sound;
  CameraController loaded{&sound, &level, nullptr, CameraController::WithoutPlayer{}};
  struct Case
  {
    const char* name;
    std::string text;
    const char* message;
  };
  const Case cases[] = {
    {"missing key", replaced(yaml, "  distance:", "  range:"), "distance"},
    {"missing key and its older key", replaced(yaml, "  smoothingFactor:", "  smoothing:"), "smoothness"},
    {"mode beyond 8 bits", replaced(yaml, "  mode: 0", "  mode: 300"), "300 is not in the range 0 to 255"},
    {"mode without a name", replaced(yaml, "  mode: 0", "  mode: 9"), "Invalid camera mode 9"},
    {"modifier without a name", replaced(yaml, "  modifier: 0", "  modifier: 4"), "Invalid camera modifier 4"},
    {"smoothing that never arrives", replaced(yaml, "smoothingFactor: !<frame> 8", "smoothingFactor: !<frame> 0"),
      "Invalid camera smoothing factor 0"},
    {"room beyond the rooms", replaced(yaml, "room: !<element> 0", "room: !<element> 3"), "invalid vector subscript"},
    {"object that does not exist", replaced(yaml, "lookAtObject: !!null ~", "lookAtObject: !<objectref> {id: 99}"),
      "invalid map<K, T> key"},
  };
  for(const auto& c : cases)
  {
    // Guards against a replacement that matched nothing and would leave the case testing the
    // unchanged text.
    ASSERT_NE(c.text, yaml) << c.name;
    EXPECT_NE(failureOf([&] { loadYaml(level, c.text, loaded); }).find(c.message), std::string::npos) << c.name;
  }
}

TEST(CameraAcrossRooms, ChaseEyeStaysInsideTheRoomsWhileThePlayerWalksThrough)
{
  // two rooms along x, one walkable row wide; each room's doorway sector
  // lies in the other's inner column
  constexpr uint16_t PortalChunk = 1;
  TestWorld built;
  world::Box west;
  west.xInterval = {1024_len, 5119_len};
  west.zInterval = {1024_len, 2047_len};
  auto east = west;
  east.xInterval = {5120_len, 9215_len};
  built.boxes = {west, east};
  // Rooms are 6 x 3 sectors with floor 0 and ceiling -2048. Room 0 covers x 0 to 6143 and room 1
  // starts at 4096, so they overlap by two columns.
  auto r0 = roomRecord(0, 0, 6, 3, 0, -2048);
  auto r1 = roomRecord(4096, 0, 6, 3, 0, -2048);
  for(auto* record : {&r0, &r1})
    for(int x = 0; x < 6; ++x)
      for(int z = 0; z < 3; ++z)
      {
        auto& s = sectorRecord(*record, x, z);
        // Only row 1 is walkable. Room 0's column 0 and room 1's column 5 close the ends, and the
        // box depends on the absolute x: below 5120 is west, otherwise east.
        if(z != 1 || (record == &r0 && x == 0) || (record == &r1 && x == 5))
          s.floorHeight = s.ceilingHeight = core::Length{Wall};
        else
          s.boxIndex = static_cast<int16_t>((record->position.x.get() + x * 1024) < 5120 ? 0 : 1);
      }
  // Room 0's sector at absolute x 5120 links to room 1, and room 1's at 4096 links to room 0.
  sectorRecord(r0, 5, 1).floorDataIndex = built.addFloorData({PortalChunk | Last, 1});
  sectorRecord(r1, 0, 1).floorDataIndex = built.addFloorData({PortalChunk | Last, 0});
  built.build({r0, r1});

  // Yaw 90 degrees faces the player along +x. At 50 per tick for 120 ticks it walks from x 2048 to
  // 8048, into room 1.
  TestLevel level{std::move(built), 0, v(2048, 0, 1536), 90_deg};
  audio::SoundEngine sound;
  CameraController camera{&sound, &level, nullptr};
  auto& player = level.player->subject.location;
  for(int tick = 0; tick < 120; ++tick)
  {
    player.position.x += 50_len;
    (void)player.resolveSector();
    camera.update();

    auto eye = camera.getEye();
    const auto room = eye.room;
    const auto sector = eye.resolveSector();
    // The sector is resolved on a copy of the eye. An unchanged room shows the controller already
    // keeps the eye in the room that holds it.
    ASSERT_EQ(eye.room, room) << tick << " " << camera.getEye();
    EXPECT_LT(eye.position.y, level.getFloorHeight(sector, eye.position)) << tick;
    EXPECT_GT(eye.position.y, level.getCeilingHeight(sector, eye.position)) << tick;
    EXPECT_NE(sector->box, nullptr) << tick << " " << camera.getEye();
    // The eye trails the player, which walks along +x.
    EXPECT_LT(eye.position.x, player.position.x) << tick;
  }
  EXPECT_EQ(player.room.get(), &level.level.rooms[1]);
  EXPECT_EQ(camera.getEye().room.get(), &level.level.rooms[1]);
}
