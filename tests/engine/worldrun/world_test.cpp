// Building a world from kit levels, its pre-flight checks and refusals, ticking, global effects, room swapping,
// item titles, the particles' tick and the trigger runner's commands.
#include "audio/voice.h"
#include "core/quoted.h"
#include "engine/lighting.h"
#include "engine/objects/creaturemodels.h"
#include "engine/objects/veskobject.h"
#include "engine/skeletalmodelnode.h"
#include "engine/spriteparticles.h"
#include "engine/world/skeletalmodeltype.h"
#include "factorymodels.h"
#include "loader/file/level/level.h"
#include "render/material/material.h"
#include "render/material/materialmanager.h"
#include "render/material/shaderprogram.h"
#include "support/buildpaths.h"
#include "support/logcapture.h"
#include "traptesting.h"
#include "ui/ui.h"
#include "worldtesting.h"
#include "zemgl/gl/program.h"
#include "zemgl/gl/renderstate.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <glad/gl.h>
#include <gtest/gtest.h>
#include <stdexcept>

namespace worldtest
{
namespace
{
using engine::world::World;
using Severity = boost::log::trivial::severity_level;

constexpr uint16_t SoundId = 4;

// Two rooms at the same place, the second the first's alternate; a box; sectors awarding secrets 3 (twice) and 5;
// a camera; with sounds four sound sources with the flip flags 0x40, 0x80, 0xC0 and 0.
LevelBuilder kitLevel(bool withSounds)
{
  LevelBuilder b;
  const auto room = b.addRoom(0, 0, 5, 5);
  const auto alternate = b.addRoom(0, 0, 5, 5, -256, -2048);
  b.setAlternate(room, alternate);
  (void)b.addBox(room, 1, 1, 3, 3);
  b.room(room).sector(1, 1).floorData.trigger(TriggerType::Trigger, triggerSetup(), {command(Opcode::Secret, 3)});
  b.room(room).sector(2, 2).floorData.trigger(
    TriggerType::Pad, triggerSetup(), {command(Opcode::Secret, 3), command(Opcode::Secret, 5)});
  b.addCamera({{2048, -512, 2048}, 0, 0});
  if(withSounds)
  {
    b.addSample(levelfile::wavFile(std::vector<uint8_t>(22050, 128)));
    b.addSoundEffect(SoundId, {0, 0x7FFF, 8, 0, 0, 1 << 2, 0});
    for(const uint16_t flags : {0x40, 0x80, 0xC0, 0x00})
      b.addSoundSource({{2048, -512, 2048}, SoundId, flags});
  }
  return b;
}

// The sound effects asked for since the last call: the level has none, so each one is logged as not found.
std::vector<std::string> takeSounds(testsupport::LogCapture& log)
{
  std::vector<std::string> sounds;
  for(const auto& message : log.messages(Severity::warning))
    if(message.starts_with("Sound effect "))
      sounds.emplace_back(message.substr(13, message.size() - 13 - 10));
  log.clear();
  return sounds;
}

// What a tick does with the active effect.
void runActiveEffect(World& world)
{
  if(world.getActiveEffect().has_value())
    world.runEffect(*world.getActiveEffect(), nullptr);
}
} // namespace

TEST_F(WorldTest, EveryGenerationBuildsAndTicks)
{
  for(const auto generation :
    {Generation::Qx1, Generation::Qx2, Generation::Qx3, Generation::Qx4, Generation::Qx5})
  {
    SCOPED_TRACE(static_cast<int>(generation));
    standIn->loadingScreens.clear();
    auto level = kitLevel(true);
    level.addItem(0, 0, 2, 2);
    auto& w = build(level, generation);

    EXPECT_EQ(w.getRooms().size(), 2u);
    EXPECT_EQ(w.getBoxes().size(), 1u);
    EXPECT_EQ(w.getCameraSinks().size(), 1u);
    EXPECT_EQ(w.getTotalSecrets(), 2u);
    EXPECT_EQ(w.getRooms()[0].alternateRoom, &w.getRooms()[1]);
    ASSERT_NE(w.getRooms()[0].node, nullptr);
    EXPECT_EQ(w.getRooms()[0].node->getParent(), standIn->root.get());
    EXPECT_EQ(standIn->cachedGeometry.get(), &w.getWorldGeometry());
    EXPECT_EQ(standIn->cachedPath, "levels/test.phd");
    EXPECT_EQ(standIn->liveWorlds, std::set<World*>{&w});
    ASSERT_NE(standIn->qxFont, nullptr);
    EXPECT_EQ(standIn->qxFont->getGlyphCount(), static_cast<std::size_t>(FontGlyphCount));
    EXPECT_NE(std::find(standIn->loadingScreens.begin(), standIn->loadingScreens.end(), "Test \xc3\x9c" "bung"),
      standIn->loadingScreens.end());

    // the flicker effect swaps the rooms on the way
    ASSERT_NE(w.getPlayerObject(), nullptr);
    auto& vesk = dynamic_cast<KitObject&>(*w.getPlayerObject());
    w.setActiveEffect(16);
    for(int tick = 0; tick < 300; ++tick)
      w.gameTick(false);
    EXPECT_FALSE(w.getActiveEffect().has_value());
    EXPECT_TRUE(w.roomsAreSwapped());
    EXPECT_EQ(vesk.updates, 300);
    EXPECT_EQ(player->veskHealth.get(), 1000);
    EXPECT_EQ(vesk.node->getParent(), w.getRooms()[0].node);
    EXPECT_EQ(w.getCameraController().getEye().room, &w.getRooms()[0]);
  }
  world.reset();
  EXPECT_TRUE(standIn->liveWorlds.empty());
}

TEST_F(WorldTest, RoomsBindTheEmptyBufferWhileThePlayerHasNoLitLight)
{
  auto level = kitLevel(false);
  addStandingPlayerModel(level);
  level.addItem(0, 0, 2, 2);
  standIn->factory.realObjects = true;
  auto& w = build(level);
  const auto* vesk = w.findVesk();
  ASSERT_NE(vesk, nullptr);
  ASSERT_TRUE(vesk->getDynamicLights().empty()) << "no muzzle flash shows";

  // the block as the rooms' geometry program reads it
  const auto material = engine().getMaterialManager()->getGeometry(
    false, false, true, true, [] { return false; }, [] { return 0; });
  const auto blocks = material->getShaderProgram()->getHandle().getShaderStorageBlocks();
  const auto block = std::find_if(
    blocks.begin(), blocks.end(), [](const gl::ShaderStorageBlock& b) { return b.getName() == "b_dynLights"; });
  ASSERT_NE(block, blocks.end());
  ASSERT_TRUE(block->getBinding().has_value());
  const auto bound = [&block]
  {
    GLint buffer = 0;
    glGetIntegeri_v(GL_SHADER_STORAGE_BUFFER_BINDING, *block->getBinding(), &buffer);
    return static_cast<uint32_t>(buffer);
  };

  const render::material::MaterialParameterOverrider noOverrides;
  const auto& room = w.getRooms().front();
  const auto* binder = room.node->findBufferBinder("b_dynLights");
  ASSERT_NE(binder, nullptr);
  block->bind(vesk->getDynamicLightsBuffer());
  (*binder)(room.node.get(), noOverrides, *block);
  EXPECT_EQ(bound(), engine::getEmptyLightsBuffer()->getHandle()) << "not a range of no lights of the player's buffer";
}

TEST_F(WorldTest, ParticlesTickWithTheWorldAndFollowTheirRooms)
{
  auto level = kitLevel(false);
  level.addItem(0, 0, 2, 2);
  // three sprites: a sparkle survives two updates
  level.addSpriteSequence(static_cast<uint32_t>(engine::QX1ItemId::Sparkles), 3);
  auto& w = build(level);
  auto& rooms = w.getRooms();
  const engine::Location inRoom0{
    gsl_lite::make_not_null(&rooms[0]), {core::Length{1024}, core::Length{0}, core::Length{1024}}};
  const engine::Location inRoom1{gsl_lite::make_not_null(&rooms[1]), inRoom0.position};

  const auto worldSparkle = std::make_shared<engine::SparkleParticle>(inRoom0, w);
  w.getObjectManager().registerParticle(gsl_lite::make_not_null(worldSparkle));
  // held by room 0 although it is in room 1
  const auto roomSparkle = std::make_shared<engine::SparkleParticle>(inRoom1, w);
  w.getRoomParticles()[0].emplace_back(gsl_lite::make_not_null(roomSparkle));

  w.gameTick(false);
  EXPECT_EQ(w.getObjectManager().getParticles().size(), 1u);
  EXPECT_EQ(worldSparkle->getParent(), rooms[0].node);
  EXPECT_TRUE(w.getRoomParticles()[0].empty());
  ASSERT_EQ(w.getRoomParticles()[1].size(), 1u);
  EXPECT_EQ(w.getRoomParticles()[1].begin()->get(), roomSparkle);

  w.gameTick(false);
  EXPECT_EQ(w.getObjectManager().getParticles().size(), 1u);
  w.gameTick(false);
  EXPECT_TRUE(w.getObjectManager().getParticles().empty());
  EXPECT_EQ(worldSparkle->getParent(), nullptr);
  EXPECT_TRUE(w.getRoomParticles()[1].empty());
}

TEST_F(WorldTest, PreFlightChecksLogAndLoadingGoesOn)
{
  auto b = kitLevel(false);
  const auto item = [&](int32_t x, int32_t y, int32_t z, uint16_t room)
  { return b.addItem(levelfile::ItemData{7, room, {x, y, z}}); };
  item(1024, 0, 1536, 0);  // inside
  item(1023, 0, 1536, 0);  // in the first column
  item(1536, 0, 4096, 0);  // in the last row
  item(1536, 256, 1536, 0); // below the room
  item(1536, -3072, 1536, 0); // above the room
  item(1536, 0, 1536, 2);  // no such room
  // a sound source of an effect the level lacks stays silent
  b.addSoundSource({{2048, 0, 2048}, 9, 0x80});

  testsupport::LogCapture log;
  build(b);
  EXPECT_EQ(log.messages(Severity::fatal), std::vector<std::string>{"invalid item #5(Wolf): invalid room 2"});
  EXPECT_EQ(log.messages(Severity::warning),
    (std::vector<std::string>{"invalid item #1(Wolf): horizontally out of bounds",
      "invalid item #2(Wolf): horizontally out of bounds", "invalid item #3(Wolf): vertically too low - 256u > 0u",
      "invalid item #4(Wolf): vertically too high - -3072u < -2048u",
      // the items on the border ring are still created, in the room that holds them
      "patching location for Wolf", "patching location for Wolf", "Sound effect VeskHolsterWeapons not found",
      "Sound source of effect 9 at (2048u, 0u, 2048u) has nothing to play"}));
  ASSERT_EQ(world->getStaticSoundEffects().size(), 1u);
  EXPECT_EQ(world->getStaticSoundEffects()[0].voice.lock(), nullptr);
  EXPECT_EQ(world->getObjectManager().getObjects().size(), 5u);
  const auto info = log.messages(Severity::info);
  for(const auto* text : {"Loading samples...", "Pre-flight checks for TEST", "Post-processing data structures for TEST",
        "Counting secrets...", "Found 2 secrets"})
    EXPECT_NE(std::find(info.begin(), info.end(), text), info.end()) << text;
}

TEST_F(WorldTest, LevelsThatWouldBreakTheRunAreRefused)
{
  struct Case
  {
    const char* name;
    void (*damage)(loader::file::level::Level&);
    const char* message;
  };
  const Case cases[] = {
    {"zones", [](loader::file::level::Level& l) { l.m_alternateZones.groundZone2.emplace_back(1); },
      "the alternate zone list groundZone2 has 2 entries for 1 boxes"},
    {"overlap",
      [](loader::file::level::Level& l)
      {
        l.m_overlaps = {0x8000 | 7};
        l.m_boxes[0].overlapIndex = 0;
      },
      "box 0 overlaps box 7, past the 1 boxes"},
    {"sample offset", [](loader::file::level::Level& l) { l.m_sampleIndices.push_back(1u << 30); },
      "sample offset 1073741824 past the sample data (0 bytes)"},
    {"secret",
      [](loader::file::level::Level& l)
      {
        // the Secret command of sector (1, 1): trigger header, setup word, command
        const auto index = l.m_rooms[0].sectors[1 + 1 * 5].floorDataIndex;
        l.m_floorData.at(index + 2u) = static_cast<uint16_t>(0x8000u | (10u << 10) | 16u);
      },
      "invalid bitset position"},
  };
  for(const auto& c : cases)
  {
    auto level = load(kitLevel(false));
    const auto file = core::quoted(level->m_filename);
    c.damage(*level);
    testsupport::LogCapture log;
    try
    {
      build(std::move(level));
      ADD_FAILURE() << c.name << ": built";
    }
    catch(const std::exception& e)
    {
      EXPECT_EQ(std::string{e.what()}, "The level file " + file + " cannot be played: " + c.message) << c.name;
    }
    EXPECT_TRUE(log.contains(std::string{"cannot be played: "} + c.message)) << c.name;
    EXPECT_TRUE(standIn->liveWorlds.empty()) << c.name;
  }

  auto noFont = kitLevel(false);
  noFont.setFontGlyphs(0);
  auto level = load(noFont);
  const auto file = core::quoted(level->m_filename);
  try
  {
    build(std::move(level));
    ADD_FAILURE() << "no font: built";
  }
  catch(const std::runtime_error& e)
  {
    EXPECT_EQ(std::string{e.what()}, "The level file " + file +
                                       " cannot be played: the level has no font: it has no sprite sequence of type "
                                       "190 FontGraphics");
  }
  EXPECT_TRUE(standIn->liveWorlds.empty());
}

namespace
{
// The room moved 100 sectors east, without portals or an alternate.
levelfile::RoomData farCopy(const levelfile::RoomData& room)
{
  auto copy = room;
  copy.x += 100 * 1024;
  copy.portals.clear();
  copy.alternateRoom = -1;
  return copy;
}

class RefusedLevelTest : public WorldTest
{
protected:
  // Building the level fails with "The level file <file> cannot be played: " and the message, and leaves no world.
  void expectRefused(
    std::unique_ptr<loader::file::level::Level> level, const std::string& message, bool fromSave = false)
  {
    const auto file = core::quoted(level->m_filename);
    testsupport::LogCapture log;
    try
    {
      build(std::move(level), fromSave);
      ADD_FAILURE() << "built";
    }
    catch(const std::runtime_error& e)
    {
      EXPECT_EQ(std::string{e.what()}, "The level file " + file + " cannot be played: " + message);
    }
    EXPECT_TRUE(standIn->liveWorlds.empty());
  }
};
} // namespace

TEST_F(RefusedLevelTest, DamagedLevelFilesAreRefusedNamingTheFileAndWhatIsWrong)
{
  // The player (animations 0 to 11, each four keyframes), a model of two states that lead to each other
  // (animations 12 and 13 of one keyframe each, the last records of the pose data; transitions 0 and 1 with one
  // case each), a static mesh and a pickup. Mesh pointers: one per model bone, then the static mesh's.
  auto builder = kitLevel(false);
  addStandingPlayerModel(builder);
  (void)builder.addSimpleModel(7, 1, permissiveAnimations({1, 2}, 1));
  (void)builder.addStaticMesh(20, builder.addMesh(cubeMesh(32)));
  builder.addSpriteSequence(static_cast<uint32_t>(engine::QX1ItemId::PistolsSprite), 1);
  (void)builder.addItem(0, 0, 2, 2);
  (void)builder.addItem(static_cast<uint16_t>(engine::QX1ItemId::PistolsSprite), 0, 3, 3);
  const auto intact = builder.build(Generation::Qx1);
  ASSERT_EQ(intact.animations.size(), 14u);
  ASSERT_EQ(intact.transitions.size(), 2u);
  ASSERT_EQ(intact.transitionCases.size(), 2u);
  ASSERT_EQ(intact.meshPointers.value_or(std::vector<uint32_t>{}).size(), 3u);
  ASSERT_EQ(intact.spriteSequences.at(0).type, FontGraphicsType);
  const auto spriteTextures = std::to_string(intact.spriteTextures.size());
  const auto rooms = std::to_string(intact.rooms.size());
  const auto textures = static_cast<uint16_t>(intact.objectTextures.size());
  const auto pages = static_cast<uint16_t>(intact.tiles8.size());
  const auto roomVertices = static_cast<uint16_t>(intact.rooms[0].vertices.size());
  const auto meshVertices = static_cast<uint16_t>(intact.meshes[0].vertices.size());
  ASSERT_FALSE(intact.rooms[0].rectangles.empty());
  ASSERT_TRUE(intact.rooms[0].triangles.empty());
  ASSERT_FALSE(intact.objectTextures.empty());
  ASSERT_FALSE(intact.spriteTextures.empty());

  using Data = levelfile::LevelData;
  struct Case
  {
    const char* name;
    std::function<void(Data&)> damage;
    std::string message; // after "The level file <file> cannot be played: "
  };
  const std::vector<Case> cases{
    {"next animation past the list", [](Data& d) { d.animations[13].nextAnimation = 14; },
      "animation 13 continues with animation 14, past the 14 animations"},
    {"transitions past the list",
      [](Data& d)
      {
        d.animations[12].transitionsIndex = 1;
        d.animations[12].transitionsCount = 2;
      },
      "animation 12 names transitions 1 to 2, past the 2 transitions"},
    {"transition cases past the list", [](Data& d) { d.transitions[1].firstCase = 2; },
      "transition 1 names cases 2 to 2, past the 2 transition cases"},
    {"last frame before the first", [](Data& d) { d.animations[12].firstFrame = d.animations[12].lastFrame + 1; },
      "animation 12 ends at frame " + std::to_string(intact.animations[12].lastFrame) + " before its first frame " +
        std::to_string(intact.animations[12].lastFrame + 1)},
    // the player starts in its model's first animation; keyframes of animations no object starts in only warn
    {"the player's first keyframes outside the pose data",
      [](Data& d) { d.animations[0].poseDataOffset = static_cast<uint32_t>(2 * d.poseFrames.size()); },
      "the keyframes of animation 0, which item 0 of type 0 starts in, do not lie whole in the pose data"},
    // a second frame needs a second keyframe, which the pose data end before
    {"the player's first keyframes past the pose data",
      [](Data& d)
      {
        d.animations[0].poseDataOffset = d.animations[13].poseDataOffset;
        d.animations[0].lastFrame = d.animations[0].firstFrame + 1;
      },
      "the keyframes of animation 0, which item 0 of type 0 starts in, do not lie whole in the pose data"},
    {"a room face's texture past the texture tiles", [=](Data& d) { d.rooms[0].rectangles[0].texture = textures; },
      "room 0's rectangle 0 uses texture " + std::to_string(textures) + " of " + std::to_string(textures)},
    {"a room face's vertex past the room's vertices",
      [=](Data& d) { d.rooms[0].triangles.push_back({{0, 1, roomVertices}, 0}); },
      "room 0's triangle 0 uses vertex " + std::to_string(roomVertices) + " of " + std::to_string(roomVertices)},
    {"a mesh face's texture past the texture tiles",
      [=](Data& d) { d.meshes[0].texturedTriangles.push_back({{0, 1, 2}, textures}); },
      "mesh 0's textured triangle " + std::to_string(intact.meshes[0].texturedTriangles.size()) + " uses texture " +
        std::to_string(textures) + " of " + std::to_string(textures)},
    {"a mesh face's vertex past the mesh's vertices",
      [=](Data& d) { d.meshes[0].texturedTriangles.push_back({{0, 1, meshVertices}, 0}); },
      "mesh 0's textured triangle " + std::to_string(intact.meshes[0].texturedTriangles.size()) + " uses vertex " +
        std::to_string(meshVertices) + " of " + std::to_string(meshVertices)},
    {"a texture tile's page past the pages", [=](Data& d) { d.objectTextures[0].tileAndFlag = pages; },
      "texture tile 0 uses page " + std::to_string(pages) + " of " + std::to_string(pages)},
    {"a sprite texture's page past the pages", [=](Data& d) { d.spriteTextures[0].atlasId = pages; },
      "sprite texture 0 uses page " + std::to_string(pages) + " of " + std::to_string(pages)},
    {"a model's animations past the list", [](Data& d) { d.models[1].animationIndex = 14; },
      "the model of type 7 starts at animation 14 of 14"},
    {"a sound map entry past the sound details",
      [](Data& d) { d.soundEffects.assign(1, static_cast<int16_t>(d.soundEffectProperties.size())); },
      "the sound map's entry 0 names sound details " + std::to_string(intact.soundEffectProperties.size()) + " of " +
        std::to_string(intact.soundEffectProperties.size())},
    // from animation 13 on the list holds one animation; the player stands in its twelfth
    {"the player's animations past the list", [](Data& d) { d.models[0].animationIndex = 13; },
      "the player's model has no animation STAY_SOLID (11): the level has 1 animations from the model's first on"},
    {"the player without animations", [](Data& d) { d.models[0].animationIndex = 0xFFFF; },
      "the model of type 0 has no animations"},
    {"model meshes past the mesh pointers", [](Data& d) { d.models[1].meshBaseIndex = 3; },
      "the model of type 7 has 1 meshes from mesh pointer 3 on, past the 3 mesh pointers"},
    // only a visible static mesh draws its mesh
    {"static mesh past the mesh pointers",
      [](Data& d)
      {
        d.staticMeshes[0].flags |= 0x02;
        d.staticMeshes[0].mesh = 3;
      },
      "the static mesh 20 names mesh pointer 3, past the 3 mesh pointers"},
    {"two static meshes of one id", [](Data& d) { d.staticMeshes.push_back(d.staticMeshes[0]); },
      "two static meshes have the id 20"},
    {"sprite sequence past the sprite textures",
      [](Data& d) { d.spriteSequences[0].offset = static_cast<uint16_t>(d.spriteTextures.size()); },
      "the sprite sequence of type 190 names 110 sprites from sprite " + spriteTextures + " on, past the " +
        spriteTextures + " sprite textures"},
    {"sprite sequence of a positive length", [](Data& d) { d.spriteSequences[0].length = 1; },
      "the sprite sequence of type 190 has the length 1, which counts no sprites"},
    // every text draws glyphs 0 to 109 of the font
    {"a font of fewer sprites than glyphs", [](Data& d) { d.spriteSequences[0].length = -109; },
      "the font, the sprite sequence of type 190 FontGraphics, has 109 sprites for its 110 glyphs"},
    {"a pickup without sprites", [](Data& d) { d.spriteSequences[1].length = 0; },
      "the level has no sprite for the item's type (item 1 of type 84 PistolsSprite)"},
    // a room below far to the east of the room, and one in its place whose alternate lies there
    {"a room below that does not hold the column",
      [](Data& d)
      {
        d.rooms.push_back(farCopy(d.rooms[0]));
        d.rooms[0].sectors[d.rooms[0].sectorCountZ + 1].roomBelow = static_cast<uint8_t>(d.rooms.size() - 1);
      },
      "sector (1, 1) of room 0 leads down into room " + rooms + ", but room " + rooms +
        " has no sectors under the whole of it"},
    {"a room above whose alternate does not hold the column",
      [](Data& d)
      {
        auto inPlace = farCopy(d.rooms[0]);
        inPlace.x = d.rooms[0].x;
        inPlace.alternateRoom = static_cast<int16_t>(d.rooms.size() + 1);
        d.rooms.push_back(inPlace);
        d.rooms.push_back(farCopy(d.rooms[0]));
        d.rooms[0].sectors[d.rooms[0].sectorCountZ + 1].roomAbove = static_cast<uint8_t>(d.rooms.size() - 2);
      },
      "sector (1, 1) of room 0 leads up into room " + rooms + ", but room " + std::to_string(intact.rooms.size() + 1) +
        " has no sectors under the whole of it"},
    // west of the room's grid, where no portal leads to another room
    {"an item outside its room's sectors", [](Data& d) { d.items[1].position[0] = -4096; },
      "the item of type 84 PistolsSprite at (-4096, " + std::to_string(intact.items[1].position[1]) + ", " +
        std::to_string(intact.items[1].position[2]) + ") lies outside the sectors of Room:0"},
  };

  standIn->factory.realObjects = true;
  {
    SCOPED_TRACE("intact");
    const auto folder = testsupport::freshTempDir("qe-world-damaged");
    EXPECT_NO_THROW(build(saveAndLoadLevel(folder, intact, Generation::Qx1)));
    world.reset();
  }
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    auto damaged = intact;
    c.damage(damaged);
    const auto folder = testsupport::freshTempDir("qe-world-damaged");
    expectRefused(saveAndLoadLevel(folder, damaged, Generation::Qx1), c.message);
  }
}

