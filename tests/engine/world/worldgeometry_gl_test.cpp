// World geometry and room rendering with a GL context and the shipped shaders: levels of every generation built by
// the test-world kit become world geometry and room meshes; a room is drawn; malformed models are refused or left
// out; meshes, portals, dust and lights get their GL objects.
#include "engine/world/box.h"
#include "engine/world/rendermeshdata.h"
#include "engine/world/room.h"
#include "engine/world/roomgeometry.h"
#include "engine/world/roommesh.h"
#include "engine/world/texturecache.h"
#include "engine/world/worldgeometry.h"
#include "loader/file/datatypes.h"
#include "loader/file/level/level.h"
#include "loader/file/mesh.h"
#include "loader/file/texture.h"
#include "render/material/materialmanager.h"
#include "render/material/shadercache.h"
#include "render/scene/camera.h"
#include "render/scene/csm.h"
#include "render/scene/mesh.h"
#include "render/scene/node.h"
#include "render/scene/scenegraph.h"
#include "render/texture/textureatlas.h"
#include "serialization/settingsfile.h"
#include "support/asplayer.h"
#include "support/buildpaths.h"
#include "support/logcapture.h"
#include "support/tempdir.h"
#include "support/testworld/levelbuilder.h"
#include "zemgl/gl/framebuffer.h"
#include "zemgl/gl/glfixture.h"
#include "zemgl/gl/rendersupport.h"
#include "zemgl/gl/texture.h"

#include <algorithm>
#include <chrono>
#include <glad/gl.h>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <string>

namespace
{
using namespace engine::world;
using namespace testsupport::testworld;
using render::scene::RenderMode;
using render::scene::Translucency;

// Type of the three-bone model that kitWorld adds and the lookups check.
constexpr uint32_t ModelType = 0;
// Type of the sprite sequence that kitWorld adds.
constexpr uint32_t SpriteType = 150;
// Id under which kitWorld adds its static mesh and places it in the second room.
constexpr uint32_t StaticMeshId = 7;

// Two rooms side by side, a third above the first, a water room as the second's alternate, a three-bone model,
// a static mesh placed in the second room and a sprite sequence.
LevelBuilder kitWorld()
{
  LevelBuilder b;
  const auto a = b.addRoom(0, 0, 4, 3);
  const auto c = b.addRoom(2048, 0, 4, 3, 0, -1024);
  const auto up = b.addRoom(0, 0, 4, 3, -2048, -4096);
  const auto alt = b.addRoom(2048, 0, 4, 3, 0, -1024);
  b.room(alt).water = true;
  b.connect(c, a);
  b.stack(a, up);
  b.setAlternate(c, alt, 1);
  b.addSimpleModel(ModelType, 3);
  // The six bounds come back as the collision box: x from -32 to 32, y from -64 to 0 and z from
  // -32 to 32, as the tests below read them.
  b.addStaticMesh(StaticMeshId, b.addMesh(cubeMesh(32)), {-32, 32, -64, 0, -32, 32}, 2);
  b.room(c).placeStaticMesh(StaticMeshId, 2, 1);
  b.addSpriteSequence(SpriteType, 2);
  return b;
}

// Reads the debug label GL holds for an object; the returned length excludes the terminator, so
// the string ends at the label's last character, and labels over 127 characters come back cut.
std::string labelOf(GLenum identifier, uint32_t handle)
{
  std::array<char, 128> text{};
  GLsizei length = 0;
  glGetObjectLabel(identifier, handle, static_cast<GLsizei>(text.size()), &length, text.data());
  return std::string(text.data(), static_cast<std::size_t>(length));
}

// The level's animated-texture words (the kit's carry at least their sequence count).
std::shared_ptr<render::TextureAnimator> animatorOf(
  const loader::file::level::Level& level, const WorldGeometry& geometry)
{
  // The animator is sized by the count of the geometry's atlas tiles, for building room meshes
  // outside the geometry.
  return std::make_shared<render::TextureAnimator>(level.m_animatedTextures, geometry.getAtlasTiles().size());
}

// The fragment shader uses both the ambient uniform and the b_lights block, so the linker keeps
// both active and the program exposes them for reading back what nodes bind.
constexpr const char* LitFragment = R"(
uniform float u_lightAmbient;
layout(std430, binding = 1) readonly buffer b_lights { vec4 lights[]; };
layout(location = 0) out vec4 out_color;
void main() { out_color = vec4(u_lightAmbient) + lights[0]; }
)";

// Each test gets a GL context, a camera, a material manager with the shaders from the build, a set
// of shadow maps and an empty user-data folder.
class WorldGeometryGl : public gltest::GlTest
{
protected:
  void SetUp() override
  {
    GlTest::SetUp();
    // When GlTest::SetUp skipped or failed, none of the GL objects below is built.
    if(IsSkipped() || HasFatalFailure())
      return;
    // The camera's size matches the 64 x 64 colour target of the drawing test.
    camera = std::make_shared<render::scene::Camera>(glm::vec2{64, 64}, 10.0f, 20000.0f);
    manager = std::make_unique<render::material::MaterialManager>(
      gsl_lite::make_shared<render::material::ShaderCache>(testsupport::buildPath("QE_SHADER_DIR")),
      gsl_lite::make_not_null(camera), [] { return 0.0f; }, [] { return std::chrono::steady_clock::time_point{}; });
    // The shadow maps are built from the manager and then handed back to it, so the manager has to
    // exist first.
    csm = std::make_shared<render::scene::CSM>(64, *manager);
    manager->setCSM(gsl_lite::make_not_null(csm));
    // A new folder per test, so texture caches of earlier tests are never found.
    userData = testsupport::freshTempDir("qe-world-geometry");
  }

  // Drops the shadow maps and then the manager they were built from, in reverse order of creation.
  void TearDown() override
  {
    csm.reset();
    manager.reset();
  }

  // The cache is looked up under userData with the flow name "test" and no pack, the same
  // arguments the cache tests below pass to getTextureCacheDir; icon placements are counted and
  // loading messages recorded.
  [[nodiscard]] WorldGeometrySetup setup()
  {
    return WorldGeometrySetup{gsl_lite::make_not_null(manager.get()), [] { return 0; }, userData, "test", nullptr,
      [this](render::MultiTextureAtlas&) { ++iconPlacements; },
      [this](const std::string& message) { loadingScreens.emplace_back(message); }, 256};
  }

  std::shared_ptr<render::scene::Camera> camera;
  std::unique_ptr<render::material::MaterialManager> manager;
  std::shared_ptr<render::scene::CSM> csm;
  std::filesystem::path userData;
  // Counts calls of the icon-placement callback of setup().
  int iconPlacements = 0;
  // Messages shown while geometry or scenes are built, in order.
  std::vector<std::string> loadingScreens;
};

