// A savegame and its sidecar written as one save: both in place, or both names as they were and the reason told.
#include "core/quoted.h"
#include "core/temporaryfile.h"
#include "engine/savegame.h"
#include "support/childprocess.h"
#include "support/failingfilecalls.h"
#include "support/filesizelimit.h"
#include "support/namedpipe.h"
#include "shared/scopedenvironment.h"
#include "support/folderentries.h"
#include "support/tempdir.h"

#include <cerrno>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>

namespace
{
namespace fs = std::filesystem;
using testsupport::entriesOf;
using testsupport::FileCall;
using testsupport::textsOf;
using testsupport::writeTextFile;

// A failure at each write of a save, over an earlier save and as the first save in the folder: the exception names
// the file, and the folder holds exactly what it held.
TEST(SavegameFiles, AFailureAtAnyWriteLeavesBothNamesAsTheyWere)
{
  const std::string big(8192, 'x');
  struct Case
  {
    const char* name;
    // stages the failure in the folder; the texts of the savegame and the sidecar
    std::function<void(const fs::path& savegame, const fs::path& sidecar)> arrange;
    std::string savegame;
    std::string sidecar;
    // the file named and what is told of it
    bool namesSidecar;
    std::string told;
  };
  const Case cases[] = {
    {"the savegame's temporary file on a full disk", [](const fs::path&, const fs::path&) {}, big, "meta: {}\n",
      false, " cannot be written: File too large"},
    {"the sidecar's temporary file on a full disk", [](const fs::path&, const fs::path&) {}, "data: {}\n", big, true,
      " cannot be written: File too large"},
    {"a folder under the sidecar's name",
      [](const fs::path&, const fs::path& sidecar)
      {
        fs::remove(sidecar);
        fs::create_directories(sidecar / "inside");
      },
      "data: {}\n",
      "meta: {}\n", true, " is a folder; savegames are never written over one, so it is left as it is"},
    {"a named pipe under the sidecar's name",
      [](const fs::path&, const fs::path& sidecar)
      {
        fs::remove(sidecar);
        testsupport::makeNamedPipe(sidecar);
      },
      "data: {}\n", "meta: {}\n", true, " is a named pipe; savegames are never written over one, so it is left as it is"},
    {"a folder under the savegame's name",
      [](const fs::path& savegame, const fs::path&)
      {
        fs::remove(savegame);
        fs::create_directory(savegame);
      },
      "data: {}\n", "meta: {}\n", false, " is a folder; savegames are never written over one, so it is left as it is"},
    {"a link under the sidecar's name",
      [](const fs::path&, const fs::path& sidecar)
      {
        fs::remove(sidecar);
        fs::create_symlink("elsewhere", sidecar);
      },
      "data: {}\n", "meta: {}\n", true,
      " is a symbolic link; savegames are never written through one, so it is left as it is"},
  };
  for(const bool earlier : {true, false})
  {
    for(const auto& c : cases)
    {
      SCOPED_TRACE(std::string{c.name} + (earlier ? ", over an earlier save" : ", the first save"));
      const auto folder = testsupport::freshTempDir("savegamefiles");
      const auto savegame = folder / "quicksave.yaml";
      const auto sidecar = folder / "quicksave.meta.yaml";
      if(earlier)
      {
        writeTextFile(savegame, "the earlier savegame");
        writeTextFile(sidecar, "the earlier sidecar");
      }
      c.arrange(savegame, sidecar);
      const auto before = entriesOf(folder);
      try
      {
        const testsupport::FileSizeLimit fullDisk{4096};
        engine::writeSavegameFiles(savegame, c.savegame, c.sidecar);
        ADD_FAILURE() << "saved";
      }
      catch(const engine::SavegameSaveError& ex)
      {
        EXPECT_EQ(ex.what(), core::quoted(c.namesSidecar ? sidecar : savegame) + c.told);
      }
      EXPECT_EQ(entriesOf(folder), before);
    }
  }
}

TEST(SavegameFiles, ASaveReplacesBothFilesAndKeepsTheirAccess)
{
  const auto folder = testsupport::freshTempDir("savegamefiles");
  const auto savegame = folder / "save_3.yaml";
  const auto sidecar = folder / "save_3.meta.yaml";
  engine::writeSavegameFiles(savegame, "data: 1\n", "meta: 1\n");
  fs::permissions(savegame, fs::perms::owner_read | fs::perms::owner_write);
  engine::writeSavegameFiles(savegame, "data: 2\n", "meta: 2\n");
  const auto entries = entriesOf(folder);
  ASSERT_EQ(entries.size(), 2u) << "no leftovers";
  EXPECT_EQ(entries.at("save_3.yaml").substr(0, 8), "data: 2\n");
  EXPECT_EQ(entries.at("save_3.meta.yaml").substr(0, 8), "meta: 2\n");
  EXPECT_EQ(fs::status(savegame).permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

// A save whose renames fail (a failing disk; a file system made read-only midway, where from some step on every
// rename and removal fails) in a run that then ends, and the next start's sweep: the folder never holds the new
// savegame beside the earlier sidecar, the earlier savegame is in place or under the name the player is told, byte
// for byte, and the message says which file holds what.
TEST(SavegameFiles, ASaveWhosePutBackFailsKeepsTheEarlierSavegameWhereThePlayerIsTold)
{
  const auto folder = testsupport::freshTempDir("savegamefiles");
  const auto savegame = core::quoted(folder / "quicksave.yaml");
  const auto sidecar = core::quoted(folder / "quicksave.meta.yaml");
  const auto keptAs = [&folder](const std::string& error)
  {
    return " holds the save that failed; the file it held before is kept as " +
           core::quoted(folder / "quicksave.yaml.earlier") + ", as it could not be put back: " + error;
  };
  struct Case
  {
    const char* name;
    bool earlier;
    // the error of each call, by its kind, the name it is to ("rename") or removes ("unlink"), and its count of them
    std::function<int(const std::string& step, int count)> failing;
    // what the player is told, and what the folder holds then
    std::string told;
    std::map<std::string, std::string> after;
  };
  // once the savegame has taken its name, the file system takes no change
  const auto madeReadOnly = [readOnly = false](const std::string& step, int) mutable
  {
    if(readOnly)
      return EROFS;
    readOnly = step == "rename quicksave.yaml";
    return 0;
  };
  const Case cases[] = {
    {"the sidecar's rename and the savegame's put-back fail", true,
      [](const std::string& step, int count)
      { return step == "rename quicksave.meta.yaml" || (step == "rename quicksave.yaml" && count == 2) ? EIO : 0; },
      savegame + keptAs("Input/output error"),
      {{"quicksave.yaml", "the new savegame"}, {"quicksave.yaml.earlier", "the earlier savegame"}}},
    {"a file system made read-only after the savegame's rename", true, madeReadOnly,
      savegame + keptAs("Read-only file system"),
      {{"quicksave.yaml", "the new savegame"}, {"quicksave.yaml.earlier", "the earlier savegame"}}},
    {"the savegame's rename and the sidecar's put-back fail", true,
      [](const std::string& step, int) { return step.starts_with("rename quicksave.") ? EIO : 0; },
      savegame + " cannot be replaced: Input/output error", {{"quicksave.yaml", "the earlier savegame"}}},
    {"the sidecar's rename and its put-back fail", true,
      [](const std::string& step, int) { return step == "rename quicksave.meta.yaml" ? EIO : 0; },
      sidecar + " cannot be replaced: Input/output error", {{"quicksave.yaml", "the earlier savegame"}}},
    {"the first save, on a file system made read-only after the savegame's rename", false, madeReadOnly,
      savegame + " holds the save that failed and could not be removed: Read-only file system",
      {{"quicksave.yaml", "the new savegame"}}},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    fs::remove_all(folder);
    fs::create_directories(folder);
    if(c.earlier)
    {
      writeTextFile(folder / "quicksave.yaml", "the earlier savegame");
      writeTextFile(folder / "quicksave.meta.yaml", "the earlier sidecar");
    }
    const auto told = testsupport::inEndedProcess(
      [&]
      {
        auto counts = std::make_shared<std::map<std::string, int>>();
        const testsupport::FailingFileCalls failing{
          [&c, counts](FileCall call, const fs::path& path, const fs::path& to)
          {
            if(call == FileCall::Link)
              return 0;
            const auto step = std::string{call == FileCall::Rename ? "rename " : "unlink "} +
                              (call == FileCall::Rename ? to : path).filename().string();
            return c.failing(step, ++(*counts)[step]);
          }};
        try
        {
          engine::writeSavegameFiles(folder / "quicksave.yaml", "the new savegame", "the new sidecar");
        }
        catch(const engine::SavegameSaveError& ex)
        {
          return std::string{ex.what()};
        }
        return std::string{"saved"};
      });
    // as the next start does
    core::removeLeftoverTemporaryFiles(folder);
    EXPECT_EQ(told, c.told);
    EXPECT_EQ(textsOf(folder), c.after);
  }
}
// The step of a file call as the tests stage their failures: "rename <name it is to>", "unlink <name it removes>",
// "link".
std::string stepOf(FileCall call, const fs::path& path, const fs::path& to)
{
  if(call == FileCall::Link)
    return "link";
  return std::string{call == FileCall::Rename ? "rename " : "unlink "} +
         (call == FileCall::Rename ? to : path).filename().string();
}

// A save whose sidecar's rename and savegame's put-back fail, told as the player reads it.
std::string saveWhosePutBackFails(const fs::path& savegame, const std::string& text)
{
  auto renames = std::make_shared<int>(0);
  const testsupport::FailingFileCalls failing{
    [&savegame, renames](FileCall call, const fs::path& path, const fs::path& to)
    {
      const auto step = stepOf(call, path, to);
      const bool putBack = step == "rename " + savegame.filename().string() && ++*renames == 2;
      return putBack || step == "rename " + engine::getMetaFilePath(savegame).filename().string() ? EIO : 0;
    }};
  try
  {
    engine::writeSavegameFiles(savegame, text, "meta: {}\n");
  }
  catch(const engine::SavegameSaveError& ex)
  {
    return ex.what();
  }
  return "saved";
}

// Copies of a slot kept under all the names ".earlier" to ".earlier-1000" (told by failed saves, left by an earlier
// version's killed saves, or the player's own): a save is kept all the same and leaves every one as it is, and one
// whose put-back fails keeps the earlier savegame under the next free name and tells that.
TEST(SavegameFiles, CopiesKeptAsideUnderEveryNameNeverStopASave)
{
  const auto folder = testsupport::freshTempDir("savegamefiles");
  const auto savegame = folder / "quicksave.yaml";
  std::map<std::string, std::string> expected;
  for(int number = 1; number <= 1000; ++number)
  {
    const auto name = "quicksave.yaml.earlier" + (number == 1 ? std::string{} : "-" + std::to_string(number));
    writeTextFile(folder / name, "copy " + std::to_string(number));
    expected.emplace(name, "copy " + std::to_string(number));
  }
  writeTextFile(savegame, "the first savegame");
  writeTextFile(folder / "quicksave.meta.yaml", "the first sidecar");

  engine::writeSavegameFiles(savegame, "the second savegame", "the second sidecar");
  expected["quicksave.yaml"] = "the second savegame";
  expected["quicksave.meta.yaml"] = "the second sidecar";
  EXPECT_EQ(textsOf(folder), expected);

  EXPECT_EQ(saveWhosePutBackFails(savegame, "the third savegame"),
    core::quoted(savegame) + " holds the save that failed; the file it held before is kept as " +
      core::quoted(folder / "quicksave.yaml.earlier-1001") + ", as it could not be put back: Input/output error");
  expected["quicksave.yaml"] = "the third savegame";
  expected.erase("quicksave.meta.yaml");
  expected["quicksave.yaml.earlier-1001"] = "the second savegame";
  EXPECT_EQ(textsOf(folder), expected);
}

// Saves killed again and again at each step after their files are written, each followed by a start's sweep, beside a
// copy an earlier failed save told the player of: after each start the slot holds its earlier or its new savegame,
// with no sidecar or the new one, and the told copy as it was, and nothing else; so does it after a save that
// succeeds. The same where files are kept aside as copies.
TEST(SavegameFiles, KilledSavesLeaveNoCopyAsideBeyondTheNextStartAndTheToldCopyStays)
{
  struct Kill
  {
    const char* step;
    // whether the savegame and the sidecar in place are the killed save's new ones
    bool newSavegame;
    bool newSidecar;
  };
  const Kill kills[] = {
    {"rename quicksave.yaml", false, false},
    {"rename quicksave.meta.yaml", true, false},
    // the first removal after both files took their names: of what was kept aside
    {"unlink", true, true},
  };
  for(const bool hardLinks : {true, false})
  {
    SCOPED_TRACE(hardLinks ? "with hard links" : "without hard links");
    const auto folder = testsupport::freshTempDir("savegamefiles");
    const auto savegame = folder / "quicksave.yaml";
    writeTextFile(savegame, "save 0");
    writeTextFile(folder / "quicksave.meta.yaml", "sidecar 0");
    const auto told = saveWhosePutBackFails(savegame, "save 1");
    ASSERT_NE(told.find(core::quoted(folder / "quicksave.yaml.earlier")), std::string::npos) << told;
    std::map<std::string, std::string> expected{{"quicksave.yaml", "save 1"}, {"quicksave.yaml.earlier", "save 0"}};
    ASSERT_EQ(textsOf(folder), expected);

    int number = 1;
    for(int round = 0; round < 2; ++round)
    {
      for(const auto& kill : kills)
      {
        ++number;
        SCOPED_TRACE(std::string{"save "} + std::to_string(number) + " killed at " + kill.step);
        const auto text = "save " + std::to_string(number);
        const auto sidecar = "sidecar " + std::to_string(number);
        const auto ended = testsupport::inEndedProcess(
          [&]
          {
            auto renamed = std::make_shared<bool>(false);
            const testsupport::FailingFileCalls killed{
              [&kill, hardLinks, renamed](FileCall call, const fs::path& path, const fs::path& to)
              {
                const auto step = stepOf(call, path, to);
                if(step == "link")
                  return hardLinks ? 0 : EPERM;
                if(step == kill.step || (std::string{kill.step} == "unlink" && *renamed && call == FileCall::Unlink))
                  ::kill(::getpid(), SIGKILL);
                *renamed = *renamed || step == "rename quicksave.meta.yaml";
                return 0;
              }};
            engine::writeSavegameFiles(savegame, text, sidecar);
            return std::string{"saved"};
          });
        EXPECT_EQ(ended, "exception: the copy of the process did not end well: ");
        // the next start
        core::removeLeftoverTemporaryFiles(folder);
        if(kill.newSavegame)
          expected["quicksave.yaml"] = text;
        if(kill.newSidecar)
          expected["quicksave.meta.yaml"] = sidecar;
        else
          expected.erase("quicksave.meta.yaml");
        EXPECT_EQ(textsOf(folder), expected);
      }
    }

    engine::writeSavegameFiles(savegame, "the last save", "the last sidecar");
    core::removeLeftoverTemporaryFiles(folder);
    EXPECT_EQ(textsOf(folder), (std::map<std::string, std::string>{{"quicksave.yaml", "the last save"},
                                 {"quicksave.meta.yaml", "the last sidecar"}, {"quicksave.yaml.earlier", "save 0"}}));
  }
}
} // namespace
