#include "core/temporaryfile.h"

#include "core/logging.h"
#include "core/quoted.h"
#include "core/regularfile.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <boost/throw_exception.hpp>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstring>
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

// The errors of a hard link that mean the file system has none (or none for this file), not that the folder fails.
[[nodiscard]] bool hasNoHardLinks(int error) noexcept
{
  return error == EPERM || error == EXDEV || error == ENOTSUP || error == EOPNOTSUPP || error == EMLINK ||
         error == ENOSYS;
}

// The file a target held before a replacement, kept under a temporary name until the replacement is done; removed
// with the object unless it was put back or is to stay.
class KeptAside
{
public:
  // Keeps target's file aside; nothing for a target that is not there.
  explicit KeptAside(const std::filesystem::path& target) : m_target{target}
  {
    struct ::stat status
    {
    };
    if(::lstat(target.c_str(), &status) != 0)
    {
      if(errno != ENOENT)
        throwError("stat", target, {}, errno);
      return;
    }
    if(!S_ISREG(status.st_mode))
      throwError("keep aside", target, {}, S_ISDIR(status.st_mode) ? EISDIR : EINVAL);
    std::filesystem::path name;
    const int error = takeFreeName(target, name,
      [&target](const std::filesystem::path& candidate)
      { return ::link(target.c_str(), candidate.c_str()) == 0 ? 0 : errno; });
    if(error == 0)
    {
      m_linked = std::move(name);
      return;
    }
    if(!hasNoHardLinks(error))
      throwError("link", target, {}, error);
    copy(status);
  }
  ~KeptAside()
  {
    if(!m_linked.empty() && !m_stays)
      ::unlink(m_linked.c_str());
    if(m_copy != nullptr && m_stays)
      m_copy->release();
  }
  KeptAside(const KeptAside&) = delete;
  KeptAside& operator=(const KeptAside&) = delete;

  // Makes the target hold what it held before: the kept file renamed over it, or no entry.
  void putBack()
  {
    if(m_copy != nullptr)
      m_copy->replace(m_target);
    else if(!m_linked.empty())
    {
      if(::rename(m_linked.c_str(), m_target.c_str()) != 0)
        throwError("rename", m_linked, m_target, errno);
      m_linked.clear();
      syncFolder(m_target.parent_path());
    }
    else if(::unlink(m_target.c_str()) != 0 && errno != ENOENT)
      throwError("unlink", m_target, {}, errno);
  }

  // Removes the target's entry when a file of it is kept aside, so that the target holds no file until its new one.
  void clearTarget() const
  {
    if((m_copy != nullptr || !m_linked.empty()) && ::unlink(m_target.c_str()) != 0 && errno != ENOENT)
      throwError("unlink", m_target, {}, errno);
  }

  // The kept file stays under its temporary name.
  void stay() noexcept
  {
    m_stays = true;
  }

  [[nodiscard]] std::filesystem::path name() const
  {
    return m_copy != nullptr ? m_copy->path() : m_linked;
  }

private:
  // Without hard links: a copy with the file's bytes, access rights and time.
  void copy(const struct ::stat& status)
  {
    FileDescriptor source{-1};
    try
    {
      source = openRegularFile(m_target, Links::Refused);
    }
    catch(const FileError& failure)
    {
      throwError("open", m_target, {}, failure.code().value());
    }
    m_copy = std::make_unique<TemporaryFile>(
      m_target, static_cast<std::filesystem::perms>(status.st_mode) & std::filesystem::perms::all);
    m_copy->copyFrom(source.get(), m_target);
    const std::array<::timespec, 2> times{status.st_atim, status.st_mtim};
    ::futimens(m_copy->descriptor(), times.data());
    m_copy->finish();
  }

