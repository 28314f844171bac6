// The ghost manager with a GL context: a kit level run recorded under scripted input and replayed on the next run,
// the keep question's answers, a savegame's tick resumed, and a kept recording the level cannot show.
#include "engine/ghosting/ghostmeta.h"
#include "engine/ghostmanager.h"
#include "engine/world/worldgeometry.h"
#include "ghostlevel.h"
#include "hid/inputhandler.h"
#include "loader/file/level/level.h"
#include "network/wispencoopclient.h"
#include "shared/scopedenvironment.h"
#include "support/buildpaths.h"
#include "support/logcapture.h"
#include "support/testworld/levelbuilder.h"
#include "support/testworld/scriptedinput.h"
#include "ui/widgets/messagebox.h"
#include "zemgl/gl/glfixture.h"

#include <gtest/gtest.h>

namespace
{
using engine::ghosting::GhostFrame;
using ghostleveltest::playerFrame;
using ghostleveltest::StandInLevel;
using testsupport::testworld::InputTick;
using testsupport::testworld::ScriptedInput;

const std::filesystem::path ghostFont{testsupport::buildPath("QE_ENGINE_DATA_BUILD_DIR") / "Roboto-Regular.ttf"};

// The keep question's screen driven by scripted input: every pass is a tick that applies the next scripted input;
// the window closes when the script has run out.
class ScriptedSaveScreen final : public engine::GhostSaveScreen
{
public:
  explicit ScriptedSaveScreen(ScriptedInput& input) : m_input{input}
  {
  }

  void resetTimer() override
  {
    ++resets;
  }
  bool shouldClose() override
  {
    return m_input.pending() == 0;
  }
  bool preFrame() override
  {
    return true;
  }
  bool updateTimer() override
  {
    m_input.next();
    return true;
  }
  [[nodiscard]] bool hasDebouncedAction(hid::Action action) const override
  {
    return m_input.getHandler().hasDebouncedAction(action);
  }
  void draw(const ui::widgets::MessageBox& box, bool /*tick*/) override
  {
    answers.emplace_back(box.isConfirmed());
  }

  int resets = 0;
  std::vector<bool> answers;

private:
  ScriptedInput& m_input;
};

// A player stand-in that walks 32 units along -z per tick while Forward is held and 32 along +x while Right is;
// past x = 1024 it is in room 1.
struct WalkingPlayer
{
  glm::vec3 position{512, 0, 512};

  void tick(const hid::InputHandler& input)
  {
    if(input.hasAction(hid::Action::Forward))
      position.z -= 32;
    if(input.hasAction(hid::Action::Right))
      position.x += 32;
  }
  [[nodiscard]] GhostFrame getGhostFrame() const
  {
    return playerFrame(position, position.x >= 1024 ? 1 : 0);
  }
};

std::vector<InputTick> held(hid::Action action, std::size_t ticks)
{
  return std::vector<InputTick>(ticks, InputTick{{action}, {}});
}

class GhostManagerGl : public gltest::GlTest
{
protected:
  [[nodiscard]] std::filesystem::path recording() const
  {
    return folder.path() / "LEVEL2.rec";
  }
  [[nodiscard]] std::filesystem::path kept() const
  {
    return folder.path() / "LEVEL2.bin";
  }