// The world's rooms of a level record, with their sectors connected.
struct Rooms
{
  std::vector<Box> boxes;
  std::vector<engine::floordata::FloorDataValue> floorData;
  std::vector<Room> rooms;

  // Members are initialised in declaration order, so boxes and floorData are built before
  // buildRooms receives them.
  explicit Rooms(const loader::file::level::Level& level)
      : boxes{buildBoxes(level.m_boxes, level.m_overlaps, level.m_baseZones, level.m_alternateZones)},
        floorData{level.m_floorData.begin(), level.m_floorData.end()},
        rooms{buildRooms(level.m_rooms, boxes, floorData)}
  {
  }
};

TEST_F(WorldGeometryGl, KitLevelsOfEveryGenerationBecomeGeometryAndRoomMeshes)
{
  // Each generation's level is saved, loaded back and built, all in the same user-data folder.
  for(const auto generation :
    {Generation::Qx1, Generation::Qx2, Generation::Qx3, Generation::Qx4, Generation::Qx5})
  {
    SCOPED_TRACE(static_cast<int>(generation));
    // the texture cache compares its files' times with the level file's
    const auto level = saveAndLoadLevel(userData / "levels", kitWorld().build(generation), generation);
    // Building the geometry also builds or uses the texture cache under userData.
    const WorldGeometry geometry{*level, setup()};

    // One world mesh per level mesh; the index one past the last throws instead of reading past
    // the list.
    ASSERT_EQ(geometry.getMeshes().size(), level->m_meshes.size());
    EXPECT_TRUE(geometry.getMesh(0)->hasGeometry());
    EXPECT_THROW(static_cast<void>(geometry.getMesh(level->m_meshes.size())), std::out_of_range);

    const auto& model = geometry.findAnimatedModelForType(core::TypeId{uint16_t{ModelType}});
    ASSERT_NE(model, nullptr);
    // kitWorld's model has three bones: the root at the origin, the next 128 units up.
    ASSERT_EQ(model->bones.size(), 3u);
    EXPECT_EQ(model->bones[0].position, glm::vec3{0.0f});
    EXPECT_EQ(model->bones[1].position, (glm::vec3{0, 128, 0}));
    EXPECT_NE(model->animations, nullptr);
    // find maps a model back to its type, and a null model is an error rather than an unknown
    // type.
    EXPECT_EQ(geometry.find(model.get()), core::TypeId{uint16_t{ModelType}});
    EXPECT_EQ(geometry.findAnimatedModelForType(core::TypeId{uint16_t{99}}), nullptr);
    EXPECT_THROW(static_cast<void>(geometry.find(nullptr)), std::runtime_error);

    const auto& sequence = geometry.findSpriteSequenceForType(core::TypeId{uint16_t{SpriteType}});
    ASSERT_NE(sequence, nullptr);
    EXPECT_EQ(sequence->sprites.size(), 2u);
    // Every sprite has all four of its meshes and buffers.
    for(const auto& sprite : geometry.getSprites())
    {
      EXPECT_NE(sprite.yBoundMesh, nullptr);
      EXPECT_NE(sprite.billboardMesh, nullptr);
      EXPECT_NE(sprite.instancedBillboardMesh, nullptr);
      EXPECT_NE(sprite.instancedBillboardMatrices, nullptr);
    }

    const auto* staticMesh = geometry.findStaticMesh(StaticMeshId);
    ASSERT_NE(staticMesh, nullptr);
    EXPECT_EQ(staticMesh->collisionBox.y.min, core::Length{-64});
    ASSERT_NE(staticMesh->renderMesh, nullptr);
    EXPECT_FALSE(staticMesh->renderMesh->empty(Translucency::Opaque));
    // value_or(true) makes an unset scissor state fail, so the mesh must switch the scissor test
    // off explicitly.
    EXPECT_FALSE(staticMesh->renderMesh->getRenderState().getScissorTest().value_or(true));
    // No shadow-map material, as for meshes built not to cast shadows in the last test of the
    // file.
    EXPECT_EQ(staticMesh->renderMesh->getMaterialGroup().get(RenderMode::CSMDepthOnly), nullptr);
    // An id without a static mesh gives null, not an error.
    EXPECT_EQ(geometry.findStaticMesh(StaticMeshId + 1), nullptr);

    ASSERT_NE(geometry.getAllTextures(), nullptr);
    // Building the geometry also hands its textures to the manager.
    EXPECT_NE(manager->getGeometryTextures(), nullptr);

    Rooms rooms{*level};
    // The two side-by-side rooms, the one above, and the alternate.
    ASSERT_EQ(rooms.rooms.size(), 4u);
    for(std::size_t i = 0; i < rooms.rooms.size(); ++i)
    {
      const auto animator = animatorOf(*level, geometry);
      const auto mesh = buildRoomMesh(
        rooms.rooms[i], level->m_rooms[i], geometry.getAtlasTiles(), *animator, *manager, [] { return 0; });
      // Every kitWorld room mesh has opaque faces only.
      EXPECT_FALSE(mesh.mesh->empty(Translucency::Opaque)) << i;
      EXPECT_TRUE(mesh.mesh->empty(Translucency::NonOpaque)) << i;
    }
    // Checked once per generation, after all the GL work of that generation.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  }
}

TEST_F(WorldGeometryGl, ALevelWhoseTextureCacheCannotBeKeptIsBuiltAndThatIsToldOnce)
{
  namespace fs = std::filesystem;
  // Readable and listable but not writable by the owner, so nothing can be created or replaced
  // inside.
  constexpr auto ReadOnly = fs::perms::owner_read | fs::perms::owner_exec;
  struct Case
  {
    const char* name;
    // run after the level file is saved; the cache folder of the level
    std::function<void(const fs::path& cacheDir)> prepare;
    const char* told; // in the reason; nullptr when nothing is to be told
  };
  const Case cases[] = {
    {"a user-data folder that takes no files", [this](const fs::path&) { fs::permissions(userData, ReadOnly); },
      "Permission denied"},
    {"a cache of an earlier run in a folder that became read-only",
      [this](const fs::path& cacheDir)
      {
        // The earlier run: the level is saved and its cache built before the cache folder is
        // locked.
        const auto level = saveAndLoadLevel(userData / "levels", kitWorld().build(Generation::Qx1), Generation::Qx1);
        // older than the cache by more than the file system's clock tick, however fast the build
        fs::last_write_time(level->m_filename, fs::file_time_type::clock::now() - std::chrono::hours{1});
        (void)WorldGeometry{*level, setup()};
        // The cache of the first build is complete and newer than the level, so the second build
        // can use it without writing anything; nothing is told and the marker stays.
        fs::permissions(cacheDir, ReadOnly);
      },
      nullptr},
    {"a page file that cannot be written",
      [this](const fs::path& cacheDir)
      {
        // This earlier run builds a complete cache, which the level's new time then outdates.
        const auto level = saveAndLoadLevel(userData / "levels", kitWorld().build(Generation::Qx1), Generation::Qx1);
        (void)WorldGeometry{*level, setup()};
        // the level changed since: the cache is rebuilt in place
        fs::last_write_time(level->m_filename, fs::file_time_type::clock::now() + std::chrono::hours{1});
        // A non-empty folder now stands where page 0 is written, so the rebuild fails on that page
        // with an "Is a directory" error naming the path.
        fs::remove(getCachePagePath(cacheDir, 0));
        fs::create_directories(getCachePagePath(cacheDir, 0) / "in the way");
      },
      "Is a directory (\""},
  };
  // Each case starts from a writable user-data folder, no texture cache and a freshly saved level.
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    // Restores write access an earlier case may have taken away, before anything is removed.
    fs::permissions(userData, fs::perms::owner_all);
    fs::remove_all(userData / TextureCacheFolderName);
    auto level = saveAndLoadLevel(userData / "levels", kitWorld().build(Generation::Qx1), Generation::Qx1);
    // The folder the build will use, derived with the same arguments setup() passes.
    const auto cacheDir = getTextureCacheDir(userData, "test", nullptr, level->m_filename);
    c.prepare(cacheDir);

    std::vector<std::string> told;
    auto geometrySetup = setup();
    // Records each reason the build gives for not keeping its cache.
    geometrySetup.textureCacheUnkept = [&told](const std::string& reason)
    {
      told.emplace_back(reason);
    };
    std::optional<WorldGeometry> geometry;
    {
      const testsupport::AsPlayer asPlayer;
      // Building must succeed even when the cache cannot be written.
      EXPECT_NO_THROW(geometry.emplace(*level, geometrySetup));
    }
    // Access is restored before any ASSERT can end the case, so the next case and the cleanup of
    // the temporary folder can remove everything.
    fs::permissions(userData, fs::perms::owner_all);
    if(fs::exists(cacheDir))
      fs::permissions(cacheDir, fs::perms::owner_all);

    // A throw was already reported by EXPECT_NO_THROW, and there is no geometry left to check.
    if(!geometry.has_value())
      continue;
    ASSERT_NE(geometry->getAllTextures(), nullptr);
    EXPECT_NE(manager->getGeometryTextures(), nullptr);
    if(c.told == nullptr)
    {
      // GoogleTest evaluates the streamed message only when the check fails, so front() is never
      // read from an empty list.
      EXPECT_TRUE(told.empty()) << told.front();
      EXPECT_TRUE(fs::is_regular_file(cacheDir / TextureCacheMarkerFileName));
      continue;
    }
    // Exactly one reason for the whole build.
    ASSERT_EQ(told.size(), 1u) << "told once";
    EXPECT_NE(told[0].find(c.told), std::string::npos) << told[0];
    // The reason names the path, which lies under userData.
    EXPECT_NE(told[0].find(userData.string()), std::string::npos) << "names the path: " << told[0];
    // The build failed part way, so the folder must not be marked complete.
    EXPECT_FALSE(fs::exists(cacheDir / TextureCacheMarkerFileName)) << "an incomplete cache is never taken as valid";
  }
}

