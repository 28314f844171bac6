// The game flows the program ships, run on imported data laid out in a temporary user-data folder.
#include "core/quoted.h"
#include "engine/items_qx1.h"
#include "engine/script/gameflow.h"
#include "engine/script/level.h"
#include "engine/script/modifyinventory.h"
#include "engine/script/objectinfo.h"
#include "engine/script/scriptengine.h"
#include "engine/script/trackinfo.h"
#include "scriptfixture.h"
#include "shared/scopedenvironment.h"
#include "support/buildpaths.h"
#include "support/logcapture.h"
#include "support/scopedlocale.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <iterator>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

namespace
{
namespace fs = std::filesystem;
using engine::script::Gameflow;
using engine::QX1ItemId;
using engine::script::Level;
using engine::script::ModifyInventory;

// The game flows shipped by the build, one subfolder per flow id, found below the build folder
// named by QE_ENGINE_DATA_BUILD_DIR; each test loads one of them by that id.
const fs::path ShippedGameflows = testsupport::buildPath("QE_ENGINE_DATA_BUILD_DIR") / "gameflows";

// A home without settings: the per-user folder below LOCALAPPDATA, a working directory without "data".
struct UserData
{
  // Declared first because the members after it are built from its path, and members are
  // initialized in declaration order.
  testsupport::TemporaryFolder root;
  // LOCALAPPDATA points into the temporary root while this object exists, so the per-user data
  // folder resolves to the "data" member below.
  testsupport::ScopedEnvironmentVariable appData{"LOCALAPPDATA", (root.path() / "appdata").string()};
  fs::path cwd = root.path() / "cwd";
  fs::path data = root.path() / "appdata" / "queltengine" / "data";

  UserData()
  {
    // The working directory is created empty, with no "data" folder of its own, so the scripts
    // fall back to the per-user folder; UseThePortableDataFolderFirst adds one to show which wins.
    fs::create_directories(cwd);
  }