  testsupport::TemporaryFolder folder;
  ghosttest::Materials materials{testsupport::buildPath("QE_SHADER_DIR")};
  StandInLevel level{materials.manager(), ghosttest::levelMeshes(3), 2, ghostFont};
  // offline: states are dropped
  network::WispenCoopClient client{std::nullopt, "qx1", "LEVEL2"};
};

TEST_F(GhostManagerGl, KitLevelRunIsRecordedAndTheNextRunsReplayFollowsItsPath)
{
  // the kit level's meshes: a three-bone model of three cubes
  testsupport::testworld::LevelBuilder builder;
  const auto a = builder.addRoom(0, 0, 4, 4);
  const auto b = builder.addRoom(2048, 0, 4, 4);
  builder.connect(a, b);
  testsupport::testworld::ModelSpec model{0, {}, {}};
  for(const int16_t size : {64, 32, 16})
    model.bones.emplace_back(testsupport::testworld::BoneSpec{builder.addMesh(testsupport::testworld::cubeMesh(size))});
  model.animations.emplace_back(
    testsupport::testworld::AnimationSpec{.keyframes = {testsupport::testworld::restKeyframe(3)}});
  builder.addModel(model);
  const auto loaded = testsupport::testworld::saveAndLoadLevel(folder.path() / "levels",
    builder.build(testsupport::testworld::Generation::Qx1), testsupport::testworld::Generation::Qx1);
  const engine::world::WorldGeometry geometry{
    *loaded, engine::world::WorldGeometrySetup{gsl_lite::make_not_null(&materials.manager()), [] { return 0; },
               folder.path(), "qx1", nullptr, [](render::MultiTextureAtlas&) {}, [](const std::string&) {}, 256}};
  ASSERT_GE(geometry.getMeshes().size(), 3u);
  StandInLevel kitLevel{materials.manager(), geometry.getMeshes(), 2, ghostFont};

  std::vector<GhostFrame> recorded;
  {
    ScriptedInput input;
    WalkingPlayer player;
    engine::GhostManager ghosts{recording(), kitLevel, true};
    EXPECT_FALSE(ghosts.getRecorder().hasReplay());
    auto script = held(hid::Action::Forward, 150);
    const auto right = held(hid::Action::Right, 150);
    script.insert(script.end(), right.begin(), right.end());
    input.script(script);
    while(input.next())
    {
      ghosts.replayTick(kitLevel);
      player.tick(input.getHandler());
      recorded.emplace_back(player.getGhostFrame());
      ghosts.recordTick(kitLevel, recorded.back(), client);
    }
    EXPECT_EQ(kitLevel.ghostFrame, core::Frame{300});

    // "Yes": left flips the answer from "No", then Action confirms
    input.script({{{hid::Action::MenuLeft}, {}}, {}, {{hid::Action::Action}, {}}});
    ScriptedSaveScreen screen{input};
    EXPECT_TRUE(ghosts.askGhostSave(screen, kitLevel));
    EXPECT_EQ(screen.resets, 1);
    EXPECT_EQ(screen.answers, (std::vector<bool>{true, true, true}));
  }
  EXPECT_FALSE(std::filesystem::exists(recording()));
  const auto meta = engine::ghosting::readMeta(folder.path() / "LEVEL2.yml");
  EXPECT_EQ(meta.duration, core::Frame{300});
  EXPECT_EQ(meta.level, "LEVEL2");
  EXPECT_EQ(meta.gameflow, "qx1");
  EXPECT_EQ(meta.finishState, engine::ghosting::GhostFinishState::Unfinished);

  // the next run of the level: the replay ghost walks the recorded path, drawn in the recorded rooms
  kitLevel.ghostFrame = core::Frame{0};
  engine::GhostManager ghosts{recording(), kitLevel, true};
  ASSERT_TRUE(ghosts.getRecorder().hasReplay());
  for(std::size_t tick = 0; tick < recorded.size(); ++tick)
  {
    ghosts.replayTick(kitLevel);
    SCOPED_TRACE(tick);
    ASSERT_EQ(glm::vec3{ghosts.m_model->getLocalMatrix()[3]}, glm::vec3{recorded[tick].modelMatrix[3]});
    ASSERT_NE(ghosts.m_model->getRenderable(), nullptr);
    ASSERT_EQ(ghosts.m_model->getParent(), kitLevel.getRooms().at(recorded[tick].roomIndex).node);
    ghosts.recordTick(kitLevel, recorded[tick], client);
  }
  EXPECT_EQ(ghosts.m_model->getRoomIndex(), 1u);
  // the replay has run out: the ghost is no longer drawn
  ghosts.replayTick(kitLevel);
  EXPECT_EQ(ghosts.m_model->getRenderable(), nullptr);
}

TEST_F(GhostManagerGl, KeepQuestionAnswers)
{
  struct Case
  {
    const char* name;
    std::vector<InputTick> script;
    bool kept;
  };
  const InputTick none{};
  const InputTick left{{hid::Action::MenuLeft}, {}};
  const InputTick right{{hid::Action::MenuRight}, {}};
  const InputTick action{{hid::Action::Action}, {}};
  const Case cases[] = {
    {"right twice: No", {right, none, right, none, action}, false},
    {"left once: Yes", {left, none, action}, true},
    {"the window closes", {left, none}, false},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(kept());
    level.ghostFrame = core::Frame{0};
    {
      engine::GhostManager ghosts{recording(), level, true};
      for(int tick = 0; tick < 10; ++tick)
        ghosts.recordTick(level, playerFrame({tick, 0, 0}, 0), client);
      ScriptedInput input;
      input.script(c.script);
      ScriptedSaveScreen screen{input};
      EXPECT_EQ(ghosts.askGhostSave(screen, level), c.kept);
    }
    EXPECT_FALSE(std::filesystem::exists(recording()));
    EXPECT_EQ(std::filesystem::exists(kept()), c.kept);
  }
}

TEST_F(GhostManagerGl, SavegameResumesTheReplayAtItsTickAndAFrameTheLevelCannotShowEndsIt)
{
  {
    const auto writer = engine::ghosting::createGhostWriter(kept());
    for(int k = 0; k < 600; ++k)
      engine::ghosting::writeFrame(*writer, playerFrame({k, 0, 0}, 0));
    auto bad = playerFrame({600, 0, 0}, 0);
    bad.bones[1].meshIndex = 3; // the level has three meshes
    engine::ghosting::writeFrame(*writer, bad);
  }

  testsupport::LogCapture log;
  level.ghostFrame = core::Frame{500};
  engine::GhostManager ghosts{recording(), level, true};
  ghosts.replayTick(level);
  EXPECT_EQ(ghosts.m_model->getLocalMatrix()[3].x, 500.0f);
  for(int tick = 501; tick < 600; ++tick)
    ghosts.replayTick(level);
  ASSERT_NE(ghosts.m_model->getRenderable(), nullptr);

  EXPECT_NO_THROW(ghosts.replayTick(level));
  EXPECT_FALSE(ghosts.getRecorder().hasReplay());
  EXPECT_EQ(ghosts.m_model->getRenderable(), nullptr);
  const auto warnings = log.messages(boost::log::trivial::warning);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("Ending the ghost replay"), std::string::npos);
}
} // namespace