// A copy of the game that does not hold the user-data folder builds an outdated cache's textures for itself and
// leaves every file of the holder's cache as it is, the marker included.
TEST_F(WorldGeometryGl, ASecondCopyLeavesTheTextureCacheAsItIs)
{
  namespace fs = std::filesystem;
  // The level is aged an hour, so the first build's cache is complete and newer than it.
  const auto level = saveAndLoadLevel(userData / "levels", kitWorld().build(Generation::Qx1), Generation::Qx1);
  fs::last_write_time(level->m_filename, fs::file_time_type::clock::now() - std::chrono::hours{1});
  (void)WorldGeometry{*level, setup()};
  const auto cacheDir = getTextureCacheDir(userData, "test", nullptr, level->m_filename);
  // A complete cache carries its marker as a regular file.
  ASSERT_TRUE(fs::is_regular_file(cacheDir / TextureCacheMarkerFileName));
  // outdated by a changed level file
  fs::last_write_time(level->m_filename, fs::file_time_type::clock::now() + std::chrono::hours{1});
  // Name and modification time of every entry at the top of the cache folder, before the second
  // build.
  std::map<std::string, fs::file_time_type> before;
  for(const auto& entry : fs::directory_iterator{cacheDir})
    before.emplace(entry.path().filename().string(), entry.last_write_time());

  // Makes this build act as the second copy; the flag is cleared before any ASSERT can end the
  // test, so later tests write files normally.
  serialization::setSettingsFilesLeftAsTheyAre(true);
  std::optional<WorldGeometry> geometry;
  EXPECT_NO_THROW(geometry.emplace(*level, setup()));
  serialization::setSettingsFilesLeftAsTheyAre(false);
  ASSERT_TRUE(geometry.has_value());
  // The copy still gets its textures, built without the cache.
  EXPECT_NE(geometry->getAllTextures(), nullptr);
  std::map<std::string, fs::file_time_type> after;
  for(const auto& entry : fs::directory_iterator{cacheDir})
    after.emplace(entry.path().filename().string(), entry.last_write_time());
  // Same names with the same times: nothing at the top of the folder was added, removed or
  // rewritten, the marker included.
  EXPECT_EQ(after, before);
}

