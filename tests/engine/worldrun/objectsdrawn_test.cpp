// The objects of a kit level on the real engine: a model object and a sprite object tick, are drawn into the
// presenter's offscreen geometry buffer, and come back from a savegame; a level frame drawn again and again
// allocates nothing, nor do frames of a turning camera that come to see rooms and walking models for the first time.
#include "engine/animationids.h"
#include "engine/engine.h"
#include "engine/gameflowstandins.h"
#include "engine/items_qx1.h"
#include "engine/loop/levelloop.h"
#include "engine/objectmanager.h"
#include "engine/objects/modelobject.h"
#include "engine/objects/spriteobject.h"
#include "engine/player.h"
#include "engine/presenter.h"
#include "engine/skeletalmodelnode.h"
#include "engine/veskstateids.h"
#include "engine/world.h"
#include "environment/skip.h"
#include "loader/file/level/level.h"
#include "render/pass/geometrypass.h"
#include "render/renderpipeline.h"
#include "render/rendersystem.h"
#include "render/scene/camera.h"
#include "render/scene/node.h"
#include "support/allocationcount.h"
#include "support/tempdir.h"
#include "support/testworld/headless.h"
#include "support/testworld/levelbuilder.h"

#include <algorithm>
#include <cstddef>
#include <glad/gl.h>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>
#include <vector>

