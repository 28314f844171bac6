// What the screen shows of a kit level drawn by the real engine's presenter and world (depth prepass, full pass,
// composition): its dark-blue floor lit by the room's light and ambient, in the G-buffer and in the finished frame,
// and nothing of a colour the level does not hold; and its walls lit by how they face the light.
#include "engine/objects/modelobject.h"
#include "environment/skip.h"
#include "picturetesting.h"
#include "render/scene/camera.h"
#include "support/tempdir.h"
#include "support/testworld/headless.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>
#include <sstream>

namespace
{
using picturetest::ditheredChannelHigh;
using picturetest::Frame;
using picturetest::litChannel;
using picturetest::TileColor;
using testsupport::testworld::LevelBuilder;

// types without a class of their own: a model object and a sprite object
constexpr uint16_t ModelType = 1;
constexpr uint16_t SpriteType = 133;

// The room's light: full intensity, 256 above the floor at the middle of sector (2, 2), fading out over 1024.
constexpr glm::ivec3 LightPosition{2560, -256, 2560};
constexpr int32_t LightFade = 1024;

// Three rooms of 6 x 6 sectors in a row along x, the first with the light, a model object at its sector (3, 1) and
// a sprite object at (1, 3).
LevelBuilder litLevel()
{
  LevelBuilder b;
  const auto first = b.addRoom(0, 0, 6, 6);
  const auto second = b.addRoom(4 * 1024, 0, 6, 6);
  const auto third = b.addRoom(8 * 1024, 0, 6, 6);
  b.connect(first, second);
  b.connect(second, third);
  (void)b.addBox(first, 1, 1, 4, 4);
  testsupport::levelfile::LightData light;
  light.position = {LightPosition.x, LightPosition.y, LightPosition.z};
  light.intensity1 = 4096;
  light.fade1 = LightFade;
  b.room(first).lights.push_back(light);
  b.addCamera({{2048, -512, 2048}, 0, 0});
  b.addSimpleModel(ModelType, 2);
  b.addSpriteSequence(SpriteType, 1);
  b.addItem(ModelType, first, 3, 1);
  b.addItem(SpriteType, first, 1, 3);
  return b;
}

// The light's brightness at a floor point (world x, z), from the level's numbers and the lighting rules:
// - the room light's colour is its intensity / 4096 = 1; it reaches (1 - distance / fade) squared;
// - the facing term is mix(0.5, 1, max(dot(normal, direction to the light), 0));
// - the floor's normal is its face normal (C - A) x (B - A) on render positions (x, -y, -z). The floor is wound
//   clockwise seen from above, as a level's faces are seen from their front, so the normal is render +y, up into
//   the room; the render conversion is a half turn about x and changes no winding. The dot product is then the
//   direction's y: the light's height over the floor (256) / the distance.
// Right below the light: distance 256, (1 - 256 / 1024)^2 = 0.5625, facing 1, so 0.5625. The brightness the
// pixel shows adds the unlit part: the room's ambient and the vertex shade 4096 are each 2 - 4096 / 4096 = 1,
// and with every light counting (lighting mode 3) the level's shading is halved: 1 * (1 * 0.5 + light), so
// 1.0625 under the light (sRGB blue about 131.6 from the tile's 128) and 0.5 where no light reaches.
double lightAt(double x, double z)
{
  const glm::dvec3 toLight{LightPosition.x - x, -LightPosition.y, LightPosition.z - z};
  const double distance = glm::length(toLight);
  if(distance >= LightFade)
    return 0.0;
  const double fade = 1.0 - distance / LightFade;
  const double facing = toLight.y / distance;
  return fade * fade * (0.5 + 0.5 * facing);
}

// Where a world point lands in a frame (top row first) of the camera's picture.
glm::ivec2 screenPoint(render::scene::Camera& camera, const glm::vec3& world, const glm::ivec2& size)
{
  const glm::vec4 clip = camera.getViewProjectionMatrix() * glm::vec4{world.x, -world.y, -world.z, 1.0f};
  const glm::vec2 ndc{clip.x / clip.w, clip.y / clip.w};
  return {static_cast<int>((ndc.x + 1) * 0.5f * static_cast<float>(size.x)),
    static_cast<int>((1 - ndc.y) * 0.5f * static_cast<float>(size.y))};
}

std::string describe(const picturetest::Pixel& p)
{
  std::ostringstream out;
  out << '(' << int{p[0]} << ", " << int{p[1]} << ", " << int{p[2]} << ')';
  return out.str();
}

// The checks of one frame: the colour at the lit and the unlit spot, and every pixel a colour the level holds (the
// floor's red and green near zero as in the tile, blue between the tile in the deepest shadow and under the light;
// the model object's and the sprite's kit colours).
void expectLevelColors(const Frame& frame, const glm::ivec2& litSpot, const glm::ivec2& unlitSpot, double litLight,
  const std::string& what)
{
  SCOPED_TRACE(what);
  constexpr int SpotTolerance = 4;
  constexpr double Unlit = 0.5;
  const auto& lit = frame.at(litSpot.x, litSpot.y);
  EXPECT_NEAR(lit[2], litChannel(TileColor[2], Unlit + litLight), SpotTolerance) << describe(lit);
  EXPECT_LE(lit[0], ditheredChannelHigh(TileColor[0], Unlit + litLight)) << describe(lit);
  EXPECT_LE(lit[1], ditheredChannelHigh(TileColor[1], Unlit + litLight)) << describe(lit);
  const auto& unlit = frame.at(unlitSpot.x, unlitSpot.y);
  EXPECT_NEAR(unlit[2], litChannel(TileColor[2], Unlit), SpotTolerance) << describe(unlit);
  EXPECT_LE(unlit[0], ditheredChannelHigh(TileColor[0], Unlit)) << describe(unlit);
  EXPECT_LE(unlit[1], ditheredChannelHigh(TileColor[1], Unlit)) << describe(unlit);

  // the darkest: an object's shadow (half light) on an unlit floor; the brightest: full light on a face towards it
  const double darkest = litChannel(TileColor[2], Unlit * 0.5) - SpotTolerance;
  const double brightest = litChannel(TileColor[2], 2.0) + SpotTolerance;
  std::size_t foreign = 0;
  std::string first;
  for(int y = 0; y < frame.height; ++y)
    for(int x = 0; x < frame.width; ++x)
    {
      const auto& p = frame.at(x, y);
      if(p[0] <= 16 && p[1] <= 16 && p[2] >= darkest && p[2] <= brightest)
        continue;
      // the model object's green cubes and the sprite's yellow
      if(testsupport::testworld::showsKitColor({p[0], p[1], p[2]}, testsupport::testworld::ModelColor)
         || testsupport::testworld::showsKitColor({p[0], p[1], p[2]}, testsupport::testworld::SpriteColor))
        continue;
      if(foreign++ == 0)
        first = describe(p) + " at " + std::to_string(x) + ", " + std::to_string(y);
    }
  EXPECT_EQ(foreign, 0u) << "pixels of a colour the level does not hold, the first " << first;
  EXPECT_EQ(picturetest::countSaturated(frame), 0u);
}

// The picture tests' engine with every light counting: the level's shading halved plus the room's lights.
std::unique_ptr<engine::Engine> startEngineWithEveryLight(const std::filesystem::path& root)
{
  auto engine = picturetest::startEngine(root);
  auto& settings = engine->getEngineConfig().renderSettings;
  settings.lightingModeActive = true;
  settings.lightingMode = 3;
  engine->applySettings();
  return engine;
}

TEST(PictureTest, ALitRoomShowsItsTileLitByAmbientAndLightInTheGBufferAndOnScreen)
{
  if(!testsupport::testworld::hasDisplay())
    QE_SKIP_OUTSIDE_CI("no display (DISPLAY is not set)");

  const auto root = testsupport::freshTempDir("picture-lit-room");
  auto engine = startEngineWithEveryLight(root);
  auto world = picturetest::makeWorld(*engine, root, litLevel());

  // from high up in the first room, straight down onto its floor
  auto& presenter = *engine->getPresenter();
  auto& camera = *presenter.getRenderSystem().getCamera();
  camera.setViewMatrix(
    glm::lookAt(glm::vec3{3072, 1900, -3072}, glm::vec3{3072, 0, -3072}, glm::vec3{0, 0, -1}));

  for(int frame = 0; frame < 2; ++frame)
  {
    ASSERT_TRUE(presenter.preFrame());
    presenter.renderWorldGeometryFramebuffers(
      world->getRooms(), world->getRoomParticles(), *world, world->getCameraController(), {});
    const auto geometry = picturetest::readGeometryColor(presenter);
    Frame screen;
    presenter.captureFinishedFrame([&screen](gl::CImgWrapper& picture) { screen = picturetest::fromPicture(picture); });
    presenter.swapBuffers();
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    picturetest::keepForInspection(geometry, "lit-room-gbuffer-" + std::to_string(frame));
    picturetest::keepForInspection(screen, "lit-room-screen-" + std::to_string(frame));
    const glm::ivec2 size{geometry.width, geometry.height};
    ASSERT_EQ(size, picturetest::WindowSize);
    ASSERT_EQ(glm::ivec2(screen.width, screen.height), size);
    // under the light, and 1536 away from it in x and z
    const auto litSpot = screenPoint(camera, {LightPosition.x, 0, LightPosition.z}, size);
    const auto unlitSpot = screenPoint(camera, {LightPosition.x + 1536, 0, LightPosition.z + 1536}, size);
    const double litLight = lightAt(LightPosition.x, LightPosition.z);
    ASSERT_NEAR(litLight, 0.5625, 1e-9) << "a quarter of the fade away, right below";
    expectLevelColors(geometry, litSpot, unlitSpot, litLight, "G-buffer, frame " + std::to_string(frame));
    expectLevelColors(screen, litSpot, unlitSpot, litLight, "screen, frame " + std::to_string(frame));
  }
}
} // namespace