  // Empty files below the data folder.
  void add(const std::vector<fs::path>& files) const
  {
    // Only names matter to the game flows, so every file is written empty.
    for(const auto& file : files)
      testsupport::writeTextFile(data / file, "");
  }
};

// Lets a whole sequence be compared as one vector: each item gives its level name, or "not a
// level" for any other item type, such as the new-game inventory item.
std::vector<std::string> levelNames(const Gameflow::Items& items)
{
  std::vector<std::string> names;
  for(const auto& item : items)
  {
    // A pointer dynamic_cast yields nullptr for an item that is no Level instead of throwing.
    const auto* level = dynamic_cast<const Level*>(item.get());
    names.push_back(level != nullptr ? level->getName() : "not a level");
  }
  return names;
}

TEST(BuiltInGameflows, PlayTheLevelFilesOfTheirAssetFolderInNameOrder)
{
  struct Case
  {
    const char* id;
    const char* assetRoot;
    std::vector<std::string> levels;
  };
  // The file extension is matched regardless of case, subfolders such as "other" are searched too,
  // and the order ignores case: "cut1.phd" comes before "LEVEL1.PHD", and "LEVEL3A" before
  // "LEVEL3B" although 3B is written first.
  const Case cases[] = {
    {"qx1", "qx1", {"DATA/cut1.phd", "DATA/LEVEL1.PHD", "DATA/level2.PHD", "other/LEVEL2.PHD"}},
    {"qx1sq", "qx1", {"DATA/EGYPT.QXS", "DATA/temple.qxs"}},
    {"qx1demo-part1", "qx1demo-part1", {"data/LEVEL2.PHD"}},
    {"qx1demo-part2", "qx1demo-part2", {"data/LEVEL3A.PHD", "data/LEVEL3B.PHD"}},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.id);
    const UserData userData;
    // One layout serves every case, so each flow must pick only the files of its own asset root
    // and extension, ignoring sounds, pictures, audio and the other roots.
    userData.add({"qx1/DATA/level2.PHD", "qx1/DATA/LEVEL1.PHD", "qx1/DATA/cut1.phd", "qx1/other/LEVEL2.PHD",
      "qx1/DATA/temple.qxs", "qx1/DATA/EGYPT.QXS", "qx1/DATA/MAIN.SFX", "qx1/pictures/title.png",
      "qx1/pictures/credit1.png", "qx1/AUDIO/002.ogg", "qx1/AUDIO/057.ogg", "qx1/AUDIO/readme.txt",
      "qx1demo-part1/data/LEVEL2.PHD", "qx1demo-part2/data/LEVEL3B.PHD", "qx1demo-part2/data/LEVEL3A.PHD"});
    // Switched to the empty working directory, so no portable "data" folder is found.
    const testsupport::ScopedWorkingDirectory cwd{userData.cwd};

    // Building the script engine loads the flow; the static getGameflow then returns the flow just
    // loaded, and the reference is used only while scripts lives.
    const engine::script::ScriptEngine scripts{ShippedGameflows / c.id};
    const auto& gameflow = *engine::script::ScriptEngine::getGameflow();

    const auto assets = userData.data / c.assetRoot;
    EXPECT_EQ(gameflow.getAssetRoot(), c.assetRoot);
    // a new game first gets the pistols, the levels' default weapon
    auto expected = c.levels;
    // The first entry of the sequence is the new-game item checked below, not a level.
    expected.insert(expected.begin(), "not a level");
    EXPECT_EQ(levelNames(gameflow.getLevelSequence()), expected);
    const auto& newGame = dynamic_cast<const ModifyInventory&>(*gameflow.getLevelSequence().front());
    EXPECT_EQ(newGame.getAddInventory(), (std::unordered_map<QX1ItemId, std::size_t>{{QX1ItemId::Pistols, 1}}));
    EXPECT_TRUE(newGame.getDropInventory().empty());
    // The title menu is the first level file in name order.
    EXPECT_EQ(levelNames({gameflow.getTitleMenu()}), std::vector{c.levels.front()});
    EXPECT_TRUE(gameflow.getVeskHome().empty());
    EXPECT_TRUE(gameflow.getEarlyBoot().empty());
    // Every file the flow chose was written above, so nothing is missing.
    EXPECT_TRUE(gameflow.getMissingFiles(assets).empty());

    // Each level is titled by its file name, in every language, and draws the pistols.
    const auto& first = dynamic_cast<const Level&>(*gameflow.getLevelSequence().at(1));
    EXPECT_EQ(first.getDefaultWeapon(), engine::WeaponType::Pistols);
    // The title is the file's stem without folder or extension, for example "DATA/cut1.phd" gives
    // "cut1".
    const auto title = fs::path{c.levels.front()}.stem().string();
    EXPECT_EQ(first.getTitles(), (Level::Titles{{"en_GB", title}, {"de_DE", title}, {"fr_FR", title}}));

    // Every object type has an object info: the creatures their own as AI agents with health, the others the
    // default one unless they need health.
    EXPECT_EQ(gameflow.getObjectInfos().size(), std::size(engine::detail::qx1ItemIdNames));
    std::size_t agents = 0;
    for(const auto& [type, info] : gameflow.getObjectInfos())
    {
      ASSERT_NE(info, nullptr);
      if(info->aiAgent)
      {
        ++agents;
        EXPECT_GT(info->hitPoints, 0);
      }
    }
    // Exactly 24 of the shipped object infos are AI agents, each with positive hit points.
    EXPECT_EQ(agents, 24u);
    const auto& wolf = *gameflow.getObjectInfos().at(QX1ItemId::Wolf);
    EXPECT_EQ(wolf.hitPoints, 6);
    EXPECT_EQ(wolf.radius, 256);
    const auto& door = *gameflow.getObjectInfos().at(QX1ItemId::Door1);
    EXPECT_FALSE(door.aiAgent);
    EXPECT_EQ(door.hitPoints, -16384);
    EXPECT_EQ(door.radius, 10);
    EXPECT_FALSE(gameflow.isGodMode());
  }
}

// Level files named by an archive play under the names they have on disk in every locale: UTF-8 names also under the
// C locale of a service, where the file system's names were once taken as ASCII, and names in an old code page (a
// byte that is no UTF-8) as their bytes, titled with "?" for that byte. Either once failed the game flow with a type
// error.
TEST(BuiltInGameflows, PlayLevelFilesUnderTheNamesTheyHaveOnDiskInAnyLocale)
{
  struct Case
  {
    const char* locale;
    std::string file;
    std::string title;
  };
  const Case cases[] = {
    {"C", "LEV\xc3\x89L.PHD", "LEV\xc3\x89L"},
    {"C.UTF-8", "LEV\xc3\x89L.PHD", "LEV\xc3\x89L"},
    {"C.UTF-8", "LEV\xc9L.PHD", "LEV?L"},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(std::string{c.locale} + " " + c.title);
    // Set before the engine is built, because the file names are read while the script loads.
    const testsupport::ScopedLocale scopedLocale{c.locale};
    const UserData userData;
    userData.add({"qx1demo-part1/data/" + c.file});
    const testsupport::ScopedWorkingDirectory cwd{userData.cwd};

    const engine::script::ScriptEngine scripts{ShippedGameflows / "qx1demo-part1"};
    const auto& gameflow = *engine::script::ScriptEngine::getGameflow();
    // The level name keeps the bytes as they are on disk, even the one that is no UTF-8; only the
    // title below replaces it.
    EXPECT_EQ(levelNames(gameflow.getLevelSequence()), (std::vector<std::string>{"not a level", "data/" + c.file}));
    EXPECT_EQ(levelNames({gameflow.getTitleMenu()}), std::vector<std::string>{"data/" + c.file});
    EXPECT_TRUE(gameflow.getMissingFiles(userData.data / "qx1demo-part1").empty());
    const auto& level = dynamic_cast<const Level&>(*gameflow.getLevelSequence().at(1));
    EXPECT_EQ(level.getTitles(), (Level::Titles{{"en_GB", c.title}, {"de_DE", c.title}, {"fr_FR", c.title}}));
  }
}

