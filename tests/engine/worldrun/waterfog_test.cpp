// The water fog under water, as the level loop draws it with the fog that a game flow's level sets (its default
// colour and density, bound by the level item when it builds the world): the G-buffer holds the view positions of
// the surfaces the camera sees, an object a few sectors ahead shows through the fog, and a far surface is fogged
// more than a near one, each by the fraction the composition's rule gives for its distance.
#include "engine/loop/levelloop.h"
#include "engine/objectmanager.h"
#include "engine/objects/object.h"
#include "engine/script/level.h"
#include "environment/skip.h"
#include "picturetesting.h"
#include "render/scene/camera.h"
#include "render/scene/node.h"
#include "shared/scopedenvironment.h"
#include "support/levelfile/level.h"
#include "support/tempdir.h"
#include "support/testworld/headless.h"
#include "support/testworld/levelpieces.h"
#include "worldtesting.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>
#include <optional>

namespace
{
using engine::script::Level;
using picturetest::Frame;
namespace tw = testsupport::testworld;

// a type without a class of its own
constexpr uint16_t CubeType = 1;
// The cube: 1024 on each side (the pool's full depth), standing on the pool's floor in its sector (1, 2), so its
// east face lies in the plane x = 6144 + 2 x 1024 = 8192, over z 2048 .. 3072 and y -1024 .. 0.
constexpr float CubeFaceX = 8192;
constexpr float CubeZ0 = 2048;
constexpr float CubeZ1 = 3072;
constexpr float PoolFloorY = 0;
constexpr float PoolSurfaceY = -1024;
// the hall (x 0 .. 8191, z 0 .. 5119; the kit's rooms have floors and ceilings but no walls), its floor at the
// pool floor's height
constexpr float HallZ1 = 5120;
// The pool's water ends at x = 7168, where its open sectors meet the hall's: the boundary is a water surface like
// the pool's top, and under water only the stretch of the view up to it is fogged.
constexpr float WaterEndX = 7168;
// the rows the HUD's health bar may cover
constexpr int HudRows = 30;

// The kit's hall and pool; the player under water in the pool's sector (3, 2) facing west, the cube between the
// player and the hall.
tw::LevelBuilder poolLevel()
{
  tw::LevelBuilder b;
  const auto rooms = tw::addHallAndPool(b, 8);
  worldtest::addPlayerModel(b);
  const auto cube = b.addMesh(tw::cubeMesh(512));
  tw::AnimationSpec still;
  still.keyframes = {tw::restKeyframe(1)};
  b.addModel({CubeType, {{cube, {}, 0}}, {still}});
  b.addItem(CubeType, rooms.pool, 1, 2);
  b.addItem(0, rooms.pool, 3, 2, -16384);
  return b;
}

// The fog the composition lays over a surface seen d units away through water of the density (per sector of 1024).
double fogFraction(double density, double distance)
{
  return 1.0 - std::exp(-density * distance / 1024.0);
}

// The finished pixel's channel as the composition makes it: the scene's linear colour mixed with the water's by
// the fog of the distance, written as sRGB.
double foggedChannel(uint8_t scene, float water, double fog)
{
  return picturetest::toSrgb(picturetest::toLinear(scene) * (1 - fog) + water * fog);
}

// A pixel and the point of a level plane its view ray meets, in world coordinates (y down), with its distance.
struct Sight
{
  int x = 0;
  int y = 0;
  // the plane: axis 0 x = value, 1 y = value
  int axis = 0;
  float value = 0;
  glm::vec3 point{};
  float distance = 0;
  // the stretch of the view in water: up to where the pool meets the hall, or all of it
  float waterDistance = 0;
};

class WaterFog : public ::testing::Test
{
protected:
  void SetUp() override
  {
    if(!tw::hasDisplay())
      QE_SKIP_OUTSIDE_CI("no display (DISPLAY is not set)");
    m_root = testsupport::freshTempDir("water-fog");
    m_engine = picturetest::startEngine(m_root);
  }

  void TearDown() override
  {
    m_loop.reset();
    m_world.reset();
    m_engine.reset();
  }

