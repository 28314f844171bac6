// File-system failures as a player reads them.
#include "core/filefailure.h"
#include "core/quoted.h"
#include "support/asplayer.h"
#include "support/tempdir.h"

#include <fstream>
#include <functional>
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
} // namespace