TEST_F(WorldTest, TheLevelFuzzSeedsBuildOrAreRefusedAsData)
{
  // A seed's first byte picks the file's extension as the level fuzz target does; the rest is the file.
  constexpr std::array<const char*, 5> Extensions{".PHD", ".QXS", ".QX2", ".QX4", ".QXC"};
  standIn->factory.realObjects = true;
  std::size_t seeds = 0;
  for(const auto& entry : std::filesystem::directory_iterator{testsupport::buildPath("QE_LEVEL_FUZZ_SEEDS")})
  {
    SCOPED_TRACE(entry.path().filename().string());
    const auto bytes = readText(entry.path());
    ASSERT_FALSE(bytes.empty());
    const auto folder = testsupport::freshTempDir("qe-world-seed");
    const auto path = folder / (std::string{"LEVEL"} + Extensions[static_cast<uint8_t>(bytes[0]) % Extensions.size()]);
    writeText(path, bytes.substr(1));
    ++seeds;
    auto level = loader::file::level::Level::createLoader(path, loader::file::level::Game::Unknown);
    ASSERT_NE(level, nullptr);
    level->loadFileData();
    testsupport::LogCapture log;
    try
    {
      build(std::move(level));
    }
    catch(const gsl_lite::fail_fast& e)
    {
      ADD_FAILURE() << "a failed contract: " << e.what();
    }
    catch(const std::runtime_error& e)
    {
      EXPECT_EQ(std::string{e.what()}.rfind("The level file " + core::quoted(path) + " cannot be played: ", 0), 0u)
        << e.what();
    }
    world.reset();
  }
  EXPECT_EQ(seeds, 8u);
}

