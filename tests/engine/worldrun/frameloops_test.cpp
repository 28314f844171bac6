// The engine's frame loops on a real engine over kit worlds, tick by tick: the frame timer's clock is scripted so
// that every pass is one logic tick, and each tick's input is scripted. The level loop's ring asks the keep-ghost
// question before it leaves the level, the shaders see the world frozen behind an open ring, the title ring's
// choice and the Load key leave the title screen and its music loops, a cutscene plays to its last frame, the
// statistics screen waits for the action key, the same input plays the same at every frame rate, and only a pass
// that ticks puts the objects back to the last tick's pose.
#include "audio/soundengine.h"
#include "audio/streamvoice.h"
#include "engine/engine.h"
#include "engine/engineconfig.h"
#include "engine/frametimer.h"
#include "engine/gameflowstandins.h"
#include "engine/ghosting/ghostmeta.h"
#include "engine/items_qx1.h"
#include "engine/objectmanager.h"
#include "engine/objects/modelobject.h"
#include "engine/objects/object.h"
#include "engine/skeletalmodelnode.h"
#include "engine/player.h"
#include "engine/world.h"
#include "engine/loop/frameloops.h"
#include "engine/loop/levelloop.h"
#include "engine/presenter.h"
#include "hid/inputhandler.h"
#include "loader/file/level/level.h"
#include "render/material/material.h"
#include "render/material/materialmanager.h"
#include "render/material/shaderprogram.h"
#include "render/scene/node.h"
#include "picturetesting.h"
#include "core/quoted.h"
#include "support/asplayer.h"
#include "support/logcapture.h"
#include "playthroughcourse.h"
#include "support/display.h"
#include "support/testworld/nosavegames.h"
#include "worldtesting.h"
#include "support/levelfile/level.h"
#include "support/windowfocus.h"
#include "zemgl/gl/cimgwrapper.h"
#include "zemgl/gl/program.h"
#include "zemgl/gl/window.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <vector>
#include <glad/gl.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

namespace
{
using engine::LevelLoopResult;
using engine::LevelLoopResultWithIndex;
using hid::Action;
using testsupport::testworld::Generation;
using testsupport::testworld::InputTick;
using testsupport::testworld::LevelBuilder;
namespace levelfile = testsupport::levelfile;

using testsupport::skipWithoutDisplay;

constexpr glm::ivec2 FrameSize{80, 50};

// An engine on the shipped engine data whose game-flow script gives every object an info that does nothing. None of
// these tests is about the picture: its frames are small and drawn with every effect off and the smaller shadow maps,
// which software GL draws every frame whatever the window's size. A test of the picture names its own size.
std::unique_ptr<engine::Engine> startEngine(const std::filesystem::path& root, const glm::ivec2& frameSize = FrameSize)
{
  auto engine = enginetest::startEngine(
    root,
    [](const std::filesystem::path&)
    {
      return std::make_unique<enginetest::FixedScript>(std::vector<std::filesystem::path>{}, core::Health{1000});
    },
    frameSize);
  auto& settings = engine->getEngineConfig().renderSettings;
  picturetest::turnEffectsOff(settings);
  settings.highQualityShadows = false;
  engine->applySettings();
  return engine;
}

// The ring's objects: the compass, and the passport closed and opening; the opening passport turns its pages over
// 30 frames.
void addRingModels(LevelBuilder& builder)
{
  (void)builder.addSimpleModel(static_cast<uint16_t>(engine::QX1ItemId::Compass), 1);
  (void)builder.addSimpleModel(static_cast<uint16_t>(engine::QX1ItemId::PassportClosed), 1);
  testsupport::testworld::AnimationSpec pages;
  pages.keyframes = {testsupport::testworld::restKeyframe(1), testsupport::testworld::restKeyframe(1)};
  pages.segmentLength = 29;
  (void)builder.addSimpleModel(static_cast<uint16_t>(engine::QX1ItemId::PassportOpening), 1, {pages});
}

// A room of 5 x 5 sectors with a box, the player standing at sector (2, 2) and the ring's objects; the level data's
// cinematic frames are those given.
std::unique_ptr<engine::world::World> makeWorld(engine::Engine& engine, const std::filesystem::path& root,
  const std::vector<levelfile::CinematicFrameData>& cinematicFrames = {})
{
  LevelBuilder builder;
  const auto room = builder.addRoom(0, 0, 5, 5);
  (void)builder.addBox(room, 1, 1, 3, 3);
  builder.addCamera({{2048, -512, 2048}, 0, 0});
  worldtest::addStandingPlayerModel(builder);
  addRingModels(builder);
  (void)builder.addItem(0, room, 2, 2);
  auto data = builder.build(Generation::Qx1);
  data.cinematicFrames = cinematicFrames;
  auto level = testsupport::testworld::saveAndLoadLevel(root / "level", data, Generation::Qx1);
  return std::make_unique<engine::world::World>(engine, std::move(level), "Test", std::nullopt, false,
    engine::world::World::ItemTitles{}, std::make_shared<engine::Player>(), std::make_shared<engine::Player>(), false,
    nullptr, "levels/loops.phd");
}

// Drives the engine's loops: every reading of the frame timer's clock lies one step (a tick's period) after the
// one before, so every pass of a loop is a logic tick, and before each reading the next scripted input is applied,
// which the tick's input update then reads. Past the script the keys rest; after `limit` readings the window is
// asked to close, so a loop that would not end by itself ends the test instead of hanging it.
class TickDriver final
{
public:
  explicit TickDriver(engine::Engine& engine, int limit = 2000) : m_engine{engine}, m_limit{limit}
  {
    auto& presenter = *engine.getPresenter();
    presenter.getInputHandler().setMappings(m_input.getHandler().getMappings());
    // the window keeps the focus, so that its input handler reads the keys
    testsupport::keepWindowFocused(presenter.getWindow()->getWindow());
    engine.getFrameTimer() = engine::FrameTimer{[this]() { return read(); }};
    m_started = true;
  }
  ~TickDriver()
  {
    m_engine.getFrameTimer() = engine::FrameTimer{};
  }
  TickDriver(const TickDriver&) = delete;
  TickDriver& operator=(const TickDriver&) = delete;

