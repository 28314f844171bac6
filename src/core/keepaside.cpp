#include "core/keepaside.h"

#include <boost/throw_exception.hpp>
#include <cerrno>
#include <string>
#include <system_error>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#ifdef __linux__
#include <cstdio>
#endif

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

// Flushes a complete file to disk, so that it survives a power cut once it has its name.
void syncFile(const std::filesystem::path& file)
{
#ifdef _WIN32
  const int fd = ::_wopen(file.c_str(), _O_RDWR | _O_BINARY);
  const bool ok = fd >= 0 && ::_commit(fd) == 0;
#else
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  const bool ok = fd >= 0 && ::fsync(fd) == 0;
#endif
  const int error = errno;
  if(fd >= 0)
  {
#ifdef _WIN32
    ::_close(fd);
#else
    ::close(fd);
#endif
  }
  if(!ok)
    throwError("sync", file, {}, error);
}

// Makes a rename in folder durable; a failure here loses nothing, so it is not reported.
void syncFolder([[maybe_unused]] const std::filesystem::path& folder)
{
#ifndef _WIN32
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if(fd >= 0)
  {
    ::fsync(fd);
    ::close(fd);
  }
#endif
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
    throwError("rename", from, to, errno);
#endif
  if(std::filesystem::exists(std::filesystem::symlink_status(to, ec)))
    return false;
  std::filesystem::rename(from, to);
  return true;
}

// Removes the temporary copy however the backup ends, unless it got its backup name.
class TemporaryCopy
{
public:
  explicit TemporaryCopy(std::filesystem::path path) : m_path{std::move(path)}
  {
  }
  ~TemporaryCopy()
  {
    if(!m_named)
    {
      std::error_code ec;
      std::filesystem::remove(m_path, ec);
    }
  }
  TemporaryCopy(const TemporaryCopy&) = delete;
  TemporaryCopy& operator=(const TemporaryCopy&) = delete;

  [[nodiscard]] const std::filesystem::path& path() const noexcept
  {
    return m_path;
  }
  void named() noexcept
  {
    m_named = true;
  }

private:
  std::filesystem::path m_path;
  bool m_named = false;
};
} // namespace

std::filesystem::path keepCopyAside(const std::filesystem::path& file)
{
  // The copy is made under a temporary name and then named, so that a backup name never holds a partial copy.
  TemporaryCopy copy{std::filesystem::path{backupName(file, 0)} += ".tmp"};
  // a leftover of an interrupted copy (or anything else under that name) is removed, never written through
  std::error_code ec;
  std::filesystem::remove(copy.path(), ec);
  // the copy is created with the file's permissions, so that a file only its owner may read stays so
  std::filesystem::copy_file(file, copy.path());
  syncFile(copy.path());

  for(int number = 0; number < MaxBackups; ++number)
  {
    if(auto backup = backupName(file, number); renameWithoutReplacing(copy.path(), backup))
    {
      copy.named();
      syncFolder(backup.parent_path());
      return backup;
    }
  }
  throwError("rename", copy.path(), backupName(file, MaxBackups), EEXIST);
}
} // namespace core