TEST_F(RefusedLevelTest, ADoppelgangerThatCannotMirrorThePlayerIsADataErrorNamingTheFile)
{
  // it copies the player's pose bone by bone and falls with the player's animation 32 (SMASH_JUMP)
  struct Case
  {
    const char* name;
    void (*player)(LevelBuilder&);
    std::size_t doppelgangerBones;
    const char* message;
  };
  const Case cases[] = {
    {"bones differ", addPlayerModel, 2, "the doppelganger's model has 2 bones, the player's model 1"},
    {"no player model", [](LevelBuilder&) {}, 1, "the level has a doppelganger but no model for the player character"},
    // twelve animations of the player's and one of the doppelganger's
    {"no smash jump", addStandingPlayerModel, 1,
      "the level has a doppelganger but no animation 32 (SMASH_JUMP) for its fall"},
  };
  standIn->factory.realObjects = true;
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    auto builder = kitLevel(false);
    c.player(builder);
    (void)builder.addSimpleModel(static_cast<uint32_t>(engine::QX1ItemId::Doppelganger), c.doppelgangerBones);
    (void)builder.addItem(static_cast<uint16_t>(engine::QX1ItemId::Doppelganger), 0, 2, 2);
    expectRefused(load(builder), c.message);
  }
}

namespace
{
// The kit level with the player on sector (2, 2) and the item, active from the start, on (3, 3).
LevelBuilder creatureLevel(QX1ItemId type, uint16_t flags = 0x3E00)
{
  auto b = kitLevel(false);
  addStandingPlayerModel(b);
  (void)b.addItem(0, 0, 2, 2);
  (void)b.addItem(itemType(type), 0, 3, 3, 0, flags);
  return b;
}

// An enemy's model of 23 animations with the bones.
void addCreatureModel(LevelBuilder& b, QX1ItemId type, std::size_t bones)
{
  addStateModel(b, type, factoryEnemyStates(), 16, bones);
}
} // namespace

