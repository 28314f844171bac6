/*
 * Tests the level-sequence item classes of the script bindings: building them from Python
 * snippets, the values they hold, their argument checks and that Python cannot subclass them. The
 * ScriptItems fixture starts the interpreter once per suite; construct and snippetError run short
 * snippets in it. The ScriptItemFiles and other plain tests build items directly in C++. They
 * cover missing-file checks, case-insensitive level matching, en_GB title fallback, the Gameflow's
 * title table, which items may run from a save, inventory changes and splash-screen opacity over
 * time.
 */
#include "engine/inventory.h"
#include "engine/player.h"
#include "engine/script/audioitems.h"
#include "engine/script/cutscene.h"
#include "engine/script/gameflow.h"
#include "engine/script/level.h"
#include "engine/script/modifyinventory.h"
#include "engine/script/splashscreen.h"
#include "engine/script/video.h"
#include "scriptfixture.h"
#include "support/logcapture.h"

#include <bit>
#include <gsl/gsl-lite.hpp>
#include <gtest/gtest.h>
#include <limits>
#include <pybind11/eval.h>

namespace py = pybind11;
using namespace engine::script;
using engine::QX1ItemId;
using engine::QX1TrackId;
using engine::WeaponType;
using loader::file::level::Game;
using Paths = std::vector<std::filesystem::path>;
using scripttest::snippetError;

namespace
{
// Tests that run Python snippets need the interpreter; the plain TEST cases do not use this
// fixture.
class ScriptItems : public testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    scripttest::ScriptTest::start();
  }
  static void TearDownTestSuite()
  {
    scripttest::ScriptTest::stop();
  }
};

// Binds the snippet's result to x, casts it to the common base and then down to T. A mismatch
// gives null, which throws instead of being returned.
template <typename T> std::shared_ptr<T> construct(const std::string& expression)
{
  const auto scope =
    scripttest::runSnippet("from qe.engine import *\nfrom qe.loader.file.level import Game\nx = " + expression);
  const auto item = std::dynamic_pointer_cast<T>(scope["x"].cast<std::shared_ptr<LevelSequenceItem>>());
  if(item == nullptr)
    throw std::runtime_error{"not the expected item class: " + expression};
  return item;
}

// A Level with no ambient track, saving allowed, pistols, default water and no splash screen; only
// the name and titles vary.
std::shared_ptr<Level> level(const std::string& name, Level::Titles titles = {})
{
  return std::make_shared<Level>(name, false, std::move(titles), Level::ItemTitles{}, std::nullopt, true,
    WeaponType::Pistols, Level::DefaultWaterColor, Level::DefaultWaterDensity, std::nullopt, Game::Unknown);
}

// A non-null address that points at an int, not an engine; use it only where the call is expected
// to fail before using the engine.
engine::Engine* notAnEngine()
{
  static int placeholder = 0;
  return reinterpret_cast<engine::Engine*>(&placeholder);
}
} // namespace