TEST(BuiltInGameflows, TakeTheTracksAndThePictureTheyFind)
{
  const UserData userData;
  userData.add({"qx1/DATA/LEVEL1.PHD", "qx1/pictures/title.png", "qx1/pictures/credit1.PNG", "qx1/AUDIO/002.ogg",
    "qx1/audio/057.OGG", "qx1/AUDIO/999.ogg"});
  const testsupport::ScopedWorkingDirectory cwd{userData.cwd};

  const engine::script::ScriptEngine scripts{ShippedGameflows / "qx1"};
  const auto& gameflow = *engine::script::ScriptEngine::getGameflow();

  // Of the two pictures, credit1 is taken over title.png, and the extension keeps its on-disk
  // spelling ".PNG".
  EXPECT_EQ(gameflow.getTitleMenuBackdrop(), "pictures/credit1.PNG");
  const auto& tracks = gameflow.getTracks();
  // Only two tracks are found: 002 and 057 are known tracks, while 999.ogg is ignored.
  ASSERT_EQ(tracks.size(), 2u);
  const auto& theme = *tracks.at(engine::QX1TrackId::MainTheme);
  EXPECT_EQ(theme.paths, std::vector<fs::path>{"AUDIO/002.ogg"});
  EXPECT_EQ(theme.slot, 0u);
  EXPECT_FALSE(theme.looping);
  const auto& ambience = *tracks.at(engine::QX1TrackId::Ambience1);
  // The ambience is found in the lowercase "audio" folder with ".OGG", and the path is reported as
  // spelled on disk.
  EXPECT_EQ(ambience.paths, std::vector<fs::path>{"audio/057.OGG"});
  EXPECT_TRUE(ambience.looping);
  EXPECT_TRUE(gameflow.getMissingFiles(userData.data / "qx1").empty());
}

TEST(BuiltInGameflows, WithoutPicturesTheBackdropIsTheSplashPicture)
{
  const UserData userData;
  userData.add({"qx1/DATA/LEVEL1.PHD"});
  const testsupport::ScopedWorkingDirectory cwd{userData.cwd};

  const engine::script::ScriptEngine scripts{ShippedGameflows / "qx1"};
  const auto& gameflow = *engine::script::ScriptEngine::getGameflow();
  // The fallback is the canonical path of splash.png in the build's data folder, compared as paths
  // because the backdrop is returned as text.
  EXPECT_EQ(fs::path{gameflow.getTitleMenuBackdrop()},
    fs::canonical(testsupport::buildPath("QE_ENGINE_DATA_BUILD_DIR") / "splash.png"));
  EXPECT_TRUE(gameflow.getMissingFiles(userData.data / "qx1").empty());
}

TEST(BuiltInGameflows, UseThePortableDataFolderFirst)
{
  const UserData userData;
  userData.add({"qx1/DATA/HOME.PHD"});
  testsupport::writeTextFile(userData.cwd / "data" / "qx1" / "DATA" / "PORTABLE.PHD", "");
  const testsupport::ScopedWorkingDirectory cwd{userData.cwd};

  const engine::script::ScriptEngine scripts{ShippedGameflows / "qx1"};
  // Only the portable level is listed, so the per-user folder is not merged in once the portable
  // folder holds data.
  EXPECT_EQ(levelNames(engine::script::ScriptEngine::getGameflow()->getLevelSequence()),
    (std::vector<std::string>{"not a level", "DATA/PORTABLE.PHD"}));
}

TEST(BuiltInGameflows, WithoutLevelFilesTheScriptSaysWhatIsMissing)
{
  const UserData userData;
  // The qx1 root holds a ".PHD" file only, so qx1sq, which looks for "*.QXS", finds no level at
  // all.
  userData.add({"qx1/DATA/LEVEL1.PHD"});
  const testsupport::ScopedWorkingDirectory cwd{userData.cwd};

  // The capture is created before the engine, so it records the message logged while the
  // constructor fails.
  const testsupport::LogCapture log;
  EXPECT_THROW(engine::script::ScriptEngine{ShippedGameflows / "qx1sq"}, std::runtime_error);
  EXPECT_TRUE(log.contains("No level files \"*.QXS\" found in " + core::quoted(userData.data / "qx1") +
                           "; import the game data in the launcher first"));
}
} // namespace
