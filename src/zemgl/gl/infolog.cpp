/*
 * Reads a GL info log through a caller-supplied read into a buffer sized from the reported length.
 */
#include "infolog.h"

#include <vector>

namespace gl::detail
{
std::string readInfoLog(int32_t reportedLength, const std::function<void(int32_t, char*)>& read)
{
  constexpr int32_t UnreportedLength = 4096;
  if(reportedLength < 0)
    return {};
  const int32_t length = reportedLength == 0 ? UnreportedLength : reportedLength;
  std::vector<char> buffer(static_cast<std::size_t>(length), '\0');
  read(length, buffer.data());
  // Forcing the last byte to NUL bounds the string even when read fills every byte.
  buffer.back() = '\0';
  return std::string{buffer.data()};
}
} // namespace gl::detail
