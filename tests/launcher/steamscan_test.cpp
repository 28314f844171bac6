/*
 * Tests the launcher's scan for a game file in the storefront's libraries. getSteamLibraryFolders
 * reads an install folder's steamapps/libraryfolders.vdf. findSteamFile goes through the
 * install-folder candidates, the libraries they list, and each library's app manifest down to the
 * file in the game's folder. steamInstallFolderCandidates derives the candidates from HOME and
 * XDG_DATA_HOME. SteamTree writes such trees into a temporary folder, and LogCapture lets the
 * tests check the debug and warning lines that explain each rejection.
 */
#include "launcher/steamscan.h"
#include "shared/scopedenvironment.h"
#include "support/logcapture.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;
using boost::log::trivial::debug;
using boost::log::trivial::warning;
using launcher::findSteamFile;
using launcher::getSteamLibraryFolders;
using testsupport::LogCapture;
using testsupport::ScopedEnvironmentVariable;
using testsupport::TemporaryFolder;
using testsupport::writeTextFile;

// A fake storefront: install folders with their library lists, libraries
// with the game's manifest and files.
class SteamTree
{
public:
  // All names are relative to the tree's one temporary root, so tests refer to folders by short
  // strings.
  [[nodiscard]] fs::path path(const std::string& name) const
  {
    return m_root.path() / name;
  }

  // installFolder/steamapps/libraryfolders.vdf listing the libraries under
  // the keys 0, 1, ...
  void listLibraries(const std::string& installFolder, const std::vector<std::string>& libraries) const
  {
    // Each entry is a block with an absolute "path" below the root and an empty "label". Libraries
    // keep the order of the vector.
    std::string text = "\"libraryfolders\"\n{\n";
    for(std::size_t i = 0; i < libraries.size(); ++i)
      text += "\t\"" + std::to_string(i) + "\"\n\t{\n\t\t\"path\"\t\t\"" + path(libraries[i]).string() +
              "\"\n\t\t\"label\"\t\t\"\"\n\t}\n";
    writeTextFile(path(installFolder) / "steamapps" / "libraryfolders.vdf", text + "}\n");
  }

  // Raw text, for lists with odd keys, incomplete entries or broken syntax.
  void writeLibraryList(const std::string& installFolder, const std::string& text) const
  {
    writeTextFile(path(installFolder) / "steamapps" / "libraryfolders.vdf", text);
  }

  // Overwriting the manifest after install lets a case replace a valid manifest while keeping the
  // game's files.
  void writeManifest(const std::string& library, const std::string& text) const
  {
    writeTextFile(path(library) / "steamapps" / launcher::SteamAppManifestName, text);
  }

  // The game in library/steamapps/common/Zorvanek with the given files.
  void install(const std::string& library, const std::vector<std::string>& files) const
  {
    // The manifest's installdir "Zorvanek" matches the folder gameFolder returns, so the file is
    // found under steamapps/common.
    writeManifest(library, "\"AppState\"\n{\n\t\"appid\"\t\t\"871305\"\n\t\"installdir\"\t\t\"Zorvanek\"\n}\n");
    for(const auto& file : files)
      writeTextFile(gameFolder(library) / file, "x");
  }

  [[nodiscard]] fs::path gameFolder(const std::string& library) const
  {
    return path(library) / "steamapps" / "common" / "Zorvanek";
  }

private:
  // Each SteamTree has its own root, so the cases of a loop never see each other's files.
  TemporaryFolder m_root;
};

// Neither candidate folder exists. Each one logs a debug line of its own, so exactly two such
// lines appear.
TEST(SteamScan, WithoutSteamFindsNothing)
{
  SteamTree steam;
  LogCapture log;
  EXPECT_EQ(findSteamFile("GAME.DAT", {steam.path("steam"), steam.path("Steam")}), std::nullopt);
  const auto lines = log.messages(debug);
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
              [](const std::string& line) { return line.starts_with("Steam InstallPath not found: "); }),
    2);
}

