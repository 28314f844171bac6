// Reference frames: pictures of a kit level as the level loop draws them (a lit room, a skinned object, sprites
// and particles, the effect chain, the ring menu over the level, the pool seen from above its surface and from
// under water, each with the HUD), compared pixel by pixel with the pictures stored in worldrun/reference-frames
// within a tolerance for the rasteriser and the time-driven noise. scripts/update-reference-frames.sh writes new
// references when a picture is meant to change; a frame that fails is kept in "reference-frame-failures" of the
// test's working folder.
#include "engine/loop/levelloop.h"
#include "engine/objectmanager.h"
#include "engine/objects/object.h"
#include "engine/spriteparticles.h"
#include "environment/skip.h"
#include "picturetesting.h"
#include "render/scene/node.h"
#include "support/buildpaths.h"
#include "support/tempdir.h"
#include "support/testworld/headless.h"
#include "support/testworld/levelpieces.h"
#include "worldtesting.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <optional>
#include <ranges>
#include <utility>

namespace
{
using testsupport::testworld::LevelBuilder;
namespace tw = testsupport::testworld;

// types without a class of their own: a model object and a sprite object
constexpr uint16_t ModelType = 1;
constexpr uint16_t SpriteType = 133;
// the objects of the hall, in the order of their items
constexpr uint16_t ModelObject = 0;
constexpr uint16_t SpriteObject = 1;
constexpr uint16_t WolfObject = 2;

enum class PlayerPlace
{
  // in the hall's sector (3, 2), facing east, the skinned model and the sprite ahead
  Hall,
  // under water in the pool's sector (3, 2), facing west
  Pool,
  // on the edge above the pool's east end, facing west over the water
  Edge,
};

// A hall (x 0..8191) lit by one light, opening east into a flooded room (x 6144..12287, its water up to -1024) with
// air above it; at the air room's east end an edge rises 256 above the surface. A skinned model of three bones bent
// at each joint stands in the hall's sector (4, 2), a sprite in (4, 1).
LevelBuilder framesLevel(PlayerPlace place)
{
  LevelBuilder b;
  const auto [hall, pool, air] = tw::addHallAndPool(b, 8);
  testsupport::levelfile::LightData light;
  light.position = {4608, -512, 2560};
  light.intensity1 = 4096;
  light.fade1 = 3072;
  b.room(hall).lights.push_back(light);

  worldtest::addPlayerModel(b);
  // three cubes of 384, each standing on the one below, bent at both joints
  const auto cube = b.addMesh(tw::cubeMesh(192));
  tw::AnimationSpec bent;
  bent.keyframes.front().rotations = {0, tw::packRotation(0, 0, 96), tw::packRotation(96, 0, 0)};
  b.addModel({ModelType, {{cube, {}, 0}, {cube, {0, -384, 0}, 0}, {cube, {0, -384, 0}, 0}}, {bent}});
  b.addSpriteSequence(SpriteType, 1);
  b.addSpriteSequence(static_cast<uint32_t>(engine::QX1ItemId::Sparkles), 4);
  b.addSpriteSequence(static_cast<uint32_t>(engine::QX1ItemId::Smoke), 4);
  // the ring menu's objects, one cube each, the passport opening over its frames
  for(const auto& [type, frames] : {std::pair{engine::QX1ItemId::PassportClosed, 31},
        std::pair{engine::QX1ItemId::PassportOpening, 31}, std::pair{engine::QX1ItemId::Compass, 26},
        std::pair{engine::QX1ItemId::SmallMedipack, 26}})
  {
    tw::AnimationSpec animation;
    animation.keyframes.assign(static_cast<std::size_t>(frames), tw::restKeyframe(1));
    b.addSimpleModel(static_cast<uint32_t>(type), 1, {animation});
  }
  // a wolf of pink cubes, standing (not active) in sector (5, 3)
  b.addSimpleModel(static_cast<uint32_t>(engine::QX1ItemId::Wolf), tw::WolfBones, tw::wolfAnimations(),
    b.addMesh(tw::cubeMesh(128, tw::MarkerTexture)));
  b.addItem(ModelType, hall, 4, 2);
  b.addItem(SpriteType, hall, 4, 1);
  // the player's item comes after the wolf's: the wolf is object 2
  b.addItem(static_cast<uint16_t>(engine::QX1ItemId::Wolf), hall, 5, 3, -16384);
  switch(place)
  {
  case PlayerPlace::Hall:
    b.addItem(0, hall, 3, 2, 16384);
    break;
  case PlayerPlace::Pool:
    b.addItem(0, pool, 3, 2, -16384);
    break;
  case PlayerPlace::Edge:
    b.addItem(0, air, 4, 2, -16384);
    break;
  }
  return b;
}

core::GenericVec<core::Length> at(int32_t x, int32_t y, int32_t z)
{
  return {core::Length{x}, core::Length{y}, core::Length{z}};
}

// The reference of a frame, or nullopt without one.
std::optional<picturetest::Frame> loadReference(const std::filesystem::path& path)
{
  if(!std::filesystem::is_regular_file(path))
    return std::nullopt;
  gl::CImgWrapper picture{path};
  return picturetest::fromPicture(picture);
}

// Compares the frame with its reference, or with QE_UPDATE_REFERENCE_FRAMES set writes it as the new reference.
void expectReference(
  const picturetest::Frame& frame, const std::string& name, const picturetest::Tolerance& tolerance = {})
{
  SCOPED_TRACE(name);
  EXPECT_EQ(picturetest::countSaturated(frame), 0u) << "the kit level holds no saturated colour";
  const auto path = testsupport::buildPath("QE_REFERENCE_FRAME_DIR") / (name + ".png");
  if(const char* update = std::getenv("QE_UPDATE_REFERENCE_FRAMES"); update != nullptr && *update != '\0')
  {
    picturetest::savePicture(frame, path);
    std::cout << "written " << path.string() << "\n";
    return;
  }
  const auto reference = loadReference(path);
  ASSERT_TRUE(reference.has_value()) << "no reference picture " << path
                                     << "; scripts/update-reference-frames.sh writes it";
  const auto difference = picturetest::compare(frame, *reference, tolerance);
  std::cout << name << ": " << difference.outliers << " pixels off by more than " << tolerance.channel
            << ", mean difference " << difference.mean << "\n";
  if(picturetest::withinTolerance(frame, *reference, tolerance))
    return;
  const auto kept = std::filesystem::current_path() / "reference-frame-failures" / (name + ".png");
  picturetest::savePicture(frame, kept);
  ADD_FAILURE() << "the frame differs from " << path << ": " << frame.width << " x " << frame.height << " against "
                << reference->width << " x " << reference->height << ", " << difference.outliers
                << " pixels off by more than " << tolerance.channel << " (largest " << difference.largest
                << "), mean difference " << difference.mean << "; the frame is kept as " << kept;
}

class ReferenceFrames : public ::testing::Test
{
protected:
  void SetUp() override
  {
    if(!tw::hasDisplay())
      QE_SKIP_OUTSIDE_CI("no display (DISPLAY is not set)");
    m_root = testsupport::freshTempDir("reference-frames");
    m_engine = picturetest::startEngine(m_root);
  }

