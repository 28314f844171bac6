// File-system failures as a player reads them, told by what the program was doing.
#include "core/filefailure.h"
#include "core/quoted.h"
#include "support/asplayer.h"
#include "support/tempdir.h"

#include <fstream>
#include <functional>
#include <optional>
#include <gtest/gtest.h>
#include <optional>
#include <utility>

namespace
{
namespace fs = std::filesystem;
using core::FileOperation;

// The failure action throws, as it was caught.
std::optional<fs::filesystem_error> failureOf(const std::function<void()>& action)
{
  try
  {
    action();
  }
  catch(const fs::filesystem_error& e)
  {
    return e;
  }
  ADD_FAILURE() << "no failure";
  return std::nullopt;
}

TEST(FileFailure, TellsTheFolderOrFileAndTheReasonByWhatTheProgramWasDoing)
{
  const auto root = testsupport::freshTempDir("filefailure");
  const auto readOnly = root / "read-only";
  fs::create_directories(readOnly);
  fs::permissions(readOnly, fs::perms::owner_read | fs::perms::owner_exec);
  std::ofstream{root / "file"};

  struct Case
  {
    const char* name;
    FileOperation operation;
    std::function<void()> action;
    std::string told;
  };
  const Case cases[] = {
    {"folders made in a folder that takes none", FileOperation::MakeFolder,
      [&] { fs::create_directories(readOnly / "saves" / "qx1"); },
      "The folder " + core::quoted(readOnly) + " cannot be written: Permission denied"},
    {"one folder made there", FileOperation::MakeFolder, [&] { fs::create_directory(readOnly / "crashdumps"); },
      "The folder " + core::quoted(readOnly) + " cannot be written: Permission denied"},
    {"a file in the way of a folder", FileOperation::MakeFolder,
      [&] { fs::create_directories(root / "file" / "ghosts"); },
      "The folder " + core::quoted(root / "file" / "ghosts") + " cannot be made: Not a directory"},
    {"a folder whose entries are read", FileOperation::Read, [&] { fs::directory_iterator{root / "file"}; },
      core::quoted(root / "file") + " cannot be read: Not a directory"},
    {"a file that is written", FileOperation::Write, [&] { fs::copy_file(root / "file", readOnly / "copy"); },
      core::quoted(root / "file") + " or " + core::quoted(readOnly / "copy") + " cannot be written: Permission denied"},
    {"anything else", FileOperation::Use, [&] { (void)fs::file_size(root / "missing"); },
      core::quoted(root / "missing") + " cannot be used: No such file or directory"},
    {"two paths", FileOperation::Use, [&] { fs::rename(root / "missing", readOnly / "x"); },
      core::quoted(root / "missing") + " or " + core::quoted(readOnly / "x") +
        " cannot be used: No such file or directory"},
    // the library's words say a folder was to be made; what the program was doing decides
    {"a folder made where the program did not say so", FileOperation::Use,
      [&] { fs::create_directory(readOnly / "crashdumps"); },
      core::quoted(readOnly / "crashdumps") + " cannot be used: Permission denied"},
  };
  const testsupport::AsPlayer asPlayer;
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    const auto failure = failureOf(c.action);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(core::describeFileSystemError(*failure, c.operation), c.told);
  }
}

// What a catcher far from the failing call learns of it: the operation it carries, and what the player is told.
std::pair<FileOperation, std::string> caughtFarAway(const std::function<void()>& action)
{
  try
  {
    action();
  }
  catch(const fs::filesystem_error& e)
  {
    const auto operation = core::operationOf(e);
    return {operation, core::describeFileSystemError(e, operation)};
  }
  ADD_FAILURE() << "no failure";
  return {};
}

TEST(FileFailure, AFailureCarriesWhatTheProgramWasDoingToItsCatcher)
{
  const auto root = testsupport::freshTempDir("filefailure-carried");
  std::ofstream{root / "file"};
  const auto notAFolder = root / "file" / "x";
  const auto told = [&notAFolder](const std::string& outcome)
  {
    return core::quoted(notAFolder) + outcome + "Not a directory";
  };

  struct Case
  {
    const char* name;
    std::function<void()> action;
    std::pair<FileOperation, std::string> caught;
  };
  const Case cases[] = {
    {"a plain failure, which tells nothing of it", [&] { fs::create_directories(notAFolder); },
      {FileOperation::Use, told(" cannot be used: ")}},
    {"folders made", [&] { core::makeFolders(notAFolder); },
      {FileOperation::MakeFolder, "The folder " + core::quoted(notAFolder) + " cannot be made: Not a directory"}},
    {"one folder made", [&] { core::makeFolder(notAFolder); },
      {FileOperation::MakeFolder, "The folder " + core::quoted(notAFolder) + " cannot be made: Not a directory"}},
    {"a file read", [&] { core::doing(FileOperation::Read, [&] { (void)fs::file_size(notAFolder); }); },
      {FileOperation::Read, told(" cannot be read: ")}},
    {"a file written", [&] { core::doing(FileOperation::Write, [&] { fs::resize_file(notAFolder, 0); }); },
      {FileOperation::Write, told(" cannot be written: ")}},
    // the innermost step knows best what the program was doing
    {"a read within a use",
      [&]
      {
        core::doing(
          FileOperation::Use, [&] { core::doing(FileOperation::Read, [&] { fs::directory_iterator{notAFolder}; }); });
      },
      {FileOperation::Read, told(" cannot be read: ")}},
  };
  for(const auto& c : cases)
    EXPECT_EQ(caughtFarAway(c.action), c.caught) << c.name;

  EXPECT_TRUE(core::makeFolders(root / "a" / "b"));
  EXPECT_FALSE(core::makeFolder(root / "a"));
  EXPECT_EQ(core::doing(FileOperation::Read, [] { return 7; }), 7);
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
