/*
 * Tests how the user-data and engine-data folders are chosen. Each test builds folders under a
 * TemporaryFolder and points the working directory and the LOCALAPPDATA, XDG_DATA_HOME and HOME
 * variables at them through scoped objects that put them back. It then calls findUserDataDir,
 * findEngineDataDir or getAppDataUserDir and checks both the result and the info lines that a
 * LogCapture collected. Table-driven tests rebuild their folders for every row, so no row sees
 * another row's files.
 */
#include "scopedenvironment.h"
#include "shared/paths.h"
#include "support/logcapture.h"

#include <gtest/gtest.h>
#include <sstream>

namespace
{
using testsupport::ScopedEnvironmentVariable;
using testsupport::ScopedWorkingDirectory;
using testsupport::TemporaryFolder;
namespace fs = std::filesystem;

// Streams the path through operator<<, which writes a filesystem path quoted and escaped, so the
// text matches the quoted paths the expected log lines hold; path.string() would give the path
// without its quotes.
std::string quoted(const fs::path& path)
{
  std::ostringstream out;
  out << path;
  return out.str();
}

// A working directory and a per-user application-data folder, both empty.
struct DataFolders
{
  // Declared first because the paths below are built from it, in member order; it removes
  // everything beneath it when the object ends.
  TemporaryFolder root;
  fs::path current = root.path() / "current";
  fs::path appData = root.path() / "appdata";
  // Creating this folder also creates appData, so both folders exist and each row adds only the
  // data folders it needs.
  fs::path perUser = appData / "queltengine";

  DataFolders()
  {
    fs::create_directories(current);
    fs::create_directories(perUser);
  }
};

enum class Where
{
  Nowhere,
  Current,
  PerUser,
};

struct UserDataCase
{
  const char* name;
  bool currentHasData;
  bool currentDataIsFile;
  bool perUserHasData;
  bool appDataExists;
  Where expected;
};

TEST(FindUserDataDir, ChoosesTheFirstFolderHoldingData)
{
  // Each row says whether current/data is a folder, whether it is a regular file instead, whether
  // perUser/data exists, and whether LOCALAPPDATA names an existing folder. The working directory
  // is searched first, and only a folder named data counts.
  const UserDataCase cases[] = {
    {"portable wins over per-user", true, false, true, true, Where::Current},
    {"portable only", true, false, false, true, Where::Current},
    {"per-user only", false, false, true, true, Where::PerUser},
    {"neither", false, false, false, true, Where::Nowhere},
    {"a file named data does not count", false, true, false, true, Where::Nowhere},
    {"file named data beside per-user data", false, true, true, true, Where::PerUser},
    {"application-data folder missing", false, false, false, false, Where::Nowhere},
  };

  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    DataFolders folders;
    if(c.currentHasData)
      fs::create_directory(folders.current / "data");
    if(c.currentDataIsFile)
      testsupport::writeTextFile(folders.current / "data", "not a folder");
    if(c.perUserHasData)
      fs::create_directory(folders.perUser / "data");
    // With appDataExists false, LOCALAPPDATA names a path under the root that is never created, so
    // no per-user data can be found.
    const auto appData = c.appDataExists ? folders.appData : folders.root.path() / "missing";

    ScopedWorkingDirectory cwd{folders.current};
    ScopedEnvironmentVariable env{"LOCALAPPDATA", appData.string()};
    testsupport::LogCapture log;
    const auto found = findUserDataDir();

    // The info lines show the search order: Current stops after the first check, PerUser logs a
    // check of the working directory before the per-user folder, and Nowhere never logs a chosen
    // folder.
    switch(c.expected)
    {
    case Where::Nowhere:
      EXPECT_FALSE(found.has_value());
      EXPECT_FALSE(log.contains("User data dir: "));
      break;
    case Where::Current:
      ASSERT_TRUE(found.has_value());
      // The result is compared with the absolute working directory that ScopedWorkingDirectory
      // moved into.
      EXPECT_EQ(*found, fs::current_path());
      EXPECT_EQ(log.messages(boost::log::trivial::info),
        (std::vector<std::string>{"Check user data dir: " + quoted(*found), "User data dir: " + quoted(*found)}));
      break;
    case Where::PerUser:
      ASSERT_TRUE(found.has_value());
      EXPECT_EQ(*found, appData / "queltengine");
      EXPECT_EQ(log.messages(boost::log::trivial::info),
        (std::vector<std::string>{"Check user data dir: " + quoted(fs::current_path()),
          "Check user data dir: " + quoted(*found), "User data dir: " + quoted(*found)}));
      break;
    }
  }
}