namespace
{
// A kept frame whose visible meshes hold more vertices than one ghost mesh (100 bones of a mesh of 900) ends the
// replay like a frame showing a mesh the level lacks; the level run goes on.
TEST_F(GhostManagerGl, AKeptFrameTooLargeForOneMeshEndsTheReplay)
{
  auto meshes = ghosttest::levelMeshes(3);
  meshes.emplace_back(engine::world::Mesh{{}, core::Length{0},
    gsl_lite::make_not_null(std::make_shared<engine::world::RenderMeshData>(ghosttest::triangles(300)))});
  StandInLevel bigLevel{materials.manager(), std::move(meshes), 2, ghostFont};
  {
    const auto writer = engine::ghosting::createGhostWriter(kept());
    engine::ghosting::writeFrame(*writer, playerFrame({1, 0, 0}, 0));
    auto huge = playerFrame({2, 0, 0}, 0);
    huge.bones.assign(100, GhostFrame::BoneData{glm::mat4{1.0f}, 3, true});
    engine::ghosting::writeFrame(*writer, huge);
  }

  testsupport::LogCapture log;
  engine::GhostManager ghosts{recording(), bigLevel, true};
  ghosts.replayTick(bigLevel);
  ASSERT_TRUE(ghosts.getRecorder().hasReplay());
  EXPECT_NO_THROW(ghosts.replayTick(bigLevel));
  EXPECT_FALSE(ghosts.getRecorder().hasReplay());
  EXPECT_EQ(ghosts.m_model->getRenderable(), nullptr);
  const auto warnings = log.messages(boost::log::trivial::warning);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("a ghost frame of 90000 vertices"), std::string::npos) << warnings[0];
}

} // namespace
