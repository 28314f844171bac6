/*
 * Checks that worlds built with LevelBuilder load back through the level loader with the rooms,
 * boxes, floor data, models, sounds and textures they were built with. smallWorld and fullWorld
 * describe two worlds. Each test builds one of them for a generation and loads it either from
 * bytes in memory (loadLevel) or from a written file (saveAndLoadLevel). It then compares the
 * loaded records with values traced from the builder calls. The parameterized suite runs fullWorld
 * through every generation, another test feeds the loaded records into the engine's room and
 * height queries, and the last two check floor-data words and the builder's refusals.
 */
#include "engine/world/box.h"
#include "engine/world/heightqueries.h"
#include "engine/world/location.h"
#include "engine/world/room.h"
#include "loader/file/level/level.h"
#include "support/tempdir.h"
#include "support/testworld/levelbuilder.h"

#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{
using namespace testsupport::testworld;
namespace levelfile = testsupport::levelfile;
using loader::file::level::Level;

// Type ids of the one-bone model and the sprite item; the loaded level's tables are looked up by
// these ids.
constexpr uint16_t PlayerType = 0;
constexpr uint16_t SpriteItemType = 150;

// The world of the kit's promise: a 5 x 5-sector room with two boxes, a
// one-bone model and a sprite item.
LevelBuilder smallWorld()
{
  LevelBuilder b;
  // A 5 x 5 room at the origin whose outer ring is wall, which leaves sectors 1..3 open in each
  // direction.
  const auto room = b.addRoom(0, 0, 5, 5);
  // Box 0 covers open column x = 1 (rows 1..3) and box 1 covers columns 2..3, so together they
  // cover the open 3 x 3 square.
  const auto left = b.addBox(room, 1, 1, 1, 3);
  const auto right = b.addBox(room, 2, 1, 3, 3);
  // Links the boxes both ways, so each box lists the other in the loaded overlap table.
  b.overlap(left, right);
  b.addSimpleModel(PlayerType, 1);
  b.addSpriteSequence(SpriteItemType);
  // Items are placed by sector: the sprite item in column 3 loads at x = 3 * 1024 + 512, the
  // middle of that sector.
  b.addItem(PlayerType, room, 1, 2);
  b.addItem(SpriteItemType, room, 3, 2);
  return b;
}