TEST_F(RefusedLevelTest, ACreatureWhoseModelLacksTheBonesItsCodeAddressesIsADataErrorNamingTheFile)
{
  // With as many bones as its code addresses every creature builds and plays its first ticks, in which it turns its
  // head bone (a crocodile or rat out of water changes into its land form); with one bone fewer the level is refused.
  // A crocodile or rat has the other form's model too, the skateboard kid its board's, a walking mutant the flying
  // mutant's.
  standIn->factory.realObjects = true;
  for(const auto& creature : engine::objects::CreatureModels)
  {
    SCOPED_TRACE(engine::EnumUtil<QX1ItemId>::nameOf(creature.type));
    const auto level = [&creature](std::size_t bones)
    {
      auto b = creatureLevel(creature.type);
      addCreatureModel(b, creature.model, bones);
      if(creature.otherModel.has_value())
        addCreatureModel(
          b, *creature.otherModel, std::max(engine::objects::getCreatureBones(*creature.otherModel), std::size_t{1}));
      return b;
    };
    {
      auto& w = build(level(creature.bones));
      EXPECT_NO_THROW(for(int tick = 0; tick < 8; ++tick) w.gameTick(false));
      world.reset();
    }
    expectRefused(load(level(creature.bones - 1)),
      "the model of " + engine::EnumUtil<QX1ItemId>::nameOf(creature.model) + " (item 1 of type " +
        std::to_string(itemType(creature.type)) + ") has " + std::to_string(creature.bones - 1) +
        " bones; the creature needs at least " + std::to_string(creature.bones));
  }
}

