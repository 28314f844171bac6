#include "serialization/yamldocument.h"

#include "core/logging.h"
#include "core/quoted.h"
#include "serialization/yamlio.h"

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace serialization
{
namespace
{
[[noreturn]] void throwFileError(const std::string& what, const std::filesystem::path& path, int error)
{
  BOOST_THROW_EXCEPTION(FileError{what + " " + core::quoted(path) + ": " + std::generic_category().message(error)});
}

std::FILE* openFile(const std::filesystem::path& path, bool write)
{
#ifdef _WIN32
  return _wfopen(path.c_str(), write ? L"wbx" : L"rb");
#else
  return std::fopen(path.c_str(), write ? "wbx" : "rb");
#endif
}

// A new file for writing, failing when the name exists.
std::FILE* createFile(const std::filesystem::path& path, FileAccess access)
{
#ifdef _WIN32
  (void)access;
  return openFile(path, true);
#else
  const ::mode_t mode = access == FileAccess::OwnerOnly ? (S_IRUSR | S_IWUSR) : 0666;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if(fd < 0)
    return nullptr;
  std::FILE* file = ::fdopen(fd, "wb");
  if(file == nullptr)
  {
    const int error = errno;
    ::close(fd);
    errno = error;
  }
  return file;
#endif
}

std::string readFile(const std::filesystem::path& path)
{
  std::FILE* file = openFile(path, false);
  if(file == nullptr)
    throwFileError("Cannot open", path, errno);

  // one byte beyond the limit is enough for the parser to reject the file
  std::string content;
  char buffer[64 * 1024];
  while(content.size() <= MaxDocumentBytes)
  {
    const auto n = std::fread(buffer, 1, sizeof(buffer), file);
    content.append(buffer, n);
    if(n < sizeof(buffer))
      break;
  }
  const bool failed = std::ferror(file) != 0;
  const int error = errno;
  std::fclose(file);
  if(failed)
    throwFileError("Cannot read", path, error);
  return content;
}

bool syncToDisk(std::FILE* file)
{
#ifdef _WIN32
  return _commit(_fileno(file)) == 0;
#else
  return ::fsync(fileno(file)) == 0;
#endif
}

// Makes the rename itself durable; a failure here loses nothing, so it is
// not reported.
void syncFolder([[maybe_unused]] const std::filesystem::path& folder)
{
#ifndef _WIN32
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY);
  if(fd >= 0)
  {
    ::fsync(fd);
    ::close(fd);
  }
#endif
}

// The file a path names after following symbolic links; a path that is no
// link, or a dangling link's end, as it is.
std::filesystem::path followLinks(const std::filesystem::path& path)
{
  // as many links as the system follows when opening a file
  constexpr int MaxLinks = 40;
  auto resolved = path;
  for(int links = 0; std::filesystem::is_symlink(std::filesystem::symlink_status(resolved)); ++links)
  {
    if(links == MaxLinks)
      throwFileError("Cannot write", path, ELOOP);
    const auto next = std::filesystem::read_symlink(resolved);
    resolved = next.is_absolute() ? next : resolved.parent_path() / next;
  }
  return resolved;
}

// Writes content to "<target>.tmp", flushes it to disk and renames it over
// the target, so the target is either the old file or the complete new one.
// A target that is a symbolic link is kept: the file it points to is replaced.
void writeFileAtomically(const std::filesystem::path& path, std::string_view content, FileAccess access)
{
  const auto target = followLinks(path);
  auto temporary = target;
  temporary += ".tmp";

  // A leftover of an interrupted write (or anything else placed under that
  // name) is removed, never written through.
  std::error_code ec;
  std::filesystem::remove(temporary, ec);

  std::FILE* file = createFile(temporary, access);
  if(file == nullptr)
    throwFileError("Cannot write", target, errno);

  bool ok = std::fwrite(content.data(), 1, content.size(), file) == content.size();
  ok = ok && std::fflush(file) == 0;
  ok = ok && syncToDisk(file);
  int error = errno;
  if(std::fclose(file) != 0 && ok)
  {
    ok = false;
    error = errno;
  }
  if(!ok)
  {
    std::filesystem::remove(temporary, ec);
    throwFileError("Cannot write", target, error);
  }

  std::filesystem::rename(temporary, target, ec);
  if(ec)
  {
    // the clean-up must not overwrite the reason the rename failed
    const int renameError = ec.value();
    std::filesystem::remove(temporary, ec);
    throwFileError("Cannot replace", target, renameError);
  }
  syncFolder(target.parent_path());
}
} // namespace

namespace detail
{
NumericLocaleGuard::NumericLocaleGuard()
{
  const char* current = std::setlocale(LC_NUMERIC, nullptr);
  gsl_Expects(current != nullptr);
  m_previous = current;
  std::setlocale(LC_NUMERIC, "C");
}

NumericLocaleGuard::~NumericLocaleGuard()
{
  std::setlocale(LC_NUMERIC, m_previous.c_str());
}
} // namespace detail

template <bool Loading>
YAMLDocument<Loading>::YAMLDocument(std::filesystem::path filename) : m_filename{std::move(filename)}
{
  BOOST_LOG_TRIVIAL(info) << "Opening " << m_filename << ", Loading=" << (Loading ? 1 : 0);
  if constexpr(Loading)
  {
    m_tree = detail::parseYaml(readFile(m_filename), core::quoted(m_filename) + ", ");
  }
  else
  {
    m_tree.setKind(Tree::root(), NodeKind::Map);
  }
}

template <bool Loading> YAMLDocument<Loading> YAMLDocument<Loading>::fromText(const std::string& text) requires Loading
{
  YAMLDocument document;
  document.m_tree = detail::parseYaml(text, {});
  return document;
}

template <bool Loading> void YAMLDocument<Loading>::write(FileAccess access) const requires(!Loading)
{
  writeFileAtomically(m_filename, detail::emitYaml(m_tree), access);
}

template <bool Loading>
bool YAMLDocument<Loading>::dropNode(const std::vector<Exception::KeyStep>& keySteps) requires Loading
{
  const auto [node, parent] = findNodeAndParent(m_tree, Tree::root(), keySteps);
  if(node == NoNode)
    return false;
  m_tree.dropChild(parent, node);
  return true;
}

std::string describeFailure(const std::filesystem::path& file, const Exception& failure)
{
  auto text = core::quoted(file);
  if(!failure.keyPath().empty())
    text += ", key " + failure.keyPath();
  return text + ": " + failure.what();
}

template class YAMLDocument<true>;
template class YAMLDocument<false>;
} // namespace serialization
