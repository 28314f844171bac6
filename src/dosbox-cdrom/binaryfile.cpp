/*
 * Reads byte ranges and the size of an image file through a stream opened once in the constructor,
 * with links followed. Anything other than a regular file is refused when it is opened. read
 * zero-fills its buffer and reports failure by logging and returning false, while failures to open
 * or to find the size throw.
 */
#include "dosbox-cdrom/binaryfile.h"

#include "core/logging.h"
#include "core/regularfile.h"

#include <algorithm>
#include <boost/throw_exception.hpp>
#include <gsl/gsl-lite.hpp>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace image
{
BinaryFile::BinaryFile(std::filesystem::path path) : m_path{std::move(path)}
{
  BOOST_LOG_TRIVIAL(debug) << "open " << m_path;
  // a folder or a named pipe is no image: told, never waited on
  try
  {
    m_opened = core::openRegularFileStream(m_path, core::Links::Followed);
  }
  catch(const core::FileError& e)
  {
    std::ostringstream message;
    message << "failed to open binary file " << m_path;
    if(e.code() == std::errc::invalid_argument)
      message << ": not a regular file";
    BOOST_THROW_EXCEPTION(std::runtime_error{message.str()});
  }
}

bool BinaryFile::read(std::span<std::uint8_t> buffer, std::uint64_t offset)
{
  // Zeroing first means that after a short read, the bytes past those that did arrive read as
  // zeros.
  std::fill(buffer.begin(), buffer.end(), std::uint8_t{0});
  const auto count = gsl_lite::narrow<std::streamsize>(buffer.size());
  // This clears a failed state left by an earlier call, which would otherwise make the seek and
  // read below do nothing.
  stream().clear();
  // An offset above the largest streamoff cannot be converted without wrapping.
  if(offset > static_cast<std::uint64_t>(std::numeric_limits<std::streamoff>::max()))
  {
    BOOST_LOG_TRIVIAL(error) << "read operation failed (partial read): offset " << offset << " is beyond " << m_path;
    return false;
  }
  stream().seekg(static_cast<std::streamoff>(offset), std::ios::beg);
  stream().read(reinterpret_cast<char*>(buffer.data()), count);
  // For example, asking for 2352 bytes with 1000 left logs "1000 of 2352".
  if(stream().gcount() < count)
  {
    BOOST_LOG_TRIVIAL(error) << "read operation failed (partial read): " << stream().gcount() << " of " << count
                             << " bytes at offset " << offset << " of " << m_path;
    stream().clear();
    return false;
  }
  if(stream().fail())
  {
    BOOST_LOG_TRIVIAL(error) << "read operation failed (stream failure) at offset " << offset << " of " << m_path;
    stream().clear();
    return false;
  }
  return true;
}

std::uint64_t BinaryFile::size()
{
  stream().clear();
  // tellg at the end gives the size, and -1 means the seek failed; read seeks for itself, so the
  // position left at the end does no harm.
  stream().seekg(0, std::ios::end);
  const auto end = stream().tellg();
  if(end < 0)
  {
    std::ostringstream message;
    message << "cannot find the size of binary file " << m_path;
    BOOST_THROW_EXCEPTION(std::runtime_error{message.str()});
  }
  return static_cast<std::uint64_t>(end);
}
} // namespace image