TEST(LevelBuilderTest, SmallWorldLoadsFromAFirstGenerationFile)
{
  // Built for the first generation and loaded through a file on disk.
  const auto level = saveAndLoadLevel(testsupport::freshTempDir("testworld"), smallWorld().build(Generation::Qx1),
    Generation::Qx1);
  // The animated-texture table holds only its count word, which is zero.
  EXPECT_EQ(level->m_animatedTextures, (std::vector<uint16_t>{0})) << "no sequences";

  EXPECT_EQ(level->m_gameVersion, loader::file::level::Game::QX1);
  ASSERT_EQ(level->m_rooms.size(), 1u);
  const auto& room = level->m_rooms[0];
  ASSERT_EQ(room.sectors.size(), 25u);
  // sector (dx, dz) is at dz + 5 dx
  EXPECT_EQ(room.sectors[0].floorHeight, core::Length{-32512}) << "the border is wall";
  // Sector (1, 2) has index 1 * 5 + 2 = 7; it is open, lies in box 0 and has the default floor 0
  // and ceiling -2048.
  EXPECT_EQ(room.sectors[1 * 5 + 2].floorHeight, core::Length{0});
  EXPECT_EQ(room.sectors[1 * 5 + 2].ceilingHeight, core::Length{-2048});
  EXPECT_EQ(room.sectors[1 * 5 + 2].boxIndex, 0);
  // Sector (3, 3) has index 3 * 5 + 3 = 18 and lies in box 1.
  EXPECT_EQ(room.sectors[3 * 5 + 3].boxIndex, 1);
  // floor and ceiling of each of the 3 x 3 open sectors, and a wall on each of the 12 sides of that square that
  // face the ring of wall sectors
  EXPECT_EQ(room.rectangles.size(), 2u * 9u + 12u) << "floor, ceiling and walls";
  EXPECT_EQ(room.rectangles.at(0).textureIndex, FloorTexture);
  EXPECT_EQ(room.rectangles.at(1).textureIndex, CeilingTexture);
  EXPECT_EQ(room.rectangles.at(2).textureIndex, WallTexture) << "sector (1, 1) borders the wall at (0, 1)";

  ASSERT_EQ(level->m_boxes.size(), 2u);
  // Box 1 spans columns 2..3, so xmin = 2 * 1024 = 2048 and xmax = 4 * 1024 - 1 = 4095; the first
  // generation stores the last unit inside the box.
  EXPECT_EQ(level->m_boxes[1].xmin, core::Length{2048});
  EXPECT_EQ(level->m_boxes[1].xmax, core::Length{4095});
  // Box 0 lists box 1 and box 1 lists box 0; each single entry carries the 0x8000 end bit.
  EXPECT_EQ(level->m_overlaps, (std::vector<uint16_t>{0x8001, 0x8000}));
  EXPECT_EQ(level->m_baseZones.flyZone.size(), 2u);

  ASSERT_EQ(level->m_skeletalModelTypes.size(), 1u);
  // A one-bone simple model loads as one mesh and one animation.
  const auto& model = *level->m_skeletalModelTypes.at(core::TypeId{PlayerType});
  EXPECT_EQ(model.meshCount, 1);
  EXPECT_EQ(level->m_animations.size(), 1u);
  EXPECT_EQ(level->m_meshes.size(), 1u);

  // The item's sequence plus the font's sequence, which the kit adds by itself.
  EXPECT_EQ(level->m_spriteSequences.size(), 2u);
  EXPECT_EQ(level->m_spriteSequences.at(core::TypeId{uint16_t{FontGraphicsType}})->length, -FontGlyphCount);
  // The font's glyphs plus the item's one sprite.
  EXPECT_EQ(level->m_spriteTextures.size(), FontGlyphCount + 1u);
  ASSERT_EQ(level->m_items.size(), 2u);
  // Items keep the order they were added in, so index 1 is the sprite item.
  EXPECT_EQ(level->m_items[1].type, core::TypeId{SpriteItemType});
  EXPECT_EQ(level->m_items[1].position.x, core::Length{3 * 1024 + 512});
}

// Two rooms side by side, a third above the first, a water room as the
// second's alternate, floor data of every kind, a three-bone model with a
// permissive animation graph and a static mesh.
LevelBuilder fullWorld()
{
  LevelBuilder b;
  // Room a is 4 x 3 sectors with the default heights; its open sectors are columns 1..2 of row 1.
  const auto a = b.addRoom(0, 0, 4, 3);
  // Room c starts 2048 further east, so its columns 0..1 lie over a's columns 2..3; its floor is 0
  // and its ceiling -1024.
  const auto c = b.addRoom(2048, 0, 4, 3, 0, -1024);
  // Room up covers the same ground as a from -2048 to -4096, so it sits directly on a's ceiling.
  const auto up = b.addRoom(0, 0, 4, 3, -2048, -4096);
  // Same place and heights as c; it is flooded and serves as c's alternate room.
  const auto alt = b.addRoom(2048, 0, 4, 3, 0, -1024);
  b.room(alt).water = true;
  b.connect(c, a);
  b.stack(a, up);
  // Alternate group 1; the loaded c names room index 3 as its alternate.
  b.setAlternate(c, alt, 1);
  // Sector (1, 1) of a gets a slant, a death chunk and a pad trigger with two commands, in that
  // order.
  b.room(a).sector(1, 1).floorData.floorSlant(1, -2).death().trigger(
    TriggerType::Pad, triggerSetup(5, true), {command(Opcode::Activate, 1), command(Opcode::Secret, 3)});
  // Boxes over the open sectors of a and c; box c's blockable flag and zones show up in the loaded
  // box and zone tables.
  const auto boxA = b.addBox(a, 1, 1, 2, 1);
  const auto boxC = b.addBox(c, 1, 1, 2, 1);
  b.overlap(boxA, boxC);
  b.box(boxC).blockable = true;
  b.box(boxC).zones = {2, 3, 4};

  // Three bones, with two-frame animations in states 1, 2 and 5, and any state reachable from any
  // other.
  b.addSimpleModel(PlayerType, 3, permissiveAnimations({1, 2, 5}, 3, 2));
  // Static mesh id 7 gets its own cube mesh and is placed in c at sector (2, 1).
  b.addStaticMesh(7, b.addMesh(cubeMesh(32)));
  b.room(c).placeStaticMesh(7, 2, 1);
  b.addSpriteSequence(SpriteItemType, 2);
  b.addItem(SpriteItemType, c, 2, 1);

  levelfile::LightData light;
  light.position = {1536, -1024, 1536};
  light.intensity1 = 4096;
  light.fade1 = 2048;
  b.room(a).lights.push_back(light);
  // WAV files with three and two data bytes are 47 and 46 bytes long with the 44-byte header; the
  // second sample's index feeds sound effect 4.
  b.addSample(levelfile::wavFile({128, 200, 128}));
  const auto second = b.addSample(levelfile::wavFile({128, 0}));
  b.addSoundEffect(4, {static_cast<uint16_t>(second), 100, 8, 0, 0, 1 << 2, 0});
  b.addSoundSource({{4096, -512, 1536}, 4, 0x40});

  // This object texture comes after the kit's own, so its index is KitObjectTextureCount; it forms
  // a one-texture animated sequence and textures every face of the alternate room.
  const auto water = b.addObjectTexture(64, 0);
  b.addAnimatedTextures({static_cast<uint16_t>(water), 0});
  b.room(alt).faceTexture = static_cast<uint16_t>(water);
  return b;
}