TEST_F(RefusedLevelTest, ACreatureWhoseOtherModelOrHatchedCreatureTheLevelCannotPlayIsADataErrorNamingTheFile)
{
  struct Case
  {
    const char* name;
    QX1ItemId type;
    uint16_t flags;
    // the models besides the player's
    std::vector<std::pair<QX1ItemId, std::size_t>> models;
    std::string message;
  };
  // a crocodile needs bones up to 9 in both forms, a rat up to 3; a centaur up to 13; the egg's selector 2 (bits 9
  // to 13 of its activation word) hatches a centaur
  const std::vector<Case> cases{
    {"skateboard kid without its board", QX1ItemId::SkateboardKid, 0x3E00, {{QX1ItemId::SkateboardKid, 8}},
      "the level has no model for the item's skateboard, type 29 Skateboard (item 1 of type 30 SkateboardKid)"},
    {"crocodile whose water form lacks bones", QX1ItemId::CrocodileOnLand, 0x3E00,
      {{QX1ItemId::CrocodileOnLand, 10}, {QX1ItemId::CrocodileInWater, 9}},
      "the model of CrocodileInWater (item 1 of type 10) has 9 bones; the creature needs at least 10"},
    {"egg hatching a centaur that lacks bones", QX1ItemId::MutantEggSmall, 2u << 9u,
      {{QX1ItemId::MutantEggSmall, 2}, {QX1ItemId::CentaurMutant, 13}},
      "the model of CentaurMutant (item 1 of type 163) has 13 bones; the creature needs at least 14"},
    {"statue of a centaur that lacks bones", QX1ItemId::CentaurStatue, 0,
      {{QX1ItemId::CentaurStatue, 2}, {QX1ItemId::CentaurMutant, 1}},
      "the model of CentaurMutant (item 1 of type 161) has 1 bones; the creature needs at least 14"},
  };
  standIn->factory.realObjects = true;
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    auto b = creatureLevel(c.type, c.flags);
    for(const auto& [type, bones] : c.models)
      addCreatureModel(b, type, bones);
    expectRefused(load(b), c.message);
  }

  // a savegame brings the objects, which are the level's creatures all the same
  auto b = creatureLevel(QX1ItemId::SkateboardKid);
  addCreatureModel(b, QX1ItemId::SkateboardKid, 8);
  expectRefused(load(b),
    "the level has no model for the item's skateboard, type 29 Skateboard (item 1 of type 30 SkateboardKid)", true);
}

TEST_F(WorldTest, AnItemWhoseModelTheLevelLacksIsADataErrorNamingTheFileTheItemAndItsType)
{
  struct Case
  {
    uint16_t type;
    const char* message;
  };
  // the player, and a door (a model object of its own class) after an item the level has a model for
  const Case cases[] = {
    {0, "cannot be played: the level has no model for the player character"},
    {57, "cannot be played: the level has no model for the item's type (item 1 of type 57 Door1)"},
  };
  standIn->factory.realObjects = true;
  for(const auto& c : cases)
  {
    auto builder = kitLevel(false);
    (void)builder.addSimpleModel(72, 1);
    (void)builder.addItem(72, 0, 2, 2);
    (void)builder.addItem(c.type, 0, 1, 1);
    auto level = load(builder);
    const auto file = core::quoted(level->m_filename);
    testsupport::LogCapture log;
    try
    {
      build(std::move(level));
      ADD_FAILURE() << c.type << ": built";
    }
    catch(const engine::objects::MissingModel& e)
    {
      EXPECT_EQ(std::string{e.what()}, "The level file " + file + " " + c.message);
    }
    EXPECT_TRUE(standIn->liveWorlds.empty());
  }
}

TEST_F(WorldTest, TheEnginesFontGoesWithTheWorldWhoseSpritesItDraws)
{
  build(kitLevel(false));
  const auto* font = standIn->qxFont.get();
  ASSERT_NE(font, nullptr);
  // a world that gave the engine a newer font leaves that one alone when it goes
  auto first = std::move(world);
  build(kitLevel(false));
  const auto* newer = standIn->qxFont.get();
  ASSERT_NE(newer, nullptr);
  first.reset();
  EXPECT_EQ(standIn->qxFont.get(), newer);
  world.reset();
  EXPECT_EQ(standIn->qxFont, nullptr);
}

TEST_F(WorldTest, SwappingTwiceRestoresRoomsAndSounds)
{
  auto& w = build(kitLevel(true));
  auto& rooms = w.getRooms();
  const auto nodes = std::pair{rooms[0].node, rooms[1].node};
  rooms[1].node->setVisible(false);

  // per sound source (flags 0x40, 0x80, 0xC0, 0): playing in the normal and in the swapped state
  const auto playing = [&w]
  {
    std::vector<bool> result;
    for(const auto& effect : w.getStaticSoundEffects())
    {
      const auto voice = effect.voice.lock();
      result.push_back(voice != nullptr && !voice->isPaused() && voice->isLooping());
    }
    return result;
  };
  EXPECT_EQ(playing(), (std::vector<bool>{false, true, true, false}));
  // frames pass between the swaps: the device takes the paused voices' sources away
  const auto frames = [&w]
  {
    for(int i = 0; i < 3; ++i)
      w.getAudioEngine().getSoundEngine()->update();
  };
  frames();

  w.swapAllRooms();
  frames();
  EXPECT_TRUE(w.roomsAreSwapped());
  EXPECT_EQ(rooms[0].physicalId, 1u);
  EXPECT_EQ(rooms[0].node, nodes.second);
  EXPECT_TRUE(rooms[0].node->isVisible());
  EXPECT_FALSE(rooms[1].node->isVisible());
  EXPECT_EQ(rooms[0].alternateRoom, &rooms[1]);
  EXPECT_EQ(rooms[1].alternateRoom, nullptr);
  EXPECT_EQ(rooms[0].sectors[12].floorHeight.get(), -256);
  EXPECT_EQ(playing(), (std::vector<bool>{true, false, true, false}));

  w.swapAllRooms();
  frames();
  EXPECT_FALSE(w.roomsAreSwapped());
  EXPECT_EQ(rooms[0].physicalId, 0u);
  EXPECT_EQ(rooms[0].node, nodes.first);
  EXPECT_TRUE(rooms[0].node->isVisible());
  EXPECT_FALSE(rooms[1].node->isVisible());
  EXPECT_EQ(rooms[0].sectors[12].floorHeight.get(), 0);
  EXPECT_EQ(playing(), (std::vector<bool>{false, true, true, false}));
}