TEST(FindUserDataDir, FindsAFolderCreatedAfterAnEarlierLookup)
{
  DataFolders folders;
  ScopedWorkingDirectory cwd{folders.current};
  ScopedEnvironmentVariable env{"LOCALAPPDATA", folders.appData.string()};

  // A lookup that found nothing must not be remembered: after data appears, the next call finds
  // the working directory.
  EXPECT_FALSE(findUserDataDir().has_value());
  fs::create_directory(folders.current / "data");
  EXPECT_EQ(findUserDataDir(), fs::current_path());
}

TEST(FindUserDataDir, ReportsFileSystemErrorsOtherThanAMissingPath)
{
  DataFolders folders;
  // A symbolic link to itself cannot be resolved: that is not "missing".
  fs::create_symlink("data", folders.current / "data");
  ScopedWorkingDirectory cwd{folders.current};
  ScopedEnvironmentVariable env{"LOCALAPPDATA", folders.appData.string()};

  try
  {
    (void)findUserDataDir();
    FAIL() << "expected a file-system error";
  }
  catch(const fs::filesystem_error& e)
  {
    // The error names the link and the failed status query, so a loop of links propagates as an
    // error instead of being treated like a missing folder.
    EXPECT_EQ(e.path1(), fs::current_path() / "data");
    EXPECT_NE(std::string{e.what()}.find("status"), std::string::npos) << e.what();
  }
}

struct EngineDataCase
{
  const char* name;
  bool fontInShareQueltengine;
  bool folderNamedFontInShareQueltengine;
  bool fontInShare;
  const char* expected; // relative to the working directory; nullptr: none
};

TEST(FindEngineDataDir, ChoosesTheFirstFolderHoldingTheFont)
{
  // The installed folder is the last place searched, so a font already there would be found by the
  // none row.
  if(fs::is_regular_file(installedEngineDataDir() / "SteinAntik-Bold.ttf"))
    GTEST_SKIP() << "an installed engine data folder exists on this machine";

  // The nested share folder is checked before share, and only a regular file named like the font
  // counts. In the none row a folder of that name stands in the nested folder and nothing is in
  // share, so all three places are logged as checked.
  const EngineDataCase cases[] = {
    {"share/queltengine preferred", true, false, true, "share/queltengine"},
    {"share only", false, false, true, "share"},
    {"a folder named like the font does not count", false, true, true, "share"},
    {"share/queltengine only", true, false, false, "share/queltengine"},
    {"none", false, true, false, nullptr},
  };

  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    TemporaryFolder root;
    if(c.fontInShareQueltengine)
      testsupport::writeTextFile(root.path() / "share/queltengine/SteinAntik-Bold.ttf", "font");
    if(c.folderNamedFontInShareQueltengine)
      fs::create_directories(root.path() / "share/queltengine/SteinAntik-Bold.ttf");
    if(c.fontInShare)
      testsupport::writeTextFile(root.path() / "share/SteinAntik-Bold.ttf", "font");

    ScopedWorkingDirectory cwd{root.path()};
    testsupport::LogCapture log;
    const auto found = findEngineDataDir();

    const auto current = fs::current_path();
    if(c.expected == nullptr)
    {
      EXPECT_FALSE(found.has_value());
      EXPECT_EQ(log.messages(boost::log::trivial::info),
        (std::vector<std::string>{"Check engine data dir: " + quoted(current / "share" / "queltengine"),
          "Check engine data dir: " + quoted(current / "share"),
          "Check engine data dir: " + quoted(installedEngineDataDir())}));
    }
    else
    {
      ASSERT_TRUE(found.has_value());
      // Relative expectations are joined to the absolute working directory, e.g. share becomes
      // <root>/share.
      EXPECT_EQ(*found, current / c.expected);
      EXPECT_TRUE(log.contains("Engine data dir: " + quoted(*found)));
    }
  }
}

