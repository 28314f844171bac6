#include "core/temporaryfile.h"

#include "core/logging.h"
#include "core/quoted.h"
#include "core/regularfile.h"

#include <array>
#include <atomic>
#include <boost/throw_exception.hpp>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>
#include <vector>

namespace core
{
namespace
{
// Numbers the temporary files of this process, so that two threads never pick the same name.
std::atomic<unsigned> temporaryFileCount{0};

// Between the target's name and the writer's process id.
constexpr std::string_view Marker = ".queltengine-";
// At the end of every temporary name.
constexpr std::string_view Suffix = ".tmp";

// Gives up after this many taken names: the folder is full of leftovers, or something plays with it.
constexpr int MaxNameTries = 1000;

[[noreturn]] void throwError(
  const char* what, const std::filesystem::path& from, const std::filesystem::path& to, int error)
{
  BOOST_THROW_EXCEPTION(
    (std::filesystem::filesystem_error{what, from, to, std::error_code{error, std::generic_category()}}));
}

// Makes a rename in folder durable; a failure here loses nothing, so it is not reported.
void syncFolder(const std::filesystem::path& folder)
{
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if(fd >= 0)
  {
    ::fsync(fd);
    ::close(fd);
  }
}

// Gives name the first free temporary name of target that make (which returns 0 or an errno) can take; EEXIST tries
// the next one. Returns 0, or the errno that stopped it.
template <typename Make>
int takeFreeName(const std::filesystem::path& target, std::filesystem::path& name, const Make& make)
{
  const auto prefix = target.string() + std::string{Marker} + std::to_string(::getpid()) + "-";
  for(int tries = 0; tries < MaxNameTries; ++tries)
  {
    name = prefix + std::to_string(temporaryFileCount.fetch_add(1)) + ".tmp";
    if(const int error = make(name); error != EEXIST)
      return error;
  }
  return EEXIST;
}

// Renames from to to unless an entry of that name exists: 0, EEXIST, or the errno that stopped it.
int renameWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to)
{
  if(::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
    return 0;
  // file systems without the no-replace flag: check, then rename
  if(errno != EINVAL && errno != ENOSYS)
    return errno;
  std::error_code ec;
  if(std::filesystem::exists(std::filesystem::symlink_status(to, ec)))
    return EEXIST;
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}
} // namespace

TemporaryFile::TemporaryFile(const std::filesystem::path& target, std::optional<std::filesystem::perms> mode)
    : m_mode{mode}
{
  // without a mode of its own the file gets what the creation mask allows, as any new file
  const ::mode_t creationMode = mode.has_value() ? (S_IRUSR | S_IWUSR) : 0666;
  const auto error = takeFreeName(target, m_path,
    [this, creationMode](const std::filesystem::path& name)
    {
      m_fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, creationMode);
      return m_fd >= 0 ? 0 : errno;
    });
  if(error != 0)
    throwError("create", m_path, {}, error);
}

TemporaryFile::~TemporaryFile()
{
  if(m_fd >= 0)
    ::close(m_fd);
  if(!m_placed)
    ::unlink(m_path.c_str());
}