TEST_F(ScriptItems, ConstructorsRefuseBadArguments)
{
  struct Case
  {
    const char* code;
    const char* error;
  };
  // A negative inventory count or audio slot is refused as a TypeError, while bad splash durations
  // fail gsl-lite preconditions, a zero display time included. The last case shows that name is
  // not readable from Python.
  const Case cases[] = {
    {"Video([])", "ValueError: paths is empty"},
    {"Video(['a'], optional='yes')", "TypeError"},
    {"Cutscene('c', QX1TrackId.Poseidon)", "TypeError"},
    {"Cutscene('c', 3, camera_rot=0)", "TypeError"},
    {"Cutscene('c', QX1TrackId.Poseidon, camera_rot=0, camera_pos_x=1024)", "TypeError"},
    {"Cutscene('c', QX1TrackId.Poseidon, camera_rot=float('nan'))", "ValueError: angle is not finite"},
    {"Level('l')", "TypeError"},
    {"Level('l', titles={'en_GB': 5})", "TypeError"},
    {"Level('l', titles={}, water_color=(1.0, 2.0))", "TypeError"},
    {"Level('l', titles={}, water_color=(1.0, 2.0, 3.0, 4.0))", "TypeError"},
    {"Level('l', titles={}, ambient=3)", "TypeError"},
    {"Level('l', titles={}, item_titles={'en_GB': {1: 'x'}})", "TypeError"},
    {"Level('l', titles={}, default_weapon=1)", "TypeError"},
    {"TitleMenu('t', titles={}, allow_save=True)", "TypeError"},
    {"ModifyInventory(add_inventory={QX1ItemId.SmallMedipack: -1})", "TypeError"},
    {"ModifyInventory(drop_inventory=[QX1ItemId.SmallMedipack])", "TypeError"},
    {"SplashScreen('p.png', 0, 0, 0)", "RuntimeError: gsl-lite: Precondition failure"},
    {"SplashScreen('p.png', 1, -1, 0)", "RuntimeError: gsl-lite: Precondition failure"},
    {"SplashScreen('p.png', 1, 0, -1)", "RuntimeError: gsl-lite: Precondition failure"},
    {"StopAudioSlot(-1)", "TypeError"},
    {"PlayAudioSlot(1, 5)", "TypeError"},
    {"ResetSoundEngine(1)", "TypeError"},
    {"Level('l', titles={}).name", "AttributeError"},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.code);
    testsupport::LogCapture log;
    const auto error =
      snippetError(std::string{"from qe.engine import *\nfrom qe.loader.file.level import Game\n"} + c.code);
    ASSERT_TRUE(error.has_value());
    // rfind from position 0 is a prefix test, so only the error type and the leading text are
    // fixed.
    EXPECT_EQ(error->rfind(c.error, 0), 0u) << *error;
  }

  // The failed check is named in the log.
  testsupport::LogCapture log;
  // Repeats the last splash case, this time to read the precondition report in the log.
  std::ignore = snippetError("import qe.engine as e\ne.SplashScreen('p.png', 1, 0, -1)");
  EXPECT_TRUE(log.contains("  - expression m_fadeOutDurationSeconds >= 0"));
}

TEST_F(ScriptItems, ClassTreeAndFinalClasses)
{
  // Subclassing any of these classes from Python must raise TypeError.
  for(const char* base : {"Level", "TitleMenu", "Video", "Cutscene", "SplashScreen", "ModifyInventory", "PlayAudioSlot",
        "StopAudioSlot", "ResetSoundEngine"})
  {
    SCOPED_TRACE(base);
    const auto error = snippetError(std::string{"import qe.engine as e\nclass X(e."} + base + "):\n  pass");
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->rfind("TypeError", 0), 0u) << *error;
  }

  // snippetError returns nothing when the snippet ran without error. A TitleMenu must count as
  // both a Level and a LevelSequenceItem, and a Gameflow must accept mixed item kinds in its level
  // list.
  EXPECT_EQ(snippetError(R"(
import qe.engine as e
t = e.TitleMenu('title.phd', titles={})
assert isinstance(t, e.Level) and isinstance(t, e.LevelSequenceItem)
assert isinstance(e.ResetSoundEngine(), e.LevelSequenceItem)
g = e.Gameflow({}, {}, [t, e.Video(['v.mp4'])], e.Level('l.phd', titles={}), '', [], [], {}, '')
)"),
    std::nullopt);
}

