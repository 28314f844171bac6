// Reading a GL object's info log, shared by shaders and programs.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace gl::detail
{
// reportedLength: the driver's GL_INFO_LOG_LENGTH. 0 is read as 4096 (some drivers report 0 for a log
// they have), a negative length gives "". read(length, buffer) fills the buffer; the log is its text up to
// the first NUL, the last byte forced to NUL.
[[nodiscard]] std::string readInfoLog(int32_t reportedLength, const std::function<void(int32_t, char*)>& read);
} // namespace gl::detail