  // Ticks without a key.
  void wait(int ticks)
  {
    for(int i = 0; i < ticks; ++i)
      m_script.emplace_back();
  }
  // The action held for one tick, released in the next.
  void press(Action action)
  {
    m_script.emplace_back(InputTick{{action}, {}});
    m_script.emplace_back();
  }
  [[nodiscard]] std::size_t scriptLeft() const noexcept
  {
    return m_script.size();
  }
  [[nodiscard]] int readings() const noexcept
  {
    return m_readings;
  }
  [[nodiscard]] bool reachedLimit() const noexcept
  {
    return m_readings > m_limit;
  }

  // The time from one reading to the next.
  std::chrono::nanoseconds step = engine::FrameTimer::Period;

private:
  engine::FrameTimer::TimePoint read()
  {
    // the timer's own start, before the loops read it
    if(!m_started)
      return m_now;
    ++m_readings;
    if(m_script.empty())
    {
      m_input.apply({});
    }
    else
    {
      m_input.apply(m_script.front());
      m_script.pop_front();
    }
    if(m_readings == m_limit + 1)
      glfwSetWindowShouldClose(m_engine.getPresenter()->getWindow()->getWindow(), GLFW_TRUE);
    m_now += step;
    return m_now;
  }

  engine::Engine& m_engine;
  int m_limit;
  testsupport::testworld::ScriptedInput m_input;
  std::deque<InputTick> m_script;
  int m_readings = 0;
  bool m_started = false;
  engine::FrameTimer::TimePoint m_now{};
};

// The savegames the loops see: only the quick save, or none.
class QuickSaveOnly final : public engine::SavegameAccess
{
public:
  explicit QuickSaveOnly(bool present) : m_present{present}
  {
  }
  [[nodiscard]] bool hasSavegame(const std::optional<std::size_t>& slot) const override
  {
    return m_present && !slot.has_value();
  }
  void quickSave(engine::world::World& /*world*/) override
  {
  }

private:
  bool m_present;
};

// An object that draws nothing and meets nothing, and tells each placement of the objects' poses
// (ObjectManager::applyInterpolatedTransforms, alpha 0 at the last tick's pose): a frame's, or the reset of a tick.
// The manager places it after every object of the level, so that those are placed already when it tells.
class PoseProbe final : public engine::objects::Object
{
public:
  PoseProbe(engine::world::World& world, std::function<void(float)> placed)
      : Object{gsl_lite::make_not_null(static_cast<engine::objects::ObjectWorld*>(&world)),
          engine::Location{gsl_lite::make_not_null(&world.getRooms().front()), world.getRooms().front().position}},
        m_node{std::make_shared<render::scene::Node>("pose probe")}, m_placed{std::move(placed)}
  {
    m_state.collidable = false;
    render::scene::setParent(gsl_lite::make_not_null(m_node), world.getRooms().front().node);
  }

  // A probe in the world's object manager.
  static void addTo(engine::world::World& world, std::function<void(float)> placed)
  {
    world.getObjectManager().registerDynamicObject(
      gsl_lite::make_not_null(std::make_shared<PoseProbe>(world, std::move(placed))));
  }