TEST_F(WorldTest, EffectTimelines)
{
  auto& w = build(kitLevel(false));
  testsupport::LogCapture log;

  struct Case
  {
    std::size_t effect;
    // tick -> sounds
    std::map<int, std::vector<std::string>> sounds;
    // ticks until the effect ended
    int duration;
  };
  const Case cases[] = {
    {5,
      {{0, {"Explosion"}}, {3, {"Boulder"}}, {20, {"BigFloorImpact"}}, {35, {"Explosion"}}, {50, {"BigFloorImpact"}},
        {70, {"BigFloorImpact"}}},
      105},
    {8, {{4, {"Clank"}}}, 5},
    {15, {{0, {"SecretFound"}}, {54, {"VeskFallIntoWater"}}}, 55},
    {7, {{0, {"GlassyFlow"}}}, 1},
    {11, {{0, {"LowPitchedSettling"}}}, 1},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.effect);
    w.setActiveEffect(c.effect);
    takeSounds(log);
    std::map<int, std::vector<std::string>> heard;
    int tick = 0;
    for(; w.getActiveEffect().has_value() && tick < 1000; ++tick)
    {
      // the level's sound data (none) anew: a missing effect is warned of once per init, and every tick is heard
      w.getAudioEngine().init({}, {});
      runActiveEffect(w);
      if(auto sounds = takeSounds(log); !sounds.empty())
        heard[tick] = std::move(sounds);
    }
    EXPECT_EQ(heard, c.sounds);
    EXPECT_EQ(tick, c.duration);
  }
  EXPECT_EQ(w.getCameraController().getShakeAmplitude().get(), -75);

  // the flicker swaps five times, so unswapped rooms end swapped
  w.setActiveEffect(16);
  int ticks = 0;
  for(; w.getActiveEffect().has_value(); ++ticks)
    runActiveEffect(w);
  EXPECT_EQ(ticks, 127);
  const auto info = log.messages(Severity::info);
  EXPECT_EQ(std::count(info.begin(), info.end(), "Swapping rooms"), 5);
  EXPECT_TRUE(w.roomsAreSwapped());

  // an active effect that acts on an object has none: ignored, reported once
  log.clear();
  w.setActiveEffect(0);
  runActiveEffect(w);
  runActiveEffect(w);
  EXPECT_EQ(log.messages(Severity::warning),
    std::vector<std::string>{"Global effect 0 needs an object and is ignored without one"});
  EXPECT_EQ(w.getActiveEffect(), 0u);

  log.clear();
  w.runEffect(17, nullptr);
  EXPECT_EQ(log.messages(Severity::warning), std::vector<std::string>{"Unhandled effect: 17"});
  w.runEffect(4, nullptr);
  EXPECT_TRUE(w.levelFinished());
}

TEST_F(WorldTest, CutsceneFramesShowEverything)
{
  auto level = kitLevel(false);
  const auto actor = level.addItem(77, 0, 2, 3);
  auto& w = build(level);
  // without a player the camera starts where the cutscene actor stands
  EXPECT_EQ(w.getCameraController().getEye().position,
    w.getObjectManager().getObject(static_cast<uint16_t>(actor))->m_state.location.position);

  // the camera's portal trace then decides which rooms are drawn
  auto& rooms = w.getRooms();
  rooms[0].node->setVisible(false);
  const auto node = w.getObjectManager().getObject(static_cast<uint16_t>(actor))->getNode();
  node->setVisible(false);
  w.renderCutscene();
  EXPECT_TRUE(rooms[0].node->isVisible());
  EXPECT_TRUE(node->isVisible());
  EXPECT_EQ(standIn->renderedRooms, std::vector<std::size_t>{2});
}

TEST_F(WorldTest, ItemTitlesByLocale)
{
  using engine::QX1ItemId;
  World::ItemTitles titles{{"de_DE", {{QX1ItemId::Key1, "Schlüssel"}}},
    {"en_GB", {{QX1ItemId::Key1, "Key"}, {QX1ItemId::Puzzle1, "Puzzle"}}}};
  standIn->locale = "de_DE.UTF-8";
  auto& w = build(kitLevel(false), Generation::Qx1, false, titles);
  EXPECT_EQ(w.getItemTitle(QX1ItemId::Key1), "Schlüssel");
  EXPECT_EQ(w.getItemTitle(QX1ItemId::Puzzle1), "Puzzle");
  EXPECT_EQ(w.getItemTitle(QX1ItemId::Key2), std::nullopt);
  standIn->locale = "fr_FR";
  EXPECT_EQ(w.getItemTitle(QX1ItemId::Key1), "Key");
}

TEST_F(WorldTest, PickupNotificationsMergeWithinATick)
{
  auto& w = build(kitLevel(false));
  const auto& sprites = w.getWorldGeometry().getSprites();
  ASSERT_GE(sprites.size(), 2u);
  w.addPickupWidget(sprites[0], 1);
  w.addPickupWidget(sprites[0], 2);
  w.addPickupWidget(sprites[1], 1);
  ASSERT_EQ(w.getPickupWidgets().size(), 2u);
  EXPECT_EQ(w.getPickupWidgets()[0].count, 2u);
  w.update(false);
  w.addPickupWidget(sprites[0], 3);
  EXPECT_EQ(w.getPickupWidgets().size(), 3u);
  for(int tick = 0; tick < 75; ++tick)
    w.update(false);
  EXPECT_EQ(w.getPickupWidgets().size(), 1u);
  w.update(false);
  EXPECT_TRUE(w.getPickupWidgets().empty());
}

// Draws nothing: the batch is only collected.
class CollectingMaterial final : public ui::BatchMaterial
{
public:
  [[nodiscard]] const gl::Program& getProgram() const override
  {
    throw std::logic_error{"not drawn"};
  }
  [[nodiscard]] gl::RenderState getRenderState() const override
  {
    throw std::logic_error{"not drawn"};
  }
  void bindParameters(const glm::ivec2& /*viewport*/) const override
  {
  }
};

TEST_F(WorldTest, PickupNotificationsLineUpFromTheRight)
{
  auto& w = build(kitLevel(false));
  const auto& sprites = w.getWorldGeometry().getSprites();
  w.addPickupWidget(sprites[0], 2);
  w.addPickupWidget(sprites[1], 1);
  ui::Ui batch{gsl_lite::make_shared<CollectingMaterial>(), ui::Palette{}, {320, 200}};
  w.drawPickupWidgets(batch);
  // a sprite, the count's background and its glyph, then the second sprite
  const auto& vertices = batch.getVertices();
  ASSERT_EQ(vertices.size(), 16u);
  EXPECT_LT(vertices[12].position.x, vertices[0].position.x);
  EXPECT_LT(vertices[0].position.x, 320.0f);
}

TEST_F(WorldTest, CameraShakeNearAPosition)
{
  auto& w = build(kitLevel(false));
  // the render camera sits at the origin
  struct Case
  {
    int32_t x;
    int32_t z;
    int32_t amplitude;
  };
  for(const auto& c : {Case{0, 0, 100}, Case{8192, 0, 75}, Case{16384, 0, 0}, Case{0, -16384, 0}, Case{16385, 0, 7}})
  {
    w.getCameraController().setShakeAmplitude(core::Length{7});
    w.shakeCameraNear({core::Length{c.x}, core::Length{0}, core::Length{c.z}});
    EXPECT_EQ(w.getCameraController().getShakeAmplitude().get(), c.amplitude) << c.x << " " << c.z;
  }
}

