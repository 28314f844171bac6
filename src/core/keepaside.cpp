#include "core/keepaside.h"

#include "core/regularfile.h"
#include "core/temporaryfile.h"

#include <boost/throw_exception.hpp>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace core
{
namespace
{
// More backups than a player keeps; beyond this no copy is made.
constexpr int MaxBackups = 1000;

std::filesystem::path backupName(const std::filesystem::path& file, int number)
{
  auto name = file;
  if(number > 0)
    name += "." + std::to_string(number);
  name += ".bak";
  return name;
}

[[noreturn]] void throwError(
  const char* what, const std::filesystem::path& from, const std::filesystem::path& to, int error)
{
  BOOST_THROW_EXCEPTION(
    (std::filesystem::filesystem_error{what, from, to, std::error_code{error, std::generic_category()}}));
}

// Whether the regular file backup holds exactly the size bytes of source.
bool holdsTheSame(const FileDescriptor& source, ::off_t size, const std::filesystem::path& backup)
{
  std::error_code ec;
  // only a backup of this process's making counts, never a link to somewhere else
  if(!std::filesystem::is_regular_file(std::filesystem::symlink_status(backup, ec)) ||
     std::filesystem::file_size(backup, ec) != static_cast<std::uintmax_t>(size) || ec)
    return false;
  std::optional<FileDescriptor> fd;
  try
  {
    fd.emplace(openRegularFile(backup, Links::Refused));
  }
  catch(const FileError&)
  {
    return false;
  }
  char ours[16 * 1024];
  char theirs[sizeof(ours)];
  bool same = true;
  for(::off_t offset = 0; same && offset < size;)
  {
    const auto n = ::pread(source.get(), ours, sizeof(ours), offset);
    same = n > 0 && ::pread(fd->get(), theirs, static_cast<std::size_t>(n), offset) == n &&
           std::memcmp(ours, theirs, static_cast<std::size_t>(n)) == 0;
    offset += n;
  }
  return same;
}

// The file to copy, opened without waiting for a writer, so that a named pipe put in the file's place is told, not
// waited on. Throws std::filesystem::filesystem_error with the system's error, or EINVAL for no regular file.
FileDescriptor openSource(const std::filesystem::path& file)
{
  try
  {
    return openRegularFile(file, Links::Followed);
  }
  catch(const FileError& e)
  {
    throwError("open", file, {}, e.code().value());
  }
}
} // namespace

std::filesystem::path firstBackupName(const std::filesystem::path& file)
{
  return backupName(file, 0);
}

std::filesystem::path keepCopyAside(const std::filesystem::path& file, CopyAccess access)
{
  const auto source = openSource(file);
  struct ::stat status
  {
  };
  if(::fstat(source.get(), &status) != 0)
    throwError("stat", file, {}, errno);

  // A file that is already kept gets no second copy, so that a file that is told damaged but cannot be mended does not
  // pile up copies of itself launch after launch.
  for(int number = 0; number < MaxBackups; ++number)
  {
    if(auto backup = backupName(file, number); holdsTheSame(source, status.st_size, backup))
    {
      // one kept by an older version may be readable by others
      if(access == CopyAccess::OwnerOnly)
      {
        std::error_code ec;
        std::filesystem::permissions(backup, std::filesystem::perms::group_all | std::filesystem::perms::others_all,
          std::filesystem::perm_options::remove, ec);
        if(ec)
          throwError("chmod", backup, {}, ec.value());
      }
      return backup;
    }
  }

  // the copy is readable by no more users than the file, so that a file only its owner may read stays so
  auto mode = static_cast<std::filesystem::perms>(status.st_mode) & std::filesystem::perms::all;
  if(access == CopyAccess::OwnerOnly)
    mode &= std::filesystem::perms::owner_all;
  // The copy is made under a temporary name of its own and then named, so that a backup name never holds a partial
  // copy.
  TemporaryFile copy{firstBackupName(file), mode};
  copy.copyFrom(source.get(), file);
  copy.finish();

  for(int number = 0; number < MaxBackups; ++number)
  {
    if(auto backup = backupName(file, number); copy.placeWithoutReplacing(backup))
      return backup;
  }
  throwError("rename", copy.path(), backupName(file, MaxBackups), EEXIST);
}
} // namespace core