TEST_F(ScriptItems, CutsceneTakesDegrees)
{
  const auto plain = construct<Cutscene>("Cutscene('cut1.phd', QX1TrackId.Poseidon, camera_rot=90)");
  EXPECT_EQ(plain->getName(), "cut1.phd");
  EXPECT_EQ(plain->getTrack(), QX1TrackId::Poseidon);
  // A whole turn is 2^32 angle units, so 90 degrees is 2^30.
  EXPECT_EQ(plain->getCameraRot().get(), 1073741824);
  EXPECT_FALSE(plain->isFlipRooms());
  EXPECT_FALSE(plain->isWeaponSwap());
  EXPECT_FALSE(plain->getCameraPosX().has_value());
  EXPECT_FALSE(plain->getCameraPosZ().has_value());
  EXPECT_EQ(plain->getGame(), Game::Unknown);

  // Positional order after the track: flip rooms, weapon swap, degrees, camera x, camera z, game.
  const auto placed =
    construct<Cutscene>("Cutscene('cut2.phd', QX1TrackId.Poseidon, True, True, 30, 1024, -512, Game.QX1)");
  // 30 degrees is a twelfth of a turn, 357913941.33 units exactly; the expected value lies within
  // float precision of it.
  EXPECT_EQ(placed->getCameraRot().get(), 357913952);
  EXPECT_TRUE(placed->isFlipRooms());
  EXPECT_TRUE(placed->isWeaponSwap());
  EXPECT_EQ(placed->getCameraPosX(), core::Length{1024});
  EXPECT_EQ(placed->getCameraPosZ(), core::Length{-512});
  EXPECT_EQ(placed->getGame(), Game::QX1);

  struct Case
  {
    const char* degrees;
    int32_t angle;
  };
  // Angles wrap into int32: 180 and -180 both give INT32_MIN, 270 gives the same as -90, and 720
  // is two whole turns, so 0.
  for(const auto& c : {Case{"0.5", 5965233}, Case{"-90", -1073741824}, Case{"180", std::numeric_limits<int32_t>::min()},
        Case{"-180", std::numeric_limits<int32_t>::min()}, Case{"270", -1073741824}, Case{"720.0", 0}})
  {
    const auto cutscene = construct<Cutscene>(std::string{"Cutscene(name='c', track=QX1TrackId.Poseidon, camera_rot="} +
                                              c.degrees + ", camera_pos_x=0, camera_pos_z=0)");
    EXPECT_EQ(cutscene->getCameraRot().get(), c.angle) << c.degrees;
  }
}

TEST_F(ScriptItems, LevelsAndTitleMenusHoldTheirValues)
{
  const auto plain = construct<Level>("Level('LEVEL1.PHD', titles={'en_GB': 'Caves'})");
  EXPECT_EQ(plain->getName(), "LEVEL1.PHD");
  EXPECT_FALSE(plain->useAlternativeVesk());
  EXPECT_EQ(plain->getTitles(), (Level::Titles{{"en_GB", "Caves"}}));
  EXPECT_TRUE(plain->getItemTitles().empty());
  EXPECT_FALSE(plain->getAmbient().has_value());
  EXPECT_TRUE(plain->isAllowSave());
  EXPECT_EQ(plain->getDefaultWeapon(), WeaponType::Pistols);
  // The defaults are compared by bit pattern, so only an exactly equal float passes.
  EXPECT_EQ(std::bit_cast<uint32_t>(plain->getWaterColor().r), 0u);
  EXPECT_EQ(std::bit_cast<uint32_t>(plain->getWaterColor().g), 0x3eec8b44u);
  EXPECT_EQ(std::bit_cast<uint32_t>(plain->getWaterColor().b), 0x3efced91u);
  EXPECT_EQ(std::bit_cast<uint32_t>(plain->getWaterDensity()), 0x3e4ccccdu);
  EXPECT_FALSE(plain->getAlternativeSplashscreen().has_value());
  EXPECT_EQ(plain->getGame(), Game::Unknown);

  // Every argument is given by position, in the order the Level constructor takes them.
  const auto full = construct<Level>(
    "Level('l.phd', True, {'de_DE': 'Höhlen'}, {'de_DE': {QX1ItemId.Key1: 'Schlüssel'}}, QX1TrackId.Poseidon, False,"
    " WeaponType.Shotgun, [0.25, 0.5, 1.0], 0.5, 'splash.png', Game.QX1Demo)");
  EXPECT_TRUE(full->useAlternativeVesk());
  EXPECT_EQ(full->getTitles().at("de_DE"), "Höhlen");
  EXPECT_EQ(full->getItemTitles().at("de_DE").at(QX1ItemId::Key1), "Schlüssel");
  EXPECT_EQ(full->getAmbient(), QX1TrackId::Poseidon);
  EXPECT_FALSE(full->isAllowSave());
  EXPECT_EQ(full->getDefaultWeapon(), WeaponType::Shotgun);
  EXPECT_EQ(full->getWaterColor(), glm::vec3(0.25f, 0.5f, 1.0f));
  EXPECT_EQ(full->getWaterDensity(), 0.5f);
  EXPECT_EQ(full->getAlternativeSplashscreen(), "splash.png");
  EXPECT_EQ(full->getGame(), Game::QX1Demo);

  const auto title = construct<TitleMenu>(
    "TitleMenu('title.phd', True, {'en_GB': 'Title'}, ambient=QX1TrackId.MainTheme, game=Game.QX1)");
  EXPECT_TRUE(title->useAlternativeVesk());
  EXPECT_EQ(title->getAmbient(), QX1TrackId::MainTheme);
  // TitleMenu accepts no allow_save argument and never allows saving; its default weapon is None,
  // not the Level's Pistols.
  EXPECT_FALSE(title->isAllowSave());
  EXPECT_EQ(title->getDefaultWeapon(), WeaponType::None);
  EXPECT_EQ(title->getWaterColor(), Level::DefaultWaterColor);
  EXPECT_EQ(title->getWaterDensity(), Level::DefaultWaterDensity);
  EXPECT_FALSE(title->getAlternativeSplashscreen().has_value());
  EXPECT_EQ(title->getGame(), Game::QX1);
}

