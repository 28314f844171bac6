#include "core/keepaside.h"
#include "core/quoted.h"
#include "support/tempdir.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>

namespace
{
std::string readText(const std::filesystem::path& file)
{
  std::ifstream in{file, std::ios::binary};
  return {std::istreambuf_iterator<char>{in}, std::istreambuf_iterator<char>{}};
}

void writeText(const std::filesystem::path& file, const std::string& text)
{
  std::ofstream{file, std::ios::binary} << text;
}

TEST(Bounded, ShortTextsStayAndLongOnesShowTheirStartAndSize)
{
  struct Case
  {
    std::string text;
    std::size_t maxBytes;
    std::string expected;
  };
  const std::string euro = "\xe2\x82\xac"; // three bytes in UTF-8
  const Case cases[] = {
    {"", 4, ""},
    {"abcd", 4, "abcd"},
    {"abcde", 4, "abcd... (5 bytes)"},
    // a cut never splits a UTF-8 sequence
    {"ab" + euro + "c", 4, "ab... (6 bytes)"},
    {"abc" + euro, 6, "abc" + euro},
    {euro + euro, 5, euro + "... (6 bytes)"},
  };
  for(const auto& c : cases)
    EXPECT_EQ(core::bounded(c.text, c.maxBytes), c.expected) << c.text;
}

TEST(Bounded, AHugeValueGivesAShortMessage)
{
  const std::string huge(50 * 1024 * 1024, '7');
  const auto text = core::bounded(huge);
  EXPECT_EQ(text, std::string(core::MaxQuotedValueBytes, '7') + "... (52428800 bytes)");

  const auto path = core::quoted(std::filesystem::path{"/" + huge});
  EXPECT_EQ(path, "\"/" + std::string(core::MaxQuotedPathBytes - 1, '7') + "\"... (52428801 bytes)");
  EXPECT_EQ(core::quoted("/a \"b\"\\c"), "\"/a \\\"b\\\"\\\\c\"");
}

TEST(KeepCopyAside, EveryEarlierBackupStaysAndTheFileStaysInPlace)
{
  const auto dir = testsupport::freshTempDir("keepaside");
  const auto file = dir / "config.yaml";
  for(const auto* name : {"config.yaml.bak", "config.yaml.1.bak", "config.yaml.2.bak"})
  {
    writeText(file, name);
    EXPECT_EQ(core::keepCopyAside(file), dir / name);
    EXPECT_EQ(readText(file), name) << "the file itself is not touched";
  }
  for(const auto* name : {"config.yaml.bak", "config.yaml.1.bak", "config.yaml.2.bak"})
    EXPECT_EQ(readText(dir / name), name);

  // any entry under a backup name is passed over, never replaced
  std::filesystem::create_directory(dir / "config.yaml.3.bak");
  writeText(file, "fourth");
  EXPECT_EQ(core::keepCopyAside(file), dir / "config.yaml.4.bak");
  EXPECT_EQ(readText(dir / "config.yaml.4.bak"), "fourth");
  EXPECT_TRUE(std::filesystem::is_directory(dir / "config.yaml.3.bak"));
  EXPECT_FALSE(std::filesystem::exists(dir / "config.yaml.bak.tmp")) << "no temporary copy is left";
}

TEST(KeepCopyAside, TheCopyHasTheFilesAccess)
{
  const auto dir = testsupport::freshTempDir("keepaside");
  const auto file = dir / "network.yaml";
  writeText(file, "secret");
  using std::filesystem::perms;
  for(const auto access : {perms::owner_read | perms::owner_write,
        perms::owner_read | perms::owner_write | perms::group_read | perms::others_read})
  {
    std::filesystem::permissions(file, access);
    const auto backup = core::keepCopyAside(file);
    EXPECT_EQ(std::filesystem::status(backup).permissions() & perms::all, access);
  }
}

TEST(KeepCopyAside, ACopyThatCannotBeMadeLeavesTheFileAndNothingElse)
{
  const auto dir = testsupport::freshTempDir("keepaside");
  // the backup's name would exceed the longest file name the system takes
  const auto file = dir / std::string(250, 'c');
  writeText(file, "mine");
  EXPECT_THROW((void)core::keepCopyAside(file), std::filesystem::filesystem_error);
  EXPECT_EQ(readText(file), "mine");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator{dir}, std::filesystem::directory_iterator{}), 1);
}
} // namespace