void TemporaryFile::write(std::string_view bytes)
{
  while(!bytes.empty())
  {
    const auto written = ::write(m_fd, bytes.data(), bytes.size());
    if(written < 0)
    {
      if(errno == EINTR)
        continue;
      throwError("write", m_path, {}, errno);
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

void TemporaryFile::copyFrom(int source, const std::filesystem::path& sourceName)
{
  std::array<char, 64 * 1024> buffer{};
  while(true)
  {
    const auto n = ::read(source, buffer.data(), buffer.size());
    if(n < 0)
    {
      if(errno == EINTR)
        continue;
      throwError("read", sourceName, {}, errno);
    }
    if(n == 0)
      return;
    write({buffer.data(), static_cast<std::size_t>(n)});
  }
}

void TemporaryFile::finish()
{
  // A file system without access rights (or a file of another owner) keeps the owner-only rights it was made with:
  // tighter than asked for, never wider.
  if(m_mode.has_value())
    ::fchmod(m_fd, static_cast<::mode_t>(*m_mode & std::filesystem::perms::all));
  if(::fsync(m_fd) != 0)
    throwError("sync", m_path, {}, errno);
  const int fd = std::exchange(m_fd, -1);
  if(::close(fd) != 0)
    throwError("close", m_path, {}, errno);
}

void TemporaryFile::replace(const std::filesystem::path& target)
{
  if(::rename(m_path.c_str(), target.c_str()) != 0)
    throwError("rename", m_path, target, errno);
  m_placed = true;
  syncFolder(target.parent_path());
}

bool TemporaryFile::placeWithoutReplacing(const std::filesystem::path& target)
{
  const int error = renameWithoutReplacing(m_path, target);
  if(error == EEXIST)
    return false;
  if(error != 0)
    throwError("rename", m_path, target, error);
  m_placed = true;
  syncFolder(target.parent_path());
  return true;
}

std::optional<long> temporaryFileWriter(std::string_view name, std::string_view targetName) noexcept
{
  if(name.size() <= targetName.size() + Marker.size() + Suffix.size() || !name.starts_with(targetName) ||
     name.substr(targetName.size(), Marker.size()) != Marker || !name.ends_with(Suffix))
    return std::nullopt;
  // the process id and the number, each at least one digit
  const auto numbers =
    name.substr(targetName.size() + Marker.size(), name.size() - targetName.size() - Marker.size() - Suffix.size());
  const auto dash = numbers.find('-');
  const auto digits = [](std::string_view text)
  {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
  };
  if(dash == std::string_view::npos || !digits(numbers.substr(0, dash)) || !digits(numbers.substr(dash + 1)))
    return std::nullopt;
  long pid = 0;
  const auto pidText = numbers.substr(0, dash);
  if(const auto [end, error] = std::from_chars(pidText.data(), pidText.data() + pidText.size(), pid);
     error != std::errc{} || end != pidText.data() + pidText.size())
    return std::nullopt;
  return pid;
}

std::optional<long> temporaryFileWriter(std::string_view name) noexcept
{
  // the last marker: a target's own name may hold one
  const auto marker = name.rfind(Marker);
  if(marker == std::string_view::npos || marker == 0)
    return std::nullopt;
  return temporaryFileWriter(name, name.substr(0, marker));
}

bool temporaryFileWriterGone(long pid) noexcept
{
  if(pid <= 0 || pid != static_cast<long>(static_cast<::pid_t>(pid)))
    return false;
  // EPERM: it runs, as another user's process
  return ::kill(static_cast<::pid_t>(pid), 0) != 0 && errno == ESRCH;
}

namespace
{
// The process id in name when it is a temporary name of one of targetNames, or of any target when that is empty.
std::optional<long> writerOf(const std::string& name, std::span<const std::string> targetNames) noexcept
{
  if(targetNames.empty())
    return temporaryFileWriter(name);
  for(const auto& target : targetNames)
    if(auto writer = temporaryFileWriter(name, target))
      return writer;
  return std::nullopt;
}

// Whether the writer of a leftover under the process id writer is gone, as a sweep at the time when tells.
[[nodiscard]] bool writerGone(long writer, SweepTime when) noexcept
{
  if(writer == static_cast<long>(::getpid()))
    return when == SweepTime::BeforeThisRunWrites;
  return temporaryFileWriterGone(writer);
}

void warnCannotSweep(const std::filesystem::path& folder, int error)
{
  BOOST_LOG_TRIVIAL(warning) << "Cannot look for leftover temporary files in " << quoted(folder) << ": "
                             << std::strerror(error);
}

// Sweeps the open folder (named folder) of the leftovers of targetNames, and the folders below it, depth levels deep.
// Every entry is looked at and removed relative to the folder's descriptor, never followed: a link put in the place of
// an entry or of a folder meanwhile leads nowhere.
void sweepFolder(const FileDescriptor& fd, const std::filesystem::path& folder,
  std::span<const std::string> targetNames, int depth, SweepTime when)
{
  // the listing reads a descriptor of its own, closed with it
  const int listed = ::fcntl(fd.get(), F_DUPFD_CLOEXEC, 0);
  if(listed < 0)
  {
    warnCannotSweep(folder, errno);
    return;
  }
  const std::unique_ptr<DIR, int (*)(DIR*)> listing{::fdopendir(listed), &::closedir};
  if(listing == nullptr)
  {
    const int error = errno;
    ::close(listed);
    warnCannotSweep(folder, error);
    return;
  }
  std::vector<std::string> folders;
  while(true)
  {
    errno = 0;
    const ::dirent* entry = ::readdir(listing.get());
    if(entry == nullptr)
    {
      if(errno != 0)
        warnCannotSweep(folder, errno);
      break;
    }
    const std::string name = entry->d_name;
    if(name == "." || name == "..")
      continue;
    struct ::stat status
    {
    };
    if(::fstatat(fd.get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
      continue;
    if(S_ISDIR(status.st_mode))
    {
      if(depth > 0)
        folders.push_back(name);
      continue;
    }
    // a link, a named pipe or anything else of such a name is none of this program's
    if(!S_ISREG(status.st_mode))
      continue;
    const auto writer = writerOf(name, targetNames);
    // the file of a writer that still runs may be written now
    if(!writer.has_value() || !writerGone(*writer, when))
      continue;
    const auto path = folder / name;
    // unlink removes a file, or a link put there meanwhile, never what a link points to
    if(::unlinkat(fd.get(), name.c_str(), 0) == 0)
    {
      BOOST_LOG_TRIVIAL(info) << "Removed " << quoted(path) << ", left by a run that ended while it wrote";
      continue;
    }
    const int error = errno;
    BOOST_LOG_TRIVIAL(warning) << "Cannot remove " << quoted(path)
                               << ", left by a run that ended while it wrote: " << std::strerror(error);
  }
  for(const auto& name : folders)
  {
    // a link put in the folder's place meanwhile is not entered either
    const FileDescriptor below{::openat(fd.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)};
    if(below.get() < 0)
    {
      if(const int error = errno; error != ENOENT && error != ELOOP && error != ENOTDIR)
        warnCannotSweep(folder / name, error);
      continue;
    }
    sweepFolder(below, folder / name, targetNames, depth - 1, when);
  }
}

// Opens folder to be swept; -1 when it is not there (or, with links refused, is a link), logged when it cannot be read.
FileDescriptor openSweptFolder(const std::filesystem::path& folder, int linkFlag)
{
  FileDescriptor fd{::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | linkFlag)};
  // a folder that is not there has nothing to sweep
  if(const int error = errno; fd.get() < 0 && error != ENOENT && !(linkFlag != 0 && error == ELOOP))
    warnCannotSweep(folder, error);
  return fd;
}
} // namespace

void removeLeftoverTemporaryFiles(
  const std::filesystem::path& folder, std::span<const std::string> targetNames, SweepTime when)
{
  try
  {
    if(const auto fd = openSweptFolder(folder, 0); fd.get() >= 0)
      sweepFolder(fd, folder, targetNames, 0, when);
  }
  catch(const std::exception& e)
  {
    BOOST_LOG_TRIVIAL(warning) << "Cannot look for leftover temporary files in " << quoted(folder) << ": " << e.what();
  }
}

void removeLeftoverTemporaryFilesBelow(const std::filesystem::path& folder, int depth, SweepTime when)
{
  try
  {
    if(const auto fd = openSweptFolder(folder, O_NOFOLLOW); fd.get() >= 0)
      sweepFolder(fd, folder, {}, depth, when);
  }
  catch(const std::exception& e)
  {
    BOOST_LOG_TRIVIAL(warning) << "Cannot look for leftover temporary files in " << quoted(folder) << ": " << e.what();
  }
}

std::optional<std::filesystem::perms> accessOf(const std::filesystem::path& path)
{
  struct ::stat status
  {
  };
  if(::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
    return std::nullopt;
  return static_cast<std::filesystem::perms>(status.st_mode) & std::filesystem::perms::all;
}
} // namespace core
