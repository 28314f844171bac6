#include "serialization/yamldocument.h"

#include "core/logging.h"
#include "core/quoted.h"
#include "core/regularfile.h"
#include "core/temporaryfile.h"
#include "serialization/yamlio.h"

#include <cerrno>
#include <clocale>
#include <optional>
#include <sys/stat.h>
#include <system_error>

namespace serialization
{
namespace
{
[[noreturn]] void throwFileError(const std::string& what, const std::filesystem::path& path, int error)
{
  BOOST_THROW_EXCEPTION(FileError{what + " " + core::quoted(path) + ": " + std::generic_category().message(error)});
}

// Reads the whole file, or one byte beyond the limit, which is enough for the parser to reject it. A named pipe or
// a device under a settings file's name is told, never waited on.
std::string readFile(const std::filesystem::path& path)
{
  try
  {
    return core::readRegularFile(path, core::Links::Followed, MaxDocumentBytes);
  }
  catch(const core::FileError& e)
  {
    BOOST_THROW_EXCEPTION(FileError{e.what()});
  }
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

// Writes content to a temporary file of its own beside the target, flushes
// it to disk and renames it over the target, so the target is either the old
// file or the complete new one of this writer. A target that is a symbolic
// link is kept: the file it points to is replaced, unless links are refused.
// The new file keeps the access rights of the file it replaces.
void writeFileAtomically(
  const std::filesystem::path& path, std::string_view content, FileAccess access, FileLinks links)
{
  // a file only the program keeps: the rename replaces the entry, never what it points to; unless such an entry is
  // to give way, the check keeps a link or a folder put there
  const bool programKept = access == FileAccess::ProgramOwn || links != FileLinks::Follow;
  if(programKept && links != FileLinks::Replace)
  {
    struct ::stat status
    {
    };
    if(::lstat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode))
      BOOST_THROW_EXCEPTION(FileError{
        "Cannot write " + core::quoted(path) + ": " +
        (S_ISLNK(status.st_mode) ? "it is a symbolic link, and this file is never written through one"
                                 : "it is no regular file, none of this program's, and is left as it is")});
  }
  const auto target = programKept ? path : followLinks(path);
  // a link that gives way lends the new file nothing of what it points to
  auto mode = std::filesystem::is_symlink(std::filesystem::symlink_status(target)) ? std::nullopt
                                                                                     : core::accessOf(target);
  if(access != FileAccess::Default)
    mode = std::filesystem::perms::owner_read | std::filesystem::perms::owner_write;

  std::optional<core::TemporaryFile> temporary;
  try
  {
    temporary.emplace(target, mode);
    temporary->write(content);
    temporary->finish();
  }
  catch(const std::filesystem::filesystem_error& e)
  {
    throwFileError("Cannot write", target, e.code().value());
  }
  try
  {
    temporary->replace(target);
  }
  catch(const std::filesystem::filesystem_error& e)
  {
    throwFileError("Cannot replace", target, e.code().value());
  }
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

template <bool Loading> void YAMLDocument<Loading>::write(FileAccess access, FileLinks links) const requires(!Loading)
{
  writeFileAtomically(m_filename, detail::emitYaml(m_tree), access, links);
}

template <bool Loading> std::string YAMLDocument<Loading>::text() const requires(!Loading)
{
  return detail::emitYaml(m_tree);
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

namespace
{
// Longer than any message of the program's own; a key path or value of the file's is bounded well below.
constexpr std::size_t MaxDescribedBytes = 8 * 1024;
} // namespace

std::string describeFailure(const std::filesystem::path& file, const Exception& failure)
{
  // key names and values come from the file: shown as they print, never as the terminal or the box would take them
  auto text = core::quoted(file);
  if(!failure.keyPath().empty())
    text += ", key " + core::printable(failure.keyPath(), MaxDescribedBytes);
  return text + ": " + core::printable(failure.what(), MaxDescribedBytes);
}

template class YAMLDocument<true>;
template class YAMLDocument<false>;
} // namespace serialization
