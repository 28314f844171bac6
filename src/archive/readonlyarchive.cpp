#include "archive/readonlyarchive.h"

#include "archive/libarchive.h"
#include "core/logging.h"
#include "core/quoted.h"

#include <algorithm>
#include <array>
#include <boost/throw_exception.hpp>
#include <cctype>
#include <clocale>
#include <fstream>
#include <gsl/gsl-lite.hpp>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <vector>

namespace archive
{
namespace
{
constexpr std::size_t OpenBlockSize = 10240;
constexpr std::size_t ExtractBufferSize = 8192;

std::string errorText(la::archive* handle)
{
  const char* text = la::archive_error_string(handle);
  return text != nullptr ? text : "(no error text)";
}

// Removes a partially written file; a failure to do so only leaves the file.
void removePartial(const std::filesystem::path& partial) noexcept
{
  std::error_code ignored;
  std::filesystem::remove(partial, ignored);
}

// libarchive hands out entry names in the character set of the thread's LC_CTYPE locale, converting the names an
// archive stores as Unicode (ZIP names flagged as UTF-8, pax and 7z names). Under the C locale of a service or a test
// that conversion fails for every name that is not ASCII, and the entry comes without a name. While an object of this
// class lives, the thread converts into UTF-8 instead, so such a name comes as its UTF-8 bytes, which are the file
// name on this system. Names stored without a character set stay the bytes they are whatever the locale.
class Utf8Names
{
public:
  Utf8Names() : m_previous{utf8Locale() != locale_t{} ? ::uselocale(utf8Locale()) : locale_t{}}
  {
  }
  ~Utf8Names()
  {
    if(m_previous != locale_t{})
      ::uselocale(m_previous);
  }
  Utf8Names(const Utf8Names&) = delete;
  Utf8Names& operator=(const Utf8Names&) = delete;
  Utf8Names(Utf8Names&&) = delete;
  Utf8Names& operator=(Utf8Names&&) = delete;

private:
  // Only the character classes of the locale: messages and numbers are not touched. None where the system lacks
  // the locale; the names are then converted as the process's locale says.
  static locale_t utf8Locale()
  {
    static const locale_t locale = []()
    {
      const locale_t created = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
      if(created == locale_t{})
        BOOST_LOG_TRIVIAL(warning) << "No UTF-8 locale: archive entry names are converted as the current locale says";
      return created;
    }();
    return locale;
  }

