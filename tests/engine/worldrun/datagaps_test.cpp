// Levels that lack what one rule needs play: the rule does nothing (or without the missing part) and the world warns
// once, however many ticks meet the gap. What no tick could play is refused at the start, naming the place.
#include "amphibiantesting.h"
#include "core/quoted.h"
#include "engine/objects/crocodile.h"
#include "engine/objects/modelobject.h"
#include "engine/objects/rat.h"
#include "engine/objects/slammingdoors.h"
#include "engine/objects/wolf.h"
#include "support/logcapture.h"
#include "support/tempdir.h"
#include "traptesting.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace worldtest
{
namespace
{
using namespace core::literals;
using levelfile::LevelData;

// The first mesh with normals.
levelfile::MeshData& meshWithNormals(LevelData& data)
{
  const auto mesh = std::ranges::find_if(data.meshes, [](const levelfile::MeshData& m) { return m.normals.size() > 2; });
  if(mesh == data.meshes.end())
    throw std::runtime_error{"the kit level has no mesh with normals"};
  return *mesh;
}

// An animating object (type 74) of one bone in animations 12 and 13 of a standing player's level, each one frame
// long; animation 12 goes on in 13 at its end, whose keyframes lie past the pose data.
LevelData animatingLevelWithUnposableNext()
{
  auto b = trapLevel();
  (void)b.addSimpleModel(74, 1, permissiveAnimations({1, 2}, 1));
  (void)b.addItem(74, 0, 5, 5, 0, ActiveFromStart);
  auto data = b.build(Generation::Qx1);
  const auto first = data.models.back().animationIndex;
  data.animations.at(first).nextAnimation = static_cast<uint16_t>(first + 1);
  data.animations.at(first + 1).poseDataOffset = static_cast<uint32_t>(2 * data.poseFrames.size());
  return data;
}

// The wolf's model with 20 animations: the three death animations from 20 on are missing.
LevelData wolfWithoutDeaths()
{
  return creatureLevel(
    [](LevelBuilder& b)
    {
      std::vector<uint16_t> states;
      for(uint16_t i = 0; i < 20; ++i)
        states.emplace_back(static_cast<uint16_t>(i % 13));
      (void)b.addSimpleModel(WolfType, 7, permissiveAnimations(states, 7, 4));
    },
    WolfType, {{8, 8}})
    .build(Generation::Qx1);
}

// A fourth-generation level whose first mesh has a ninth vertex that no face uses, and no normal for it.
LevelData meshWithAnUnusedVertexWithoutNormal()
{
  auto data = trapLevel().build(Generation::Qx4);
  auto& mesh = meshWithNormals(data);
  EXPECT_EQ(mesh.normals.size(), mesh.vertices.size());
  mesh.vertices.push_back(mesh.vertices.front());
  return data;
}

class DataGapTest : public AmphibianTest
{
public:
  // the cases' steps reach the running world through these
  [[nodiscard]] engine::world::World& running() const
  {
    return *world;
  }
  [[nodiscard]] engine::objects::Object& object(uint16_t id) const
  {
    return *world->getObjectManager().getObject(id);
  }
};

TEST_F(DataGapTest, ALevelThatLacksWhatOneRuleNeedsPlaysWithOneWarning)
{
  struct Case
  {
    const char* name;
    std::function<LevelData()> level;
    Generation generation;
    // before the ticks, on the built world
    std::function<void(DataGapTest&)> prepare;
    int ticks;
    std::function<void(DataGapTest&)> check;
    // the one warning (a part of it); none when empty
    std::string warning;
  };
  using engine::objects::Crocodile;
  using engine::objects::Rat;
  const auto none = [](DataGapTest&) {};
  const std::vector<Case> cases{
    {"crocodile without its water form, at the water's edge",
      []
      {
        return amphibianLevel({0, Hall, 2, 2}, {{CrocodileOnLandType, Pool, 3, 2}},
          {.missingModel = CrocodileInWaterType})
          .build(Generation::Qx1);
      },
      Generation::Qx1, none, 30,
      [](DataGapTest& t)
      {
        const auto& crocodile = dynamic_cast<const Crocodile&>(t.object(1));
        EXPECT_EQ(crocodile.m_state.type.get(), CrocodileOnLandType);
        EXPECT_EQ(crocodile.getSkeleton()->getModel().type.get(), CrocodileOnLandType);
        // the land form's limits: no flying
        EXPECT_EQ(crocodile.m_creatureInfo->pathFinder.m_fly, 0_len);
      },
      "#1 CrocodileOnLand cannot change into CrocodileInWater 11: the level has no model of that type; it keeps its "
      "form"},
    {"rat on land without its water form, in the pool",
      []
      {
        return amphibianLevel({0, Hall, 2, 2}, {{RatOnLandType, Pool, 3, 2}}, {.missingModel = RatInWaterType})
          .build(Generation::Qx1);
      },
      Generation::Qx1, none, 30,
      [](DataGapTest& t)
      {
        const auto& rat = dynamic_cast<const Rat&>(t.object(1));
        EXPECT_EQ(rat.m_state.type.get(), RatOnLandType);
        EXPECT_EQ(rat.getSkeleton()->getModel().type.get(), RatOnLandType);
      },
      "#1 RatOnLand cannot change into RatInWater 17: the level has no model of that type; it keeps its form"},
    {"rat in water without its land form, in the hall",
      []
      {
        return amphibianLevel({0, Hall, 2, 2}, {{RatInWaterType, Hall, 4, 2}}, {.missingModel = RatOnLandType})
          .build(Generation::Qx1);
      },
      Generation::Qx1, none, 30,
      [](DataGapTest& t)
      {
        const auto& rat = dynamic_cast<const Rat&>(t.object(1));
        EXPECT_EQ(rat.m_state.type.get(), RatInWaterType);
        EXPECT_EQ(rat.getSkeleton()->getModel().type.get(), RatInWaterType);
      },
      "#1 RatInWater cannot change into RatOnLand 16: the level has no model of that type; it keeps its form"},
    {"a wolf whose model lacks its death animations, killed", wolfWithoutDeaths, Generation::Qx1,
      [](DataGapTest& t) { t.object(1).m_state.health = core::Health{0}; }, 30,
      [](DataGapTest& t)
      {
        // it does not enter the death state, and stays in the world
        const auto& wolf = t.object(1);
        EXPECT_NE(wolf.m_state.currentAnimState, core::AnimStateId{uint16_t{11}});
        EXPECT_TRUE(wolf.isActive);
      },
      "the model of type 7 has no animation 2"},
    {"one-bone slamming doors shut on the player", []
      {
        auto b = trapLevel(5, 5);
        addStateModel(b, QX1ItemId::SlammingDoors, {0, 1}, 16, 1);
        (void)b.addItem(itemType(QX1ItemId::SlammingDoors), 0, 5, 5, 0, ActiveFromStart);
        return b.build(Generation::Qx1);
      },
      Generation::Qx1,
      [](DataGapTest& t)
      {
        // shut and touching on every tick: the touch bits of a contact set before the doors' update
        auto& doors = dynamic_cast<engine::objects::SlammingDoors&>(t.object(1));
        doors.m_state.currentAnimState = doors.m_state.goalAnimState = core::AnimStateId{uint16_t{1}};
      },
      0,
      [](DataGapTest& t)
      {
        auto& doors = dynamic_cast<engine::objects::SlammingDoors&>(t.object(1));
        auto& vesk = t.running().getObjectManager().getVesk();
        const auto health = vesk.m_state.health;
        const auto particles = t.running().getObjectManager().getParticles().size();
        for(int tick = 0; tick < 2; ++tick)
        {
          doors.m_state.touchBits.set(0);
          doors.update();
        }
        // 400 a crush, and the three splats of the one edge whose bone the model has
        EXPECT_EQ(vesk.m_state.health, health - core::Health{800});
        EXPECT_EQ(t.running().getObjectManager().getParticles().size(), particles + 6);
      },
      "the slamming doors' model (type 42) has 1 bones, no bone 1 for a closing edge's blood"},
    {"an animation no object enters whose keyframes lie past the pose data", animatingLevelWithUnposableNext,
      Generation::Qx1, none, 8,
      [](DataGapTest& t)
      {
        // the object plays its first animation again instead of the one it cannot pose
        const auto& skeleton = *dynamic_cast<const engine::objects::ModelObject&>(t.object(1)).getSkeleton();
        EXPECT_EQ(skeleton.getAnim(), skeleton.getModel().animations);
        EXPECT_EQ(skeleton.getFrame(), skeleton.getModel().animations->firstFrame);
      },
      "do not lie whole in the pose data"},
    {"a fourth-generation mesh with a vertex without a normal that no face uses",
      meshWithAnUnusedVertexWithoutNormal, Generation::Qx4, none, 8,
      [](DataGapTest& t)
      {
        // the player's model (the kit's cube meshes) drawn from the converted meshes
        const auto& vesk = dynamic_cast<const engine::objects::ModelObject&>(t.running().getObjectManager().getVesk());
        EXPECT_FALSE(vesk.getSkeleton()->getModel().bones.empty());
      },
      ""},
  };

  standIn->factory.realObjects = true;
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    testsupport::LogCapture log;
    const auto folder = testsupport::freshTempDir("qe-data-gaps");
    auto& w = build(saveAndLoadLevel(folder, c.level(), c.generation));
    c.prepare(*this);
    for(int tick = 0; tick < c.ticks; ++tick)
      w.gameTick(false);
    c.check(*this);
    const auto warnings = log.messages(boost::log::trivial::warning);
    const auto matching = std::count_if(warnings.begin(), warnings.end(),
      [&c](const std::string& text) { return !c.warning.empty() && text.find(c.warning) != std::string::npos; });
    EXPECT_EQ(matching, c.warning.empty() ? 0 : 1) << ::testing::PrintToString(warnings);
    EXPECT_TRUE(log.messages(boost::log::trivial::error).empty()) << ::testing::PrintToString(
      log.messages(boost::log::trivial::error));
    world.reset();
  }
}

TEST_F(DataGapTest, AFourthGenerationMeshFaceUsingAVertexWithoutANormalIsRefusedNamingTheMeshTheFaceAndTheNormal)
{
  // the kit's meshes use every vertex in their faces
  auto data = trapLevel().build(Generation::Qx4);
  auto& mesh = meshWithNormals(data);
  const auto meshIndex = static_cast<std::size_t>(&mesh - data.meshes.data());
  const auto index = std::to_string(meshIndex);
  const auto normals = mesh.normals.size() - 1;
  mesh.normals.pop_back();
  // the first face that uses the last vertex
  std::string face;
  for(std::size_t i = 0; i < mesh.texturedRectangles.size() && face.empty(); ++i)
    if(std::ranges::find(mesh.texturedRectangles[i].vertices, normals) != mesh.texturedRectangles[i].vertices.end())
      face = "textured rectangle " + std::to_string(i);
  for(std::size_t i = 0; i < mesh.texturedTriangles.size() && face.empty(); ++i)
    if(std::ranges::find(mesh.texturedTriangles[i].vertices, normals) != mesh.texturedTriangles[i].vertices.end())
      face = "textured triangle " + std::to_string(i);
  ASSERT_FALSE(face.empty());

  const auto folder = testsupport::freshTempDir("qe-data-gaps");
  auto level = saveAndLoadLevel(folder, data, Generation::Qx4);
  ASSERT_EQ(level->m_meshes.at(meshIndex).normals.size(), normals) << "read as it is";
  const auto file = core::quoted(level->m_filename);
  standIn->factory.realObjects = true;
  try
  {
    build(std::move(level));
    ADD_FAILURE() << "built";
  }
  catch(const std::runtime_error& e)
  {
    EXPECT_EQ(std::string{e.what()}, "The level file " + file + " cannot be played: mesh " + index + "'s " + face + " uses normal " +
                                       std::to_string(normals) + " of " + std::to_string(normals));
  }
}
} // namespace
} // namespace worldtest