TEST_F(WorldGeometryGl, RoomIsDrawnWithTheShippedShaders)
{
  LevelBuilder b;
  b.addRoom(0, 0, 5, 5);
  const auto level = saveAndLoadLevel(userData / "levels", b.build(Generation::Qx1), Generation::Qx1);
  const WorldGeometry geometry{*level, setup()};
  Rooms rooms{*level};
  auto& room = rooms.rooms[0];
  const auto animator = animatorOf(*level, geometry);
  const auto mesh =
    buildRoomMesh(room, level->m_rooms[0], geometry.getAtlasTiles(), *animator, *manager, [] { return 0; });

  // The room gets a node by hand and is drawn with the mesh built above.
  room.node = std::make_shared<render::scene::Node>(room.getName());
  room.node->setRenderable(mesh.mesh.get());
  // The node sits at the room's position in render-system coordinates.
  room.node->setLocalMatrix(glm::translate(glm::mat4{1.0f}, room.position.toRenderSystem()));
  // An empty light buffer, so only the ambient value lights the room.
  const auto noLights =
    std::make_shared<engine::LightsBuffer>("no-lights", gl::api::BufferUsage::StaticDraw, std::span<const engine::ShaderLight>{});
  room.node->bind("u_lightAmbient",
    render::material::UniformParameter::Setter{
      [](const render::material::DrawnNode*, const render::material::MaterialParameterOverrider&, gl::Uniform& uniform)
      {
        // A fixed ambient of 1 for the drawn room.
        uniform.set(1.0f);
      }});
  // Both light blocks the shaders read are bound to the empty buffer.
  for(const auto* block : {"b_lights", "b_dynLights"})
    room.node->bind(block,
      render::material::BufferParameter::Binder{
        [noLights](const render::material::DrawnNode*, const render::material::MaterialParameterOverrider&,
          const gl::ShaderStorageBlock& storage)
        { storage.bind(*noLights);
        }});

  // from the middle of the room's first open column, halfway up, towards +x
  camera->setViewMatrix(glm::lookAt(glm::vec3{1536, 1024, -2560}, glm::vec3{4096, 1024, -2560}, glm::vec3{0, 1, 0}));
  // The shadow maps follow the camera's new view before drawing.
  csm->update(*camera);

  render::scene::SceneGraph scene{gsl_lite::make_not_null(camera)};
  render::scene::setParent(gsl_lite::make_not_null(room.node), scene.getRootNode().get());
  // A 64 x 64 target, matching the camera's size.
  const auto target = gltest::makeColorTarget({64, 64});
  // Cleared to magenta, so an undrawn pixel reads (255, 0, 255, 255).
  gltest::clear(*target.framebuffer, {1, 0, 1, 1});
  target.framebuffer->bind();
  // The wanted state starts from the defaults plus the target's own state, so state left by
  // earlier drawing does not carry over.
  auto& wanted = gl::RenderState::getWantedState();
  wanted = gl::RenderState::getDefaults();
  wanted.merge(target.framebuffer->getRenderState());
  // Draws the scene graph with the room as its only child.
  scene.render();
  target.framebuffer->unbind();
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

  // the floor fills the bottom rows, the ceiling the top rows and the room's east wall, facing the camera, the band
  // between
  const auto pixels = gltest::readPixels(*target.texture);
  const gltest::Rgba clear{255, 0, 255, 255};
  // Counts the pixels in rows y0 up to y1, exclusive, that differ from the clear colour; a fully
  // drawn row counts 64.
  const auto drawnInRows = [&](int y0, int y1)
  {
    int drawn = 0;
    for(int y = y0; y < y1; ++y)
      for(int x = 0; x < 64; ++x)
        drawn += gltest::pixelAt(pixels, 64, x, y) != clear ? 1 : 0;
    return drawn;
  };
  // Eight rows of 64 is 512 pixels, every one drawn.
  EXPECT_EQ(drawnInRows(0, 8), 8 * 64) << "floor";
  EXPECT_EQ(drawnInRows(56, 64), 8 * 64) << "ceiling";
  // The 32 rows from 16 to 48 give 2048 pixels.
  EXPECT_EQ(drawnInRows(16, 48), 32 * 64) << "wall";
  // the kit's floors are palette colour 1, mostly blue; its walls brown, more red than green than blue
  const auto floor = gltest::pixelAt(pixels, 64, 32, 2);
  // Blue exceeds both red and green by more than 16.
  EXPECT_GT(floor[2], floor[0] + 16);
  EXPECT_GT(floor[2], floor[1] + 16);
  const auto wall = gltest::pixelAt(pixels, 64, 32, 32);
  EXPECT_GT(wall[0], wall[1]);
  EXPECT_GT(wall[1], wall[2]);
}