TEST_F(ScriptItems, SmallItemsHoldTheirValues)
{
  const auto empty = construct<ModifyInventory>("ModifyInventory()");
  EXPECT_TRUE(empty->getAddInventory().empty());
  EXPECT_TRUE(empty->getDropInventory().empty());

  // Shotgun is both added and dropped; the item keeps both lists as given, and applying them is
  // tested further down.
  const auto changes = construct<ModifyInventory>(
    "ModifyInventory({QX1ItemId.SmallMedipack: 2, QX1ItemId.Shotgun: 1}, {QX1ItemId.Key1, QX1ItemId.Shotgun})");
  EXPECT_EQ(changes->getAddInventory(),
    (std::unordered_map<QX1ItemId, size_t>{{QX1ItemId::SmallMedipack, 2}, {QX1ItemId::Shotgun, 1}}));
  EXPECT_EQ(changes->getDropInventory(), (std::unordered_set<QX1ItemId>{QX1ItemId::Key1, QX1ItemId::Shotgun}));

  const auto splash = construct<SplashScreen>("SplashScreen('SPLASH.PNG', 1, 0, 0)");
  EXPECT_EQ(splash->getPath(), "SPLASH.PNG");
  EXPECT_EQ(splash->getDurationSeconds(), 1);
  EXPECT_EQ(splash->getFadeInDurationSeconds(), 0);
  EXPECT_EQ(splash->getFadeOutDurationSeconds(), 0);

  const auto video = construct<Video>("Video(['a.mp4', 'B.MP4'], True)");
  EXPECT_EQ(video->getPaths(), (Paths{"a.mp4", "B.MP4"}));
  EXPECT_TRUE(video->isOptional());
  // optional defaults to false when left out.
  EXPECT_FALSE(construct<Video>("Video(paths=['a.mp4'])")->isOptional());

  EXPECT_EQ(construct<StopAudioSlot>("StopAudioSlot(3)")->getSlot(), 3u);
  const auto play = construct<PlayAudioSlot>("PlayAudioSlot(slot=2, track=QX1TrackId.Poseidon)");
  EXPECT_EQ(play->getSlot(), 2u);
  EXPECT_EQ(play->getTrack(), QX1TrackId::Poseidon);
  EXPECT_NE(construct<ResetSoundEngine>("ResetSoundEngine()"), nullptr);
}