// One run of the generation test: the generation to build and whether to load through a written
// file or straight from memory.
struct LoadCase
{
  Generation generation;
  bool fromFile;
};

class LevelBuilderGenerationsTest : public ::testing::TestWithParam<LoadCase>
{
};

TEST_P(LevelBuilderGenerationsTest, EveryGenerationLoadsTheSameWorld)
{
  const auto [g, fromFile] = GetParam();
  const auto data = fullWorld().build(g);
  const auto level = fromFile ? saveAndLoadLevel(testsupport::freshTempDir("testworld"), data, g) : loadLevel(data, g);

  // Rooms keep their order of creation: a, c, up, alt.
  ASSERT_EQ(level->m_rooms.size(), 4u);
  const auto& a = level->m_rooms[0];
  const auto& c = level->m_rooms[1];
  EXPECT_EQ(c.position.x, core::Length{2048});
  EXPECT_EQ(level->m_rooms[3].flags & 1u, 1u) << "water";
  EXPECT_EQ(c.alternateRoom, 3);

  // a's border column x = 3 leads into c, c's column x = 0 into a, at the
  // heights of the sector behind
  const auto sectorAt = [](const loader::file::Room& r, int dx, int dz)
  {
    return r.sectors.at(static_cast<std::size_t>(dz + dx * r.sectorCountZ));
  };
  const auto boundary = [&level](const loader::file::Sector& s)
  {
    const auto* fd = &level->m_floorData.at(s.floorDataIndex);
    return std::vector<uint16_t>{fd[0], fd[1]};
  };
  // 0x8001 is the portal chunk with the end bit, as the only chunk; 1 is room c, and c's column 0
  // leads back to room 0.
  EXPECT_EQ(boundary(sectorAt(a, 3, 1)), (std::vector<uint16_t>{0x8001, 1}));
  // The portal sector takes c's ceiling of -1024.
  EXPECT_EQ(sectorAt(a, 3, 1).ceilingHeight, core::Length{-1024});
  EXPECT_EQ(boundary(sectorAt(c, 0, 1)), (std::vector<uint16_t>{0x8001, 0}));
  EXPECT_EQ(sectorAt(c, 0, 1).ceilingHeight, core::Length{-2048});
  ASSERT_EQ(a.portals.size(), 2u);
  EXPECT_EQ(a.portals[0].adjoiningRoom, 1);
  // a's portal to c lies at x = 3 * 1024 = 3072, the west edge of a's border column.
  EXPECT_EQ(a.portals[0].vertices[0].x, core::Length{3072}) << "portal corners are world coordinates";
  EXPECT_EQ(a.portals[1].adjoiningRoom, 2);

  // rooms above and below
  EXPECT_EQ(sectorAt(a, 2, 1).roomIndexAbove, 2);
  // The up room's sector over a links back down to room 0.
  EXPECT_EQ(sectorAt(level->m_rooms[2], 2, 1).roomIndexBelow, 0);
  EXPECT_EQ(sectorAt(a, 3, 1).roomIndexAbove, 255) << "a portal sector is not linked upwards";

  // slant, death and trigger chunks in order, end bits on the last chunk
  // and the last command
  const auto* fd = &level->m_floorData.at(sectorAt(a, 1, 1).floorDataIndex);
  // Slant chunk header, slant word (x = 1 in the low byte, z = -2 as 0xFE in the high byte), death
  // chunk, trigger header with the end bit, setup word and two command words, the last of which
  // has the end bit.
  EXPECT_EQ(std::vector<uint16_t>(fd, fd + 7),
    (std::vector<uint16_t>{2, 0xFE01, 5, 0x8104, 0x3F05, 0x0001, 0x8000 | 0x2803}));

  ASSERT_EQ(level->m_boxes.size(), 2u);
  const auto& boxC = level->m_boxes[1];
  // Box c spans c's columns 1..2, world x 2048 + 1024 = 3072 up to 5120; the first generation
  // stores 5119 and the later ones 5120.
  EXPECT_EQ(boxC.xmin, core::Length{3072});
  EXPECT_EQ(boxC.xmax, core::Length{g == Generation::Qx1 ? 5119 : 5120});
  EXPECT_TRUE(boxC.blockable);
  EXPECT_FALSE(boxC.blocked);
  // Box c's only overlap is box 0, and it carries the end bit.
  EXPECT_EQ(level->m_overlaps.at(boxC.overlapIndex), 0x8000);
  EXPECT_EQ(level->m_baseZones.groundZone2.at(1), 3);
  EXPECT_EQ(level->m_alternateZones.flyZone.at(1), 1);

  ASSERT_EQ(level->m_staticMeshes.size(), 1u);
  EXPECT_EQ(level->m_staticMeshes[0].id, 7u);
  ASSERT_EQ(c.static_meshes.size(), 1u);
  EXPECT_EQ(c.static_meshes[0].meshId, 7u);
  EXPECT_EQ(level->m_meshIndices.at(level->m_staticMeshes[0].mesh), 1u) << "the static mesh's own mesh";

  ASSERT_EQ(level->m_items.size(), 1u);
  // The sprite item stands in room c, index 1.
  EXPECT_EQ(level->m_items[0].room, 1);

  EXPECT_EQ(a.lights.size(), 1u);
  // the kit's object textures and the one added
  EXPECT_EQ(level->m_textureTiles.size(), KitObjectTextureCount + 1u);
  // the first object texture added comes after the kit's own
  EXPECT_EQ(level->m_animatedTextures, (std::vector<uint16_t>{1, 1, KitObjectTextureCount, 0}));
  // The alternate room's faces use the added texture.
  EXPECT_EQ(level->m_rooms[3].rectangles.at(0).textureIndex, KitObjectTextureCount);
  // The length of the sound-effect table depends on the generation: 256 for Qx1, 450 for Qx5 and
  // 370 for the rest.
  ASSERT_EQ(level->m_soundEffects.size(), g == Generation::Qx1 ? 256u : g == Generation::Qx5 ? 450u : 370u);
  // Effect 4 maps to the first properties entry; an effect that was not set holds -1.
  EXPECT_EQ(level->m_soundEffects[4], 0);
  EXPECT_EQ(level->m_soundEffects[3], -1);
  EXPECT_EQ(level->m_soundEffectProperties.size(), 1u);
  // The first WAV takes 44 + 3 = 47 bytes, so the second starts at 47, and the data totals 47 +
  // 46.
  EXPECT_EQ(level->m_sampleIndices, (std::vector<uint32_t>{0, 47}));
  EXPECT_EQ(level->m_sampleData.size(), 47u + 46u);
  ASSERT_EQ(level->m_soundSources.size(), 1u);
  EXPECT_EQ(level->m_soundSources[0].flags, 0x40);
  EXPECT_NE(level->m_spriteSequences.find(core::TypeId{uint16_t{FontGraphicsType}}), level->m_spriteSequences.end());
}