  // The level built by a game flow's level item with the default water fog, played until the camera has settled
  // behind the player and the level has faded in.
  void play()
  {
    const auto bytes = testsupport::levelfile::writeQx1(poolLevel().build(tw::Generation::Qx1));
    const auto path = m_engine->getAssetDataPath() / "POOL.PHD";
    std::filesystem::create_directories(path.parent_path());
    testsupport::writeTextFile(path, std::string{bytes.begin(), bytes.end()});
    const Level level{"POOL.PHD", false, {{"en_GB", "Pool"}}, {}, std::nullopt, true, engine::WeaponType::Pistols,
      Level::DefaultWaterColor, Level::DefaultWaterDensity, std::nullopt, loader::file::level::Game::QX1};
    m_engine->prepareItemRun();
    m_world
      = level.loadWorld(*m_engine, std::make_shared<engine::Player>(), std::make_shared<engine::Player>(), false);
    m_loop = std::make_unique<engine::LevelLoop>(*m_engine, *m_world, false);
    for(int tick = 0; tick < engine::LevelLoop::FadeInTicks + 10; ++tick)
    {
      m_world->update(false);
      engine::updateCamera(*m_world);
      m_loop->updateMenu();
    }
  }

  // The next frame as the level loop draws it, and the G-buffer it was composed from.
  std::pair<Frame, Frame> drawFrame(const std::string& name)
  {
    Frame frame;
    m_engine->getPresenter()->captureFinishedFrame(
      [&frame](gl::CImgWrapper& picture) { frame = picturetest::fromPicture(picture); });
    m_loop->drawFrame(false, 1.0f, std::nullopt);
    EXPECT_EQ(frame.width, picturetest::WindowSize.x);
    auto scene = picturetest::readGeometryColor(*m_engine->getPresenter());
    picturetest::keepForInspection(frame, "water-fog-" + name);
    picturetest::keepForInspection(scene, "water-fog-" + name + "-gbuffer");
    return {std::move(frame), std::move(scene)};
  }

  // The camera-space distance the G-buffer holds for the pixel (top row first).
  [[nodiscard]] float gbufferDistance(int x, int y) const
  {
    const auto& texture = m_engine->getPresenter()
                            ->getRenderSystem()
                            .getRenderPipeline()
                            .getGeometryPass()
                            ->getPositionBuffer()
                            ->getTexture();
    const auto size = texture->getSize();
    std::array<float, 3> position{};
    glGetTextureSubImage(texture->getHandle(), 0, x, size.y - 1 - y, 0, 1, 1, 1, GL_RGB, GL_FLOAT,
      static_cast<GLsizei>(sizeof(position)), position.data());
    return glm::length(glm::vec3{position[0], position[1], position[2]});
  }

  // Of the pixels below the HUD where the scene drew a surface and whose view ray meets the plane (axis 0:
  // x = value, 1: y = value) inside the bounds given on the other two axes, the one nearest to the middle of them
  // all. The render camera's matrices give the rays; render space is world space with y and z negated.
  [[nodiscard]] std::optional<Sight> sightOf(
    const Frame& scene, int axis, float value, const glm::vec2& lowBounds, const glm::vec2& highBounds) const
  {
    std::vector<Sight> sights;
    for(int y = HudRows; y < picturetest::WindowSize.y; ++y)
      for(int x = 0; x < picturetest::WindowSize.x; ++x)
      {
        // the G-buffer's clear leaves alpha 1
        if(scene.at(x, y)[3] != 255)
          continue;
        const auto sight = sightAt(x, y, axis, value);
        const int u = axis == 0 ? 1 : 0;
        if(!sight.has_value() || sight->point[u] < lowBounds.x || sight->point[u] > highBounds.x
           || sight->point[2] < lowBounds.y || sight->point[2] > highBounds.y)
          continue;
        sights.push_back(*sight);
      }
    if(sights.empty())
      return std::nullopt;
    glm::vec2 middle{0, 0};
    for(const auto& s : sights)
      middle += glm::vec2{s.x, s.y};
    middle /= static_cast<float>(sights.size());
    return *std::ranges::min_element(sights,
      [&middle](const Sight& a, const Sight& b)
      { return glm::length(glm::vec2{a.x, a.y} - middle) < glm::length(glm::vec2{b.x, b.y} - middle); });
  }