  void applyInterpolatedTransform(float alpha) override
  {
    Object::applyInterpolatedTransform(alpha);
    m_placed(alpha);
  }
  void update() override
  {
  }
  [[nodiscard]] std::shared_ptr<render::scene::Node> getNode() const override
  {
    return m_node;
  }
  bool triggerSwitch(core::Frame /*timeout*/) override
  {
    return false;
  }
  void updateLighting() override
  {
  }
  [[nodiscard]] core::BoundingBox getBoundingBox() const override
  {
    return {};
  }

private:
  std::shared_ptr<render::scene::Node> m_node;
  std::function<void(float)> m_placed;
};

// The inventory key opens the ring on the compass; down to the option ring, whose one object is the passport.
// Opened, its load and save pages are empty without savegames and saving: it turns to "Exit to Title", which is
// chosen.
void chooseExitToTitle(TickDriver& driver)
{
  driver.wait(10);
  driver.press(Action::Menu);
  driver.wait(60);
  driver.press(Action::MenuDown);
  driver.wait(60);
  driver.press(Action::PrimaryInteraction);
  driver.wait(120);
  driver.press(Action::PrimaryInteraction);
  driver.wait(10);
}
} // namespace

// The recording is named after the level's file, "TEST.PHD": "TEST.rec.queltengine-<process id>-<n>.tmp" while the level runs.
// Kept, it becomes the level's replay "TEST.bin" with its metadata "TEST.yml" and the package of both "TEST.tar.xz";
// not kept, it is removed with the level run. Each answer is a test of its own: a level run of some hundred frames
// each.
namespace
{
struct KeepGhostCase
{
  const char* answer;
  bool turnToYes;
  std::set<std::string> filesLeft;
};

void PrintTo(const KeepGhostCase& c, std::ostream* out)
{
  *out << c.answer;
}

class KeepGhostTest : public testing::TestWithParam<KeepGhostCase>
{
};
} // namespace

INSTANTIATE_TEST_SUITE_P(FrameLoopsTest, KeepGhostTest,
  testing::Values(KeepGhostCase{"Yes", true, {"TEST.bin", "TEST.yml", "TEST.tar.xz"}}, KeepGhostCase{"No", false, {}}),
  [](const testing::TestParamInfo<KeepGhostCase>& info) { return std::string{info.param.answer}; });

TEST_P(KeepGhostTest, ExitToTitleThroughTheRingAsksWhetherToKeepTheGhostFirst)
{
  if(skipWithoutDisplay())
    GTEST_SKIP() << "no display";

  const auto& c = GetParam();
  const auto root = testsupport::freshTempDir("frame-loops-keep-ghost");
  auto engine = startEngine(root);
  auto world = makeWorld(*engine, root);
  engine->getEngineConfig().displaySettings.ghost = true;
  const auto ghostFolder = root / "user" / "ghosts" / "test";

  // "Exit to Title" chosen, the keep question comes up, "No" preselected: right turns it to "Yes", the action key
  // answers.
  TickDriver driver{*engine};
  chooseExitToTitle(driver);
  if(c.turnToYes)
    driver.press(Action::MenuRight);
  driver.wait(10);
  driver.press(Action::Action);

  testsupport::testworld::NoSavegames savegames;
  const auto result = engine::runLevel(*engine, *world, engine::LevelRunOptions{}, savegames);
  EXPECT_FALSE(driver.reachedLimit());
  EXPECT_EQ(result, (LevelLoopResultWithIndex{LevelLoopResult::TitleMenu, std::nullopt}));
  // The level waited for the answer: it ends on the tick of the action key, not on the tick the ring chose.
  EXPECT_EQ(driver.scriptLeft(), 1u) << "the level ends on the tick of the answer";

  std::set<std::string> filesLeft;
  for(const auto& entry : std::filesystem::directory_iterator{ghostFolder})
    filesLeft.insert(entry.path().filename().string());
  EXPECT_EQ(filesLeft, c.filesLeft);
  if(!c.filesLeft.empty())
  {
    // The world ticked on the ticks before the inventory key, each recorded: the first reading of the clock is
    // the loop's reset, the nine after it ticks, the tenth the key's.
    const auto meta = engine::ghosting::readMeta(ghostFolder / "TEST.yml");
    EXPECT_EQ(meta.level, "TEST");
    EXPECT_EQ(meta.gameflow, "test");
    EXPECT_EQ(meta.finishState, engine::ghosting::GhostFinishState::Unfinished);
    EXPECT_EQ(meta.duration, core::Frame{9});
  }
}