TEST_F(WorldGeometryGl, RoomsGetSceneNodesOnceBuiltGeometry)
{
  auto builder = kitWorld();
  // Room 1's static mesh is replaced by one with a rotation, checked below as a quarter turn.
  builder.room(1).staticMeshes.clear();
  builder.room(1).placeStaticMesh(StaticMeshId, 2, 1, 0x4000);
  const auto level = saveAndLoadLevel(userData / "levels", builder.build(Generation::Qx1), Generation::Qx1);
  // a sprite on vertex 0, and one of a sprite texture the level lacks
  level->m_rooms[1].sprites = {{0, 0}, {0, 9999}};
  // brightness 1.5 for the room's static meshes
  level->m_rooms[1].ambientIntensity1 = 2048;
  // the kit's level has no animated-texture sequences: only their count, 0
  ASSERT_EQ(level->m_animatedTextures, std::vector<uint16_t>{0});
  // Passed as the level's animated-texture sequences when scene nodes are created.
  const auto& noSequences = level->m_animatedTextures;
  WorldGeometry geometry{*level, setup()};

  // Read by the scene setup's lighting-mode callback, so the binding cases can switch it between
  // reads.
  bool lightingModeActive = false;
  const auto emptyLights =
    gsl_lite::make_shared<engine::LightsBuffer>("empty", gl::api::BufferUsage::StaticDraw, std::span<const engine::ShaderLight>{});
  // The 8 is the dust density, and the rooms' dust is found again below under getDustMesh(8).
  // Loading messages go to the fixture, and the last argument binds the empty buffer.
  const RoomSceneSetup sceneSetup{gsl_lite::make_not_null(manager.get()), [] { return 0; },
    [&lightingModeActive] { return lightingModeActive; }, true, true, 8,
    [this](const std::string& message) { loadingScreens.emplace_back(message); }, emptyLights,
    [emptyLights](const render::material::DrawnNode*, const render::material::MaterialParameterOverrider&,
      const gl::ShaderStorageBlock& block)
    { block.bind(*emptyLights);
    }};

  // Builds the rooms afresh, gives each its static meshes from the level's placements, and creates
  // every room's scene node; calling it twice makes two worlds on the same geometry.
  const auto buildScene = [&]
  {
    auto rooms = std::make_unique<Rooms>(*level);
    for(std::size_t i = 0; i < rooms->rooms.size(); ++i)
    {
      auto& room = rooms->rooms[i];
      // make_not_null fails if a placement's id has no static mesh.
      for(const auto& placement : level->m_rooms[i].static_meshes)
        room.staticMeshes.emplace_back(RoomStaticMesh{placement.position, placement.rotation, placement.shade1,
          gsl_lite::make_not_null(geometry.findStaticMesh(placement.meshId))});
      room.createSceneNode(level->m_rooms[i], geometry, noSequences, sceneSetup);
    }
    return rooms;
  };
  const auto first = buildScene();
  const auto& room = first->rooms[1];
  ASSERT_NE(room.node, nullptr);
  EXPECT_EQ(room.node->getName(), "Room:1");
  ASSERT_NE(room.roomGeometry, nullptr);
  // The world geometry keeps the room's geometry under the room's index, which lets a second world
  // share it.
  EXPECT_EQ(geometry.getRoomGeometry(1), room.roomGeometry);
  EXPECT_EQ(room.node->getRenderable(), room.roomGeometry->getMesh());
  // The node's translation is the room's position; kitWorld puts the second room at x 2048.
  EXPECT_EQ(room.node->getLocalMatrix()[3], (glm::vec4{2048, 0, 0, 1}));

  // The sprite of texture 9999 is dropped, leaving one sprite beside the static mesh.
  ASSERT_EQ(room.sceneryNodes.size(), 2u) << "the static mesh and the known sprite";
  EXPECT_EQ(room.node->getChildren().size(), 2u);
  const auto& meshNode = room.sceneryNodes[0];
  EXPECT_EQ(meshNode->getName().rfind("Room:1:static-mesh:", 0), 0u) << meshNode->getName();
  EXPECT_EQ(meshNode->getRenderable(), geometry.findStaticMesh(StaticMeshId)->renderMesh);
  // Rotating the x axis (w = 0, so only the rotation applies) must give the z axis.
  const auto turned = meshNode->getLocalMatrix() * glm::vec4{1, 0, 0, 0};
  EXPECT_NEAR(turned.x, 0, 1e-6);
  EXPECT_NEAR(turned.z, 1, 1e-6) << "a quarter turn about (0, -1, 0)";
  // The mesh stands at the centre of sector (2, 1) relative to its room's node: x = 2 x 1024 + 512
  // = 2560, z = -(1 x 1024 + 512) = -1536.
  EXPECT_EQ(meshNode->getLocalMatrix()[3], (glm::vec4{2 * 1024 + 512, 0, -(1024 + 512), 1}));
  const auto& spriteNode = room.sceneryNodes[1];
  EXPECT_EQ(spriteNode->getName(), "sprite");
  EXPECT_EQ(spriteNode->getRenderable(), geometry.getSprites()[0].yBoundMesh);
  // The sprite stands on the room's vertex 0, in render-system coordinates.
  EXPECT_EQ(glm::vec3{spriteNode->getLocalMatrix()[3]}, level->m_rooms[1].vertices[0].position.toRenderSystem());

  for(const auto& portal : room.portals)
    EXPECT_NE(portal.mesh, nullptr);
  EXPECT_NE(room.lightsBuffer, nullptr);
  EXPECT_LT(room.verticesBBox.first.x, room.verticesBBox.second.x);
  ASSERT_NE(room.dust, nullptr);
  // The dust node draws the geometry's cached mesh for density 8.
  EXPECT_EQ(room.roomGeometry->getDustMesh(8), room.dust->getRenderable());

  // what the nodes bind, read when they are drawn, with lighting modes off and on
  const auto program = gltest::makeProgram("void main() { gl_Position = vec4(0.0); }\n", LitFragment);
  auto uniforms = program->getUniforms();
  const auto ambientUniform = std::find_if(
    uniforms.begin(), uniforms.end(), [](const gl::Uniform& u) { return u.getName() == "u_lightAmbient"; });
  ASSERT_NE(ambientUniform, uniforms.end());
  const auto blocks = program->getShaderStorageBlocks();
  const auto lightsBlock = std::find_if(
    blocks.begin(), blocks.end(), [](const gl::ShaderStorageBlock& b) { return b.getName() == "b_lights"; });
  ASSERT_NE(lightsBlock, blocks.end());
  // The room mesh is passed where the setters take a parameter overrider.
  const auto& stubMesh = *room.roomGeometry->getMesh();
  // Runs the node's ambient setter and b_lights binder against the program, then reads back the
  // uniform's value and the buffer at storage binding 1, where LitFragment declares b_lights.
  const auto bound = [&](const render::scene::Node& n)
  {
    (*n.findUniformSetter("u_lightAmbient"))(&n, stubMesh, *ambientUniform);
    // -1 shows a setter that wrote nothing.
    float ambient = -1;
    glGetUniformfv(program->getHandle(), *ambientUniform->getLocation(), &ambient);
    (*n.findBufferBinder("b_lights"))(&n, stubMesh, *lightsBlock);
    GLint buffer = 0;
    glGetIntegeri_v(GL_SHADER_STORAGE_BUFFER_BINDING, 1, &buffer);
    return std::pair{ambient, static_cast<uint32_t>(buffer)};
  };
  const auto roomLights = room.lightsBuffer->getHandle();
  const auto noLights = emptyLights->getHandle();
  // static meshes take the room's ambient shade, sprites their vertex's shade (4096 in the kit: brightness 1)
  const auto roomAmbient = 1.5f;
  ASSERT_EQ(level->m_rooms[1].vertices[0].shade1, 4096);
  struct BindingCase
  {
    const render::scene::Node* node;
    bool lightingMode;
    float ambient;
    uint32_t lights;
  };
  // The room node binds ambient 1, with lights only in lighting mode. The static mesh binds the
  // room's ambient and lights in both modes. The sprite binds ambient 1 without lights, and 0 with
  // the room's lights in lighting mode.
  for(const auto& c : {BindingCase{room.node.get(), false, 1.0f, noLights},
        BindingCase{room.node.get(), true, 1.0f, roomLights}, BindingCase{meshNode.get(), false, roomAmbient, roomLights},
        BindingCase{meshNode.get(), true, roomAmbient, roomLights}, BindingCase{spriteNode.get(), false, 1.0f, noLights},
        BindingCase{spriteNode.get(), true, 0.0f, roomLights}})
  {
    SCOPED_TRACE(c.node->getName() + (c.lightingMode ? " with lighting modes" : ""));
    // The setters read the flag when they run, not when the node was created.
    lightingModeActive = c.lightingMode;
    EXPECT_EQ(bound(*c.node), std::pair(c.ambient, c.lights));
    // Every node also has a binder for b_dynLights.
    EXPECT_NE(c.node->findBufferBinder("b_dynLights"), nullptr);
  }

  // after a savegame load the scenery nodes become the only children again
  render::scene::setParent(
    gsl_lite::make_not_null(std::make_shared<render::scene::Node>("stray")), room.node);
  // room is a const reference into the first scene, hence the cast; resetScenery drops the stray
  // child and leaves the two scenery nodes.
  const_cast<Room&>(room).resetScenery();
  EXPECT_EQ(room.node->getChildren().size(), 2u);

  // a second world on the same geometry takes the rooms' meshes and dust from the cache
  loadingScreens.clear();
  // The second scene finds the same room geometry and dust, so no dust message is shown.
  const auto second = buildScene();
  EXPECT_EQ(second->rooms[1].roomGeometry, room.roomGeometry);
  EXPECT_EQ(second->rooms[1].node->getRenderable(), room.roomGeometry->getMesh());
  EXPECT_EQ(second->rooms[1].dust->getRenderable(), room.dust->getRenderable());
  EXPECT_TRUE(loadingScreens.empty()) << "no dust generated again";

  // a sprite whose vertex does not exist
  level->m_rooms[1].sprites = {{200, 0}};
  // Room 1 has no vertex 200, so creating its scene node throws out_of_range instead of reading
  // past the vertices.
  Rooms third{*level};
  EXPECT_THROW(third.rooms[1].createSceneNode(level->m_rooms[1], geometry, noSequences, sceneSetup), std::out_of_range);
}

