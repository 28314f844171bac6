/*
 * Reads and writes savegames and their ".meta.yaml" sidecars, which hold only the "meta" record
 * naming the level. Reads first check the path's status (statusOf, isRegularSavegameFile) and then
 * deserialize "meta" from YAML. readSavegameInfo prefers the sidecar; when the sidecar is missing,
 * it reads the savegame and writes a sidecar from it, unless settings files are to be left as they
 * are. writeSavegameFiles refuses entries that are not regular files, writes both texts to
 * temporaries, removes the old sidecar, and then renames the savegame and the sidecar in that
 * order. Failures the player must hear of become SavegameSaveError, while a failed sidecar rename
 * only logs a warning.
 */
#include "savegame.h"

#include "core/filefailure.h"
#include "core/logging.h"
#include "core/quoted.h"
#include "core/regularfile.h"
#include "core/temporaryfile.h"
#include "serialization/settingsfile.h"
#include "serialization/yamldocument.h"

#include <algorithm>
#include <boost/throw_exception.hpp>
#include <cerrno>
#include <locale>
#include <memory>
#include <sys/stat.h>
#include <system_error>

namespace engine
{
namespace
{
// A missing path is not an error here: it comes back as a not-found status, which is_regular_file
// reports as false. Every other status failure throws core::FileFailure for reading.
[[nodiscard]] std::filesystem::file_status statusOf(const std::filesystem::path& path)
{
  std::error_code ec;
  auto status = std::filesystem::status(path, ec);
  if(ec && ec != std::errc::no_such_file_or_directory)
    BOOST_THROW_EXCEPTION(
      (core::FileFailure{core::FileOperation::Read, std::filesystem::filesystem_error("status", path, ec)}));
  return status;
}

// The whole YAML file is parsed, and only its "meta" key is read into a default-constructed
// record.
[[nodiscard]] SavegameMeta readMeta(const std::filesystem::path& path)
{
  const serialization::YAMLDocument<true> doc{path};
  SavegameMeta meta;
  doc.deserialize("meta", &meta, meta);
  return meta;
}

// Refuses a name of the save that holds anything but a regular file; a missing one is free.
void refuseForeignEntry(const std::filesystem::path& file)
{
  // lstat is used rather than stat, so a symbolic link is judged itself and not through its
  // target.
  struct ::stat status
  {
  };
  if(::lstat(file.c_str(), &status) != 0)
  {
    const int error = errno;
    // ENOENT means the name is free; any other lstat failure is reported with errno's message.
    if(error == ENOENT)
      return;
    BOOST_THROW_EXCEPTION(
      SavegameSaveError{core::quoted(file) + " cannot be written: " + std::generic_category().message(error)});
  }
  if(S_ISREG(status.st_mode))
    return;
  // a link is never followed; anything else is never replaced
  const char* how = S_ISLNK(status.st_mode) ? "written through" : "written over";
  BOOST_THROW_EXCEPTION(SavegameSaveError{core::quoted(file) + " is " + core::entryTypeName(status.st_mode & S_IFMT) +
                                          "; savegames are never " + how + " one, so it is left as it is"});
}

// The text written and flushed under a temporary name beside target, with the access rights of target's file.
[[nodiscard]] std::unique_ptr<core::TemporaryFile> writeTemporary(
  const std::filesystem::path& target, std::string_view text)
{
  // A filesystem_error from creating, writing or finishing the temporary becomes a
  // SavegameSaveError naming the target; other exceptions pass through unchanged.
  try
  {
    auto file = std::make_unique<core::TemporaryFile>(target, core::accessOf(target));
    file->write(text);
    file->finish();
    return file;
  }
  catch(const std::filesystem::filesystem_error& failure)
  {
    BOOST_THROW_EXCEPTION(SavegameSaveError{core::quoted(target) + " cannot be written: " + failure.code().message()});
  }
}

[[nodiscard]] std::string lowerCaseC(const std::filesystem::path& path)
{
  auto text = path.string();
  // The classic locale makes the result independent of the user's locale, and it lower-cases only
  // A to Z, so "Save_1.YAML" and "save_1.yaml" compare equal.
  const auto& classic = std::locale::classic();
  std::transform(text.begin(), text.end(), text.begin(), [&classic](char c) { return std::tolower(c, classic); });
  return text;
}
} // namespace

SavegameLoadError::SavegameLoadError(const std::filesystem::path& path, const std::string& reason)
    : std::runtime_error{"Cannot load savegame " + core::quoted(path) + ": " + reason}
{
}

std::string makeSavegameFileName(std::size_t slot)
{
  // Slot 3 gives "save_3.yaml"; the number is written in decimal with no padding.
  return "save_" + std::to_string(slot) + ".yaml";
}

std::filesystem::path getMetaFilePath(const std::filesystem::path& path)
{
  auto result = path;
  // replace_extension swaps only the last extension, so "save_3.yaml" becomes "save_3.meta.yaml".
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

  // When the sidecar is present it is read instead of the savegame, and nothing is written.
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
      // A serialization failure while writing the sidecar is only logged, and the entry is still
      // returned from the savegame's own meta; other exceptions propagate.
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
  // The time is that of the savegame, never the sidecar, and this is the throwing form, so a file
  // removed since the check throws filesystem_error.
  return SavegameInfo{std::move(meta), std::filesystem::last_write_time(path)};
}

std::string makeSavegameMetaText(const std::filesystem::path& savegamePath, const SavegameMeta& meta)
{
  // Builds the same document that writeSavegameMeta writes under the sidecar's path, but only
  // returns its text.
  serialization::YAMLDocument<false> doc{getMetaFilePath(savegamePath)};
  doc.serialize("meta", &meta, meta);
  return doc.text();
}

void writeSavegameMeta(const std::filesystem::path& savegamePath, const SavegameMeta& meta)
{
  serialization::YAMLDocument<false> doc{getMetaFilePath(savegamePath)};
  doc.serialize("meta", &meta, meta);
  doc.write(serialization::FileAccess::Default, serialization::FileLinks::Refuse);
}

void writeSavegameFiles(const std::filesystem::path& path, std::string_view savegame, std::string_view sidecar)
{
  const auto metaPath = getMetaFilePath(path);
  // Both names are checked before any temporary is made, so a refused entry leaves both names as
  // they were.
  refuseForeignEntry(path);
  refuseForeignEntry(metaPath);
  const auto savegameFile = writeTemporary(path, savegame);
  const auto sidecarFile = writeTemporary(metaPath, sidecar);
  // The sidecar's name holds no file while the savegame takes its own, so that no run that ends there (killed, or
  // failing) leaves the earlier save's sidecar beside the new savegame.
  if(::unlink(metaPath.c_str()) != 0)
  {
    // ENOENT means there was no earlier sidecar, which needs no removal.
    if(const int error = errno; error != ENOENT)
      BOOST_THROW_EXCEPTION(
        SavegameSaveError{core::quoted(metaPath) + " cannot be replaced: " + std::generic_category().message(error)});
  }
  try
  {
    savegameFile->replace(path);
  }
  catch(const std::filesystem::filesystem_error& failure)
  {
    BOOST_THROW_EXCEPTION(SavegameSaveError{core::quoted(path) + " cannot be replaced: " + failure.code().message()});
  }
  // The game is saved: the sidecar only spares the list a reading of the savegame, and is made again from it there.
  try
  {
    sidecarFile->replace(metaPath);
  }
  catch(const std::filesystem::filesystem_error& failure)
  {
    BOOST_LOG_TRIVIAL(warning) << "The savegame " << core::quoted(path)
                               << " is kept without its sidecar, which the savegame list makes again: "
                               << failure.code().message();
  }
}

std::optional<std::string> findSavegameFolderProblem(const std::filesystem::path& folder)
{
  // A folder that cannot be written is reported before the user-data lock is considered.
  if(auto problem = core::findFolderWriteProblem(folder); problem.has_value())
    return problem;
  if(serialization::settingsFilesLeftAsTheyAre())
    return "Saves are not kept in " + core::quoted(folder) +
           ": another copy of the game is using the user-data folder, or its lock could not be taken";
  return std::nullopt;
}

void prepareSavegameWrite(const std::filesystem::path& path)
{
  // Only the parent folder of path is examined; the savegame file itself need not exist yet.
  if(const auto problem = findSavegameFolderProblem(path.parent_path()); problem.has_value())
    BOOST_THROW_EXCEPTION(SavegameSaveError{*problem});
}
} // namespace engine
