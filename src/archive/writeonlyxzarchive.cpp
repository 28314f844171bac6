/*
 * Writes a tar archive in the pax-restricted format, compressed with xz at level 9, into a
 * temporary file, and moves it over the target only once it is complete. The constructor sets up
 * libarchive on the temporary file's descriptor. Each addFile call writes one header followed by
 * the file's data. The destructor closes the archive, which writes the end of the tar stream, and
 * the temporary file replaces the target only when that close succeeded.
 */
#include "archive/writeonlyxzarchive.h"

#include "archive/libarchive.h"
#include "core/logging.h"
#include "core/regularfile.h"

#include <array>
#include <gsl/gsl-lite.hpp>
#include <istream>
#include <memory>
#include <system_error>

namespace archive
{
namespace
{
constexpr std::size_t CopyChunkSize = 1024;
constexpr int RegularFilePermissions = 0644;

// Frees an entry however addFile ends.
struct EntryDeleter
{
  void operator()(la::archive_entry* entry) const noexcept
  {
    la::archive_entry_free(entry);
  }
};
} // namespace

WriteOnlyXzArchive::WriteOnlyXzArchive(const std::filesystem::path& filename) : m_filename{filename}
{
  // The temporary file is created first because libarchive is opened on its descriptor at the end
  // of the constructor.
  m_partial.emplace(filename, std::nullopt);
  m_archive = la::archive_write_new();
  gsl_Assert(m_archive != nullptr);
  // The format, the filter and the option have to be set before archive_write_open_fd. The option
  // names the xz filter's level, so it comes after that filter is added.
  gsl_Assert(la::archive_write_set_format_pax_restricted(m_archive) == ARCHIVE_OK);
  gsl_Assert(la::archive_write_add_filter_xz(m_archive) == ARCHIVE_OK);
  gsl_Assert(la::archive_write_set_options(m_archive, "compression-level=9") == ARCHIVE_OK);
  gsl_Assert(la::archive_write_open_fd(m_archive, m_partial->descriptor()) == ARCHIVE_OK);
}

WriteOnlyXzArchive::~WriteOnlyXzArchive()
{
  // A destructor must not throw: failures are logged, and an unfinished
  // archive is removed so that it is never mistaken for a complete one.
  const bool closed = la::archive_write_close(m_archive) == ARCHIVE_OK;
  // Until this close succeeds, the tar end blocks and the rest of the xz stream may still be
  // unwritten, so the temporary file is not a whole archive.
  if(!closed)
  {
    const char* text = la::archive_error_string(m_archive);
    BOOST_LOG_TRIVIAL(error) << "Failed to finish archive " << m_filename << ": "
                             << (text != nullptr ? text : "(no error text)");
  }
  // The handle is freed whether or not the close succeeded.
  if(la::archive_write_free(m_archive) != ARCHIVE_OK)
    BOOST_LOG_TRIVIAL(error) << "Failed to free archive " << m_filename;

  if(!closed)
    return; // the temporary file goes with the object
  try
  {
    // The temporary file is finished before it takes the target's name. If either step throws, the
    // error is logged and the destructor still returns normally.
    m_partial->finish();
    m_partial->replace(m_filename);
  }
  catch(const std::filesystem::filesystem_error& e)
  {
    BOOST_LOG_TRIVIAL(error) << "Failed to finish archive " << m_filename << ": " << e.what();
  }
}

void WriteOnlyXzArchive::addFile(const std::filesystem::path& file, const std::filesystem::path& name)
{
  // EntryDeleter frees the entry on every way out of this method, including when opening the
  // source throws.
  const std::unique_ptr<la::archive_entry, EntryDeleter> entry{la::archive_entry_new()};
  gsl_Assert(entry != nullptr);
  // Only the last element of name is stored: "logs/run.txt" becomes "run.txt".
  la::archive_entry_copy_pathname(entry.get(), name.filename().string().c_str());
  const auto source = core::openRegularFileStream(file, core::Links::Refused);
  // The size is found by seeking to the end and back, because the header written below records it
  // before any data is written.
  source->seekg(0, std::ios::end);
  const auto size = static_cast<std::streamoff>(source->tellg());
  source->seekg(0);
  gsl_Assert(size >= 0);
  // narrow throws when the size does not fit libarchive's 64-bit size type.
  la::archive_entry_set_size(entry.get(), gsl_lite::narrow<la::la_int64_t>(size));
  la::archive_entry_set_filetype(entry.get(), AE_IFREG);
  la::archive_entry_set_perm(entry.get(), RegularFilePermissions);
  gsl_Assert(la::archive_write_header(m_archive, entry.get()) == ARCHIVE_OK);

  std::array<char, CopyChunkSize> buffer{};
  while(true)
  {
    // A short final read sets failbit, but gcount still reports it. A 2500-byte file is copied as
    // 1024, 1024 and 452 bytes, and then a count of 0 ends the loop.
    source->read(buffer.data(), buffer.size());
    const auto count = source->gcount();
    if(count <= 0)
      break;
    // archive_write_data returns the number of bytes it took, so anything less than count fails
    // the assertion.
    gsl_Assert(la::archive_write_data(m_archive, buffer.data(), static_cast<std::size_t>(count)) == count);
  }
}
} // namespace archive
