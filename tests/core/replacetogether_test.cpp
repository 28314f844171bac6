// Finished temporary files put in place of their targets as one.
#include "core/temporaryfile.h"
#include "shared/scopedenvironment.h"
#include "support/failingfilecalls.h"
#include "support/folderentries.h"
#include "support/tempdir.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;
using testsupport::entriesOf;
using testsupport::FileCall;
using testsupport::textsOf;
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

// Steps of a replacement that fail in turn, as on a failing disk or a file system made read-only midway: "rename a 2"
// is the second rename to "a", "rename b *" every one to "b"; "unlink" names the entry removed. On a file system
// without hard links, every link fails as there.
testsupport::FailingFileCalls failingSteps(const std::set<std::string>& steps, bool hardLinks)
{
  auto counts = std::make_shared<std::map<std::string, int>>();
  return testsupport::FailingFileCalls{
    [steps, hardLinks, counts](FileCall call, const fs::path& path, const fs::path& to)
    {
      if(call == FileCall::Link)
        return hardLinks ? 0 : EPERM;
      const auto step = std::string{call == FileCall::Rename ? "rename " : "unlink "} +
                        (call == FileCall::Rename ? to : path).filename().string();
      const int count = ++(*counts)[step];
      return steps.contains(step + " *") || steps.contains(step + " " + std::to_string(count)) ? EIO : 0;
    }};
}

// Every order in which the renames of a replacement and its put-backs can fail: the first target ("a", the one the
// other is made again from) never holds its new file beside the later target's earlier file; the first's earlier
// file is put back, or else kept under a name of no temporary file, never replacing a file of that name, and told by
// that name; the failure names the file that holds what. The same where files are kept aside as copies.
TEST(ReplaceTogether, AFailedPutBackNeverLeavesTheLaterTargetsEarlierFileBesideTheFirstsNewOne)
{
  struct Case
  {
    const char* name;
    std::set<std::string> failing;
    // what the folder holds before (besides the targets' earlier files, when there are any)
    std::map<std::string, std::string> before;
    bool earlier;
    // not undone: where the first's earlier file is told to be kept ("" for none); else the target named
    bool notUndone;
    std::string named;
    std::map<std::string, std::string> after;
  };
  const std::map<std::string, std::string> earlierFiles{{"a", "old a"}, {"b", "old b"}};
  const Case cases[] = {
    {"the later's removal fails", {"unlink b 1"}, {}, true, false, "b", earlierFiles},
    {"the first's rename fails", {"rename a 1"}, {}, true, false, "a", earlierFiles},
    {"the first's rename and the later's put-back fail", {"rename a 1", "rename b *"}, {}, true, false, "a",
      {{"a", "old a"}}},
    {"the later's rename fails", {"rename b 1"}, {}, true, false, "b", earlierFiles},
    {"the later's rename and its put-back fail", {"rename b *"}, {}, true, false, "b", {{"a", "old a"}}},
    {"the later's rename and the first's put-back fail", {"rename b 1", "rename a 2"}, {}, true, true, "a.earlier",
      {{"a", "new a"}, {"a.earlier", "old a"}}},
    {"every rename after the first's", {"rename a 2", "rename b *"}, {}, true, true, "a.earlier",
      {{"a", "new a"}, {"a.earlier", "old a"}}},
    {"every rename after the first's, beside a player's files of the kept names", {"rename a 2", "rename b *"},
      {{"a.earlier", "mine"}, {"a.earlier-2", "mine too"}}, true, true, "a.earlier-3",
      {{"a", "new a"}, {"a.earlier", "mine"}, {"a.earlier-2", "mine too"}, {"a.earlier-3", "old a"}}},
    {"the first files, the later's rename and the first's removal fail", {"rename b *", "unlink a *"}, {}, false, true,
      "", {{"a", "new a"}}},
  };
  for(const bool hardLinks : {true, false})
  {
    for(const auto& c : cases)
    {
      SCOPED_TRACE(std::string{c.name} + (hardLinks ? "" : ", without hard links"));
      const auto folder = testsupport::freshTempDir("replacetogether");
      if(c.earlier)
        for(const auto& [name, text] : earlierFiles)
          writeTextFile(folder / name, text);
      for(const auto& [name, text] : c.before)
        writeTextFile(folder / name, text);
      const auto before = entriesOf(folder);
      {
        const auto a = finished(folder / "a", "new a");
        const auto b = finished(folder / "b", "new b");
        const std::vector<core::Placement> placements{{*a, folder / "a"}, {*b, folder / "b"}};
        try
        {
          const auto failing = failingSteps(c.failing, hardLinks);
          core::replaceTogether(placements);
          ADD_FAILURE() << "replaced";
        }
        catch(const core::ReplacementNotUndone& failure)
        {
          EXPECT_TRUE(c.notUndone) << failure.what();
          EXPECT_EQ(failure.path1(), folder / "a");
          EXPECT_EQ(failure.path2(), c.named.empty() ? fs::path{} : folder / c.named);
        }
        catch(const fs::filesystem_error& failure)
        {
          EXPECT_FALSE(c.notUndone) << failure.what();
          EXPECT_EQ(failure.path2().empty() ? failure.path1() : failure.path2(), folder / c.named);
        }
      }
      auto after = c.after;
      after.insert(c.before.begin(), c.before.end());
      EXPECT_EQ(textsOf(folder), after);
      if(hardLinks && c.after == earlierFiles)
      {
        EXPECT_EQ(entriesOf(folder), before) << "the very files";
      }
    }
  }
}
} // namespace