namespace
{
using testsupport::testworld::Generation;
using testsupport::testworld::LevelBuilder;

// types without a class of their own: a model object and a sprite object
constexpr uint16_t ModelType = 1;
constexpr uint16_t SpriteType = 133;

// A room of 5 x 5 sectors with a model of two cubes at sector (2, 2), a sprite at (2, 3) and the player standing at
// (1, 1); with ringModels also the compass and the passport of the ring.
LevelBuilder objectLevel(bool ringModels = false)
{
  LevelBuilder b;
  const auto room = b.addRoom(0, 0, 5, 5);
  (void)b.addBox(room, 1, 1, 3, 3);
  b.addCamera({{2048, -512, 2048}, 0, 0});
  testsupport::testworld::AnimationSpec walk;
  walk.keyframes = {testsupport::testworld::restKeyframe(2), testsupport::testworld::restKeyframe(2)};
  walk.speed = 4 << 16;
  b.addSimpleModel(ModelType, 2, {walk});
  b.addSpriteSequence(SpriteType, 1);
  b.addItem(ModelType, room, 2, 2);
  b.addItem(SpriteType, room, 2, 3);
  const std::vector<uint16_t> states(static_cast<std::size_t>(engine::AnimationId::STAY_SOLID) + 1,
    static_cast<uint16_t>(engine::VeskStateId::Stop));
  b.addSimpleModel(0, 1, testsupport::testworld::permissiveAnimations(states, 1, 4));
  b.addItem(0, room, 1, 1);
  if(ringModels)
  {
    b.addSimpleModel(static_cast<uint16_t>(engine::QX1ItemId::Compass), 1);
    b.addSimpleModel(static_cast<uint16_t>(engine::QX1ItemId::PassportClosed), 1);
  }
  return b;
}

std::unique_ptr<engine::world::World> makeWorld(
  engine::Engine& engine, const std::filesystem::path& root, bool fromSave, bool ringModels = false)
{
  auto level = testsupport::testworld::saveAndLoadLevel(
    root / "level", objectLevel(ringModels).build(Generation::Qx1), Generation::Qx1);
  return std::make_unique<engine::world::World>(engine, std::move(level), "Test", std::nullopt, false,
    engine::world::World::ItemTitles{}, std::make_shared<engine::Player>(), std::make_shared<engine::Player>(),
    fromSave, nullptr, "levels/test.phd");
}

// The presenter's geometry colour buffer after drawing the world's rooms and objects.
std::vector<float> drawGeometry(engine::Presenter& presenter, engine::world::World& world)
{
  EXPECT_TRUE(presenter.preFrame());
  presenter.renderWorldGeometryFramebuffers(
    world.getRooms(), world.getRoomParticles(), world, world.getCameraController(), {});
  const auto& texture = presenter.getRenderSystem().getRenderPipeline().getGeometryPass()->getColorBuffer()->getTexture();
  const auto size = texture->getSize();
  std::vector<float> pixels(static_cast<std::size_t>(size.x * size.y * 4));
  glGetTextureImage(texture->getHandle(), 0, GL_RGBA, GL_FLOAT, static_cast<GLsizei>(pixels.size() * sizeof(float)),
    pixels.data());
  presenter.swapBuffers();
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  return pixels;
}

TEST(ObjectsDrawnTest, AModelAndASpriteObjectTickDrawAndComeBackFromASavegame)
{
  if(!testsupport::testworld::hasDisplay())
    QE_SKIP_OUTSIDE_CI("no display (DISPLAY is not set)");

  const auto root = testsupport::freshTempDir("objects-drawn");
  auto engine = enginetest::startEngine(root,
    [](const std::filesystem::path&)
    {
      return std::make_unique<enginetest::FixedScript>(std::vector<std::filesystem::path>{}, core::Health{100});
    });
  auto world = makeWorld(*engine, root, false);
  auto& model = dynamic_cast<engine::objects::ModelObject&>(*world->getObjectManager().getObject(0));
  auto& sprite = dynamic_cast<engine::objects::SpriteObject&>(*world->getObjectManager().getObject(1));

  // the model (a placeholder, given an update function) walks along +z while its animation runs
  const auto start = model.m_state.location.position;
  model.hasUpdateFunction = true;
  model.activate();
  for(int i = 0; i < 5; ++i)
    world->gameTick(false);
  EXPECT_EQ(model.m_state.location.position.z, start.z + core::Length{5 * 4});

  // from the room's middle, above the floor, towards both objects
  auto& presenter = *engine->getPresenter();
  presenter.getRenderSystem().getCamera()->setViewMatrix(
    glm::lookAt(glm::vec3{2560, 600, -1024}, glm::vec3{2560, 64, -3072}, glm::vec3{0, 1, 0}));
  const auto withObjects = drawGeometry(presenter, *world);
  for(auto* node : {model.getNode().get(), sprite.getNode().get()})
    node->setVisible(false);
  const auto withoutObjects = drawGeometry(presenter, *world);
  EXPECT_NE(withObjects, withoutObjects) << "the objects show in the frame";
  model.getNode()->setVisible(true);
  sprite.getNode()->setVisible(true);

  world->save(std::optional<std::size_t>{0});
  const auto frame = model.getSkeleton()->getFrame();
  const auto position = model.m_state.location.position;
  const auto spriteIndex = sprite.getSprite().get() - world->getSprites().data();
  world.reset();

  world = makeWorld(*engine, root, true);
  world->load(std::optional<std::size_t>{0});
  const auto& loadedModel = dynamic_cast<engine::objects::ModelObject&>(*world->getObjectManager().getObject(0));
  const auto& loadedSprite = dynamic_cast<engine::objects::SpriteObject&>(*world->getObjectManager().getObject(1));
  EXPECT_EQ(loadedModel.getSkeleton()->getFrame(), frame);
  EXPECT_EQ(loadedModel.m_state.location.position, position);
  EXPECT_EQ(loadedSprite.getSprite().get() - world->getSprites().data(), spriteIndex);
  const auto loadedFrame = drawGeometry(presenter, *world);
  for(auto* node : {loadedModel.getNode().get(), loadedSprite.getNode().get()})
    node->setVisible(false);
  EXPECT_NE(loadedFrame, drawGeometry(presenter, *world)) << "the loaded objects show in the frame";
  world->gameTick(false);
  EXPECT_EQ(loadedModel.m_state.location.position.z, position.z + core::Length{4});
}

TEST(ObjectsDrawnTest, ALevelFrameAllocatesNothingOnceWarm)
{
  if(!testsupport::testworld::hasDisplay())
    QE_SKIP_OUTSIDE_CI("no display (DISPLAY is not set)");

  const auto root = testsupport::freshTempDir("frame-allocations");
  auto engine = enginetest::startEngine(root,
    [](const std::filesystem::path&)
    {
      return std::make_unique<enginetest::FixedScript>(std::vector<std::filesystem::path>{}, core::Health{100});
    });
  auto world = makeWorld(*engine, root, false);
  engine::LevelLoop loop{*engine, *world, false};
  // the camera settles behind the player, and every buffer a frame reuses grows
  for(int i = 0; i < 5; ++i)
  {
    world->update(false);
    engine::updateCamera(*world);
    loop.drawFrame(false, 1.0f, std::nullopt);
  }

  const auto allocations = testsupport::allocationCount();
  for(int i = 0; i < 2; ++i)
    loop.drawFrame(false, 1.0f, std::nullopt);
  EXPECT_EQ(testsupport::allocationCount(), allocations);
  // what was drawn: the player's room, with the objects in it
  EXPECT_TRUE(world->getRooms().front().node->isVisible());
}

TEST(ObjectsDrawnTest, FramesWithTheRingOpenAllocateNothingOnceWarm)
{
  if(!testsupport::testworld::hasDisplay())
    QE_SKIP_OUTSIDE_CI("no display (DISPLAY is not set)");

  const auto root = testsupport::freshTempDir("ring-frame-allocations");
  auto engine = enginetest::startEngine(root,
    [](const std::filesystem::path&)
    {
      return std::make_unique<enginetest::FixedScript>(std::vector<std::filesystem::path>{}, core::Health{100});
    });
  auto world = makeWorld(*engine, root, false, true);
  engine::LevelLoop loop{*engine, *world, false};
  loop.drawFrame(false, 1.0f, std::nullopt);
  ASSERT_TRUE(loop.openInventory(false));
  // the ring opens over a few ticks, and every buffer a ring frame reuses grows
  for(int i = 0; i < 5; ++i)
  {
    loop.updateMenu();
    loop.drawFrame(false, 1.0f, std::nullopt);
  }

  // frames between ticks of the opening ring, its items turning
  std::size_t allocations = 0;
  for(int i = 0; i < 4; ++i)
  {
    loop.updateMenu();
    const auto before = testsupport::allocationCount();
    loop.drawFrame(false, 1.0f, std::nullopt);
    allocations += testsupport::allocationCount() - before;
  }
  EXPECT_EQ(allocations, 0u);
  EXPECT_TRUE(loop.isMenuOpen());
}

// A 3 x 3 grid of rooms of 6 x 6 sectors, joined by portals where neighbours overlap by two sector columns; a
// walking model of two cubes in each outer room, the player in the middle one, facing +z.
constexpr int GridSize = 3;
constexpr int RoomStride = 4 * 1024;

LevelBuilder roomGridLevel()
{
  LevelBuilder b;
  std::vector<std::size_t> rooms;
  for(int z = 0; z < GridSize; ++z)
    for(int x = 0; x < GridSize; ++x)
      rooms.push_back(b.addRoom(x * RoomStride, z * RoomStride, 6, 6, 0, -3072));
  for(int z = 0; z < GridSize; ++z)
    for(int x = 0; x < GridSize; ++x)
    {
      const auto here = rooms[static_cast<std::size_t>(z * GridSize + x)];
      if(x + 1 < GridSize)
        b.connect(here, rooms[static_cast<std::size_t>(z * GridSize + x + 1)]);
      if(z + 1 < GridSize)
        b.connect(here, rooms[static_cast<std::size_t>((z + 1) * GridSize + x)]);
    }
  const auto middle = rooms[static_cast<std::size_t>(GridSize * GridSize / 2)];
  (void)b.addBox(middle, 1, 1, 4, 4);
  testsupport::testworld::AnimationSpec walk;
  walk.keyframes = {testsupport::testworld::restKeyframe(2), testsupport::testworld::restKeyframe(2)};
  walk.speed = 4 << 16;
  b.addSimpleModel(ModelType, 2, {walk});
  for(const auto room : rooms)
    if(room != middle)
      b.addItem(ModelType, room, 2, 2);
  const std::vector<uint16_t> states(
    static_cast<std::size_t>(engine::AnimationId::STAY_SOLID) + 1, static_cast<uint16_t>(engine::VeskStateId::Stop));
  b.addSimpleModel(0, 1, testsupport::testworld::permissiveAnimations(states, 1, 4));
  b.addItem(0, middle, 3, 3);
  return b;
}

TEST(ObjectsDrawnTest, FramesOfATurningCameraOverWalkingModelsAllocateNothingOnceWarm)
{
  if(!testsupport::testworld::hasDisplay())
    QE_SKIP_OUTSIDE_CI("no display (DISPLAY is not set)");

  const auto root = testsupport::freshTempDir("turning-frame-allocations");
  auto engine = enginetest::startEngine(root, [](const std::filesystem::path&)
    { return std::make_unique<enginetest::FixedScript>(std::vector<std::filesystem::path>{}, core::Health{100}); });
  auto level =
    testsupport::testworld::saveAndLoadLevel(root / "level", roomGridLevel().build(Generation::Qx1), Generation::Qx1);
  engine::world::World world{*engine, std::move(level), "Test", std::nullopt, false, engine::world::World::ItemTitles{},
    std::make_shared<engine::Player>(), std::make_shared<engine::Player>(), false, nullptr, "levels/test.phd"};
  std::vector<engine::objects::ModelObject*> models;
  for(const auto& [id, object] : world.getObjectManager().getObjects())
    if(object.get() != world.getPlayerObject())
    {
      models.emplace_back(&dynamic_cast<engine::objects::ModelObject&>(*object));
      // placeholders, given an update function: they walk on while their animation runs
      object->hasUpdateFunction = true;
      object->activate();
    }
  ASSERT_EQ(models.size(), std::size_t{GridSize * GridSize - 1});
  engine::LevelLoop loop{*engine, world, false};
  const auto& rooms = world.getRooms();
  std::vector<bool> seen(rooms.size(), false);
  const auto noteSeen = [&rooms, &seen]()
  {
    for(std::size_t i = 0; i < rooms.size(); ++i)
      if(rooms[i].node->isVisible())
        seen[i] = true;
  };

  // the camera settles behind the player facing one way: every buffer a frame reuses grows, but what lies behind
  // has never been drawn
  for(int i = 0; i < 5; ++i)
  {
    world.gameTick(false);
    loop.drawFrame(false, 1.0f, std::nullopt);
    noteSeen();
  }
  const auto seenBefore = std::count(seen.begin(), seen.end(), true);
  const auto eye = world.getCameraController().getPosition();
  const auto modelPosition = models.front()->m_state.location.position;

  // the player turns round once, a tick before each frame: rooms and models come into view for the first time
  auto& player = *world.getPlayerObject();
  std::size_t allocations = 0;
  for(int i = 0; i < 16; ++i)
  {
    player.m_state.rotation.y += core::Angle{0x1000};
    world.gameTick(false);
    const auto before = testsupport::allocationCount();
    loop.drawFrame(false, 1.0f, std::nullopt);
    allocations += testsupport::allocationCount() - before;
    noteSeen();
  }
  EXPECT_EQ(allocations, 0u);

  // what was measured: a moving camera that came to see rooms (and the models in them) it had not seen, and
  // models walking
  EXPECT_GT(std::count(seen.begin(), seen.end(), true), seenBefore);
  EXPECT_GT(glm::distance(world.getCameraController().getPosition(), eye), 100.0f);
  EXPECT_NE(models.front()->m_state.location.position, modelPosition);
}
} // namespace
