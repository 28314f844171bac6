// A savegame and its sidecar written as one save: both in place, or both names as they were and the reason told.
#include "core/quoted.h"
#include "engine/savegame.h"
#include "support/filesizelimit.h"
#include "support/namedpipe.h"
#include "shared/scopedenvironment.h"
#include "support/folderentries.h"
#include "support/tempdir.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace
{
namespace fs = std::filesystem;
using testsupport::entriesOf;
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
} // namespace