TEST_F(WorldTest, TriggerCommands)
{
  auto& w = build(kitLevel(false));
  using engine::floordata::FloorDataValue;
  constexpr FloorDataValue Last = 0x8000;
  const auto header = [](TriggerType type, bool last = true)
  { return static_cast<FloorDataValue>(4u | (static_cast<unsigned>(type) << 8) | (last ? Last : 0)); };
  const auto run = [&w](std::vector<FloorDataValue> words, bool heavy = false)
  { w.handleCommandSequence(words.data(), heavy); };
  const auto full = triggerSetup();

  // a complete flip map swaps once; the same trigger again leaves the rooms swapped
  run({header(TriggerType::Trigger), full, static_cast<FloorDataValue>(command(Opcode::FlipMap, 2) | Last)});
  EXPECT_TRUE(w.roomsAreSwapped());
  run({header(TriggerType::Trigger), full, static_cast<FloorDataValue>(command(Opcode::FlipMap, 2) | Last)});
  EXPECT_TRUE(w.roomsAreSwapped());
  // FlipOff of a complete map swaps back, FlipOn of an incomplete one does nothing
  run({header(TriggerType::Trigger), full, static_cast<FloorDataValue>(command(Opcode::FlipOff, 2) | Last)});
  EXPECT_FALSE(w.roomsAreSwapped());
  run({header(TriggerType::Trigger), full, static_cast<FloorDataValue>(command(Opcode::FlipOn, 3) | Last)});
  EXPECT_FALSE(w.roomsAreSwapped());
  // a flip map number past the maps is ignored by FlipOn and FlipOff
  run({header(TriggerType::Trigger), full, static_cast<FloorDataValue>(command(Opcode::FlipOn, 12) | Last)});
  EXPECT_FALSE(w.roomsAreSwapped());

  // a flip effect starts only with a swap
  run({header(TriggerType::Trigger), full, static_cast<FloorDataValue>(command(Opcode::FlipEffect, 5) | Last)});
  EXPECT_FALSE(w.getActiveEffect().has_value());
  run({header(TriggerType::Trigger), full, command(Opcode::FlipEffect, 5),
    static_cast<FloorDataValue>(command(Opcode::FlipMap, 4) | Last)});
  EXPECT_EQ(w.getActiveEffect(), 5u);
  EXPECT_EQ(w.getEffectTimer().get(), 0);

  // a secret counts once and plays the secret track once
  for(int i = 0; i < 2; ++i)
    run({header(TriggerType::Trigger), full, static_cast<FloorDataValue>(command(Opcode::Secret, 3) | Last)});
  EXPECT_TRUE(w.getSecretsFound().test(3));
  EXPECT_EQ(player->secrets, 1u);
  EXPECT_EQ(std::count(standIn->soundtracks.asked.begin(), standIn->soundtracks.asked.end(), engine::QX1TrackId::Secret),
    1);
  EXPECT_THROW(
    run({header(TriggerType::Trigger), full, static_cast<FloorDataValue>(command(Opcode::Secret, 16) | Last)}),
    std::out_of_range);

  // heavy objects run Heavy triggers only, players never do; Dummy never runs
  const auto endLevel = static_cast<FloorDataValue>(command(Opcode::EndLevel, 0) | Last);
  run({header(TriggerType::Trigger), full, endLevel}, true);
  run({header(TriggerType::Heavy), full, endLevel}, false);
  run({header(TriggerType::Dummy), full, endLevel}, false);
  // a death chunk before the trigger (the heavy object does not burn)
  run({5, header(TriggerType::Trigger), full, endLevel}, true);
  EXPECT_FALSE(w.levelFinished());
  run({5, header(TriggerType::Heavy), full, endLevel}, true);
  EXPECT_TRUE(w.levelFinished());
}

TEST_F(WorldTest, TriggersOnObjects)
{
  auto level = kitLevel(false);
  const auto vesk = level.addItem(0, 0, 2, 2);
  const auto door = level.addItem(7, 0, 3, 3);
  const auto lever = level.addItem(7, 0, 1, 3);
  auto& w = build(level);
  auto& player = *w.getObjectManager().getObject(static_cast<uint16_t>(vesk));
  auto& doorObject = dynamic_cast<KitObject&>(*w.getObjectManager().getObject(static_cast<uint16_t>(door)));
  auto& leverObject = dynamic_cast<KitObject&>(*w.getObjectManager().getObject(static_cast<uint16_t>(lever)));
  ASSERT_EQ(&player, &w.getObjectManager().getVesk());
  ASSERT_EQ(player.m_state.location.position.y, player.m_state.floor);

  using engine::floordata::FloorDataValue;
  constexpr FloorDataValue Last = 0x8000;
  const auto header = [](TriggerType type)
  { return static_cast<FloorDataValue>(4u | (static_cast<unsigned>(type) << 8) | Last); };
  const auto activate = static_cast<FloorDataValue>(command(Opcode::Activate, static_cast<uint16_t>(door)) | Last);
  const auto leverWord = command(Opcode::Activate, static_cast<uint16_t>(lever));
  const auto run = [&w](std::vector<FloorDataValue> words) { w.handleCommandSequence(words.data(), false); };
  const auto bits = [&doorObject] { return doorObject.m_state.activationState.activationSet.to_ulong(); };
  const auto reset = [&doorObject](unsigned long set)
  {
    doorObject.m_state.activationState = {};
    doorObject.m_state.activationState.activationSet = engine::floordata::ActivationState::ActivationSet{set};
    doorObject.deactivate();
  };

  // a pad does nothing while the player is in the air above it
  reset(0);
  player.m_state.location.position.y -= core::Length{100};
  run({header(TriggerType::Pad), triggerSetup(), activate});
  EXPECT_EQ(bits(), 0u);
  player.m_state.location.position.y += core::Length{100};
  run({header(TriggerType::Pad), triggerSetup(2), activate});
  EXPECT_EQ(bits(), 31u);
  EXPECT_TRUE(doorObject.isActive);
  EXPECT_EQ(doorObject.m_state.triggerState, engine::objects::TriggerState::Active);
  EXPECT_EQ(doorObject.m_state.timer.get(), 60);

  // AntiPad 00011 on 00111 leaves 00100
  reset(0b00111);
  run({header(TriggerType::AntiPad), triggerSetup(0, false, 0b00011), activate});
  EXPECT_EQ(bits(), 0b00100u);
  EXPECT_FALSE(doorObject.isActive);

  // two switch triggers: the first completes and activates, the second toggles the bits off again; the switch is
  // asked with the trigger's timeout
  reset(0);
  run({header(TriggerType::Switch), triggerSetup(1), leverWord, activate});
  EXPECT_EQ(bits(), 31u);
  EXPECT_TRUE(doorObject.isActive);
  run({header(TriggerType::Switch), triggerSetup(1), leverWord, activate});
  EXPECT_EQ(bits(), 0u);
  EXPECT_EQ(leverObject.switchTimeouts, (std::vector<int32_t>{1, 1}));
  leverObject.switchFires = false;
  run({header(TriggerType::Switch), triggerSetup(1), leverWord, activate});
  EXPECT_EQ(bits(), 0u);

  // a one-shot completion locks the bits and the timer
  reset(0);
  run({header(TriggerType::Trigger), triggerSetup(3, true), activate});
  EXPECT_TRUE(doorObject.m_state.activationState.oneshot);
  run({header(TriggerType::Switch), triggerSetup(9), leverWord, activate});
  run({header(TriggerType::Trigger), triggerSetup(9, false, 0b00001), activate});
  EXPECT_EQ(bits(), 31u);
  EXPECT_EQ(doorObject.m_state.timer.get(), 90);

  // a fixed camera looks at the target
  w.getCameraController().setMode(engine::CameraMode::Fixed);
  run({header(TriggerType::Trigger), triggerSetup(),
    static_cast<FloorDataValue>(command(Opcode::LookAt, static_cast<uint16_t>(door)) | Last)});
  EXPECT_EQ(w.getCameraController().getLookAtObject().get(), &doorObject);

  // a switch trigger naming no object breaks the level's contract
  EXPECT_ANY_THROW(run({header(TriggerType::Switch), triggerSetup(), command(Opcode::Activate, 999), activate}));
}

