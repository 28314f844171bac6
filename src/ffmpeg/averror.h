// FFmpeg error codes as text.
#pragma once

#include <string>

namespace ffmpeg
{
// av_strerror's text for the code, or "Unknown error <code>" when FFmpeg has
// none.
[[nodiscard]] std::string getAvError(int code);
} // namespace ffmpeg