TEST_F(WorldGeometryGl, MalformedGeometryIsRefusedOrLeftOutWithWarnings)
{
  LevelBuilder b;
  b.addRoom(0, 0, 3, 3);
  // The second argument is the bone count, as kitWorld's three-bone model shows.
  b.addSimpleModel(1, 1);
  b.addSimpleModel(2, 3);
  b.addSimpleModel(3, 3);
  b.addSimpleModel(4, 1, permissiveAnimations({1, 2}, 1));
  b.addStaticMesh(StaticMeshId, b.addMesh(cubeMesh(32)), {-32, 32, -64, 0, -32, 32}, 0);
  b.addSpriteSequence(SpriteType, 1);
  const auto data = b.build(Generation::Qx1);
  const auto dir = userData / "levels";
  const auto type = [](uint16_t t) { return core::TypeId{t}; };

  {
    // This level is corrupted in memory after loading, in ways the build survives with warnings.
    const auto level = saveAndLoadLevel(dir, data, Generation::Qx1);
    auto& models = level->m_skeletalModelTypes;
    // pose data at the end of the words, a bone tree one entry short, no meshes at all
    models.at(type(1))->poseDataOffset = static_cast<uint32_t>(2 * level->m_poseFrames.size());
    models.at(type(2))->boneIndex = static_cast<uint32_t>(level->m_boneTrees.size() - 4);
    models.at(type(3))->meshCount = 0;
    level->m_spriteSequences.at(type(SpriteType))->length = 0;
    // anim commands past the data, a transition case to the animation after the last
    const auto animations = level->m_animations.size();
    const auto commands = level->m_animCommands.size();
    level->m_animations.at(0).animCommandCount = 2;
    level->m_animations.at(0).animCommandIndex = static_cast<uint16_t>(commands);
    ASSERT_FALSE(level->m_transitionCases.empty());
    level->m_transitionCases.at(0).targetAnimationIndex = static_cast<uint16_t>(animations);

    testsupport::LogCapture log;
    // Construction succeeds; each fault is logged as a warning and the part it affects is left
    // out.
    const WorldGeometry geometry{*level, setup()};
    const auto warnings = log.messages(boost::log::trivial::warning);
    const auto warned = [&warnings](const std::string& text)
    { return std::find(warnings.begin(), warnings.end(), text) != warnings.end(); };
    // Matched word for word, double space included.
    EXPECT_TRUE(warned("Invalid anim commands. Offset " + std::to_string(commands) + ",  size 2, available " +
                       std::to_string(commands)));
    // The animation keeps no commands instead of commands read past the data.
    EXPECT_EQ(geometry.getAnimation(0).animCommands, nullptr);
    EXPECT_TRUE(
      warned("Animation index " + std::to_string(animations) + " not less than " + std::to_string(animations)));
    // The transition keeps no target animation.
    EXPECT_EQ(geometry.getAnimationTables().getTransitionCases().at(0).targetAnimation, nullptr);
    EXPECT_EQ(geometry.findAnimatedModelForType(type(1)), nullptr);
    // The bad offset reads as an index equal to the frame count, one past the last valid index.
    EXPECT_TRUE(warned("Pose frame data index " + std::to_string(level->m_poseFrames.size()) + " out of range 0.." +
                       std::to_string(level->m_poseFrames.size() - 1)));
    EXPECT_EQ(geometry.findAnimatedModelForType(type(2)), nullptr) << "its bone tree would be read past the data";
    EXPECT_TRUE(log.contains("Bone tree of model"));
    // A model without meshes is kept, with no bones.
    ASSERT_NE(geometry.findAnimatedModelForType(type(3)), nullptr);
    EXPECT_TRUE(geometry.findAnimatedModelForType(type(3))->bones.empty());
    // A sequence of length 0 has no sprites.
    EXPECT_TRUE(geometry.findSpriteSequenceForType(type(SpriteType))->sprites.empty());

    // an invisible static mesh still gets its collision box and a mesh without vertices
    const auto* staticMesh = geometry.findStaticMesh(StaticMeshId);
    ASSERT_NE(staticMesh, nullptr);
    EXPECT_EQ(staticMesh->collisionBox.x.max, core::Length{32});
    EXPECT_TRUE(staticMesh->renderMesh->empty(Translucency::Opaque));
  }

  // One corruption and the exact message the build must then throw.
  struct Case
  {
    const char* name;
    std::function<void(loader::file::level::Level&)> breakIt;
    std::string error;
  };
  // Counts for the expected messages, taken from the built data; a level without mesh pointers
  // counts 0.
  const auto pointers = std::to_string(data.meshPointers.value_or(std::vector<uint32_t>{}).size());
  const auto boneTreeWords = std::to_string(data.boneTrees.size());
  const auto animations = std::to_string(data.animations.size());
  // These faults make the build throw instead of warning.
  const std::vector<Case> cases{
    {"odd pose offset", [&](auto& l) { l.m_skeletalModelTypes.at(type(1))->poseDataOffset = 1; },
      "Offset not a multiple of element size"},
    {"bone tree start past the data",
      [&](auto& l) { l.m_skeletalModelTypes.at(type(2))->boneIndex = static_cast<uint32_t>(l.m_boneTrees.size()); },
      "the model of type 2 starts at bone tree word " + boneTreeWords + " of " + boneTreeWords},
    {"mesh index past the table",
      [&](auto& l) { l.m_skeletalModelTypes.at(type(1))->meshBaseIndex = static_cast<uint16_t>(l.m_meshIndices.size()); },
      "the model of type 1 has 1 meshes from mesh pointer " + pointers + " on, past the " + pointers
        + " mesh pointers"},
    {"animation past the list",
      [&](auto& l) { l.m_skeletalModelTypes.at(type(1))->animationIndex = static_cast<uint16_t>(l.m_animations.size()); },
      "the model of type 1 starts at animation " + animations + " of " + animations},
    {"static mesh of no mesh",
      [&](auto& l)
      {
        l.m_staticMeshes.at(0).flags = 2;
        l.m_staticMeshes.at(0).mesh = static_cast<uint16_t>(l.m_meshIndices.size());
      },
      "the static mesh " + std::to_string(StaticMeshId) + " names mesh pointer " + pointers + ", past the "
        + pointers + " mesh pointers"},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    // A fresh load per case, so only one fault is present at a time.
    const auto level = saveAndLoadLevel(dir, data, Generation::Qx1);
    c.breakIt(*level);
    try
    {
      const WorldGeometry geometry{*level, setup()};
      // Reaching this point means the broken level was accepted.
      ADD_FAILURE() << "built";
    }
    catch(const std::exception& e)
    {
      // The whole message must match.
      EXPECT_EQ(std::string{e.what()}, c.error);
    }
  }
}

