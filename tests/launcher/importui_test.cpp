#include "launcher/importui.h"
#include "launcher/qtimportui.h"
#include "shared/scopedenvironment.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QString>
#include <filesystem>
#include <gtest/gtest.h>
#include <iterator>
#include <string>

namespace
{
struct PathCase
{
  const char* what;
  std::string path;
  std::string shown;
  std::string quoted;
};

const PathCase PathCases[] = {
  {"ASCII", "/home/anna/data", "/home/anna/data", R"("/home/anna/data")"},
  {"UTF-8", "/home/Zo\xc3\xab", "/home/Zo\xc3\xab", "\"/home/Zo\xc3\xab\""},
  {"a Latin-1 byte", "/home/h\xe9/x", R"(/home/h\xE9/x)", R"("/home/h\xE9/x")"},
  {"a cut sequence", "/a\xc3", R"(/a\xC3)", R"("/a\xC3")"},
  {"a line break and a quote", "/a\nb\"c", R"(/a\x0Ab"c)", R"("/a\x0Ab\"c")"},
};
} // namespace

TEST(PathText, EveryByteThatIsNoPrintableUtf8IsShownEscapedAndTheRestAsItIs)
{
  for(const auto& c : PathCases)
  {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(launcher::displayPath(c.path), c.shown);
    EXPECT_EQ(launcher::displayQuotedPath(c.path), c.quoted);
    EXPECT_EQ(launcher::pathText(c.path), QString::fromStdString(c.shown));
    EXPECT_EQ(launcher::quotedPathText(c.path), QString::fromStdString(c.quoted));
  }
}

TEST(PathText, QtFileNamesAndPathsRoundTripTheirText)
{
  const std::filesystem::path utf8{"/home/Zo\xc3\xab/game.dat"};
  EXPECT_EQ(launcher::toQtFileName(utf8), QStringLiteral("/home/Zo\u00EB/game.dat"));
  EXPECT_EQ(launcher::toPath(launcher::toQtFileName(utf8)), utf8);
  // a name no file system gives, as a QString may hold it (a lone surrogate): a path that opens nothing, no throw
  const auto lone = QStringLiteral("/home/") + QChar{0xd800};
  EXPECT_NO_THROW(std::ignore = launcher::toPath(lone));
}

// A folder named by an older system, with a byte that is no UTF-8 (Latin-1 "e acute"): Qt reads and writes the files
// in it, and the folder itself, under the names it is given.
TEST(PathText, QtOpensFilesInAFolderWhoseNameIsNoText)
{
  const testsupport::TemporaryFolder root;
  const auto folder = root.path() / "h\xe9";
  std::filesystem::create_directories(folder / "sub");
  testsupport::writeTextFile(folder / "kept.txt", "kept");

  QFile kept{launcher::toQtFileName(folder / "kept.txt")};
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly)) << kept.fileName().toStdString();
  EXPECT_EQ(kept.readAll(), "kept");

  // as a download is written: under a temporary name in the folder, then renamed
  QSaveFile written{launcher::toQtFileName(folder / "written.txt")};
  ASSERT_TRUE(written.open(QIODevice::WriteOnly)) << written.fileName().toStdString();
  written.write("written");
  ASSERT_TRUE(written.commit()) << written.errorString().toStdString();
  EXPECT_EQ(testsupport::readTextFile(folder / "written.txt"), "written");

  EXPECT_TRUE(QDir{launcher::toQtFileName(folder)}.exists(QStringLiteral("sub")));
  // nothing made under the name Qt decodes the folder's into (U+FFFD in the byte's place)
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator{root.path()}, std::filesystem::directory_iterator{}), 1);
}
