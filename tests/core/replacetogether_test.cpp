// Finished temporary files put in place of their targets as one.
#include "core/temporaryfile.h"
#include "shared/scopedenvironment.h"
#include "support/folderentries.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;
using testsupport::entriesOf;
using testsupport::writeTextFile;

std::unique_ptr<core::TemporaryFile> finished(const fs::path& target, const std::string& text)
{
  auto file = std::make_unique<core::TemporaryFile>(target, std::nullopt);
  file->write(text);
  file->finish();
  return file;
}

TEST(ReplaceTogether, EveryTargetTakesItsNewFile)
{
  const auto folder = testsupport::freshTempDir("replacetogether");
  writeTextFile(folder / "a", "old a");
  const auto a = finished(folder / "a", "new a");
  const auto b = finished(folder / "b", "new b");
  const std::vector<core::Placement> placements{{*a, folder / "a"}, {*b, folder / "b"}};
  core::replaceTogether(placements);
  const auto entries = entriesOf(folder);
  ASSERT_EQ(entries.size(), 2u) << "nothing but the targets";
  EXPECT_EQ(entries.at("a").substr(0, 5), "new a");
  EXPECT_EQ(entries.at("b").substr(0, 5), "new b");
}

// A rename fails (its temporary file has gone), the first's or the second's: every target holds the very file it
// held before, or nothing when it held nothing, also the second target, whose entry is gone while the first is
// renamed; and no kept-aside name stays behind.
TEST(ReplaceTogether, AFailedRenamePutsBackWhatWasReplacedOrClearedBeforeIt)
{
  for(const bool earlier : {true, false})
  {
    for(const char* failing : {"a", "b"})
    {
      SCOPED_TRACE(std::string{earlier ? "over earlier files" : "first files"} + ", the rename of " + failing);
      const auto folder = testsupport::freshTempDir("replacetogether");
      if(earlier)
      {
        writeTextFile(folder / "a", "old a");
        writeTextFile(folder / "b", "old b");
      }
      const auto before = entriesOf(folder);
      {
        const auto a = finished(folder / "a", "new a");
        const auto b = finished(folder / "b", "new b");
        fs::remove((std::string{failing} == "a" ? a : b)->path());
        const std::vector<core::Placement> placements{{*a, folder / "a"}, {*b, folder / "b"}};
        try
        {
          core::replaceTogether(placements);
          ADD_FAILURE() << "replaced";
        }
        catch(const core::ReplacementNotUndone&)
        {
          ADD_FAILURE() << "not undone";
        }
        catch(const fs::filesystem_error& failure)
        {
          EXPECT_EQ(failure.path2(), folder / failing);
        }
      }
      EXPECT_EQ(entriesOf(folder), before);
    }
  }
}

// A target that cannot be kept aside (a folder) stops the replacement before any target is replaced.
TEST(ReplaceTogether, NothingIsReplacedWhenATargetCannotBeKeptAside)
{
  const auto folder = testsupport::freshTempDir("replacetogether");
  writeTextFile(folder / "a", "old a");
  fs::create_directory(folder / "b");
  const auto before = entriesOf(folder);
  {
    const auto a = finished(folder / "a", "new a");
    const auto b = finished(folder / "b", "new b");
    const std::vector<core::Placement> placements{{*a, folder / "a"}, {*b, folder / "b"}};
    try
    {
      core::replaceTogether(placements);
      ADD_FAILURE() << "replaced";
    }
    catch(const fs::filesystem_error& failure)
    {
      EXPECT_EQ(failure.path1(), folder / "b");
    }
  }
  EXPECT_EQ(entriesOf(folder), before);
}
} // namespace