TEST(FrameLoopsTest, TheGhostFolderIsMadeOnlyForAGhostAndOneThatCannotBeMadeCostsTheRecordingOnly)
{
  if(skipWithoutDisplay())
    GTEST_SKIP() << "no display";

  struct Case
  {
    const char* name;
    bool ghost;
    bool readOnly;
    bool folderMade;
    bool told;
    // the recording's failure in the log: only where a recording was tried and failed
    bool logged;
  };
  const Case cases[] = {
    {"ghosts off", false, false, false, false, false},
    {"ghosts on", true, false, true, false, false},
    {"ghosts on in a folder that takes no files", true, true, false, true, true},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    const auto root = testsupport::freshTempDir("frame-loops-ghost-folder");
    auto engine = startEngine(root);
    auto world = makeWorld(*engine, root);
    engine->getEngineConfig().displaySettings.ghost = c.ghost;
    const auto user = root / "user";
    if(c.readOnly)
      std::filesystem::permissions(user, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);

    // two level runs, each left for the title through the ring: no keep question without a recording to keep
    const testsupport::LogCapture log;
    std::size_t notices = 0;
    for(int run = 0; run < 2; ++run)
    {
      TickDriver driver{*engine};
      chooseExitToTitle(driver);
      driver.press(Action::Action);
      testsupport::testworld::NoSavegames savegames;
      const testsupport::AsPlayer asPlayer;
      const auto result = engine::runLevel(*engine, *world, engine::LevelRunOptions{}, savegames);
      EXPECT_EQ(result, (LevelLoopResultWithIndex{LevelLoopResult::TitleMenu, std::nullopt}));
      EXPECT_EQ(driver.scriptLeft() > 1, !c.ghost || c.readOnly) << "asked to keep the ghost";
      notices = engine->getNotices().size();
    }
    std::filesystem::permissions(user, std::filesystem::perms::owner_all);
    EXPECT_EQ(std::filesystem::exists(user / "ghosts"), c.folderMade);
    const auto told = "No ghost is recorded in this run. The folder " + core::quoted(user) +
                      " cannot be written: Permission denied";
    const auto& all = engine->getNotices();
    EXPECT_EQ(std::count(all.begin(), all.end(), told), c.told ? 1 : 0) << "told once a run";
    EXPECT_EQ(notices, all.size());
    EXPECT_EQ(log.contains("The ghost is not recorded: "), c.logged);
  }
}

TEST(FrameLoopsTest, BehindAnOpenRingTheShadersInterTickFactorIsZero)
{
  if(skipWithoutDisplay())
    GTEST_SKIP() << "no display";

  const auto root = testsupport::freshTempDir("frame-loops-frozen");
  auto engine = startEngine(root);
  auto world = makeWorld(*engine, root);
  engine::LevelLoop loop{*engine, *world, false};

  // Half a tick after the last: the frame timer's factor is 0.5.
  TickDriver driver{*engine};
  driver.step = engine::FrameTimer::Period / 2;
  engine->getFrameTimer().reset();
  engine->getFrameTimer().update();
  ASSERT_FALSE(engine->getFrameTimer().isTick());
  ASSERT_FLOAT_EQ(engine->getFrameTimer().interpolationFactor(), 0.5f);

  // The factor the skeletal shadow-map program last received: the player's skeleton is drawn into the shadow
  // maps only with the world, the ring's objects never are.
  const auto material = engine->getMaterialManager().getCSMDepthOnly(true, [] { return false; });
  const auto program = material->getShaderProgram()->getHandle().getHandle();
  const auto location = glGetUniformLocation(program, "u_interTickFactor");
  ASSERT_GE(location, 0);
  const auto shadersFactor = [program, location]()
  {
    GLfloat factor = -1;
    glGetUniformfv(program, location, &factor);
    return factor;
  };

  ASSERT_TRUE(engine->getPresenter()->preFrame());
  loop.drawFrame(false, 0.5f, std::nullopt);
  EXPECT_FLOAT_EQ(shadersFactor(), 0.5f) << "in play the bones are drawn between two ticks";

  ASSERT_TRUE(loop.openInventory(false));
  ASSERT_TRUE(engine->getPresenter()->preFrame());
  loop.drawFrame(false, 0.5f, std::nullopt);
  EXPECT_FLOAT_EQ(shadersFactor(), 0.0f) << "behind the ring at the last tick's pose";
  EXPECT_FLOAT_EQ(engine->getFrameTimer().interpolationFactor(), 0.5f) << "the timer itself runs on";
}