  // Where the view ray through the pixel's middle meets the plane ahead, if it does.
  [[nodiscard]] std::optional<Sight> sightAt(int x, int y, int axis, float value) const
  {
    const auto& camera = m_engine->getPresenter()->getRenderSystem().getCamera();
    const auto toWorld = glm::inverse(camera->getProjectionMatrix() * camera->getViewMatrix());
    const glm::vec3 flip{1, -1, -1};
    const auto eye = glm::vec3{glm::inverse(camera->getViewMatrix())[3]} * flip;
    const glm::vec2 ndc{
      (x + 0.5f) / picturetest::WindowSize.x * 2 - 1, 1 - (y + 0.5f) / picturetest::WindowSize.y * 2};
    const auto far = toWorld * glm::vec4{ndc, 1, 1};
    const auto direction = glm::vec3{far} / far.w * flip - eye;
    const auto t = (value - eye[axis]) / direction[axis];
    if(!(t > 0))
      return std::nullopt;
    const auto point = eye + t * direction;
    const auto distance = glm::length(point - eye);
    const auto toWaterEnd = (WaterEndX - eye.x) / direction.x;
    const auto waterDistance = toWaterEnd > 0 && toWaterEnd < t ? toWaterEnd * glm::length(direction) : distance;
    return Sight{x, y, axis, value, point, distance, waterDistance};
  }

  // The finished pixel shows the scene mixed with the water's colour by the fog of its stretch in water. The
  // under-water sway samples the composed picture up to 0.004 of its size aside (under a pixel here) between
  // pixels, and a water surface in front shifts what is seen through it by up to 0.01 (1.6 pixels), so the pixel
  // may show any of its neighbours' fogged colours within two pixels; beyond those the dithering and the
  // frame-to-frame caustics move a channel by a few steps.
  void expectFogged(const Frame& frame, const Frame& scene, const Sight& sight, const std::string& what) const
  {
    SCOPED_TRACE(what);
    const auto& shown = frame.at(sight.x, sight.y);
    for(std::size_t c = 0; c < 3; ++c)
    {
      const auto water = Level::DefaultWaterColor[static_cast<glm::length_t>(c)];
      double low = 255;
      double high = 0;
      for(int dy = -2; dy <= 2; ++dy)
        for(int dx = -2; dx <= 2; ++dx)
        {
          const auto neighbour = sightAt(sight.x + dx, sight.y + dy, sight.axis, sight.value);
          ASSERT_TRUE(neighbour.has_value());
          const auto expected = foggedChannel(scene.at(sight.x + dx, sight.y + dy)[c], water,
            fogFraction(Level::DefaultWaterDensity, neighbour->waterDistance));
          low = std::min(low, expected);
          high = std::max(high, expected);
        }
      EXPECT_GE(shown[c], low - 4) << "channel " << c << " at (" << sight.x << ", " << sight.y << "), "
                                   << sight.distance << " away";
      EXPECT_LE(shown[c], high + 4) << "channel " << c << " at (" << sight.x << ", " << sight.y << "), "
                                    << sight.distance << " away";
    }
  }

  std::filesystem::path m_root;
  std::unique_ptr<engine::Engine> m_engine;
  std::unique_ptr<engine::world::World> m_world;
  std::unique_ptr<engine::LevelLoop> m_loop;
};


// How much of the water's colour the pixel shows over the scene's, from its green channel (the water's brightest
// beside the kit's blue tile, whose green is 0).
double shownFog(const Frame& frame, const Frame& scene, const Sight& sight)
{
  const double shown = picturetest::toLinear(frame.at(sight.x, sight.y)[1]);
  const double under = picturetest::toLinear(scene.at(sight.x, sight.y)[1]);
  return (shown - under) / (Level::DefaultWaterColor.y - under);
}

} // namespace