  void TearDown() override
  {
    m_loop.reset();
    m_world.reset();
    m_engine.reset();
  }

  // The level with the player at its place, played until the camera has settled behind the player and the level
  // has faded in.
  void play(PlayerPlace place)
  {
    m_loop.reset();
    m_world.reset();
    // as before every level the engine runs
    m_engine->prepareItemRun();
    m_world = picturetest::makeWorld(*m_engine, m_root, framesLevel(place));
    m_loop = std::make_unique<engine::LevelLoop>(*m_engine, *m_world, false);
    for(int tick = 0; tick < engine::LevelLoop::FadeInTicks + 10; ++tick)
    {
      m_world->update(false);
      engine::updateCamera(*m_world);
      m_loop->updateMenu();
    }
  }

  // The next frame as the level loop draws it, read back from the finished backbuffer.
  picturetest::Frame drawFrame()
  {
    picturetest::Frame frame;
    m_engine->getPresenter()->captureFinishedFrame(
      [&frame](gl::CImgWrapper& picture) { frame = picturetest::fromPicture(picture); });
    m_loop->drawFrame(false, 1.0f, std::nullopt);
    EXPECT_EQ(frame.width, picturetest::WindowSize.x);
    return frame;
  }

  void setObjectsVisible(bool visible)
  {
    for(const auto id : {ModelObject, SpriteObject, WolfObject})
      m_world->getObjectManager().getObject(id)->getNode()->setVisible(visible);
  }