// A room's dust lies where the room says: two builds of the same rooms (as two runs of the game make) place every
// speck of a room alike; the next room, of the same box, places its own elsewhere.
TEST_F(WorldGeometryGl, TwoBuildsOfARoomPlaceItsDustAlike)
{
  // Two identical records of 3 x 3 empty sectors.
  std::vector<loader::file::Room> records(2);
  for(auto& r : records)
  {
    r.sectorCountX = 3;
    r.sectorCountZ = 3;
    r.sectors.resize(9);
  }
  const std::vector<Box> boxes;
  const std::vector<engine::floordata::FloorDataValue> floorData{0};
  // No animated-texture sequences and no tiles.
  const auto animator = std::make_shared<render::TextureAnimator>(std::vector<uint16_t>{0}, 0);
  const auto uvBuffer = gsl_lite::make_shared<render::AnimatedUVBuffer>(render::AnimatedUV::getAttributeMapping(), "uv",
    gl::api::BufferUsage::DynamicDraw, std::span<const render::AnimatedUV>{});
  // the specks of each room of a fresh build, read back from the dust mesh's vertex buffer
  const auto build = [&]()
  {
    // Fresh rooms on each call, as a new run of the game would build them.
    auto rooms = buildRooms(records, boxes, floorData);
    std::vector<std::vector<glm::vec3>> dust;
    for(auto& room : rooms)
    {
      room.node = std::make_shared<render::scene::Node>(room.getName());
      // The same fixed extent for every room: 3000 x 1000 x 3000.
      room.verticesBBox = {glm::vec3{0, 0, -3000}, glm::vec3{3000, 1000, 0}};
      // No room mesh, only what dust building needs.
      room.roomGeometry = std::make_shared<RoomGeometry>(nullptr, gsl_lite::make_not_null(animator), uvBuffer);
      room.regenerateDust([](const std::string&) {}, manager->getDust(), true, 8);
      using DustMesh = render::scene::MeshImpl<uint32_t, glm::vec3>;
      // If the dust is not this mesh type, the failure is recorded and the build stops short, so
      // the size checks below fail too.
      const auto* mesh = dynamic_cast<const DustMesh*>(room.dust->getRenderable().get());
      EXPECT_NE(mesh, nullptr);
      if(mesh == nullptr)
        return dust;
      // The specks are the vertices of the dust mesh's non-opaque list.
      const auto& vertices = *std::get<0>(mesh->getVertexArray(Translucency::NonOpaque)->getVertexBuffers());
      std::vector<glm::vec3> specks(vertices.size());
      glGetNamedBufferSubData(
        vertices.getHandle(), 0, static_cast<GLsizeiptr>(specks.size() * sizeof(glm::vec3)), specks.data());
      dust.emplace_back(std::move(specks));
    }
    return dust;
  };
  const auto first = build();
  const auto second = build();
  ASSERT_EQ(first.size(), 2u);
  ASSERT_EQ(second.size(), 2u);
  // 17 x 5 x 17 cells of 2048 / 12
  EXPECT_EQ(first[0].size(), 17u * 5u * 17u);
  EXPECT_EQ(second[0], first[0]);
  EXPECT_EQ(second[1], first[1]);
  ASSERT_EQ(first[1].size(), first[0].size());
  // The records are identical, yet the two rooms' specks differ.
  EXPECT_NE(first[1], first[0]);
}