TEST(FrameLoopsTest, TheTitleRingsNewGameStartsTheFirstLevelAndTheTitleMusicLoops)
{
  if(skipWithoutDisplay())
    GTEST_SKIP() << "no display";

  const auto root = testsupport::freshTempDir("frame-loops-title");
  auto engine = startEngine(root);
  auto world = makeWorld(*engine, root);
  const auto backdrop = root / "backdrop.png";
  {
    gl::CImgWrapper picture{64, 32};
    picture.savePng(backdrop.string());
  }

  // the title music, in an audio slot, does not loop by itself
  const auto musicFile = root / "title.wav";
  worldtest::writeText(musicFile, [] {
    const auto bytes = levelfile::wavFile(std::vector<uint8_t>(2205, 128));
    return std::string(bytes.begin(), bytes.end());
  }());
  auto& sounds = *world->getAudioEngine().getSoundEngine();
  const auto music = sounds.createStream(musicFile, std::chrono::milliseconds{0});
  sounds.setStream(0, music, musicFile);
  ASSERT_FALSE(music->isLooping());

  // The title ring's one object is the passport. Opened, its load page is empty without savegames: it turns to
  // "New Game", which lists "New Game" first; chosen, the passport closes and the game starts.
  const QuickSaveOnly quickSave{true};
  {
    TickDriver driver{*engine};
    driver.wait(60);
    driver.press(Action::PrimaryInteraction);
    driver.wait(120);
    driver.press(Action::PrimaryInteraction);
    driver.wait(30);
    driver.press(Action::PrimaryInteraction);
    driver.wait(200);
    const auto result = engine::runTitleMenu(*engine, *world, backdrop, false, quickSave);
    EXPECT_FALSE(driver.reachedLimit());
    EXPECT_EQ(result, (LevelLoopResultWithIndex{LevelLoopResult::NextLevel, std::nullopt}));
    EXPECT_TRUE(music->isLooping());
  }

  // the Load key on the title screen: the quick save when there is one, nothing without
  {
    TickDriver loadKey{*engine, 100};
    loadKey.wait(20);
    loadKey.press(Action::Load);
    EXPECT_EQ(engine::runTitleMenu(*engine, *world, backdrop, false, quickSave),
      (LevelLoopResultWithIndex{LevelLoopResult::LoadGame, std::nullopt}));
    EXPECT_EQ(loadKey.scriptLeft(), 1u) << "left on the tick of the key";
  }
  {
    TickDriver loadKey{*engine, 40};
    loadKey.wait(20);
    loadKey.press(Action::Load);
    EXPECT_EQ(engine::runTitleMenu(*engine, *world, backdrop, false, QuickSaveOnly{false}),
      (LevelLoopResultWithIndex{LevelLoopResult::ExitGame, std::nullopt}))
      << "without a quick save the title stays until the window closes";
    EXPECT_TRUE(loadKey.reachedLimit());
  }
}

// Keeps the last finished frame while on: each capture asks for the next frame's.
class LastFrame final
{
public:
  explicit LastFrame(engine::Presenter& presenter) : m_presenter{presenter}
  {
  }
  void start()
  {
    m_on = true;
    if(!m_armed)
      arm();
  }
  void stop() noexcept
  {
    m_on = false;
  }
  [[nodiscard]] const picturetest::Frame& get() const noexcept
  {
    return m_frame;
  }

private:
  void arm()
  {
    m_armed = true;
    m_presenter.captureFinishedFrame(
      [this](gl::CImgWrapper& picture)
      {
        m_armed = false;
        if(!m_on)
          return;
        m_frame = picturetest::fromPicture(picture);
        arm();
      });
  }

  engine::Presenter& m_presenter;
  picturetest::Frame m_frame;
  bool m_on = false;
  bool m_armed = false;
};

// The title screen draws its backdrop straight into the window's picture: at a half and a quarter of the world's
// render resolution it fills the window as at the full one. The 64 x 32 backdrop fits the 320 x 200 window at 320 x
// 160, from row 20 to row 179; the ring's objects are drawn over it at the render resolution.
TEST(FrameLoopsTest, TheTitleFillsTheWindowAtEveryRenderScale)
{
  if(skipWithoutDisplay())
    GTEST_SKIP() << "no display";

  const auto root = testsupport::freshTempDir("frame-loops-title-scale");
  auto engine = startEngine(root, {320, 200});
  auto world = makeWorld(*engine, root);
  constexpr std::array<uint8_t, 3> Backdrop{200, 40, 160};
  const auto backdrop = root / "backdrop.png";
  {
    std::vector<uint8_t> rgba;
    for(int i = 0; i < 64 * 32; ++i)
      rgba.insert(rgba.end(), {Backdrop[0], Backdrop[1], Backdrop[2], uint8_t{255}});
    gl::CImgWrapper{rgba.data(), 64, 32, false}.savePng(backdrop.string());
  }
  const auto showsBackdrop = [&Backdrop](const picturetest::Pixel& p)
  {
    return std::abs(p[0] - Backdrop[0]) <= 8 && std::abs(p[1] - Backdrop[1]) <= 8 && std::abs(p[2] - Backdrop[2]) <= 8;
  };

  LastFrame last{*engine->getPresenter()};
  const auto titleFrame = [&](uint8_t divisor)
  {
    auto& settings = engine->getEngineConfig().renderSettings;
    settings.renderResolutionDivisor = divisor;
    settings.renderResolutionDivisorActive = divisor > 1;
    TickDriver driver{*engine, 100};
    driver.wait(40);
    driver.press(Action::Load);
    last.start();
    EXPECT_EQ(engine::runTitleMenu(*engine, *world, backdrop, false, QuickSaveOnly{true}),
      (LevelLoopResultWithIndex{LevelLoopResult::LoadGame, std::nullopt}));
    last.stop();
    picturetest::keepForInspection(last.get(), "title-scale-" + std::to_string(divisor));
    return last.get();
  };

  const auto full = titleFrame(1);
  ASSERT_EQ(full.width, 320);
  ASSERT_EQ(full.height, 200);
  for(const auto& [x, y] : {std::pair{2, 22}, std::pair{317, 22}, std::pair{2, 177}, std::pair{317, 177}})
    EXPECT_TRUE(showsBackdrop(full.at(x, y))) << "the backdrop's corner at " << x << ", " << y;
  EXPECT_FALSE(showsBackdrop(full.at(160, 5))) << "above the backdrop";

  for(const uint8_t divisor : {uint8_t{2}, uint8_t{4}})
  {
    const auto scaled = titleFrame(divisor);
    ASSERT_EQ(scaled.pixels.size(), full.pixels.size());
    std::size_t backdropShown = 0;
    std::size_t backdropLost = 0;
    std::size_t backdropAdded = 0;
    for(std::size_t i = 0; i < full.pixels.size(); ++i)
    {
      const bool was = showsBackdrop(full.pixels[i]);
      const bool is = showsBackdrop(scaled.pixels[i]);
      backdropShown += was ? 1 : 0;
      backdropLost += was && !is ? 1 : 0;
      backdropAdded += !was && is ? 1 : 0;
    }
    // the ring's objects at the coarser resolution cover the backdrop a little differently along their edges
    EXPECT_LE(backdropLost * 20, backdropShown) << "divisor " << int{divisor};
    EXPECT_LE(backdropAdded * 20, backdropShown) << "divisor " << int{divisor};
  }
}

