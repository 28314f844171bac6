#include "util/filelookup.h"

#include "support/tempdir.h"

#include <fstream>
#include <gtest/gtest.h>

namespace
{
void touch(const std::filesystem::path& path)
{
  std::filesystem::create_directories(path.parent_path());
  std::ofstream{path};
}
} // namespace

TEST(FileLookup, FindsFilesWhateverTheirCase)
{
  const auto assets = testsupport::freshTempDir("filelookup");
  for(const auto* file :
    {"data/level1.phd", "data/Level2.PHD", "data/LEVEL2.phd", "music/track.ogg", "plainfile", "data/\xC3\xA4rger.phd"})
    touch(assets / file);

  struct Case
  {
    const char* relative;
    const char* expected; // relative to the asset folder, empty for "not found"
  };
  const Case cases[] = {
    {"data/level1.phd", "data/level1.phd"},
    {"DATA/LEVEL1.PHD", "data/level1.phd"},
    {"Data/Level1.Phd", "data/level1.phd"},
    // Both spellings exist: the exact one wins, whatever the directory order.
    {"data/Level2.PHD", "data/Level2.PHD"},
    {"DATA/LEVEL2.phd", "data/LEVEL2.phd"},
    {"data/level3.phd", ""},
    {"nowhere/level1.phd", ""},
    // A component that is a regular file has no entries.
    {"plainfile/level1.phd", ""},
    // Only ASCII letters fold: the bytes of a UTF-8 letter must be equal.
    {"DATA/\xC3\xA4RGER.PHD", "data/\xC3\xA4rger.phd"},
    {"data/\xC3\x84rger.phd", ""},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.relative);
    const auto found = util::findFileIgnoringCase(assets, c.relative);
    if(*c.expected == '\0')
      EXPECT_TRUE(found.empty()) << found;
    else
      EXPECT_EQ(found, assets / c.expected);
  }

  // A missing asset folder has no files; it is not an error.
  EXPECT_TRUE(util::findFileIgnoringCase(assets / "missing", "DATA/LEVEL1.PHD").empty());
}

TEST(FileLookup, EmptyDirectoryIsTheCurrentOne)
{
  const auto dir = testsupport::freshTempDir("filelookup");
  touch(dir / "level1.phd");
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  const auto found = util::findEntryIgnoringCase({}, "LEVEL1.PHD");
  const auto missing = util::findEntryIgnoringCase({}, "LEVEL2.PHD");
  std::filesystem::current_path(previous);
  EXPECT_EQ(found, std::filesystem::path{"level1.phd"});
  EXPECT_TRUE(missing.empty());
}
