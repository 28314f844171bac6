/*
 * Runs the launcher's imports against a user-data folder inside the scratch folder:
 * prepareUserData, once per process, points LOCALAPPDATA there and checks that the launcher
 * resolves it; clearUserData resets the game flows' data folders before each import;
 * requireOnlyGameData then aborts on any file in the scratch folder outside the input folder and
 * those data folders.
 */
#include "fuzzimport.h"

#include "fuzzsupport.h"
#include "shared/paths.h"

#include <cstdio>
#include <cstdlib>
#include <system_error>

namespace fuzz
{
namespace
{
namespace fs = std::filesystem;

constexpr const char* ProgramFolderName = "queltengine";

[[noreturn]] void fail(const std::string& what)
{
  std::fprintf(stderr, "%s\n", what.c_str());
  std::abort();
}

// Whether path lies below folder (or is it).
bool liesBelow(const fs::path& path, const fs::path& folder)
{
  const auto relative = path.lexically_relative(folder);
  // Compared lexically, "/s/appdata/x" against "/s/input" gives "../appdata/x", so false; the
  // folder itself gives ".", so true.
  return !relative.empty() && *relative.begin() != "..";
}
} // namespace

fs::path userDataFolder()
{
  return scratchFolder() / "appdata" / ProgramFolderName;
}

void prepareUserData()
{
  ::setenv("LOCALAPPDATA", (scratchFolder() / "appdata").c_str(), 1);
  fs::create_directories(userDataFolder() / "data");
  if(findUserDataDir() != userDataFolder())
    fail("the launcher would import into another user-data folder than " + userDataFolder().string() +
         ": run the target from a folder without a folder \"data\"");
}

void clearUserData(std::span<const char* const> gameflowIds)
{
  const auto data = userDataFolder() / "data";
  std::error_code ignored;
  fs::remove_all(data, ignored);
  for(const auto* id : gameflowIds)
    fs::create_directories(data / id);
}

void requireOnlyGameData(std::span<const char* const> gameflowIds, const fs::path& input)
{
  for(const auto& entry : fs::recursive_directory_iterator{scratchFolder()})
  {
    // A symlink to a folder is not skipped, so a link the import made is reported like a file.
    if(entry.is_directory() && !entry.is_symlink())
      continue;
    const auto& path = entry.path();
    if(liesBelow(path, input))
      continue;
    bool inData = false;
    for(const auto* id : gameflowIds)
      inData = inData || liesBelow(path, userDataFolder() / "data" / id);
    if(!inData)
      fail("the import wrote " + path.string() + ", outside the game flows' data folders");
  }
}
} // namespace fuzz