TEST(FrameLoopsTest, ACutscenePlaysToItsLastFrame)
{
  if(skipWithoutDisplay())
    GTEST_SKIP() << "no display";

  const auto root = testsupport::freshTempDir("frame-loops-cutscene");
  auto engine = startEngine(root);
  // five frames, the eye moving 256 along x from frame to frame
  std::vector<levelfile::CinematicFrameData> frames;
  for(int16_t i = 0; i < 5; ++i)
    frames.push_back({{2048, -256, 3072}, {static_cast<int16_t>(1536 + 256 * i), -512, 1536}, 0x3000, 0});
  auto world = makeWorld(*engine, root, frames);

  TickDriver driver{*engine, 200};
  const auto result = engine::runCutscene(*engine, *world);
  EXPECT_FALSE(driver.reachedLimit()) << "the cutscene ends by itself";
  EXPECT_EQ(result, (LevelLoopResultWithIndex{LevelLoopResult::NextLevel, std::nullopt}));
  // The camera starts at frame 0 and steps one frame a tick: frames 1 .. 4 in four ticks, the fifth tick finds no
  // frame after the last and ends the cutscene there.
  const auto& camera = world->getCameraController();
  EXPECT_EQ(camera.getCinematicFrame().get(), 4);
  EXPECT_EQ(camera.getEye().position,
    (core::GenericVec<core::Length>{core::Length{1536 + 256 * 4}, core::Length{-512}, core::Length{1536}}));
  // the loop's reset of the timer, then five ticks
  EXPECT_EQ(driver.readings(), 6);
}

TEST(FrameLoopsTest, TheStatisticsScreenWaitsForTheActionKey)
{
  if(skipWithoutDisplay())
    GTEST_SKIP() << "no display";

  const auto root = testsupport::freshTempDir("frame-loops-statistics");
  auto engine = startEngine(root);
  auto world = makeWorld(*engine, root);

  // Other keys do not leave it: the secondary action twice (the detailed view and back), menu and return.
  {
    TickDriver driver{*engine, 500};
    driver.wait(40);
    driver.press(Action::SecondaryInteraction);
    driver.wait(10);
    driver.press(Action::SecondaryInteraction);
    driver.press(Action::Menu);
    driver.press(Action::Return);
    driver.wait(40);
    driver.press(Action::Action);
    EXPECT_TRUE(engine::showLevelStats(*engine, *world));
    EXPECT_EQ(driver.scriptLeft(), 1u) << "left on the tick of the action key";
  }

  // without it the screen stays until the window closes
  TickDriver noKey{*engine, 40};
  EXPECT_FALSE(engine::showLevelStats(*engine, *world));
  EXPECT_TRUE(noKey.reachedLimit());
}

// However many frames are drawn between two ticks, and at whatever point between them, the same input plays the
// same: the player runs into a closed door whose model pushes it out, and after every tick its place, heading and
// state, the door's bones it touches and its own bones as the next tick's collisions read them are those of a run
// with one frame a tick.
namespace
{
struct TickRecord
{
  int32_t x;
  int32_t y;
  int32_t z;
  int32_t heading;
  uint16_t state;
  // the door's bones touched by the player's
  unsigned long doorTouched;
  // the middle of the player's first bone
  glm::vec3 bone;