// Every generation loads from a file, and Qx1, Qx4 and Qx5 also load from memory; each name joins
// "Qx", the generation's numeric value and File or Memory.
INSTANTIATE_TEST_SUITE_P(Generations, LevelBuilderGenerationsTest,
  ::testing::Values(LoadCase{Generation::Qx1, false}, LoadCase{Generation::Qx1, true}, LoadCase{Generation::Qx2, true},
    LoadCase{Generation::Qx3, true}, LoadCase{Generation::Qx4, false}, LoadCase{Generation::Qx4, true},
    LoadCase{Generation::Qx5, false}, LoadCase{Generation::Qx5, true}),
  [](const auto& info)
  {
    return "Qx" + std::to_string(static_cast<int>(info.param.generation)) + (info.param.fromFile ? "File" : "Memory");
  });

TEST(LevelBuilderTest, PermissiveGraphReachesEveryStateFromEveryFrame)
{
  // Built for Qx4 and loaded from memory.
  const auto level = loadLevel(fullWorld().build(Generation::Qx4), Generation::Qx4);
  const auto& model = *level->m_skeletalModelTypes.at(core::TypeId{PlayerType});
  ASSERT_EQ(model.meshCount, 3);
  ASSERT_EQ(level->m_animations.size(), 3u);
  // Four words of bone tree for each of the two bones after the root.
  EXPECT_EQ(level->m_boneTrees.size(), 2u * 4u);

  const std::vector<uint16_t> states{1, 2, 5};
  for(std::size_t i = 0; i < 3; ++i)
  {
    // The model's animations are consecutive, in the order of the states given.
    const auto& anim = level->m_animations[model.animationIndex + i];
    EXPECT_EQ(anim.stateId, core::AnimStateId{states[i]});
    // Two frames each, so animation i starts at frame 2 * i.
    EXPECT_EQ(anim.firstFrame, core::Frame{static_cast<int>(2 * i)});
    EXPECT_EQ(anim.lastFrame, anim.firstFrame + core::Frame{1});
    EXPECT_EQ(anim.nextAnimationIndex, model.animationIndex + i) << "loops";
    // Each animation takes 2 keyframes x 2 bytes per word x 16 words (10 header words plus 2 per
    // bone for 3 bones) = 64 bytes.
    EXPECT_EQ(anim.poseDataOffset, model.poseDataOffset + i * 2u * 2u * (10u + 2u * 3u));
    EXPECT_EQ(anim.poseDataSize, 16u);
    std::set<uint16_t> reached;
    for(uint16_t t = 0; t < anim.transitionsCount; ++t)
    {
      // Each transition has one case that spans the whole animation and jumps to the first frame
      // of an animation in the transition's state.
      const auto& transition = level->m_transitions.at(anim.transitionsIndex + t);
      ASSERT_EQ(transition.transitionCaseCount, 1u);
      const auto& c = level->m_transitionCases.at(transition.firstTransitionCase);
      EXPECT_EQ(c.firstFrame, anim.firstFrame);
      EXPECT_EQ(c.lastFrame, anim.lastFrame);
      const auto& target = level->m_animations.at(c.targetAnimationIndex);
      EXPECT_EQ(target.stateId, core::AnimStateId{transition.stateId});
      EXPECT_EQ(c.targetFrame, target.firstFrame);
      reached.insert(transition.stateId);
    }
    // The animation's own state counts as reached, so the set must hold all three states.
    reached.insert(states[i]);
    EXPECT_EQ(reached, (std::set<uint16_t>{1, 2, 5})) << "animation " << i;
  }
  // every keyframe: box, offset, the rotation count and two words per bone
  EXPECT_EQ(level->m_poseFrames.at(model.poseDataOffset / 2 + 9), 3);
}

