#include "launcher/importui.h"
#include "launcher/qtimportui.h"

#include <QString>
#include <gtest/gtest.h>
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
  // bytes that are no text have no Qt name: the name Qt gives them opens nothing, and converting it throws nothing
  EXPECT_NO_THROW(std::ignore = launcher::toPath(launcher::toQtFileName("/home/h\xe9")));
}