  locale_t m_previous;
};

bool isDrive(std::string_view element) noexcept
{
  return element.size() >= 2 && element[1] == ':' && std::isalpha(static_cast<unsigned char>(element[0])) != 0;
}
} // namespace

ReadOnlyArchive::ReadOnlyArchive(const std::filesystem::path& filename)
    : m_failure{true}, m_archive{la::archive_read_new()}, m_entry{nullptr}, m_filename{filename}
{
  gsl_Assert(m_archive != nullptr);
  la::archive_read_support_format_all(m_archive);
  la::archive_read_support_filter_all(m_archive);
  try
  {
    m_file = core::openRegularFile(filename, core::Links::Followed);
  }
  catch(const core::FileError& e)
  {
    BOOST_LOG_TRIVIAL(warning) << e.what();
    return;
  }
  const Utf8Names utf8Names;
  m_failure = la::archive_read_open_fd(m_archive, m_file.get(), OpenBlockSize) != ARCHIVE_OK;
}

ReadOnlyArchive::~ReadOnlyArchive()
{
  // Closing reports nothing useful once reading has ended; it must not throw here.
  if(la::archive_read_close(m_archive) != ARCHIVE_OK)
    BOOST_LOG_TRIVIAL(error) << "Failed to close archive " << m_filename << ": " << errorText(m_archive);
  if(la::archive_read_free(m_archive) != ARCHIVE_OK)
    BOOST_LOG_TRIVIAL(error) << "Failed to free archive " << m_filename;
}

bool ReadOnlyArchive::next()
{
  gsl_Expects(!m_failure);
  if(m_atEnd)
    return false;
  const Utf8Names utf8Names;
  const int status = la::archive_read_next_header(m_archive, &m_entry);
  switch(status)
  {
  case ARCHIVE_OK:
    gsl_Assert(m_entry != nullptr);
    return true;
  case ARCHIVE_EOF:
    m_entry = nullptr;
    m_atEnd = true;
    return false;
  case ARCHIVE_WARN:
    BOOST_LOG_TRIVIAL(warning) << "Warning occurred while reading archive entry: " << errorText(m_archive);
    return true;
  case ARCHIVE_RETRY:
    BOOST_LOG_TRIVIAL(warning) << "Retry request occurred while reading archive entry: " << errorText(m_archive);
    return true;
  case ARCHIVE_FATAL:
  {
    const auto text = errorText(m_archive);
    m_entry = nullptr;
    BOOST_LOG_TRIVIAL(fatal) << "Fatal error while reading archive entry: " << text;
    BOOST_THROW_EXCEPTION(
      std::runtime_error{"Fatal error while reading archive entry of " + core::quoted(m_filename) + ": " + text});
  }
  default:
  {
    const auto text = errorText(m_archive);
    m_entry = nullptr;
    BOOST_LOG_TRIVIAL(fatal) << "Unexpected status code while reading archive entry: " << text;
    BOOST_THROW_EXCEPTION(
      std::runtime_error{"Unexpected status code while reading archive entry of " + core::quoted(m_filename) + ": " + text});
  }
  }
}

std::filesystem::path ReadOnlyArchive::getPathname() const
{
  gsl_Expects(!m_failure);
  gsl_Assert(m_entry != nullptr);
  const char* name = la::archive_entry_pathname(m_entry);
  return name != nullptr ? std::filesystem::path{std::string{name}} : std::filesystem::path{};
}

EntryType ReadOnlyArchive::getFileType() const
{
  gsl_Assert(!m_failure);
  gsl_Assert(m_entry != nullptr);
  switch(la::archive_entry_filetype(m_entry))
  {
  case AE_IFDIR:
    return EntryType::Directory;
  case AE_IFREG:
    return EntryType::File;
  default:
    return EntryType::Other;
  }
}

bool ReadOnlyArchive::extractTo(const std::filesystem::path& target)
{
  gsl_Expects(!m_failure);
  switch(getFileType())
  {
  case EntryType::File:
    break;
  case EntryType::Directory:
    return false;
  case EntryType::Other:
    BOOST_LOG_TRIVIAL(warning) << "Not extracting " << getPathname() << " from " << m_filename
                               << ": it is no regular file";
    return false;
  }

  std::error_code ec;
  if(target.filename().empty() || std::filesystem::is_directory(target, ec))
    return false;

  auto partial = target;
  partial += ".partial";
  std::ofstream out{partial, std::ios::binary | std::ios::trunc};
  if(!out.is_open())
    return false;

  std::array<char, ExtractBufferSize> buffer{};
  while(true)
  {
    const auto count = la::archive_read_data(m_archive, buffer.data(), buffer.size());
    if(count == 0)
      break;
    if(count < 0)
    {
      const auto text = errorText(m_archive);
      out.close();
      removePartial(partial);
      BOOST_LOG_TRIVIAL(error) << "Failed to read " << getPathname() << " from " << m_filename << ": " << text;
      BOOST_THROW_EXCEPTION(std::runtime_error{
        "Failed to read archive entry " + core::quoted(getPathname()) + " of " + core::quoted(m_filename) + ": " + text});
    }
    out.write(buffer.data(), static_cast<std::streamsize>(count));
  }
  out.close();
  if(out.fail())
  {
    removePartial(partial);
    BOOST_THROW_EXCEPTION(std::runtime_error{"Failed to write " + core::quoted(target)});
  }
  std::filesystem::rename(partial, target);
  return true;
}

std::optional<std::string> ReadOnlyArchive::errorString() const
{
  if(m_failure)
    return "Failed to open archive";
  if(const char* text = la::archive_error_string(m_archive); text != nullptr)
    return text;
  return std::nullopt;
}

std::optional<std::filesystem::path> safeExtractionPath(
  const std::filesystem::path& folder, const std::filesystem::path& entryName)
{
  const std::string name = entryName.string();
  if(name.empty() || name.front() == '/' || name.front() == '\\')
    return std::nullopt;

  std::filesystem::path relative;
  std::size_t begin = 0;
  while(begin <= name.size())
  {
    const auto end = std::min(name.find_first_of("/\\", begin), name.size());
    const std::string_view element{name.data() + begin, end - begin};
    begin = end + 1;
    if(element.empty() || element == ".")
      continue;
    if(element == ".." || isDrive(element) || std::filesystem::path{element}.has_root_path())
      return std::nullopt;
    relative /= element;
  }
  if(relative.empty())
    return std::nullopt;
  return folder / relative;
}
} // namespace archive