  bool operator==(const TickRecord&) const = default;
};

std::ostream& operator<<(std::ostream& out, const TickRecord& r)
{
  return out << "(" << r.x << ", " << r.y << ", " << r.z << ") heading " << r.heading << " state " << r.state
             << " door touched " << r.doorTouched << " bone (" << r.bone.x << ", " << r.bone.y << ", " << r.bone.z
             << ")";
}

constexpr uint16_t DoorId = 1;

// A hall of 8 x 5 sectors: the player in sector (1, 2) facing east, 40 east of its middle, and a closed door in
// sector (4, 2) ahead of it.
std::unique_ptr<engine::world::World> makeDoorWorld(engine::Engine& engine, const std::filesystem::path& root)
{
  LevelBuilder builder;
  const auto room = builder.addRoom(0, 0, 8, 5);
  (void)builder.addBox(room, 1, 1, 6, 3);
  builder.addCamera({{2048, -512, 2048}, 0, 0});
  (void)builder.addSimpleModel(0, worldtest::course::PlayerBones, worldtest::course::playerAnimations());
  addRingModels(builder);
  (void)builder.addSimpleModel(static_cast<uint32_t>(engine::QX1ItemId::Door1), 1,
    testsupport::testworld::permissiveAnimations({0, 1}, 1, 4));
  levelfile::ItemData player;
  player.room = static_cast<uint16_t>(room);
  player.position = {1024 + 512 + 40, 0, 2 * 1024 + 512};
  player.rotation = 0x4000;
  player.shade1 = -1;
  player.shade2 = -1;
  (void)builder.addItem(player);
  (void)builder.addItem(static_cast<uint16_t>(engine::QX1ItemId::Door1), room, 4, 2, 0);
  auto level =
    testsupport::testworld::saveAndLoadLevel(root / "level", builder.build(Generation::Qx1), Generation::Qx1);
  return std::make_unique<engine::world::World>(engine, std::move(level), "Test", std::nullopt, false,
    engine::world::World::ItemTitles{}, std::make_shared<engine::Player>(), std::make_shared<engine::Player>(), false,
    nullptr, "levels/door.phd");
}

// Plays the level with a pass of the loop every `step` of the clock, each tick's input taken from `held` by the
// number of ticks played (and one tick more without keys); the world at the start and after each tick of `held`, as
// the next tick finds it.
std::vector<TickRecord> playAtFrameStep(std::chrono::nanoseconds step, const std::vector<std::vector<Action>>& held)
{
  const auto root = testsupport::freshTempDir("frame-loops-frame-step");
  auto engine = startEngine(root);
  auto world = makeDoorWorld(*engine, root);
  testsupport::testworld::ScriptedInput input;
  auto& presenter = *engine->getPresenter();
  presenter.getInputHandler().setMappings(input.getHandler().getMappings());
  testsupport::keepWindowFocused(presenter.getWindow()->getWindow());

  std::vector<TickRecord> records;
  const auto& player = world->getPlayer();
  // Taken at every placement of the poses: the last one before a tick is the tick's own reset, after every frame
  // drawn since the tick before.
  PoseProbe::addTo(*world,
    [&](float /*alpha*/)
    {
      const auto ticks = static_cast<std::size_t>(player.timeSpent.get());
      if(ticks > held.size())
        return;
      const auto& vesk = dynamic_cast<const engine::objects::ModelObject&>(world->getObjectManager().getVesk());
      const auto& state = vesk.m_state;
      const auto& door = world->getObjectManager().getObjects().at(DoorId)->m_state;
      const TickRecord record{state.location.position.x.get(), state.location.position.y.get(),
        state.location.position.z.get(), state.rotation.y.get(), state.currentAnimState.get(),
        door.touchBits.to_ulong(), glm::vec3{vesk.getSkeleton()->collectBoneSpheres().at(0).transform[3]}};
      records.resize(std::max(records.size(), ticks + 1), record);
      records[ticks] = record;
    });
  // Read at the start of every pass. The window closes once the tick after the script has run, which read the world
  // as the script's last tick left it.
  engine::FrameTimer::TimePoint now{};
  engine->getFrameTimer() = engine::FrameTimer{
    [&]()
    {
      const auto ticks = static_cast<std::size_t>(player.timeSpent.get());
      if(ticks > held.size())
        glfwSetWindowShouldClose(presenter.getWindow()->getWindow(), GLFW_TRUE);
      else
        input.apply(InputTick{ticks < held.size() ? held[ticks] : std::vector<Action>{}, {}});
      now += step;
      return now;
    }};
  testsupport::testworld::NoSavegames savegames;
  (void)engine::runLevel(*engine, *world, engine::LevelRunOptions{}, savegames);
  engine->getFrameTimer() = engine::FrameTimer{};
  return records;
}
} // namespace

