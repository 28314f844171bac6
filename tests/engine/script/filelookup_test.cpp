#include "engine/script/filelookup.h"
#include "engine/script/trackinfo.h"
#include "scriptfixture.h"

#include <gtest/gtest.h>

using engine::script::findFileIgnoringCase;
using engine::script::TrackInfo;
using scripttest::TempDir;

TEST(FileLookup, FindsFilesWhateverTheirCase)
{
  TempDir assets;
  assets.write("data/level1.phd");
  assets.write("data/Level2.PHD");
  assets.write("data/LEVEL2.phd");
  assets.write("music/track.ogg");
  assets.write("plainfile");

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
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.relative);
    const auto found = findFileIgnoringCase(assets.path(), c.relative);
    if(*c.expected == '\0')
      EXPECT_TRUE(found.empty()) << found;
    else
      EXPECT_EQ(found, assets.path() / c.expected);
  }

  // A missing asset folder has no files; it is not an error.
  EXPECT_TRUE(findFileIgnoringCase(assets.path() / "missing", "DATA/LEVEL1.PHD").empty());
}

TEST(TrackInfo, FirstExistingAlternativeIsPlayed)
{
  TempDir assets;
  assets.write("audio/002.ogg");

  const TrackInfo secondExists{{"AUDIO/002.OGA", "AUDIO/002.OGG", "audio/002.ogg"}, 0, false, 0};
  EXPECT_TRUE(secondExists.getMissingFiles(assets.path()).empty());
  EXPECT_EQ(secondExists.getFirstValidAlternative(assets.path()), assets.path() / "audio/002.ogg");

  const TrackInfo noneExists{{"audio/003.ogg", "AUDIO/003.OGA"}, 1, true, 3};
  EXPECT_EQ(
    noneExists.getMissingFiles(assets.path()), (std::vector<std::filesystem::path>{"audio/003.ogg", "AUDIO/003.OGA"}));
  try
  {
    std::ignore = noneExists.getFirstValidAlternative(assets.path());
    FAIL() << "no exception";
  }
  catch(const std::runtime_error& e)
  {
    EXPECT_STREQ(e.what(), "no valid alternative found");
  }

  // A folder of that name is no track file.
  assets.write("audio/004.ogg/inner");
  const TrackInfo folder{{"audio/004.ogg"}, 0, false, 0};
  EXPECT_EQ(folder.getMissingFiles(assets.path()).size(), 1u);
}
