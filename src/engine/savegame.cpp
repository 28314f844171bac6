#include "savegame.h"

#include "core/filefailure.h"
#include "core/logging.h"
#include "core/quoted.h"
#include "serialization/settingsfile.h"
#include "serialization/yamldocument.h"

#include <algorithm>
#include <boost/throw_exception.hpp>
#include <cerrno>
#include <fcntl.h>
#include <locale>
#include <system_error>
#include <unistd.h>

namespace engine
{
namespace
{
[[nodiscard]] std::filesystem::file_status statusOf(const std::filesystem::path& path)
{
  std::error_code ec;
  auto status = std::filesystem::status(path, ec);
  if(ec && ec != std::errc::no_such_file_or_directory)
    BOOST_THROW_EXCEPTION(
      (core::FileFailure{core::FileOperation::Read, std::filesystem::filesystem_error("status", path, ec)}));
  return status;
}

[[nodiscard]] SavegameMeta readMeta(const std::filesystem::path& path)
{
  const serialization::YAMLDocument<true> doc{path};
  SavegameMeta meta;
  doc.deserialize("meta", &meta, meta);
  return meta;
}

// The nearest of path and its parents that is there; path itself when none is.
[[nodiscard]] std::filesystem::path nearestExisting(const std::filesystem::path& path)
{
  std::error_code ec;
  for(auto candidate = path; !candidate.empty(); candidate = candidate.parent_path())
  {
    if(std::filesystem::exists(std::filesystem::symlink_status(candidate, ec)))
      return candidate;
    if(candidate == candidate.parent_path())
      break;
  }
  return path;
}

[[nodiscard]] std::string cannotBeWritten(const std::filesystem::path& folder, const std::error_code& ec)
{
  return "The folder " + core::quoted(folder) + " cannot be written: " + ec.message();
}

[[nodiscard]] std::string lowerCaseC(const std::filesystem::path& path)
{
  auto text = path.string();
  const auto& classic = std::locale::classic();
  std::transform(text.begin(), text.end(), text.begin(), [&classic](char c) { return std::tolower(c, classic); });
  return text;
}
} // namespace

SavegameLoadError::SavegameLoadError(const std::filesystem::path& path, const std::string& reason)
    : std::runtime_error{"Cannot load savegame " + path.string() + ": " + reason}
{
}

std::string makeSavegameFileName(std::size_t slot)
{
  return "save_" + std::to_string(slot) + ".yaml";
}

std::filesystem::path getMetaFilePath(const std::filesystem::path& path)
{
  auto result = path;
  result.replace_extension(".meta.yaml");
  return result;
}

bool pathsEqualIgnoringCase(const std::filesystem::path& a, const std::filesystem::path& b)
{
  return lowerCaseC(a) == lowerCaseC(b);
}

bool isRegularSavegameFile(const std::filesystem::path& path)
{
  return std::filesystem::is_regular_file(statusOf(path));
}

std::optional<SavegameMeta> readSavegameMeta(const std::filesystem::path& path)
{
  if(!isRegularSavegameFile(path))
    return std::nullopt;
  return readMeta(path);
}

std::optional<SavegameInfo> readSavegameInfo(const std::filesystem::path& path)
{
  if(!isRegularSavegameFile(path))
    return std::nullopt;

  const auto metaPath = getMetaFilePath(path);
  SavegameMeta meta;
  if(isRegularSavegameFile(metaPath))
  {
    meta = readMeta(metaPath);
  }
  else
  {
    meta = readMeta(path);
    // the sidecar only spares the next list the savegame's reading: a folder that keeps nothing, or another copy's,
    // loses nothing without it
    if(!serialization::settingsFilesLeftAsTheyAre())
    {
      try
      {
        writeSavegameMeta(path, meta);
      }
      catch(const serialization::Exception& ex)
      {
        BOOST_LOG_TRIVIAL(warning) << "The savegame " << path << " is listed without its sidecar: " << ex.what();
      }
    }
  }
  return SavegameInfo{std::move(meta), std::filesystem::last_write_time(path)};
}

void writeSavegameMeta(const std::filesystem::path& savegamePath, const SavegameMeta& meta)
{
  serialization::YAMLDocument<false> doc{getMetaFilePath(savegamePath)};
  doc.serialize("meta", &meta, meta);
  doc.write(serialization::FileAccess::Default, serialization::FileLinks::Refuse);
}

std::optional<std::string> findSavegameFolderProblem(const std::filesystem::path& folder)
{
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if(ec)
    return cannotBeWritten(nearestExisting(folder.parent_path()), ec);
  // the process's own rights, as a new file meets them
  if(::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
    return cannotBeWritten(folder, std::error_code{errno, std::generic_category()});
  if(serialization::settingsFilesLeftAsTheyAre())
    return "Saves are not kept in " + core::quoted(folder) +
           ": another copy of the game is using the user-data folder, or its lock could not be taken";
  return std::nullopt;
}

void prepareSavegameWrite(const std::filesystem::path& path)
{
  if(const auto problem = findSavegameFolderProblem(path.parent_path()); problem.has_value())
    BOOST_THROW_EXCEPTION(SavegameSaveError{*problem});
  for(const auto& file : {path, getMetaFilePath(path)})
  {
    std::error_code ec;
    if(std::filesystem::is_symlink(std::filesystem::symlink_status(file, ec)))
      BOOST_THROW_EXCEPTION(SavegameSaveError{
        core::quoted(file) + " is a symbolic link; savegames are never written through one, so it is left as it is"});
  }
}
} // namespace engine
