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
#include "support/mountnamespace.h"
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

// The step of a file call as the tests stage their failures: "rename <name it is to>", "unlink <name it removes>",
// "link".
std::string stepOf(FileCall call, const fs::path& path, const fs::path& to)
{
  if(call == FileCall::Link)
    return "link";
  return std::string{call == FileCall::Rename ? "rename " : "unlink "} +
         (call == FileCall::Rename ? to : path).filename().string();
}

// What the player is told of a save: "saved", or the refusal's words.
std::string told(const fs::path& savegame, const std::string& text, const std::string& sidecar)
{
  try
  {
    engine::writeSavegameFiles(savegame, text, sidecar);
  }
  catch(const engine::SavegameSaveError& ex)
  {
    return ex.what();
  }
  return "saved";
}

// A save whose steps fail (a failing disk; a file system made read-only midway, where from some step on every change
// fails) in a run that then ends, and the next start's sweep: the game is saved exactly when the new savegame has
// taken its name, the earlier savegame is in place byte for byte until then, and no sidecar of another save is ever
// beside a savegame.
TEST(SavegameFiles, ASaveIsDoneOnceTheSavegameHasItsNameWhateverFailsAfter)
{
  const auto folder = testsupport::freshTempDir("savegamefiles");
  const auto savegame = core::quoted(folder / "quicksave.yaml");
  const auto sidecar = core::quoted(folder / "quicksave.meta.yaml");
  struct Case
  {
    const char* name;
    bool earlier;
    // the error of each call, by its step
    std::function<int(const std::string& step)> failing;
    // what the player is told, and what the folder holds then
    std::string told;
    std::map<std::string, std::string> after;
  };
  // once the savegame has taken its name, the file system takes no change
  const auto madeReadOnly = [readOnly = false](const std::string& step) mutable
  {
    if(readOnly)
      return EROFS;
    readOnly = step == "rename quicksave.yaml";
    return 0;
  };
  const Case cases[] = {
    {"the earlier sidecar's removal fails", true,
      [](const std::string& step) { return step == "unlink quicksave.meta.yaml" ? EIO : 0; },
      sidecar + " cannot be replaced: Input/output error",
      {{"quicksave.yaml", "the earlier savegame"}, {"quicksave.meta.yaml", "the earlier sidecar"}}},
    {"the savegame's rename fails", true,
      [](const std::string& step) { return step == "rename quicksave.yaml" ? EIO : 0; },
      savegame + " cannot be replaced: Input/output error", {{"quicksave.yaml", "the earlier savegame"}}},
    {"the sidecar's rename fails", true,
      [](const std::string& step) { return step == "rename quicksave.meta.yaml" ? EIO : 0; }, "saved",
      {{"quicksave.yaml", "the new savegame"}}},
    {"a file system made read-only after the savegame's rename", true, madeReadOnly, "saved",
      {{"quicksave.yaml", "the new savegame"}}},
    {"the first save, on a file system made read-only after the savegame's rename", false, madeReadOnly, "saved",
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
    const auto result = testsupport::inEndedProcess(
      [&]
      {
        const testsupport::FailingFileCalls failing{
          [&c](FileCall call, const fs::path& path, const fs::path& to) { return c.failing(stepOf(call, path, to)); }};
        return told(folder / "quicksave.yaml", "the new savegame", "the new sidecar");
      });
    // as the next start does
    core::removeLeftoverTemporaryFiles(folder);
    EXPECT_EQ(result, c.told);
    EXPECT_EQ(textsOf(folder), c.after);
  }
}

// The same on a real file system, a tmpfs remounted read-only just as the new savegame has taken its name, so that
// the sidecar's rename and every removal are refused as a disk made read-only midway refuses them: the game is saved,
// and the savegame outlasts the next start on the disk made writable again, which removes the leftovers.
TEST(SavegameFiles, ASaveOnADiskMadeReadOnlyAsTheSavegameTakesItsNameIsKeptPastTheNextStart)
{
  const auto folder = testsupport::freshTempDir("savegamefiles") / "disk";
  const auto result = testsupport::inEndedProcess(
    [&folder]
    {
      testsupport::enterPrivateMountNamespace();
      testsupport::mountTmpfs(folder, 1 << 20);
      const auto savegame = folder / "quicksave.yaml";
      engine::writeSavegameFiles(savegame, "the earlier savegame", "the earlier sidecar");
      const auto save = testsupport::inEndedProcess(
        [&]
        {
          const testsupport::FailingFileCalls readOnlyMidway{
            [&folder](FileCall call, const fs::path& path, const fs::path& to)
            {
              // the system's own call follows, on the file system as it is now
              if(stepOf(call, path, to) == "rename quicksave.meta.yaml")
                testsupport::remountTmpfs(folder, true);
              return 0;
            }};
          return told(savegame, "the new savegame", "the new sidecar");
        });
      std::string leftBehind;
      for(const auto& [name, text] : textsOf(folder))
        leftBehind += name.find(".queltengine-") != std::string::npos ? " a temporary file" : " " + name;
      // the next start, on the disk made writable again
      testsupport::remountTmpfs(folder, false);
      core::removeLeftoverTemporaryFiles(folder);
      std::string after;
      for(const auto& [name, text] : textsOf(folder))
        after += name + ": " + text + "\n";
      return save + "\nleft behind:" + leftBehind + "\nafter the next start:\n" + after;
    });
  EXPECT_EQ(result, "saved\nleft behind: a temporary file quicksave.yaml\nafter the next start:\n"
                    "quicksave.yaml: the new savegame\n");
}

// Saves killed again and again at each of their steps after their files are written, each followed by a start's
// sweep, beside copies an earlier version left under ".earlier" names: after each start the slot holds its earlier or
// its new savegame, with the sidecar of that save or none, the copies as they were, and nothing else; so does it after
// a save that succeeds.
TEST(SavegameFiles, KilledSavesLeaveNothingBeyondTheNextStart)
{
  // what the sidecar's name holds after the kill
  enum class Sidecar
  {
    AsBefore,
    None,
  };
  struct Kill
  {
    const char* step;
    // whether the savegame in place is the killed save's new one
    bool newSavegame;
    Sidecar sidecar;
  };
  const Kill kills[] = {
    {"unlink quicksave.meta.yaml", false, Sidecar::AsBefore},
    {"rename quicksave.yaml", false, Sidecar::None},
    {"rename quicksave.meta.yaml", true, Sidecar::None},
  };
  const auto folder = testsupport::freshTempDir("savegamefiles");
  const auto savegame = folder / "quicksave.yaml";
  writeTextFile(savegame, "save 0");
  writeTextFile(folder / "quicksave.meta.yaml", "sidecar 0");
  writeTextFile(folder / "quicksave.yaml.earlier", "an earlier version's copy");
  writeTextFile(folder / "quicksave.yaml.earlier-2", "another");
  std::map<std::string, std::string> expected{{"quicksave.yaml", "save 0"}, {"quicksave.meta.yaml", "sidecar 0"},
    {"quicksave.yaml.earlier", "an earlier version's copy"}, {"quicksave.yaml.earlier-2", "another"}};
  int number = 0;
  for(int round = 0; round < 2; ++round)
  {
    for(const auto& kill : kills)
    {
      ++number;
      SCOPED_TRACE(std::string{"save "} + std::to_string(number) + " killed at " + kill.step);
      const auto text = "save " + std::to_string(number);
      const auto ended = testsupport::inEndedProcess(
        [&]
        {
          const testsupport::FailingFileCalls killed{
            [&kill](FileCall call, const fs::path& path, const fs::path& to)
            {
              if(stepOf(call, path, to) == kill.step)
                ::kill(::getpid(), SIGKILL);
              return 0;
            }};
          engine::writeSavegameFiles(savegame, text, "sidecar " + std::to_string(number));
          return std::string{"saved"};
        });
      EXPECT_EQ(ended, "exception: the copy of the process did not end well: ");
      // the next start
      core::removeLeftoverTemporaryFiles(folder);
      if(kill.newSavegame)
        expected["quicksave.yaml"] = text;
      if(kill.sidecar == Sidecar::None)
        expected.erase("quicksave.meta.yaml");
      EXPECT_EQ(textsOf(folder), expected);
    }
  }

  engine::writeSavegameFiles(savegame, "the last save", "the last sidecar");
  core::removeLeftoverTemporaryFiles(folder);
  expected["quicksave.yaml"] = "the last save";
  expected["quicksave.meta.yaml"] = "the last sidecar";
  EXPECT_EQ(textsOf(folder), expected);
}
} // namespace
