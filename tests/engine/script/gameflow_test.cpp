/*
 * Tests Gameflow built straight from parts instead of a shipped script: stub sequence items with
 * fixed lists of missing files show the order in which getMissingFiles gathers everything, null
 * items show where the contract check fires, and cheats come from a Python dictionary evaluated
 * through pybind11. The suite starts the script runtime once before its tests and stops it after
 * them, since py::eval and the casts of cheat values need a running interpreter.
 */
#include "engine/script/cheats.h"
#include "engine/script/gameflow.h"
#include "engine/script/levelsequenceitem.h"
#include "engine/script/objectinfo.h"
#include "engine/script/trackinfo.h"
#include "scriptfixture.h"
#include "support/logcapture.h"

#include <gsl/gsl-lite.hpp>
#include <gtest/gtest.h>
#include <pybind11/eval.h>

using engine::QX1TrackId;
using engine::script::Gameflow;
using engine::script::LevelSequenceItem;
using engine::script::TrackInfo;
using Paths = std::vector<std::filesystem::path>;
namespace py = pybind11;

namespace
{
// An item whose missing files are fixed.
class StubItem final : public LevelSequenceItem
{
public:
  explicit StubItem(Paths missing) : m_missing{std::move(missing)}
  {
  }

  // Returns NextLevel without an index and never uses its arguments; only its missing files matter
  // to these tests.
  engine::LevelLoopResultWithIndex run(gsl_lite::not_null<engine::Engine*> /*engine*/,
    const std::shared_ptr<engine::Player>& /*player*/,
    const std::shared_ptr<engine::Player>& /*levelStartPlayer*/) override
  {
    return {engine::LevelLoopResult::NextLevel, std::nullopt};
  }

  [[nodiscard]] bool isLevel(const std::filesystem::path& /*path*/) const override
  {
    return false;
  }

  [[nodiscard]] Paths getMissingFiles(const std::filesystem::path& /*assetDir*/) const override
  {
    return m_missing;
  }

private:
  Paths m_missing;
};

// A shared handle, as Gameflow::Items holds them.
std::shared_ptr<LevelSequenceItem> item(Paths missing)
{
  return std::make_shared<StubItem>(std::move(missing));
}

std::unique_ptr<Gameflow::Cheats> cheats(const char* dictLiteral = "{}")
{
  // The literal is evaluated as a Python expression and must yield a dict, or the cast throws; the
  // default "{}" gives no cheats.
  return std::make_unique<Gameflow::Cheats>(py::eval(dictLiteral).cast<py::dict>());
}

// The title menu defaults to an item with nothing missing and everything else starts empty, so
// each test sets only what it checks.
struct GameflowParts
{
  Gameflow::Tracks tracks;
  Gameflow::Items levelSequence;
  std::shared_ptr<LevelSequenceItem> titleMenu = item({});
  std::string backdrop;
  Gameflow::Items veskHome;
  Gameflow::Items earlyBoot;
};

Gameflow makeGameflow(GameflowParts parts, std::unique_ptr<Gameflow::Cheats> cheatDict = cheats())
{
  // The first argument is left empty and the asset root is fixed to "assets".
  return Gameflow{{}, std::move(parts.tracks), std::move(parts.levelSequence), std::move(parts.titleMenu),
    std::move(parts.backdrop), std::move(parts.veskHome), std::move(parts.earlyBoot), std::move(cheatDict), "assets"};
}

class GameflowTest : public testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    // Once for the whole suite, before any test evaluates Python.
    scripttest::ScriptTest::start();
  }
  static void TearDownTestSuite()
  {
    scripttest::ScriptTest::stop();
  }
};
} // namespace

TEST_F(GameflowTest, MissingFilesAreListedInOrder)
{
  scripttest::TempDir assets;
  assets.write("title.png");
  assets.write("music/present.ogg");

  GameflowParts parts;
  // Inserted out of order: tracks are checked by id.
  parts.tracks.emplace(
    QX1TrackId::Stairs, std::make_shared<TrackInfo>(std::vector<std::string>{"s1", "s2"}, 0, false, 0));
  parts.tracks.emplace(QX1TrackId::MainTheme, std::make_shared<TrackInfo>(std::vector<std::string>{"m"}, 0, false, 0));
  parts.tracks.emplace(
    QX1TrackId::Poseidon, std::make_shared<TrackInfo>(std::vector<std::string>{"MUSIC/PRESENT.OGG"}, 0, false, 0));
  // The middle item misses nothing, so it adds no entry to the expected list.
  parts.levelSequence = {item({"l1"}), item({}), item({"l3a", "l3b"})};
  parts.titleMenu = item({"title"});
  parts.veskHome = {item({"home"})};
  // The same path from two items is listed twice: duplicates are kept.
  parts.earlyBoot = {item({"boot1"}), item({"boot1"})};
  // The backdrop is checked with its exact spelling only.
  parts.backdrop = "TITLE.PNG";

  const auto gameflow = makeGameflow(std::move(parts));
  // Tracks come first by id ("m" from MainTheme, then Stairs), while Poseidon's
  // "MUSIC/PRESENT.OGG" counts as found on disk as "music/present.ogg"; then the sequence, title
  // menu, home, early boot, and the backdrop last.
  EXPECT_EQ(gameflow.getMissingFiles(assets.path()),
    (Paths{"m", "s1", "s2", "l1", "l3a", "l3b", "title", "home", "boot1", "boot1", "TITLE.PNG"}));

  GameflowParts complete;
  complete.backdrop = "title.png";
  // Empty parts with the backdrop spelled exactly as on disk leave nothing missing.
  EXPECT_TRUE(makeGameflow(std::move(complete)).getMissingFiles(assets.path()).empty());
}

