#include "core/keepaside.h"

#include <boost/throw_exception.hpp>
#include <cerrno>
#include <string>
#include <system_error>

#ifdef __linux__
#include <cstdio>
#include <fcntl.h>
#endif

namespace core
{
namespace
{
// More backups than a player keeps; beyond this the file is not moved.
constexpr int MaxBackups = 1000;

std::filesystem::path backupName(const std::filesystem::path& file, int number)
{
  auto name = file;
  if(number > 0)
    name += "." + std::to_string(number);
  name += ".bak";
  return name;
}

// Renames from to to unless to exists; false when it exists, throws for any other failure.
bool renameWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to)
{
  std::error_code ec;
#ifdef __linux__
  if(::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
    return true;
  if(errno == EEXIST)
    return false;
  // file systems without the no-replace flag: check, then rename
  if(errno != EINVAL && errno != ENOSYS)
    BOOST_THROW_EXCEPTION(
      (std::filesystem::filesystem_error{"rename", from, to, std::error_code{errno, std::generic_category()}}));
#endif
  if(std::filesystem::exists(std::filesystem::symlink_status(to, ec)))
    return false;
  std::filesystem::rename(from, to);
  return true;
}
} // namespace

std::filesystem::path keepAside(const std::filesystem::path& file)
{
  for(int number = 0; number < MaxBackups; ++number)
  {
    if(auto backup = backupName(file, number); renameWithoutReplacing(file, backup))
      return backup;
  }
  BOOST_THROW_EXCEPTION((std::filesystem::filesystem_error{
    "rename", file, backupName(file, MaxBackups), std::make_error_code(std::errc::file_exists)}));
}
} // namespace core