TEST_F(WaterFog, UnderWaterANearObjectShowsThroughTheLevelsFogAndFarSurfacesFadeMore)
{
  play();
  ASSERT_TRUE(m_world->getCameraController().getEye().room->isWaterRoom) << "the camera is under water";

  const auto [withCube, withCubeScene] = drawFrame("cube");
  // The cube's east face, 128 inside its edges: about three sectors ahead of the camera, which settles behind
  // the player in the pool's sector (3, 2).
  const auto face = sightOf(withCubeScene, 0, CubeFaceX, {PoolSurfaceY + 128, CubeZ0 + 128}, {PoolFloorY - 128, CubeZ1 - 128});
  ASSERT_TRUE(face.has_value()) << "the cube's face is in view";
  EXPECT_GT(face->distance, 1024.0f);
  EXPECT_LT(face->distance, 4 * 1024.0f);
  // the G-buffer holds the face's view position, which the composition measures the fog by
  EXPECT_NEAR(gbufferDistance(face->x, face->y), face->distance, face->distance * 0.02f);
  // e.g. 2900 away the fog is 1 - exp(-0.2 x 2900 / 1024) = 0.43: the face is its tile's lit colour, less than
  // half hidden by the water's
  expectFogged(withCube, withCubeScene, *face, "the cube's face");

  m_world->getObjectManager().getObject(0)->getNode()->setVisible(false);
  const auto [without, withoutScene] = drawFrame("no-cube");
  // Without the cube the same pixel shows what lies behind it, fogged more; the cube's own colour differs from
  // that by several times what the noise moves a channel (a few steps).
  const auto& cubePixel = withCube.at(face->x, face->y);
  const auto& behind = without.at(face->x, face->y);
  EXPECT_GT(std::abs(int{cubePixel[1]} - int{behind[1]}) + std::abs(int{cubePixel[2]} - int{behind[2]}), 16)
    << "the cube shows: (" << int{cubePixel[0]} << ", " << int{cubePixel[1]} << ", " << int{cubePixel[2]}
    << ") against (" << int{behind[0]} << ", " << int{behind[1]} << ", " << int{behind[2]} << ") without it";

  // The pool's floor just ahead of the camera (east of the cube's place) and the hall's floor far beyond the
  // pool (west of it), 128 inside the rooms' open sectors.
  const auto nearFloor
    = sightOf(withoutScene, 1, PoolFloorY, {CubeFaceX, 1024 + 128}, {12288 - 1024 - 128, HallZ1 - 1024 - 128});
  const auto farFloor = sightOf(withoutScene, 1, PoolFloorY, {1024 + 128, 1024 + 128}, {6144 - 128, HallZ1 - 1024 - 128});
  ASSERT_TRUE(nearFloor.has_value()) << "the pool's floor is in view";
  ASSERT_TRUE(farFloor.has_value()) << "the hall's floor is in view";
  EXPECT_NEAR(gbufferDistance(nearFloor->x, nearFloor->y), nearFloor->distance, nearFloor->distance * 0.02f);
  EXPECT_NEAR(gbufferDistance(farFloor->x, farFloor->y), farFloor->distance, farFloor->distance * 0.02f);
  EXPECT_GT(farFloor->distance, 5 * 1024.0f);
  expectFogged(without, withoutScene, *nearFloor, "the pool's floor");
  expectFogged(without, withoutScene, *farFloor, "the hall's floor");
  // the far surface shows more of the water's colour than the near ones
  // The hall's floor lies beyond the water's end, a sector or more past the cube's face: e.g. with 3.8 sectors in
  // water against 2.8 its fog is 1 - exp(-0.2 x 3.8) = 0.53 against 0.43.
  EXPECT_GT(farFloor->waterDistance, face->distance + 512);
  EXPECT_GT(shownFog(without, withoutScene, *farFloor), shownFog(withCube, withCubeScene, *face) + 0.05);
  EXPECT_GT(shownFog(withCube, withCubeScene, *face), shownFog(without, withoutScene, *nearFloor));
}