  std::filesystem::path m_target;
  std::filesystem::path m_linked;
  std::unique_ptr<TemporaryFile> m_copy;
  bool m_stays = false;
};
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
  if(::renameat2(AT_FDCWD, m_path.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0)
  {
    if(errno == EEXIST)
      return false;
    // file systems without the no-replace flag: check, then rename
    if(errno != EINVAL && errno != ENOSYS)
      throwError("rename", m_path, target, errno);
    std::error_code ec;
    if(std::filesystem::exists(std::filesystem::symlink_status(target, ec)))
      return false;
    if(::rename(m_path.c_str(), target.c_str()) != 0)
      throwError("rename", m_path, target, errno);
  }
  m_placed = true;
  syncFolder(target.parent_path());
  return true;
}

void TemporaryFile::release() noexcept
{
  m_placed = true;
}

void replaceTogether(std::span<const Placement> placements)
{
  // every failure that leaves the targets as they were comes first
  std::vector<std::unique_ptr<KeptAside>> kept;
  kept.reserve(placements.size());
  for(const auto& placement : placements)
  {
    try
    {
      kept.emplace_back(std::make_unique<KeptAside>(placement.target));
    }
    catch(const std::filesystem::filesystem_error& failure)
    {
      BOOST_THROW_EXCEPTION((std::filesystem::filesystem_error{"keep aside", placement.target, failure.code()}));
    }
  }

  // Until the first target holds its new file, the later ones hold none: a run that ends midway (killed) leaves each
  // later target absent or new, never its earlier file beside the first target's new one.
  std::size_t cleared = 1;
  std::size_t placed = 0;
  try
  {
    for(; cleared < placements.size(); ++cleared)
      kept[cleared]->clearTarget();
    for(; placed < placements.size(); ++placed)
      placements[placed].file.replace(placements[placed].target);
  }
  catch(const std::filesystem::filesystem_error&)
  {
    std::optional<ReplacementNotUndone> notUndone;
    // every target replaced or cleared, the last first
    for(std::size_t i = std::max(placed, cleared); i-- > 0;)
    {
      if(i == 0 && placed == 0)
        continue;
      try
      {
        kept[i]->putBack();
      }
      catch(const std::filesystem::filesystem_error& failure)
      {
        kept[i]->stay();
        if(!notUndone.has_value())
          notUndone.emplace("put back", placements[i].target, kept[i]->name(), failure.code());
      }
    }
    if(notUndone.has_value())
      BOOST_THROW_EXCEPTION(*notUndone);
    throw;
  }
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

void removeLeftoverTemporaryFiles(const std::filesystem::path& folder, std::span<const std::string> targetNames)
{
  const auto writerOf = [targetNames](const std::string& name) -> std::optional<long>
  {
    if(targetNames.empty())
      return temporaryFileWriter(name);
    for(const auto& target : targetNames)
      if(auto writer = temporaryFileWriter(name, target))
        return writer;
    return std::nullopt;
  };
  try
  {
    std::error_code ec;
    for(std::filesystem::directory_iterator entry{folder, ec}, end; !ec && entry != end; entry.increment(ec))
    {
      const auto& path = entry->path();
      const auto writer = writerOf(path.filename().string());
      // the file of a writer that still runs may be written now
      if(!writer.has_value() || !temporaryFileWriterGone(*writer))
        continue;
      std::error_code statusError;
      // a link, a named pipe or a folder of such a name is none of this program's
      if(!std::filesystem::is_regular_file(std::filesystem::symlink_status(path, statusError)))
        continue;
      // unlink removes a file, or a link put there meanwhile, never what a link points to
      if(::unlink(path.c_str()) == 0)
      {
        BOOST_LOG_TRIVIAL(info) << "Removed " << quoted(path) << ", left by a run that ended while it wrote";
        continue;
      }
      const int error = errno;
      BOOST_LOG_TRIVIAL(warning) << "Cannot remove " << quoted(path)
                                 << ", left by a run that ended while it wrote: " << std::strerror(error);
    }
    // a folder that is not there has nothing to sweep
    if(ec && ec != std::errc::no_such_file_or_directory)
      BOOST_LOG_TRIVIAL(warning) << "Cannot look for leftover temporary files in " << quoted(folder) << ": "
                                 << ec.message();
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