TEST(FlipMapCommand, SetsOrTogglesAndLocks)
{
  using engine::floordata::ActivationState;
  using engine::floordata::TriggerType;
  const auto state = [](unsigned long bits, bool oneshot = false)
  {
    ActivationState s;
    s.activationSet = ActivationState::ActivationSet{bits};
    s.oneshot = oneshot;
    return s;
  };
  struct Case
  {
    const char* name;
    ActivationState flip;
    ActivationState trigger;
    TriggerType type;
    bool swapped;
    bool swap;
    unsigned long bitsAfter;
    bool oneshotAfter;
  };
  const Case cases[] = {
    {"completes", state(0b00111), state(0b11000), TriggerType::Trigger, false, true, 31, false},
    {"complete while swapped", state(31), state(31), TriggerType::Trigger, true, false, 31, false},
    {"incomplete while swapped", state(0), state(0b00011), TriggerType::Pad, true, true, 3, false},
    {"switch toggles off", state(31), state(31), TriggerType::Switch, true, true, 0, false},
    {"antipad sets", state(0b00100), state(0b00011), TriggerType::AntiPad, false, false, 7, false},
    {"oneshot locks", state(0b01111), state(0b10000, true), TriggerType::Trigger, false, true, 31, true},
    {"locked", state(0b00001, true), state(31), TriggerType::Trigger, false, false, 1, true},
  };
  for(const auto& c : cases)
  {
    auto flip = c.flip;
    EXPECT_EQ(engine::world::applyFlipMapCommand(flip, c.trigger, c.type, c.swapped), c.swap) << c.name;
    EXPECT_EQ(flip.activationSet.to_ulong(), c.bitsAfter) << c.name;
    EXPECT_EQ(flip.oneshot, c.oneshotAfter) << c.name;
  }
}

TEST(ObjectActivation, SetsClearsTogglesAndLocks)
{
  using engine::floordata::ActivationState;
  using engine::floordata::TriggerType;
  const auto trigger = [](unsigned long bits, int32_t timeout, bool oneshot = false)
  {
    ActivationState s;
    s.activationSet = ActivationState::ActivationSet{bits};
    s.timeout = core::Frame{timeout};
    s.oneshot = oneshot;
    return s;
  };

  testsupport::LogCapture log;
  ActivationState object;
  object.activationSet = ActivationState::ActivationSet{0b00111};
  core::Frame timer{0};
  // AntiPad 00011 on 00111 leaves 00100
  EXPECT_FALSE(engine::world::applyActivation(object, timer, trigger(0b00011, 60), TriggerType::AntiPad, "#1 Door"));
  EXPECT_EQ(object.activationSet.to_ulong(), 0b00100u);
  EXPECT_EQ(timer.get(), 60);
  EXPECT_EQ(log.messages(Severity::trace), std::vector<std::string>{"Object #1 Door activation changed to 00100"});

  // two switch triggers with the same bits: the first completes, the second toggles them off again
  object.activationSet.reset();
  EXPECT_TRUE(engine::world::applyActivation(object, timer, trigger(31, 1), TriggerType::Switch, "#1 Door"));
  EXPECT_FALSE(engine::world::applyActivation(object, timer, trigger(31, 1), TriggerType::Switch, "#1 Door"));
  EXPECT_TRUE(object.activationSet.none());

  // a one-shot completion locks bits and timer for good
  EXPECT_TRUE(engine::world::applyActivation(object, timer, trigger(31, 30, true), TriggerType::Trigger, "#1 Door"));
  EXPECT_TRUE(object.oneshot);
  EXPECT_FALSE(engine::world::applyActivation(object, timer, trigger(31, 90), TriggerType::Switch, "#1 Door"));
  EXPECT_EQ(object.activationSet.to_ulong(), 31u);
  EXPECT_EQ(timer.get(), 30);
}

namespace
{
constexpr uint16_t AlternativeVeskType = 5;
constexpr std::size_t HeadPart = 14;

// A room with the armed player (fifteen bones) and, unless left out, the alternative player model: fifteen bones of
// a mesh of its own.
LevelBuilder alternativeVeskLevel(bool withAlternative)
{
  LevelBuilder b;
  const auto room = b.addRoom(0, 0, 5, 5);
  (void)b.addBox(room, 1, 1, 3, 3);
  b.addCamera({{2048, -512, 2048}, 0, 0});
  addArmedPlayerModel(b);
  if(withAlternative)
    b.addSimpleModel(AlternativeVeskType, ArmedPlayerBones);
  b.addItem(0, room, 2, 2);
  return b;
}

// The model of the type whose mesh each of the player's mesh parts shows: 0 the player's own, 5 the alternative.
std::vector<uint16_t> meshOwners(const World& world)
{
  const auto* normal = world.findAnimatedModelForType(core::TypeId{uint16_t{0}});
  const auto* alternative = world.findAnimatedModelForType(core::TypeId{AlternativeVeskType});
  std::vector<uint16_t> owners;
  const auto& skeleton = world.findVesk()->getSkeleton();
  for(std::size_t i = 0; i < skeleton->getBoneCount(); ++i)
  {
    const auto& mesh = skeleton->getMeshPart(i).mesh;
    owners.emplace_back(alternative != nullptr && mesh == alternative->bones[i].mesh ? AlternativeVeskType
                        : mesh == normal->bones[i].mesh                              ? 0
                                                                                     : 0xFFFF);
  }
  return owners;
}

std::vector<uint16_t> ownersWithHeadOf(uint16_t body, uint16_t head)
{
  std::vector<uint16_t> owners(ArmedPlayerBones, body);
  owners[HeadPart] = head;
  return owners;
}
} // namespace

TEST_F(WorldTest, TheAlternativePlayerModelLendsThePlayerItsMeshesWithOrWithoutTheHead)
{
  standIn->factory.realObjects = true;
  const auto newWorld = [this](const LevelBuilder& level, bool fromSave)
  {
    return std::make_unique<World>(*standIn, load(level), "Test", std::nullopt, true, World::ItemTitles{}, player,
      std::make_shared<engine::Player>(), fromSave, nullptr, "levels/test.phd");
  };
  player = std::make_shared<engine::Player>();
  const auto level = alternativeVeskLevel(true);

  // a level that asks for the alternative model shows it with the player's own head
  auto built = newWorld(level, false);
  EXPECT_EQ(meshOwners(*built), ownersWithHeadOf(AlternativeVeskType, 0));
  // the whole body, head included, as the tyrannosaur's kill shows it
  built->useAlternativeVesk(true);
  EXPECT_EQ(meshOwners(*built), ownersWithHeadOf(AlternativeVeskType, AlternativeVeskType));

  // built for a savegame, the world has no player yet; the savegame brings the meshes back
  built->save(std::optional<std::size_t>{5});
  built.reset();
  auto loaded = newWorld(level, true);
  EXPECT_EQ(loaded->findVesk(), nullptr);
  loaded->load(std::optional<std::size_t>{5});
  EXPECT_EQ(meshOwners(*loaded), ownersWithHeadOf(AlternativeVeskType, AlternativeVeskType));
  loaded.reset();

  // a level without the alternative model keeps the player's meshes and says so
  testsupport::LogCapture log;
  auto without = newWorld(alternativeVeskLevel(false), false);
  EXPECT_EQ(meshOwners(*without), ownersWithHeadOf(0, 0));
  EXPECT_TRUE(log.contains("has no alternative player model; the player keeps its meshes"));
  log.clear();
  without->useAlternativeVesk(true);
  EXPECT_EQ(meshOwners(*without), ownersWithHeadOf(0, 0));
  EXPECT_TRUE(log.contains("has no alternative player model"));
}
} // namespace worldtest