// An object of the height queries that changes nothing.
struct InertObject
{
  // Leaves the height result as the floor data made it.
  void adjustFloorHeight(const core::GenericVec<core::Length>&, engine::world::HeightResult&) const
  {
  }
};

TEST(LevelBuilderTest, TheWorldsRoomsFollowPortalsAndStackedRooms)
{
  using core::Length;
  const auto level = loadLevel(fullWorld().build(Generation::Qx1), Generation::Qx1);
  // Engine boxes and rooms built from the loaded records; the rooms link their sectors to these
  // boxes and to the floor data.
  const auto boxes = engine::world::buildBoxes(
    level->m_boxes, level->m_overlaps, level->m_baseZones, level->m_alternateZones);
  const auto& floorData = level->m_floorData;
  const auto rooms = engine::world::buildRooms(level->m_rooms, boxes, floorData);

  // Puts a location in a room at (x, y, z), lets resolveSector follow portals and stacked rooms,
  // and returns the index of the room it ends in.
  const auto resolved = [&rooms](std::size_t room, int32_t x, int32_t y, int32_t z)
  {
    engine::Location location{&rooms.at(room), {Length{x}, Length{y}, Length{z}}};
    (void)location.resolveSector();
    return location.room.get() - rooms.data();
  };
  // x 3584 falls in a's column 3 (3072..4096), which is the portal column.
  EXPECT_EQ(resolved(0, 3584, -512, 1536), 1) << "through the border column into the neighbour";
  EXPECT_EQ(resolved(1, 2560, -512, 1536), 0) << "and back";
  // y -3000 lies above a's ceiling at -2048 and inside up's range of -2048..-4096.
  EXPECT_EQ(resolved(0, 2560, -3000, 1536), 2) << "above the ceiling into the room above";
  EXPECT_EQ(resolved(2, 2560, -1000, 1536), 0) << "below the floor into the room below";

  // the death chunk after the slant is what the trigger runner starts from
  const auto* sector = rooms[0].getSectorByIndex(1, 1);
  ASSERT_NE(sector, nullptr);
  const std::map<uint16_t, std::shared_ptr<InertObject>> objects;
  // The point (1536, 0, 1536) lies in sector (1, 1); the object map is empty.
  const auto floor = engine::world::computeFloorHeight(sector, {Length{1536}, Length{0}, Length{1536}}, objects);
  // The slant takes words 0 and 1, so the trigger starts at word 2, the death chunk.
  EXPECT_EQ(floor.trigger, sector->floorData + 2);
  EXPECT_NE(floor.slope, engine::world::SlopeKind::Flat);
  EXPECT_EQ(sector->box, &boxes[0]);
}