  std::filesystem::path m_root;
  std::unique_ptr<engine::Engine> m_engine;
  std::unique_ptr<engine::world::World> m_world;
  std::unique_ptr<engine::LevelLoop> m_loop;
};

TEST_F(ReferenceFrames, TheHallItsObjectsEffectsAndTheRingMenu)
{
  play(PlayerPlace::Hall);

  setObjectsVisible(false);
  expectReference(drawFrame(), "lit-room");

  m_world->getObjectManager().getObject(ModelObject)->getNode()->setVisible(true);
  expectReference(drawFrame(), "skinned-object");

  setObjectsVisible(false);
  m_world->getObjectManager().getObject(WolfObject)->getNode()->setVisible(true);
  expectReference(drawFrame(), "creature");

  const auto& hall = m_world->getRooms().front();
  auto& particles = m_world->getObjectManager();
  particles.registerParticle(gsl_lite::make_shared<engine::SparkleParticle>(
    engine::Location{gsl_lite::make_not_null(&hall), at(4608, -384, 2304)},
    *m_world));
  particles.registerParticle(gsl_lite::make_shared<engine::SmokeParticle>(
    engine::Location{gsl_lite::make_not_null(&hall), at(4608, -384, 2816)},
    *m_world, core::QXRotation{}));
  // the tick hands the particles to the hall and shows every object again
  m_world->update(false);
  setObjectsVisible(false);
  m_world->getObjectManager().getObject(SpriteObject)->getNode()->setVisible(true);
  expectReference(drawFrame(), "sprites-particles");

  setObjectsVisible(true);
  auto& settings = m_engine->getEngineConfig().renderSettings;
  settings.dof = true;
  settings.lensDistortion = true;
  settings.hbao = true;
  settings.edges = true;
  settings.velvia = true;
  settings.fxaaActive = true;
  settings.bloom = true;
  settings.brightnessEnabled = true;
  settings.brightness = 20;
  settings.contrastEnabled = true;
  settings.contrast = 20;
  m_engine->applySettings();
  expectReference(drawFrame(), "effect-chain");

  picturetest::turnEffectsOff(settings);
  m_engine->applySettings();
  m_loop->openInventory(false);
  for(int tick = 0; tick < 40; ++tick)
    m_loop->updateMenu();
  expectReference(drawFrame(), "ring-menu");
}

// A picture does not depend on what the process ran before it: the wolf of the first world draws its heading at
// random, and the same level in a second engine, as the next picture test starts it, shows the wolf as the first
// engine did, to the byte.
TEST_F(ReferenceFrames, ASecondEngineDrawsTheCreatureAsTheFirstDid)
{
  const auto creatureFrame = [this]
  {
    play(PlayerPlace::Hall);
    setObjectsVisible(false);
    m_world->getObjectManager().getObject(WolfObject)->getNode()->setVisible(true);
    return drawFrame();
  };
  const auto first = creatureFrame();
  m_loop.reset();
  m_world.reset();
  m_engine.reset();
  m_engine = picturetest::startEngine(m_root / "again");
  const auto second = creatureFrame();
  ASSERT_EQ(second.width, first.width);
  ASSERT_EQ(second.height, first.height);
  const auto differing = std::ranges::count_if(std::views::iota(std::size_t{0}, first.pixels.size()),
    [&](std::size_t i) { return first.pixels[i] != second.pixels[i]; });
  EXPECT_EQ(differing, 0) << "pixels of the creature frame the second engine draws differently";
}

TEST_F(ReferenceFrames, ThePoolFromAboveAndFromUnderWater)
{
  play(PlayerPlace::Edge);
  expectReference(drawFrame(), "above-water");
  play(PlayerPlace::Pool);
  // under water the picture sways with the time since the start, moving every edge by a pixel or two
  picturetest::Tolerance swaying;
  swaying.outliersPerMille = 60;
  expectReference(drawFrame(), "under-water", swaying);
}
} // namespace