TEST(FrameLoopsTest, TheSameInputPlaysTheSameHoweverManyFramesATickIsDrawnIn)
{
  if(skipWithoutDisplay())
    GTEST_SKIP() << "no display";

  // a few ticks standing, then running east into the door and on against it, then standing again
  std::vector<std::vector<Action>> held(5);
  held.resize(65, {Action::Forward});
  held.resize(80);

  const auto period = engine::FrameTimer::Period;
  const auto oneFrameATick = playAtFrameStep(period, held);
  ASSERT_EQ(oneFrameATick.size(), held.size() + 1) << "the start and every tick";
  EXPECT_NE(oneFrameATick.front().x, oneFrameATick.back().x) << "the player ran";
  EXPECT_TRUE(std::any_of(
    oneFrameATick.begin(), oneFrameATick.end(), [](const TickRecord& r) { return r.doorTouched != 0; }))
    << "into the door";
  // three frames a tick, drawn a third and two thirds of the way to the next; and a slow machine whose frames take
  // a tick and a half, so that the game runs late and each frame is drawn at the next tick's pose
  for(const auto step : {period / 3, period * 3 / 2})
  {
    SCOPED_TRACE(step.count());
    EXPECT_EQ(playAtFrameStep(step, held), oneFrameATick);
  }
}

// A pass of the level or the cutscene loop that takes no tick places the objects' poses once, for its frame: only a
// tick first puts them back to the last tick's pose, which its reading of them needs. Three passes a tick, two of
// them drawn between ticks.
namespace
{
struct PassPlacements
{
  bool tick = false;
  float factor = -1;
  // the alpha of each placement of the objects' poses, in order
  std::vector<float> alphas;
};

class PassWithoutTickTest : public testing::TestWithParam<bool>
{
};
} // namespace

INSTANTIATE_TEST_SUITE_P(FrameLoopsTest, PassWithoutTickTest, testing::Values(false, true),
  [](const testing::TestParamInfo<bool>& info) { return info.param ? "Cutscene" : "Level"; });

TEST_P(PassWithoutTickTest, APassWithoutATickPlacesThePosesForItsFrameOnly)
{
  if(skipWithoutDisplay())
    GTEST_SKIP() << "no display";

  const bool cutscene = GetParam();
  const auto root = testsupport::freshTempDir("frame-loops-pass-without-tick");
  auto engine = startEngine(root);
  // a cutscene of eight frames, the eye moving along x
  std::vector<levelfile::CinematicFrameData> frames;
  if(cutscene)
    for(int16_t i = 0; i < 8; ++i)
      frames.push_back({{2048, -256, 3072}, {static_cast<int16_t>(1024 + 128 * i), -512, 1536}, 0x3000, 0});
  auto world = makeWorld(*engine, root, frames);

  // one entry a reading of the clock: the loop's timer.reset() before its first pass, then one a pass
  std::vector<PassPlacements> passes;
  auto& timer = engine->getFrameTimer();
  PoseProbe::addTo(*world,
    [&passes, &timer](float alpha)
    {
      ASSERT_FALSE(passes.empty());
      auto& pass = passes.back();
      pass.tick = timer.isTick();
      pass.factor = timer.interpolationFactor();
      pass.alphas.emplace_back(alpha);
    });
  engine::FrameTimer::TimePoint now{};
  timer = engine::FrameTimer{
    [&]()
    {
      passes.emplace_back();
      if(passes.size() > 30)
        glfwSetWindowShouldClose(engine->getPresenter()->getWindow()->getWindow(), GLFW_TRUE);
      now += engine::FrameTimer::Period / 3;
      return now;
    }};

  testsupport::testworld::NoSavegames savegames;
  if(cutscene)
    (void)engine::runCutscene(*engine, *world);
  else
    (void)engine::runLevel(*engine, *world, engine::LevelRunOptions{}, savegames);
  timer = engine::FrameTimer{};

  int withoutTick = 0;
  int withTick = 0;
  for(std::size_t i = 0; i < passes.size(); ++i)
  {
    const auto& pass = passes[i];
    if(pass.alphas.empty())
      continue;
    SCOPED_TRACE(i);
    if(pass.tick)
    {
      ++withTick;
      EXPECT_EQ(pass.alphas.front(), 0.0f) << "the tick reads the last tick's pose";
    }
    else
    {
      ++withoutTick;
      EXPECT_EQ(pass.alphas, std::vector<float>{pass.factor}) << "the frame's placement alone";
    }
  }
  EXPECT_GE(withTick, 5);
  EXPECT_GE(withoutTick, 10);
}