TEST_F(WorldGeometryGl, MeshesPortalsDustAndLightsGetTheirGlObjects)
{
  // Geometry textures for the meshes' materials.
  manager->setGeometryTextures(
    gsl_lite::make_shared<render::material::MaterialManager::GeometryTextures>(glm::ivec3{4, 4, 1}, 3, "textures"));
  const auto noSmoothing = [] { return false; };
  const auto lightingMode = [] { return 0; };

  // a mesh of one opaque coloured triangle
  loader::file::Mesh levelMesh;
  levelMesh.vertices = {{core::Length{0}, core::Length{0}, core::Length{0}},
    {core::Length{64}, core::Length{0}, core::Length{0}}, {core::Length{0}, core::Length{-64}, core::Length{0}}};
  levelMesh.lights.assign(3, 0);
  // Coloured with palette entry 1, set to white below.
  levelMesh.coloredTriangles = {{{0, 1, 2}, 1, 0}};
  loader::file::Palette palette;
  palette.colors[1] = {255, 255, 255, 255};
  const RenderMeshData data{levelMesh, {}, palette};
  using RenderMesh = render::scene::MeshImpl<uint16_t, RenderMeshData::RenderVertex>;
  for(const bool shadowCaster : {false, true})
  {
    // From the label "static-mesh" come the vertex array labels with "-opaque:vao" and
    // "-nonopaque:vao" and the vertex buffer label with ":vbo".
    const auto mesh = data.toMesh(*manager, false, shadowCaster, noSmoothing, lightingMode, "static-mesh");
    const auto* impl = dynamic_cast<const RenderMesh*>(mesh.get().get());
    ASSERT_NE(impl, nullptr);
    EXPECT_EQ(labelOf(GL_VERTEX_ARRAY, impl->getVertexArray(Translucency::Opaque)->getHandle()),
      "static-mesh-opaque:vao");
    EXPECT_EQ(labelOf(GL_VERTEX_ARRAY, impl->getVertexArray(Translucency::NonOpaque)->getHandle()),
      "static-mesh-nonopaque:vao");
    EXPECT_EQ(labelOf(GL_BUFFER, std::get<0>(impl->getVertexArray(Translucency::Opaque)->getVertexBuffers())->getHandle()),
      "static-mesh:vbo");
    EXPECT_FALSE(mesh->empty(Translucency::Opaque));
    EXPECT_TRUE(mesh->empty(Translucency::NonOpaque)) << "an empty list still has its vertex array";
    const auto& materials = mesh->getMaterialGroup();
    EXPECT_NE(materials.get(RenderMode::Full), nullptr);
    EXPECT_NE(materials.get(RenderMode::FullNonOpaque), nullptr);
    EXPECT_NE(materials.get(RenderMode::DepthOnly), nullptr);
    // A shadow-map material exists exactly for shadow casters.
    EXPECT_EQ(materials.get(RenderMode::CSMDepthOnly) != nullptr, shadowCaster);
  }

  // two rooms with lights, a portal between them, and one dark room
  std::vector<loader::file::Room> records(3);
  for(std::size_t i = 0; i < records.size(); ++i)
  {
    auto& r = records[i];
    // Rooms 3072 apart along x, each with two vertices.
    r.position = {core::Length{3072 * static_cast<int32_t>(i)}, core::Length{0}, core::Length{0}};
    r.sectorCountX = 3;
    r.sectorCountZ = 3;
    r.sectors.resize(9);
    loader::file::RoomVertex v;
    v.position = {core::Length{0}, core::Length{-512}, core::Length{0}};
    r.vertices = {v};
    v.position = {core::Length{2048}, core::Length{0}, core::Length{3072}};
    r.vertices.emplace_back(v);
  }
  records[0].lights.resize(2);
  records[0].lights[0].position = {core::Length{100}, core::Length{200}, core::Length{300}};
  records[0].lights[0].intensity1 = 4096;
  records[0].lights[0].fade1 = 5000;
  // A light of zero intensity, which is left out of the buffer.
  records[0].lights[1].intensity1 = 0;
  records[1].lights.resize(1);
  records[1].lights[0].intensity1 = 2048;
  records[0].portals.resize(1);
  // A portal from room 0 into room 1, through which room 1's light reaches room 0.
  records[0].portals[0].adjoiningRoom = 1;
  records[0].portals[0].normal = {-1, 0, 0};
  const std::vector<Box> boxes;
  const std::vector<engine::floordata::FloorDataValue> floorData{0};
  auto rooms = buildRooms(records, boxes, floorData);

  rooms[0].collectShaderLights(1);
  ASSERT_EQ(rooms[0].bufferLights.size(), 2u) << "its own positive light and its neighbour's";
  // The light at (100, 200, 300) reads (100, -200, -300): y and z change sign.
  EXPECT_EQ(rooms[0].bufferLights[0].position, (glm::vec4{100, -200, -300, 0}));
  EXPECT_EQ(rooms[0].bufferLights[0].color, glm::vec4{1.0f});
  EXPECT_EQ(rooms[0].bufferLights[0].fadeDistance, 5000.0f);
  // Intensity 2048 gives 0.5, half of the 1 that 4096 gives.
  EXPECT_EQ(rooms[0].bufferLights[1].color, glm::vec4{0.5f});
  ASSERT_NE(rooms[0].lightsBuffer, nullptr);
  EXPECT_EQ(rooms[0].lightsBuffer->size(), 2u);
  // The buffer carries the debug label "lights-buffer".
  EXPECT_EQ(labelOf(GL_BUFFER, rooms[0].lightsBuffer->getHandle()), "lights-buffer");
  // A room without lights still gets a buffer, empty; collecting again keeps the same buffer
  // object.
  rooms[2].collectShaderLights(2);
  const auto empty = rooms[2].lightsBuffer;
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->size(), 0u);
  rooms[2].collectShaderLights(2);
  EXPECT_EQ(rooms[2].lightsBuffer, empty) << "an empty buffer is kept";

  // the portal's quad is drawn only for depth
  auto& portal = rooms[0].portals.at(0);
  // The portal uses the water-surface material only for plain depth drawing, and its quad sits in
  // the non-opaque list.
  portal.buildMesh(manager->getWaterSurface());
  ASSERT_NE(portal.mesh, nullptr);
  EXPECT_TRUE(portal.mesh->empty(Translucency::Opaque));
  EXPECT_FALSE(portal.mesh->empty(Translucency::NonOpaque));
  for(const auto mode : {RenderMode::Full, RenderMode::FullNonOpaque, RenderMode::CSMDepthOnly})
    EXPECT_EQ(portal.mesh->getMaterialGroup().get(mode), nullptr);
  EXPECT_EQ(portal.mesh->getMaterialGroup().get(RenderMode::DepthOnly), manager->getWaterSurface().get());

  // dust: cached per density (0 counting as 1), built only once, dropped when off
  auto& room = rooms[0];
  room.node = std::make_shared<render::scene::Node>(room.getName());
  room.verticesBBox = {glm::vec3{0, 0, -3072}, glm::vec3{2048, 512, 0}};
  auto animator = std::make_shared<render::TextureAnimator>(std::vector<uint16_t>{0}, 0);
  const auto uvBuffer = gsl_lite::make_shared<render::AnimatedUVBuffer>(render::AnimatedUV::getAttributeMapping(),
    "uv", gl::api::BufferUsage::DynamicDraw, std::span<const render::AnimatedUV>{});
  room.roomGeometry = std::make_shared<RoomGeometry>(nullptr, gsl_lite::make_not_null(animator), uvBuffer);
  const auto dustMaterial = manager->getDust();
  // Density 0 counts as 1, so the mesh is cached under 1.
  room.regenerateDust([this](const std::string& m) { loadingScreens.emplace_back(m); }, dustMaterial, true, 0);
  ASSERT_NE(room.dust, nullptr);
  EXPECT_EQ(room.dust->getName(), "Room:0/dust-particles");
  const auto first = room.dust->getRenderable();
  ASSERT_NE(first, nullptr);
  EXPECT_FALSE(first->empty(Translucency::NonOpaque));
  EXPECT_EQ(room.roomGeometry->getDustMesh(1), first);
  // Density 1 again reuses the cached mesh, so only one loading message appears.
  room.regenerateDust([this](const std::string& m) { loadingScreens.emplace_back(m); }, dustMaterial, true, 1);
  EXPECT_EQ(room.dust->getRenderable(), first);
  EXPECT_EQ(loadingScreens, (std::vector<std::string>{"Generating Dust Particles..."}));
  // Density 8 builds and caches a second mesh.
  room.regenerateDust([](const std::string&) {}, dustMaterial, true, 8);
  EXPECT_NE(room.dust->getRenderable(), first);
  // Dust switched off drops the room's dust node.
  room.regenerateDust([](const std::string&) {}, dustMaterial, false, 8);
  EXPECT_EQ(room.dust, nullptr);
  // Density 8 already has a mesh, and setting one again fails.
  EXPECT_THROW(room.roomGeometry->setDustMesh(8, gsl_lite::make_not_null(room.roomGeometry->getDustMesh(1))), gsl_lite::fail_fast);
  // No GL error through all of the above.
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}
} // namespace