TEST(FindEngineDataDir, InstalledFolderEndsInShareQueltengine)
{
  // The installed folder must be absolute and end in share followed by the program's folder, the
  // same layout searched under the working directory.
  const auto installed = installedEngineDataDir();
  EXPECT_TRUE(installed.is_absolute());
  EXPECT_EQ(installed.filename(), "queltengine");
  EXPECT_EQ(installed.parent_path().filename(), "share");
}

struct AppDataCase
{
  const char* name;
  std::optional<std::string> localAppData;
  std::optional<std::string> xdgDataHome;
  std::optional<std::string> home;
  const char* expected; // nullptr: no folder can be determined
};

TEST(GetAppDataUserDir, FollowsLocalAppDataThenXdgThenHome)
{
  // LOCALAPPDATA wins when it is set and not empty, XDG_DATA_HOME counts only when it is absolute,
  // and otherwise HOME gains .local/share, e.g. /home/u becomes /home/u/.local/share/ plus the
  // program's folder. With none of them usable, a runtime_error is thrown.
  const AppDataCase cases[] = {
    {"LOCALAPPDATA first", "/la", "/xdg", "/home/u", "/la/queltengine"},
    {"empty LOCALAPPDATA is unset", "", "/xdg", "/home/u", "/xdg/queltengine"},
    {"XDG_DATA_HOME next", std::nullopt, "/xdg", "/home/u", "/xdg/queltengine"},
    {"relative XDG_DATA_HOME ignored", std::nullopt, "relative", "/home/u", "/home/u/.local/share/queltengine"},
    {"HOME last", std::nullopt, std::nullopt, "/home/u", "/home/u/.local/share/queltengine"},
    {"nothing set", std::nullopt, std::nullopt, std::nullopt, nullptr},
  };

  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    // A nullopt value unsets the variable for the row, so the caller's own environment cannot leak
    // in; each variable is put back when the row ends.
    ScopedEnvironmentVariable localAppData{"LOCALAPPDATA", c.localAppData};
    ScopedEnvironmentVariable xdgDataHome{"XDG_DATA_HOME", c.xdgDataHome};
    ScopedEnvironmentVariable home{"HOME", c.home};
    if(c.expected == nullptr)
      EXPECT_THROW((void)getAppDataUserDir(), std::runtime_error);
    else
      EXPECT_EQ(getAppDataUserDir(), fs::path{c.expected});
  }
}

TEST(FindUserDataDir, WithoutAnyApplicationDataFolderOnlyTheCurrentFolderCounts)
{
  TemporaryFolder root;
  ScopedWorkingDirectory cwd{root.path()};
  ScopedEnvironmentVariable localAppData{"LOCALAPPDATA", std::nullopt};
  ScopedEnvironmentVariable xdgDataHome{"XDG_DATA_HOME", std::nullopt};
  ScopedEnvironmentVariable home{"HOME", std::nullopt};

  // Here getAppDataUserDir would throw, yet findUserDataDir only reports nothing, and it still
  // finds data in the working directory once that folder exists.
  EXPECT_FALSE(findUserDataDir().has_value());
  fs::create_directory(root.path() / "data");
  EXPECT_EQ(findUserDataDir(), fs::current_path());
}
} // namespace
