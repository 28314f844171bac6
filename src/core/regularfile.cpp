#include "core/regularfile.h"

#include "core/quoted.h"

#include <algorithm>
#include <array>
#include <boost/throw_exception.hpp>
#include <cerrno>
#include <ext/stdio_filebuf.h>
#include <fcntl.h>
#include <istream>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace core
{
namespace
{
[[noreturn]] void fail(const std::filesystem::path& path, const std::string& why, std::error_code code)
{
  BOOST_THROW_EXCEPTION((FileError{"Cannot read " + quoted(path) + ": " + why, why, path, code}));
}

[[noreturn]] void failErrno(const std::filesystem::path& path, int error)
{
  const std::error_code code{error, std::generic_category()};
  fail(path, code.message(), code);
}

// What an entry that is no regular file is, in words.
std::string kindOf(::mode_t mode)
{
  if(S_ISDIR(mode))
    return "it is a folder, not a file";
  return std::string{"it is "} + entryTypeName(mode & S_IFMT) + ", not a regular file";
}

// A binary input stream that owns its file buffer, which owns the descriptor.
class DescriptorStream final : public std::istream
{
public:
  explicit DescriptorStream(FileDescriptor fd)
      : std::istream{nullptr}, m_buffer{fd.get(), std::ios::in | std::ios::binary}
  {
    // the buffer closes it from now on
    (void)fd.release();
    rdbuf(&m_buffer);
  }

private:
  __gnu_cxx::stdio_filebuf<char> m_buffer;
};
} // namespace

const char* entryTypeName(unsigned type) noexcept
{
  struct TypeName
  {
    unsigned type;
    const char* name;
  };
  static constexpr std::array<TypeName, 7> Names{{
    {S_IFREG, "a file"},
    {S_IFDIR, "a folder"},
    {S_IFIFO, "a named pipe"},
    {S_IFCHR, "a device"},
    {S_IFBLK, "a device"},
    {S_IFSOCK, "a socket"},
    {S_IFLNK, "a symbolic link"},
  }};
  const auto found =
    std::find_if(Names.begin(), Names.end(), [type](const TypeName& entry) { return entry.type == type; });
  return found != Names.end() ? found->name : "an entry";
}

FileError::FileError(const std::string& message, std::string reason, std::filesystem::path path, std::error_code code)
    : std::runtime_error{message}, m_reason{std::move(reason)}, m_path{std::move(path)}, m_code{code}
{
}

FileDescriptor::~FileDescriptor()
{
  if(m_fd >= 0)
    ::close(m_fd);
}

FileDescriptor::FileDescriptor(FileDescriptor&& other) noexcept : m_fd{std::exchange(other.m_fd, -1)}
{
}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept
{
  if(this != &other)
  {
    if(m_fd >= 0)
      ::close(m_fd);
    m_fd = std::exchange(other.m_fd, -1);
  }
  return *this;
}

int FileDescriptor::release() noexcept
{
  return std::exchange(m_fd, -1);
}

FileDescriptor openRegularFile(const std::filesystem::path& path, Links links)
{
  // Without O_NONBLOCK, opening a named pipe waits for a writer that may never come; for a regular file the flag
  // changes nothing.
  int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
  if(links == Links::Refused)
    flags |= O_NOFOLLOW;
  FileDescriptor fd{::open(path.c_str(), flags)};
  if(fd.get() < 0)
  {
    const int error = errno;
    struct ::stat status
    {
    };
    if(links == Links::Refused && error == ELOOP && ::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode))
      fail(path, "it is a symbolic link, and this file of the game's own is not read through one",
        std::make_error_code(std::errc::too_many_symbolic_link_levels));
    failErrno(path, error);
  }

  struct ::stat status
  {
  };
  if(::fstat(fd.get(), &status) != 0)
    failErrno(path, errno);
  if(!S_ISREG(status.st_mode))
    fail(path, kindOf(status.st_mode), std::make_error_code(std::errc::invalid_argument));
  // reads of the file itself may wait for the disk like any other
  ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
  return fd;
}

std::unique_ptr<std::istream> streamOf(FileDescriptor fd)
{
  return std::make_unique<DescriptorStream>(std::move(fd));
}

std::unique_ptr<std::istream> openRegularFileStream(const std::filesystem::path& path, Links links)
{
  return streamOf(openRegularFile(path, links));
}

std::uintmax_t fileSize(const FileDescriptor& fd, const std::filesystem::path& path)
{
  struct ::stat status
  {
  };
  if(::fstat(fd.get(), &status) != 0)
    failErrno(path, errno);
  return static_cast<std::uintmax_t>(status.st_size);
}

namespace
{
// One read of at most count bytes into destination, again when a signal interrupts it: the bytes read, 0 at the end.
std::size_t readSome(const FileDescriptor& fd, const std::filesystem::path& path, void* destination, std::size_t count)
{
  while(true)
  {
    const auto n = ::read(fd.get(), destination, count);
    if(n >= 0)
      return static_cast<std::size_t>(n);
    if(errno != EINTR)
      failErrno(path, errno);
  }
}

// What the file open at fd holds from where the descriptor stands, by its size.
std::size_t bytesAhead(const FileDescriptor& fd, const std::filesystem::path& path)
{
  const auto size = fileSize(fd, path);
  const auto offset = ::lseek(fd.get(), 0, SEEK_CUR);
  if(offset < 0 || static_cast<std::uintmax_t>(offset) >= size)
    return 0;
  return static_cast<std::size_t>(
    std::min<std::uintmax_t>(size - static_cast<std::uintmax_t>(offset), std::numeric_limits<std::size_t>::max()));
}
} // namespace

template<typename Bytes>
void readAtMostInto(const FileDescriptor& fd, const std::filesystem::path& path, std::size_t maxBytes, Bytes& bytes)
{
  static_assert(sizeof(typename Bytes::value_type) == 1);
  // the bytes never exceed this: maxBytes + 1
  const auto limit = maxBytes == std::numeric_limits<std::size_t>::max() ? maxBytes : maxBytes + 1;
  bytes.clear();
  bytes.resize(std::min(bytesAhead(fd, path), limit));
  std::size_t used = 0;
  while(used < limit)
  {
    if(used == bytes.size())
    {
      // the file ends where its size said unless it has grown since (or its size tells nothing, as of some system
      // files): one byte tells before the buffer grows for more
      char next = 0;
      if(readSome(fd, path, &next, 1) == 0)
        break;
      constexpr std::size_t GrowthStep = 64 * 1024;
      bytes.resize(used + std::min(limit - used, GrowthStep));
      bytes[used++] = static_cast<typename Bytes::value_type>(next);
      continue;
    }
    // a read may bring fewer bytes than asked (a signal, a file that shrank): the next one goes on from there
    const auto n = readSome(fd, path, bytes.data() + used, bytes.size() - used);
    if(n == 0)
      break;
    used += n;
  }
  bytes.resize(used);
}

template void readAtMostInto(const FileDescriptor&, const std::filesystem::path&, std::size_t, std::string&);
template void readAtMostInto(
  const FileDescriptor&, const std::filesystem::path&, std::size_t, std::vector<std::uint8_t>&);

std::string readAtMost(const FileDescriptor& fd, const std::filesystem::path& path, std::size_t maxBytes)
{
  std::string content;
  readAtMostInto(fd, path, maxBytes, content);
  return content;
}

std::string readRegularFile(const std::filesystem::path& path, Links links, std::size_t maxBytes)
{
  return readAtMost(openRegularFile(path, links), path, maxBytes);
}
} // namespace core
