/*
 * Finds the user-data and engine data folders by testing candidate paths in a fixed order and
 * logging each one it tests. A user-data candidate qualifies when it holds a folder "data", and an
 * engine data candidate qualifies when it holds the marker font file. Nothing is cached, so every
 * call tests the file system again.
 */
#include "paths.h"

#include "core/logging.h"
#include "platform.h"

#include <array>
#include <boost/throw_exception.hpp>
#include <stdexcept>

namespace
{
constexpr const char* ProgramFolderName = "queltengine";
constexpr const char* EngineDataParentName = "share";
constexpr const char* GameDataFolderName = "data";
constexpr const char* EngineDataMarker = "SteinAntik-Bold.ttf";
} // namespace

bool checkUserDataDir(const std::filesystem::path& candidate)
{
  BOOST_LOG_TRIVIAL(info) << "Check user data dir: " << candidate;
  return std::filesystem::is_directory(candidate / GameDataFolderName);
}

bool checkEngineDataDir(const std::filesystem::path& candidate)
{
  BOOST_LOG_TRIVIAL(info) << "Check engine data dir: " << candidate;
  return std::filesystem::is_regular_file(candidate / EngineDataMarker);
}

std::filesystem::path getAppDataUserDir()
{
  const auto appData = shared::localAppDataFolder();
  // Without a local application-data folder the dereference below would be undefined, so this case
  // throws instead.
  if(!appData.has_value())
    BOOST_THROW_EXCEPTION(std::runtime_error{
      "Could not determine the local application-data folder: LOCALAPPDATA, XDG_DATA_HOME and HOME are all unset"});
  return *appData / ProgramFolderName;
}

std::filesystem::path installedEngineDataDir()
{
  return std::filesystem::path{QE_INSTALLED_ENGINE_DATA_DIR};
}

std::optional<std::filesystem::path> findUserDataDir()
{
  std::optional<std::filesystem::path> found;
  // The current folder is tested first, so the portable layout wins. When no local
  // application-data folder exists, that candidate is skipped and nothing is thrown, unlike
  // getAppDataUserDir.
  if(auto current = std::filesystem::current_path(); checkUserDataDir(current))
    found = std::move(current);
  else if(const auto appData = shared::localAppDataFolder(); appData.has_value())
  {
    if(auto candidate = *appData / ProgramFolderName; checkUserDataDir(candidate))
      found = std::move(candidate);
  }

  if(found.has_value())
    BOOST_LOG_TRIVIAL(info) << "User data dir: " << *found;
  return found;
}

std::optional<std::filesystem::path> findEngineDataDir()
{
  const auto current = std::filesystem::current_path();
  // The order decides which folder wins: for a current folder C, C/share/queltengine is tried
  // before C/share, and both are tried before the installed folder.
  const std::array candidates{
    current / EngineDataParentName / ProgramFolderName,
    current / EngineDataParentName,
    installedEngineDataDir(),
  };
  for(const auto& candidate : candidates)
  {
    if(checkEngineDataDir(candidate))
    {
      BOOST_LOG_TRIVIAL(info) << "Engine data dir: " << candidate;
      // The first candidate that qualifies is returned, so later candidates are not tested or
      // logged.
      return candidate;
    }
  }
  return std::nullopt;
}
