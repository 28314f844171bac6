// The camera's render view and listener queries, with a GL context for the
// render camera.
#include "audio/soundengine.h"
#include "engine/cameracontroller.h"
#include "engine/objects/object.h"
#include "engine/world/worldtesting.h"
#include "render/scene/camera.h"
#include "render/scene/node.h"
#include "zemgl/gl/glfixture.h"

#include <cstdlib>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>
#include <memory>

using namespace engine;
using namespace engine::world::testing;
using namespace core::literals;

namespace
{
// setenv with overwrite 0 keeps any driver choice already in the environment. Initializing this
// namespace-scope constant makes the call run during static initialization, before any test builds
// a SoundEngine.
const bool nullBackendChosen = setenv("ALSOFT_DRIVERS", "null", 0) == 0;

Vec v(int32_t x, int32_t y, int32_t z)
{
  return {core::Length{x}, core::Length{y}, core::Length{z}};
}

// A cutscene level of one open room and one unconnected room; the camera
// starts at the origin.
class CutsceneLevel : public CameraWorld
{
public:
  CutsceneLevel()
  {
    // The second room's record lies 20480 units along x, far from the first, and no portal joins
    // the two rooms. That is why the portal trace below shows only room 0.
    level.build({roomRecord(0, 0, 10, 10, 0, -4096), roomRecord(20480, 0, 2, 2, 0, -4096)});
  }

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
  [[nodiscard]] core::Length getFloorHeight(gsl_lite::not_null<const world::Sector*> sector, const Vec&) const override
  {
    return sector->floorHeight;
  }
  [[nodiscard]] core::Length getCeilingHeight(
    gsl_lite::not_null<const world::Sector*> sector, const Vec&) const override
  {
    return sector->ceilingHeight;
  }
  // Always reports a clear line that ends exactly at the goal in the start room, so the controller
  // never pulls the eye back in this level.
  [[nodiscard]] std::pair<bool, Location> traceLineOfSight(const Location& start, const Vec& goal) const override
  {
    return {true, Location{start.room, goal}};
  }
  [[nodiscard]] std::shared_ptr<objects::Object> getObject(uint16_t) const override
  {
    return nullptr;
  }
  [[nodiscard]] std::shared_ptr<objects::Object> getPlayerObject() const override
  {
    return nullptr;
  }
  // getObject and getPlayerObject both return null, so a camera that asked for a subject here
  // would be a test failure rather than a silent default.
  [[nodiscard]] CameraSubject getSubject(const objects::Object&) const override
  {
    throw std::logic_error{"no objects"};
  }
  [[nodiscard]] bool isAlreadyLookedAt(const objects::Object&) const override
  {
    return false;
  }
  void setAlreadyLookedAt(objects::Object&) override
  {
  }
  // Head and torso share the single rotation field, and the weapon target vector reads the same
  // field.
  [[nodiscard]] core::QXRotation& getPlayerHeadRotation() override
  {
    return rotation;
  }
  [[nodiscard]] core::QXRotation& getPlayerTorsoRotation() override
  {
    return rotation;
  }
  [[nodiscard]] core::QXRotationXY getPlayerWeaponTargetVector() const override
  {
    return {rotation.x, rotation.y};
  }

  TestWorld level;
  std::vector<world::CameraSink> sinks;
  std::vector<CinematicFrame> frames;
  core::QXRotation rotation{};
};

void expectNear(const glm::vec3& actual, const glm::vec3& expected, const char* what)
{
  EXPECT_NEAR(actual.x, expected.x, 1e-3f) << what;
  EXPECT_NEAR(actual.y, expected.y, 1e-3f) << what;
  EXPECT_NEAR(actual.z, expected.z, 1e-3f) << what;
}

class CameraRenderTest : public gltest::GlTest
{
};
} // namespace

TEST_F(CameraRenderTest, ViewFollowsTheInterpolatedEyeExceptAcrossCuts)
{
  CutsceneLevel level;
  audio::SoundEngine sound;
  const auto renderCamera = std::make_shared<render::scene::Camera>(glm::vec2{64, 64}, 10.0f, 20480.0f);
  CameraController camera{&sound, &level, renderCamera, CameraController::WithoutPlayer{}};
  // Index 0 is a default frame. In each frame the second vector is the eye, the first the look-at
  // point, the third the field of view and the fourth the roll. Between frames 1 and 2 the eye
  // moves 100 units in z; between frames 2 and 3 it moves 300.
  level.frames = {
    {},
    {v(2048, -1024, 4096), v(2048, -1024, 2048), 1.0f, 0.0f},
    {v(2048, -1024, 4096), v(2048, -1024, 2148), 0.5f, 0.0f},
    {v(2048, -1024, 4096), v(2048, -1024, 2448), 0.5f, 0.0f},
  };
  // Two updates from the start reach frame 2, leaving frame 1 as the previous state.
  camera.startCinematic(v(0, 0, 0), {});
  camera.update();
  camera.update();

  // 100 units in a tick: halfway at t = 0.5, in render space (x, -y, -z)
  camera.updateRenderCamera(0.5f);
  // The eye at t = 0.5 lies midway between z 2048 and 2148, which is 2098. Render space flips y
  // and z, so game (2048, -1024, 2098) becomes (2048, 1024, -2098). The field of view is likewise
  // midway between 1.0 and 0.5.
  expectNear(camera.getPosition(), {2048, 1024, -2098}, "eye");
  expectNear(camera.getFrontVector(), {0, 0, -1}, "front");
  expectNear(camera.getUpVector(), {0, 1, 0}, "up");
  EXPECT_FLOAT_EQ(renderCamera->getFieldOfView(), 0.75f);

  // 300 units in a tick is a cut: no in-between frame
  camera.update();
  // Even at t = 0.25 the eye is exactly frame 3's eye at z 2448, not a quarter of the way from
  // 2148.
  camera.updateRenderCamera(0.25f);
  expectNear(camera.getPosition(), {2048, 1024, -2448}, "after the cut");

  // the portal trace starts from the eye's room with every room hidden and
  // without scissors
  for(auto& room : level.level.rooms)
  {
    // Each room gets a node that starts with a full-screen scissor, so the checks below can only
    // pass if traceVisiblePortals itself clears the scissors and sets visibility.
    room.node = std::make_shared<render::scene::Node>(room.getName());
    room.node->addScissor(render::scene::FullScreenScissor);
  }
  EXPECT_TRUE(camera.traceVisiblePortals().empty());
  EXPECT_TRUE(level.level.rooms[0].node->isVisible());
  EXPECT_FALSE(level.level.rooms[1].node->isVisible());
  EXPECT_TRUE(level.level.rooms[0].node->getScissors().empty());
  EXPECT_TRUE(level.level.rooms[1].node->getScissors().empty());
}