// lib0 is listed first but has no manifest. It is checked and logged as missing, and the scan goes
// on to lib1.
TEST(SteamScan, FindsTheFileInTheFirstLibraryThatHoldsTheGame)
{
  SteamTree steam;
  steam.listLibraries("steam", {"lib0", "lib1"});
  steam.install("lib1", {"GAME.DAT"});

  LogCapture log;
  EXPECT_EQ(findSteamFile("GAME.DAT", {steam.path("steam")}), steam.gameFolder("lib1") / "GAME.DAT");
  const auto lines = log.messages(debug);
  const auto manifest0 = steam.path("lib0") / "steamapps" / launcher::SteamAppManifestName;
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Check manifest: " + manifest0.string()), lines.end());
  EXPECT_NE(
    std::find(lines.begin(), lines.end(), "appmanifest not found: \"" + manifest0.string() + "\""), lines.end());
}

// An install folder without libraryfolders.vdf logs that, and the scan moves to the next
// candidate.
TEST(SteamScan, TriesTheNextInstallFolderOnlyWhenOneListsNoLibrary)
{
  SteamTree steam;
  // "empty" exists without a library list; "second" lists the game's library.
  fs::create_directories(steam.path("empty"));
  steam.listLibraries("second", {"lib"});
  steam.install("lib", {"GAME.DAT"});
  {
    LogCapture log;
    EXPECT_EQ(
      findSteamFile("GAME.DAT", {steam.path("empty"), steam.path("second")}), steam.gameFolder("lib") / "GAME.DAT");
    EXPECT_TRUE(log.contains("libraryfolders.vdf not found"));
  }

  // A first folder that lists any library wins, even without the game.
  steam.listLibraries("first", {"other"});
  // "first" lists a library without the game, and the result is nullopt even though "second" would
  // have it. The scan stops at the first install folder that lists any library.
  EXPECT_EQ(findSteamFile("GAME.DAT", {steam.path("first"), steam.path("second")}), std::nullopt);
}

TEST(SteamScan, SkipsUnusableLibraryEntries)
{
  // "1a" is rejected as a key, and "2" as an entry without a path. The empty key "" is accepted,
  // and "contentstatsid" is a plain value rather than an entry block.
  SteamTree steam;
  steam.writeLibraryList("steam", "\"libraryfolders\"\n{\n"
                                  "\t\"1a\" { \"path\" \"" +
                                    steam.path("letters").string() +
                                    "\" }\n"
                                    "\t\"2\" { \"label\" \"no path\" }\n"
                                    "\t\"\" { \"path\" \"" +
                                    steam.path("emptykey").string() +
                                    "\" }\n"
                                    "\t\"3\" { \"path\" \"" +
                                    steam.path("good").string() +
                                    "\" }\n"
                                    "\t\"contentstatsid\" \"-123\"\n"
                                    "}\n");
  LogCapture log;
  EXPECT_EQ(
    getSteamLibraryFolders(steam.path("steam")), (std::vector<fs::path>{steam.path("emptykey"), steam.path("good")}));
  EXPECT_TRUE(log.contains("Invalid library folder entry key"));
  EXPECT_TRUE(log.contains("Incomplete libraryfolders entry content"));
  EXPECT_TRUE(log.contains("Found library folder " + steam.path("good").string()));
}

