/*
 * Locates a file of the game inside a storefront installation by reading that storefront's text
 * lists, without writing anything. The install-folder candidates come from the home folder and the
 * environment. The first candidate whose library list yields any folder supplies the libraries.
 * Each library's app manifest is then read to find the game's folder below "common". Unreadable or
 * malformed lists are logged and treated as absent, so a bad file never stops the scan with an
 * exception.
 */
#include "launcher/steamscan.h"

#include "archive/readonlyarchive.h"
#include "core/logging.h"
#include "launcher/vdf.h"

#include <algorithm>
#include <cstdlib>

namespace launcher
{
namespace
{
namespace fs = std::filesystem;

std::optional<fs::path> environmentPath(const char* name)
{
  const char* value = std::getenv(name);
  // An unset or empty variable counts as absent, so an empty HOME gives no candidates at all.
  if(value == nullptr || *value == '\0')
    return std::nullopt;
  return fs::path{value};
}

// The tree of file, or none (logged) when it cannot be read or is malformed.
std::optional<VdfObject> tryReadVdf(const fs::path& file)
{
  // readVdfFile reports both a file it cannot open and a syntax error as runtime_error; both
  // become none here.
  try
  {
    return readVdfFile(file);
  }
  catch(const std::runtime_error& e)
  {
    BOOST_LOG_TRIVIAL(warning) << "Ignoring unreadable storefront file: " << e.what();
    return std::nullopt;
  }
}

bool isLibraryKey(const std::string& key)
{
  // Library entries are keyed "0", "1" and so on; an entry whose key has any other character is
  // not a library.
  return std::all_of(key.begin(), key.end(), [](char c) { return c >= '0' && c <= '9'; });
}
} // namespace

std::vector<fs::path> steamInstallFolderCandidates()
{
  const auto home = environmentPath("HOME");
  if(!home.has_value())
    return {};

  auto dataHome = *home / ".local" / "share";
  // A relative XDG_DATA_HOME is ignored, and the default below the home folder is kept.
  if(const auto xdg = environmentPath("XDG_DATA_HOME"); xdg.has_value() && xdg->is_absolute())
    dataHome = *xdg;

  return {
    *home / ".steam" / "steam",
    dataHome / "Steam",
    *home / ".steam" / "debian-installation",
    *home / ".var" / "app" / "com.valvesoftware.Steam" / ".local" / "share" / "Steam",
  };
}

std::vector<fs::path> getSteamLibraryFolders(const fs::path& installFolder)
{
  if(!fs::is_directory(installFolder))
  {
    BOOST_LOG_TRIVIAL(debug) << "Steam InstallPath not found: " << installFolder;
    return {};
  }

  const auto listFile = installFolder / "steamapps" / "libraryfolders.vdf";
  if(!fs::is_regular_file(listFile))
  {
    BOOST_LOG_TRIVIAL(debug) << "libraryfolders.vdf not found";
    return {};
  }

  const auto list = tryReadVdf(listFile);
  if(!list.has_value())
    return {};
  // The root object must be named "libraryfolders"; any other tree is rejected as a whole.
  if(list->name != "libraryfolders")
  {
    BOOST_LOG_TRIVIAL(debug) << "Invalid libraryfolders.vdf";
    return {};
  }

  std::vector<fs::path> folders;
  for(const auto& entry : list->children)
  {
    if(!isLibraryKey(entry.name))
    {
      BOOST_LOG_TRIVIAL(debug) << "Invalid library folder entry key";
      continue;
    }
    const auto* path = entry.attribute("path");
    if(path == nullptr)
    {
      BOOST_LOG_TRIVIAL(debug) << "Incomplete libraryfolders entry content";
      continue;
    }
    BOOST_LOG_TRIVIAL(debug) << "Found library folder " << *path;
    folders.emplace_back(*path);
  }
  return folders;
}

std::optional<fs::path> findSteamFile(const fs::path& fileName, const std::vector<fs::path>& installFolders)
{
  std::vector<fs::path> libraries;
  for(const auto& installFolder : installFolders)
  {
    // The loop stops at the first install folder that lists any library, and later candidates are
    // not read, even when none of these libraries holds the game.
    libraries = getSteamLibraryFolders(installFolder);
    if(!libraries.empty())
      break;
  }

  for(const auto& library : libraries)
  {
    const auto steamApps = library / "steamapps";
    const auto manifestPath = steamApps / SteamAppManifestName;
    BOOST_LOG_TRIVIAL(debug) << "Check manifest: " << manifestPath.string();
    if(!fs::is_regular_file(manifestPath))
    {
      BOOST_LOG_TRIVIAL(debug) << "appmanifest not found: " << manifestPath;
      continue;
    }

    const auto manifest = tryReadVdf(manifestPath);
    if(!manifest.has_value())
      continue;
    if(manifest->name != "AppState")
    {
      BOOST_LOG_TRIVIAL(debug) << "Invalid appmanifest";
      continue;
    }
    const auto* installDir = manifest->attribute("installdir");
    if(installDir == nullptr)
      continue;

    // The manifest's folder name must stay below "common".
    const auto gameFolder = archive::safeExtractionPath(steamApps / "common", *installDir);
    if(!gameFolder.has_value())
    {
      BOOST_LOG_TRIVIAL(warning) << "Ignoring the install folder " << *installDir << " of " << manifestPath
                                 << ": it leaves the library's \"common\" folder";
      continue;
    }

    auto candidate = *gameFolder / fileName;
    // Libraries are tried in list order, and the first one holding a regular file of that name
    // wins.
    if(fs::is_regular_file(candidate))
      return candidate;
    BOOST_LOG_TRIVIAL(debug) << "File not found: " << candidate;
  }
  return std::nullopt;
}

std::optional<fs::path> findSteamFile(const fs::path& fileName)
{
  return findSteamFile(fileName, steamInstallFolderCandidates());
}
} // namespace launcher
