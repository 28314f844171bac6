// File-system failures as a player reads them.
#include "core/filefailure.h"
#include "core/quoted.h"
#include "support/asplayer.h"
#include "support/tempdir.h"

#include <fstream>
#include <functional>
#include <optional>
#include <gtest/gtest.h>

namespace
{
namespace fs = std::filesystem;

std::string describeFailureOf(const std::function<void()>& action)
{
  try
  {
    action();
  }
  catch(const fs::filesystem_error& e)
  {
    return core::describeFileSystemError(e);
  }
  ADD_FAILURE() << "no failure";
  return {};
}

TEST(FileFailure, TellsTheFolderOrFileAndTheReasonInAPlayersWords)
{
  const auto root = testsupport::freshTempDir("filefailure");
  const auto readOnly = root / "read-only";
  fs::create_directories(readOnly);
  fs::permissions(readOnly, fs::perms::owner_read | fs::perms::owner_exec);
  std::ofstream{root / "file"};

  struct Case
  {
    const char* name;
    std::function<void()> action;
    std::string told;
  };
  const Case cases[] = {
    {"folders made in a folder that takes none", [&] { fs::create_directories(readOnly / "saves" / "qx1"); },
      "The folder " + core::quoted(readOnly) + " cannot be written: Permission denied"},
    {"one folder made there", [&] { fs::create_directory(readOnly / "crashdumps"); },
      "The folder " + core::quoted(readOnly) + " cannot be written: Permission denied"},
    {"a file in the way", [&] { fs::create_directories(root / "file" / "ghosts"); },
      "The folder " + core::quoted(root / "file" / "ghosts") + " cannot be made: Not a directory"},
    {"anything else", [&] { (void)fs::file_size(root / "missing"); },
      core::quoted(root / "missing") + " cannot be used: No such file or directory"},
    {"two paths", [&] { fs::rename(root / "missing", readOnly / "x"); },
      core::quoted(root / "missing") + " (or " + core::quoted(readOnly / "x") +
        ") cannot be used: No such file or directory"},
  };
  const testsupport::AsPlayer asPlayer;
  for(const auto& c : cases)
    EXPECT_EQ(describeFailureOf(c.action), c.told) << c.name;
}

// The one rule for a folder a file is to be made in: made when it is not there, and told when it cannot be written.
TEST(FileFailure, AFolderToWriteInIsMadeOrItsProblemTold)
{
  const auto root = testsupport::freshTempDir("filefailure");
  const auto readOnly = root / "read-only";
  fs::create_directories(readOnly / "kept");
  fs::permissions(readOnly / "kept", fs::perms::owner_read | fs::perms::owner_exec);
  fs::permissions(readOnly, fs::perms::owner_read | fs::perms::owner_exec);
  std::ofstream{root / "file"};

  struct Case
  {
    const char* name;
    fs::path folder;
    std::optional<std::string> told;
  };
  const Case cases[] = {
    {"made with its parents", root / "saves" / "qx1", std::nullopt},
    {"made in a folder that takes none", readOnly / "ghosts" / "qx1",
      "The folder " + core::quoted(readOnly) + " cannot be written: Permission denied"},
    {"there and read-only", readOnly / "kept",
      "The folder " + core::quoted(readOnly / "kept") + " cannot be written: Permission denied"},
    {"a file in the way", root / "file" / "ghosts",
      "The folder " + core::quoted(root / "file" / "ghosts") + " cannot be made: Not a directory"},
  };
  {
    const testsupport::AsPlayer asPlayer;
    for(const auto& c : cases)
      EXPECT_EQ(core::findFolderWriteProblem(c.folder), c.told) << c.name;
  }
  EXPECT_TRUE(fs::is_directory(root / "saves" / "qx1"));
  fs::permissions(readOnly, fs::perms::owner_all);
  fs::permissions(readOnly / "kept", fs::perms::owner_all);
}
} // namespace