TEST(ScriptItemFiles, MissingFilesAndLevelMatching)
{
  // The files are written in lowercase, while several cases below name them in uppercase.
  scripttest::TempDir assets;
  assets.write("data/level1.phd");
  assets.write("data/cut1.phd");
  assets.write("pix/splash.png");
  assets.write("fmv/intro.mp4");

  struct Case
  {
    const char* name;
    std::shared_ptr<LevelSequenceItem> item;
    Paths missing;
  };
  // Lookup ignores case. A video is found when any of its paths exists; otherwise every path is
  // reported, unless the video is optional.
  const Case cases[] = {
    {"level found ignoring case", level("DATA/LEVEL1.PHD"), {}},
    {"level missing", level("data/level2.phd"), {"data/level2.phd"}},
    {"title menu missing",
      std::make_shared<TitleMenu>(
        "DATA/TITLE.PHD", false, Level::Titles{}, Level::ItemTitles{}, std::nullopt, Game::QX1),
      {"DATA/TITLE.PHD"}},
    {"cutscene found",
      std::make_shared<Cutscene>(
        "DATA/CUT1.PHD", QX1TrackId::Poseidon, false, false, core::Angle{0}, std::nullopt, std::nullopt, Game::Unknown),
      {}},
    {"cutscene missing",
      std::make_shared<Cutscene>(
        "data/cut2.phd", QX1TrackId::Poseidon, false, false, core::Angle{0}, std::nullopt, std::nullopt, Game::Unknown),
      {"data/cut2.phd"}},
    {"splash found", std::make_shared<SplashScreen>("PIX/SPLASH.PNG", 1, 0, 0), {}},
    {"splash missing", std::make_shared<SplashScreen>("pix/other.png", 1, 0, 0), {"pix/other.png"}},
    {"video second found", std::make_shared<Video>(std::vector<std::string>{"fmv/intro.avi", "FMV/INTRO.MP4"}, false),
      {}},
    {"video missing", std::make_shared<Video>(std::vector<std::string>{"fmv/end.avi", "fmv/end.mp4"}, false),
      {"fmv/end.avi", "fmv/end.mp4"}},
    {"optional video missing", std::make_shared<Video>(std::vector<std::string>{"fmv/end.avi"}, true), {}},
    {"inventory",
      std::make_shared<ModifyInventory>(std::unordered_map<QX1ItemId, size_t>{}, std::unordered_set<QX1ItemId>{}), {}},
    {"play audio", std::make_shared<PlayAudioSlot>(1, QX1TrackId::Poseidon), {}},
    {"stop audio", std::make_shared<StopAudioSlot>(1), {}},
    {"reset sound", std::make_shared<ResetSoundEngine>(), {}},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.item->getMissingFiles(assets.path()), c.missing);
  }

  // Only levels match a level file, ignoring case; a title menu never does.
  EXPECT_TRUE(level("DATA/LEVEL1.PHD")->isLevel("data/level1.phd"));
  // The whole path must match, so an extra suffix does not.
  EXPECT_FALSE(level("DATA/LEVEL1.PHD")->isLevel("data/level1.phd.bak"));
  // Whole relative paths are compared, not file names, so data/level1.phd does not match
  // level1.phd.
  EXPECT_FALSE(level("data/level1.phd")->isLevel("level1.phd"));
  EXPECT_FALSE(cases[2].item->isLevel("DATA/TITLE.PHD"));
  EXPECT_FALSE(cases[3].item->isLevel("DATA/CUT1.PHD"));
}

TEST(ScriptItemFiles, LevelTitlesFallBackToBritishEnglish)
{
  const auto both = level("l.phd", {{"de_DE", "Höhlen"}, {"en_GB", "Caves"}});
  const auto englishOnly = level("l.phd", {{"en_GB", "Caves"}});
  const auto none = level("data/l.phd");

  struct Case
  {
    std::shared_ptr<Level> item;
    const char* language;
    const char* title;
    std::vector<std::string> warnings;
    std::vector<std::string> errors;
  };
  // A missing title falls back to en_GB with a warning, even when en_GB was asked for. When en_GB
  // is also missing, an error is logged and a placeholder with the level name is returned.
  const Case cases[] = {
    {both, "de_DE", "Höhlen", {}, {}},
    {englishOnly, "de_DE", "Caves",
      {"Missing level title translation for language de_DE, falling back to language en_GB"}, {}},
    {none, "en_GB", "NO TRANSLATION - data/l.phd",
      {"Missing level title translation for language en_GB, falling back to language en_GB"}, {"Missing level title"}},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.title);
    testsupport::LogCapture log;
    EXPECT_EQ(c.item->getTitle(c.language), c.title);
    EXPECT_EQ(log.messages(boost::log::trivial::warning), c.warnings);
    EXPECT_EQ(log.messages(boost::log::trivial::error), c.errors);
  }
}

