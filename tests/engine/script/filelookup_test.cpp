/*
 * Tests how a track's list of alternative paths is looked up under an asset folder: a track with
 * any existing alternative reports nothing missing and yields an existing file's path, while a
 * track with none lists every alternative as missing and refuses with runtime_error.
 */
#include "engine/script/filelookup.h"
#include "engine/script/trackinfo.h"
#include "scriptfixture.h"

#include <gtest/gtest.h>

using engine::script::TrackInfo;
using scripttest::TempDir;

TEST(TrackInfo, FirstExistingAlternativeIsPlayed)
{
  TempDir assets;
  assets.write("audio/002.ogg");

  // After the alternatives come the slot, whether the track loops and its fade in seconds, as the
  // audio engine reads them in the soundtrack test.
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
