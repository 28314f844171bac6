#include "dosbox-cdrom/binaryfile.h"

#include "core/logging.h"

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
  // a folder opens as a stream on some systems, but has no size and no bytes
  std::error_code ec;
  const bool regular = std::filesystem::is_regular_file(m_path, ec);
  if(regular)
    m_stream.open(m_path, std::ios::binary);
  if(!m_stream.is_open())
  {
    std::ostringstream message;
    message << "failed to open binary file " << m_path;
    if(!regular && std::filesystem::exists(m_path, ec))
      message << ": not a regular file";
    BOOST_THROW_EXCEPTION(std::runtime_error{message.str()});
  }
}

bool BinaryFile::read(std::span<std::uint8_t> buffer, std::uint64_t offset)
{
  std::fill(buffer.begin(), buffer.end(), std::uint8_t{0});
  const auto count = gsl_lite::narrow<std::streamsize>(buffer.size());
  m_stream.clear();
  if(offset > static_cast<std::uint64_t>(std::numeric_limits<std::streamoff>::max()))
  {
    BOOST_LOG_TRIVIAL(error) << "read operation failed (partial read): offset " << offset << " is beyond " << m_path;
    return false;
  }
  m_stream.seekg(static_cast<std::streamoff>(offset), std::ios::beg);
  m_stream.read(reinterpret_cast<char*>(buffer.data()), count);
  if(m_stream.gcount() < count)
  {
    BOOST_LOG_TRIVIAL(error) << "read operation failed (partial read): " << m_stream.gcount() << " of " << count
                             << " bytes at offset " << offset << " of " << m_path;
    m_stream.clear();
    return false;
  }
  if(m_stream.fail())
  {
    BOOST_LOG_TRIVIAL(error) << "read operation failed (stream failure) at offset " << offset << " of " << m_path;
    m_stream.clear();
    return false;
  }
  return true;
}

std::uint64_t BinaryFile::size()
{
  m_stream.clear();
  m_stream.seekg(0, std::ios::end);
  const auto end = m_stream.tellg();
  if(end < 0)
  {
    std::ostringstream message;
    message << "cannot find the size of binary file " << m_path;
    BOOST_THROW_EXCEPTION(std::runtime_error{message.str()});
  }
  return static_cast<std::uint64_t>(end);
}
} // namespace image