TEST_F(GameflowTest, NullItemsAreContractViolations)
{
  struct Case
  {
    const char* name;
    void (*breakParts)(GameflowParts&);
    const char* expression;
  };
  const Case cases[] = {
    {"level sequence",
      [](GameflowParts& p) {
        // The null follows a valid item, so the check must cover every element, not only the
        // first.
        p.levelSequence = {item({}), nullptr};
      },
      "levelSequenceItem != nullptr"},
    {"title menu", [](GameflowParts& p) { p.titleMenu = nullptr; }, "m_titleMenu != nullptr"},
    {"home", [](GameflowParts& p) { p.veskHome = {nullptr}; }, "levelSequenceItem != nullptr"},
    {"early boot", [](GameflowParts& p) { p.earlyBoot = {nullptr}; }, "levelSequenceItem != nullptr"},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    GameflowParts parts;
    c.breakParts(parts);
    // Construction accepts the null; the contract is checked by getMissingFiles, which throws
    // fail_fast and logs the failed expression.
    const auto gameflow = makeGameflow(std::move(parts));
    testsupport::LogCapture log;
    EXPECT_THROW(std::ignore = gameflow.getMissingFiles("/nonexistent"), gsl_lite::fail_fast);
    EXPECT_TRUE(log.contains(std::string{"  - expression "} + c.expression));
  }
}

TEST_F(GameflowTest, CheatsAreReadFromTheScriptDictionary)
{
  struct Case
  {
    const char* dict;
    bool godMode;
    bool allAmmo;
  };
  // Values are read by their Python truth value (1 and 2.5 on, None and 0 off), a missing key is
  // off, and keys match case-sensitively, so 'godmode' is ignored.
  const Case cases[] = {
    {"{}", false, false},
    {"{'godMode': 1}", true, false},
    {"{'godMode': None, 'allAmmoCheat': True}", false, true},
    {"{'godMode': False, 'allAmmoCheat': 2.5}", false, true},
    {"{'godmode': True, 'allAmmoCheat': 0}", false, false},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.dict);
    const auto gameflow = makeGameflow({}, cheats(c.dict));
    EXPECT_EQ(gameflow.isGodMode(), c.godMode);
    EXPECT_EQ(gameflow.hasAllAmmoCheat(), c.allAmmo);
  }

  // A value without a truth value of its own cannot be read as a switch.
  const auto gameflow = makeGameflow({}, cheats("{'godMode': 'yes'}"));
  // The Gameflow is built without complaint; the cast error comes only when the switch is read.
  EXPECT_THROW(std::ignore = gameflow.isGodMode(), py::cast_error);
}

TEST_F(GameflowTest, ItemsCannotRunFromSave)
{
  StubItem stub{{}};
  int notAnEngine = 0;
  testsupport::LogCapture log;
  try
  {
    // StubItem does not override runFromSave, so the base version throws and logs a single error;
    // the test relies on the engine pointer not being used, so an int's address is enough.
    std::ignore = stub.runFromSave(reinterpret_cast<engine::Engine*>(&notAnEngine), std::nullopt, nullptr, nullptr);
    FAIL() << "no exception";
  }
  catch(const std::runtime_error& e)
  {
    EXPECT_STREQ(e.what(), "Cannot run from save");
  }
  EXPECT_EQ(log.messages(boost::log::trivial::error), std::vector<std::string>{"Cannot run from save"});
}

TEST_F(GameflowTest, SoundtracksAsTheAudioEngineReadsThem)
{
  scripttest::TempDir assets;
  assets.write("music/b.ogg");

  GameflowParts parts;
  parts.tracks.emplace(QX1TrackId::MainTheme,
    std::make_shared<TrackInfo>(std::vector<std::string>{"music/a.ogg", "music/b.ogg"}, 2, true, 3));
  const auto gameflow = makeGameflow(std::move(parts));
  // Read through its SoundtrackList base, the Gameflow answers as the audio engine asks.
  const engine::SoundtrackList& tracks = gameflow;

  const auto theme = tracks.findTrack(QX1TrackId::MainTheme);
  ASSERT_TRUE(theme.has_value());
  EXPECT_EQ(theme->slot, 2u);
  EXPECT_TRUE(theme->looping);
  EXPECT_EQ(theme->fadeDurationSeconds, 3);
  // The first alternative, music/a.ogg, is absent, so the existing music/b.ogg is chosen.
  EXPECT_EQ(tracks.getFirstValidAlternative(QX1TrackId::MainTheme, assets.path()), assets.path() / "music/b.ogg");

  EXPECT_FALSE(tracks.findTrack(QX1TrackId::Secret).has_value());
  // A track the flow lacks gives no value from findTrack and makes getFirstValidAlternative throw.
  EXPECT_THROW((void)tracks.getFirstValidAlternative(QX1TrackId::Secret, assets.path()), std::runtime_error);
}