namespace
{
// A room of 7 x 7 sectors (open 1024 .. 6144 in x and z, floor 0, ceiling -2048) with a pillar of wall in sector
// (3, 3) (x and z 3072 .. 4096) and the lamp west of it, at half height in sector (2, 3).
constexpr glm::ivec3 WallLampPosition{2560, -1024, 3584};
constexpr int32_t WallLampFade = 4096;

LevelBuilder pillarLevel()
{
  LevelBuilder b;
  const auto room = b.addRoom(0, 0, 7, 7);
  b.room(room).setWall(3, 3);
  (void)b.addBox(room, 1, 1, 5, 2);
  testsupport::levelfile::LightData light;
  light.position = {WallLampPosition.x, WallLampPosition.y, WallLampPosition.z};
  light.intensity1 = 4096;
  light.fade1 = WallLampFade;
  b.room(room).lights.push_back(light);
  b.addCamera({{5120, -1024, 1536}, 0, 0});
  return b;
}
} // namespace

// Two walls, both facing east (+x) and both 1536 from the lamp, straight across at its height: the room's west wall
// faces the lamp, the pillar's east face has the lamp behind it. By the lighting rules (see lightAt above):
// - fade: (1 - 1536 / 4096)^2 = 0.390625 for both;
// - facing: mix(0.5, 1, max(dot(normal, direction to the lamp), 0)): the west wall's normal points into the room
//   (its face is wound clockwise seen from inside), straight at the lamp: dot 1, facing 1; the pillar's east face
//   points away from it: dot -1, facing 0.5;
// - with the unlit part 0.5 as in the lit room: 0.5 + 0.390625 = 0.890625 on the west wall, 0.5 + 0.1953125 =
//   0.6953125 on the pillar's east face.
// So the wall that faces the lamp is the brighter one, by those numbers, of the kit's brown wall texel.
TEST(PictureTest, AWallFacingTheLampIsBrighterThanOneWithTheLampBehindIt)
{
  if(!testsupport::testworld::hasDisplay())
    QE_SKIP_OUTSIDE_CI("no display (DISPLAY is not set)");

  const auto root = testsupport::freshTempDir("picture-lit-walls");
  auto engine = startEngineWithEveryLight(root);
  auto world = picturetest::makeWorld(*engine, root, pillarLevel());

  // from the room's north-east, at the lamp's height, looking west past the pillar's north side: both points in
  // sight (the line to the west wall passes the pillar at z 2100 .. 2600, north of its 3072)
  auto& presenter = *engine->getPresenter();
  auto& camera = *presenter.getRenderSystem().getCamera();
  const glm::vec3 westWall{1024, WallLampPosition.y, WallLampPosition.z};
  const glm::vec3 pillarBack{4096, WallLampPosition.y, WallLampPosition.z};
  const glm::vec3 eye{6000, WallLampPosition.y, 1200};
  const auto render = [](const glm::vec3& world) { return glm::vec3{world.x, -world.y, -world.z}; };
  camera.setViewMatrix(glm::lookAt(render(eye), render((westWall + pillarBack) * 0.5f), glm::vec3{0, 1, 0}));

  ASSERT_TRUE(presenter.preFrame());
  presenter.renderWorldGeometryFramebuffers(
    world->getRooms(), world->getRoomParticles(), *world, world->getCameraController(), {});
  Frame screen;
  presenter.captureFinishedFrame([&screen](gl::CImgWrapper& picture) { screen = picturetest::fromPicture(picture); });
  presenter.swapBuffers();
  ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  picturetest::keepForInspection(screen, "lit-walls");

  const glm::ivec2 size{screen.width, screen.height};
  const auto facing = screenPoint(camera, westWall, size);
  const auto away = screenPoint(camera, pillarBack, size);
  constexpr auto Wall = testsupport::testworld::WallColor.srgb();
  constexpr int SpotTolerance = 4;
  const auto& lit = screen.at(facing.x, facing.y);
  const auto& behind = screen.at(away.x, away.y);
  for(std::size_t channel = 0; channel < 3; ++channel)
  {
    SCOPED_TRACE(channel);
    EXPECT_NEAR(lit[channel], litChannel(Wall[channel], 0.890625), SpotTolerance) << describe(lit);
    EXPECT_NEAR(behind[channel], litChannel(Wall[channel], 0.6953125), SpotTolerance) << describe(behind);
  }
  EXPECT_GT(lit[0], behind[0] + 10) << describe(lit) << " facing the lamp, " << describe(behind) << " behind it";
}