TEST(SteamScan, RejectedStorefrontFilesGiveNoResult)
{
  struct Case
  {
    const char* name;
    std::string libraryList;
    std::string manifest;
    const char* logged;
  };
  // Each case breaks exactly one file of an otherwise working tree. The logged text tells which
  // check rejected it. A manifest without installdir is known only by its "Check manifest: " line.
  const Case cases[] = {
    {"library list with another root", "\"folders\" { \"0\" { \"path\" \"LIB\" } }", "", "Invalid libraryfolders.vdf"},
    {"malformed library list", "\"libraryfolders\" { \"0\" { \"path\" ", "", "Ignoring unreadable storefront file: "},
    {"manifest with another root", "", "\"AppInfo\" { \"installdir\" \"Zorvanek\" }", "Invalid appmanifest"},
    {"malformed manifest", "", "\"AppState\" { \"installdir\" ", "Ignoring unreadable storefront file: "},
    {"manifest without installdir", "", "\"AppState\" { \"appid\" \"871305\" }", "Check manifest: "},
    {"installdir leaving the library", "", "\"AppState\" { \"installdir\" \"../../outside\" }",
      "it leaves the library's \"common\" folder"},
    {"absolute installdir", "", "\"AppState\" { \"installdir\" \"/outside\" }",
      "it leaves the library's \"common\" folder"},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    SteamTree steam;
    // Without a list of its own, a case gets one valid library entry. The placeholder LIB is
    // replaced by the real library path, including in the "another root" case.
    std::string list = c.libraryList.empty() ? "\"libraryfolders\" { \"0\" { \"path\" \"LIB\" } }" : c.libraryList;
    if(const auto at = list.find("LIB"); at != std::string::npos)
      list.replace(at, 3, steam.path("lib").string());
    steam.writeLibraryList("steam", list);
    steam.install("lib", {"GAME.DAT"});
    // A GAME.DAT outside every library, directly under the tree's root.
    writeTextFile(steam.path("outside") / "GAME.DAT", "x");
    if(!c.manifest.empty())
      steam.writeManifest("lib", c.manifest);

    LogCapture log;
    // Every case must end in nullopt rather than a path.
    EXPECT_EQ(findSteamFile("GAME.DAT", {steam.path("steam")}), std::nullopt);
    EXPECT_TRUE(log.contains(c.logged));
  }
}

// A game folder that holds zorvati.exe does not answer a search for GAME.DAT. Each name is checked
// as its own file path.
TEST(SteamScan, LooksForEachFileOnItsOwn)
{
  SteamTree steam;
  steam.listLibraries("steam", {"lib"});
  steam.install("lib", {"zorvati.exe"});

  LogCapture log;
  EXPECT_EQ(findSteamFile("GAME.DAT", {steam.path("steam")}), std::nullopt);
  EXPECT_TRUE(log.contains("File not found: \"" + (steam.gameFolder("lib") / "GAME.DAT").string() + "\""));
  EXPECT_EQ(findSteamFile("zorvati.exe", {steam.path("steam")}), steam.gameFolder("lib") / "zorvati.exe");
}

// The candidates come in a fixed order of four, all derived from HOME. XDG_DATA_HOME replaces only
// the base of the second.
TEST(SteamScan, InstallFolderCandidatesFollowHomeAndXdg)
{
  {
    ScopedEnvironmentVariable home{"HOME", "/home/me"};
    // With XDG_DATA_HOME unset, the second candidate falls back to HOME/.local/share/Steam.
    ScopedEnvironmentVariable xdg{"XDG_DATA_HOME", std::nullopt};
    EXPECT_EQ(launcher::steamInstallFolderCandidates(),
      (std::vector<fs::path>{"/home/me/.steam/steam", "/home/me/.local/share/Steam",
        "/home/me/.steam/debian-installation", "/home/me/.var/app/com.valvesoftware.Steam/.local/share/Steam"}));
  }
  {
    ScopedEnvironmentVariable home{"HOME", "/home/me"};
    ScopedEnvironmentVariable xdg{"XDG_DATA_HOME", "/data/me"};
    EXPECT_EQ(launcher::steamInstallFolderCandidates().at(1), fs::path{"/data/me/Steam"});
  }
  {
    // Without HOME no candidate is derived, so the list is empty.
    ScopedEnvironmentVariable home{"HOME", std::nullopt};
    EXPECT_TRUE(launcher::steamInstallFolderCandidates().empty());
  }
}
} // namespace