TEST_F(ScriptItems, LevelTitlesOfTheGameflowKeepTheFirstLevelPerFile)
{
  // The list mixes items that are not levels with a repeated l1.phd.
  const auto scope = scripttest::runSnippet(R"(
import qe.engine as e
x = e.Gameflow({}, {}, [e.Video(['v.mp4']),
                        e.TitleMenu('title.phd', titles={'en_GB': 'Title'}),
                        e.Level('l1.phd', titles={'en_GB': 'First'}),
                        e.ResetSoundEngine(),
                        e.Level('l1.phd', titles={'en_GB': 'Second'}),
                        e.Level('l2.phd', titles={})],
               e.Level('home.phd', titles={'en_GB': 'Home'}), '', [], [], {}, '')
)");
  const auto titles = scope["x"].cast<const Gameflow&>().getLevelTitles();
  // Three entries: title.phd, the first l1.phd and l2.phd. The Video, the ResetSoundEngine, the
  // second l1.phd and the Level passed after the list add nothing.
  ASSERT_EQ(titles.size(), 3u);
  EXPECT_EQ(titles.at("title.phd").at("en_GB"), "Title");
  EXPECT_EQ(titles.at("l1.phd").at("en_GB"), "First");
  EXPECT_TRUE(titles.at("l2.phd").empty());
}

TEST(ScriptItemFiles, OnlyLevelsThatAllowSavingRunFromSave)
{
  const auto video = std::make_shared<Video>(std::vector<std::string>{"v.mp4"}, false);
  testsupport::LogCapture log;
  // A Video is not a level, so runFromSave logs the refusal and throws.
  EXPECT_THROW(std::ignore = video->runFromSave(notAnEngine(), 1, nullptr, nullptr), std::runtime_error);
  EXPECT_TRUE(log.contains("Cannot run from save"));

  const auto title =
    std::make_shared<TitleMenu>("t.phd", false, Level::Titles{}, Level::ItemTitles{}, std::nullopt, Game::Unknown);
  // A TitleMenu is a Level but never allows saving, so the gsl-lite precondition on m_allowSave
  // fails.
  EXPECT_THROW(std::ignore = title->runFromSave(notAnEngine(), std::nullopt, nullptr, nullptr), gsl_lite::fail_fast);
  EXPECT_TRUE(log.contains("  - expression m_allowSave"));
}