TEST(FloorDataTest, EndBitsGoOnTheLastChunkAndTheLastCommandWord)
{
  struct Case
  {
    const char* name;
    FloorData data;
    std::vector<uint16_t> words;
  };
  // The end bit lands on the last chunk header or the last command word: the death chunk after a
  // slant, the camera parameters word after SwitchCamera. ceilingSlant(-1, 2) gives 0x02FF, with
  // -1 as 0xFF in the low byte. raw words get no end bit.
  const std::vector<Case> cases{
    {"portal alone", FloorData{}.portal(3), {0x8001, 3}},
    {"ceiling slant then death", FloorData{}.ceilingSlant(-1, 2).death(), {3, 0x02FF, 0x8005}},
    {"camera word carries the end", FloorData{}.trigger(TriggerType::Switch, triggerSetup(1), {command(Opcode::Activate, 4), command(Opcode::SwitchCamera, 2), cameraParameters(-3, true, 6)}),
      {0x8204, 0x3E01, 0x0004, 0x0402, 0x8000 | 0x07FD}},
    {"raw words untouched", FloorData{}.raw({0x0009, 0x0001}), {0x0009, 0x0001}},
  };
  for(const auto& c : cases)
    EXPECT_EQ(c.data.words(), c.words) << c.name;
}

TEST(LevelBuilderTest, RejectsWorldsItCannotLayOut)
{
  LevelBuilder b;
  // A room two sectors wide is refused; four by four is accepted below.
  EXPECT_THROW(b.addRoom(0, 0, 2, 5), std::invalid_argument);
  EXPECT_THROW(b.addRoom(512, 0, 4, 4), std::invalid_argument) << "room positions are whole sectors";
  EXPECT_THROW(b.addRoom(0, 0, 4, 4, 100), std::invalid_argument) << "heights are quarter sectors";
  const auto a = b.addRoom(0, 0, 4, 4);
  // far starts at 8192 while a ends at 4096, so the two rooms touch nowhere and neither connect
  // nor stack can join them.
  const auto far = b.addRoom(8192, 0, 4, 4);
  EXPECT_THROW(b.connect(a, far), std::invalid_argument);
  EXPECT_THROW(b.stack(a, far), std::invalid_argument);
  // Sector (0, 0) is in a's wall ring.
  EXPECT_THROW(b.addBox(a, 0, 0, 1, 1), std::invalid_argument) << "a box over a wall";
  // A 4 x 4 room has columns 0..3.
  EXPECT_THROW((void)b.room(a).sector(4, 0), std::out_of_range);
  EXPECT_THROW(b.addModel({1, {{5}}, {}}), std::out_of_range) << "a bone of a mesh never added";
}
} // namespace