TEST(ModifyInventoryApply, AddsAsPickupsThenDropsEveryUnitOfTheDroppedTypes)
{
  auto player = std::make_shared<engine::Player>();
  auto& inventory = player->getInventory();
  std::ignore = inventory.put(core::TypeId{QX1ItemId::SmallMedipack}, nullptr, 3);
  std::ignore = inventory.put(core::TypeId{QX1ItemId::Key1}, nullptr, 2);
  std::ignore = inventory.put(core::TypeId{QX1ItemId::Puzzle1}, nullptr, 1);

  const ModifyInventory change{
    {{QX1ItemId::SmallMedipack, 2}, {QX1ItemId::ShotgunSprite, 1}, {QX1ItemId::Key2, 1}, {QX1ItemId::Key1, 1}},
    {QX1ItemId::Key1, QX1ItemId::Shotgun, QX1ItemId::Puzzle4}};
  testsupport::LogCapture log;
  // Trace: 3 medipacks held plus 2 added gives 5. Key1's 2 held plus 1 added are then all dropped.
  // The ShotgunSprite pickup becomes a Shotgun, which is dropped too.
  change.apply(player);

  EXPECT_EQ(inventory.count(QX1ItemId::SmallMedipack), 5u) << "added to what was held";
  EXPECT_EQ(inventory.count(QX1ItemId::Key2), 1u);
  EXPECT_EQ(inventory.count(QX1ItemId::Puzzle1), 1u) << "not named: kept";
  // dropped after the additions, whatever the count: the held key and the shotgun taken as a pickup
  EXPECT_EQ(inventory.count(QX1ItemId::Key1), 0u);
  EXPECT_EQ(inventory.count(QX1ItemId::Shotgun), 0u);
  EXPECT_EQ(inventory.count(QX1ItemId::ShotgunSprite), 0u);
  EXPECT_EQ(inventory.count(QX1ItemId::Puzzle4), 0u) << "dropping what is not held changes nothing";
  // the weapon's pickup filled its ammunition, which dropping the weapon leaves
  EXPECT_EQ(inventory.getAmmo(WeaponType::Shotgun).shots, 2u);

  // applied again: the same additions on top, the same drops
  change.apply(player);
  // 5 plus another 2 gives 7. The second shotgun pickup doubles the ammunition to 4 shots,
  // although the weapon is dropped again.
  EXPECT_EQ(inventory.count(QX1ItemId::SmallMedipack), 7u);
  EXPECT_EQ(inventory.count(QX1ItemId::Key2), 2u);
  EXPECT_EQ(inventory.count(QX1ItemId::Key1), 0u);
  EXPECT_EQ(inventory.getAmmo(WeaponType::Shotgun).shots, 4u);
}

TEST(SplashOpacity, FadesInShowsAndFadesOutThenEnds)
{
  using std::chrono::milliseconds;
  struct Case
  {
    milliseconds elapsed;
    int32_t fadeIn;
    int32_t fadeOut;
    std::optional<float> expected;
  };
  // shown for 3 s after a fade-in of 2 s (or none), then a fade-out of 4 s (or none)
  const Case cases[] = {
    {milliseconds{0}, 2, 4, 0.0f},
    {milliseconds{500}, 2, 4, 0.25f},
    {milliseconds{1999}, 2, 4, 1.0f - 1.0f / 2000.0f},
    {milliseconds{2000}, 2, 4, 1.0f},
    {milliseconds{4999}, 2, 4, 1.0f},
    {milliseconds{5000}, 2, 4, 1.0f},
    {milliseconds{6000}, 2, 4, 0.75f},
    {milliseconds{8999}, 2, 4, 1.0f / 4000.0f},
    {milliseconds{9000}, 2, 4, std::nullopt},
    {milliseconds{0}, 0, 0, 1.0f},
    {milliseconds{2999}, 0, 0, 1.0f},
    {milliseconds{3000}, 0, 0, std::nullopt},
  };
  // The display time is 3 s in every case. With a 2 s fade-in and a 4 s fade-out, fading out
  // starts at 5000 ms and the splash ends at 9000 ms; 6000 ms is a quarter into the fade-out,
  // giving 0.75. After the loop, 500.9 ms counts as 501 ms, giving 501/2000.
  for(const auto& c : cases)
  {
    SCOPED_TRACE(testing::Message() << c.elapsed.count() << " ms, fades " << c.fadeIn << " and " << c.fadeOut);
    const auto opacity = engine::script::splashOpacity(c.elapsed, c.fadeIn, 3, c.fadeOut);
    // nullopt means the splash is over, so the presence of a value is checked before the value
    // itself.
    ASSERT_EQ(opacity.has_value(), c.expected.has_value());
    if(opacity.has_value())
    {
      EXPECT_FLOAT_EQ(*opacity, *c.expected);
    }
  }
  // counted in whole milliseconds
  EXPECT_FLOAT_EQ(*engine::script::splashOpacity(std::chrono::microseconds{500'900}, 2, 3, 4), 1.0f - 1499.0f / 2000.0f);
}
