/*
 * Turns an FFmpeg error code into text through av_strerror and a fixed 1024-byte buffer.
 */
#include "averror.h"

#include <array>

extern "C"
{
#include <libavutil/error.h>
}

namespace ffmpeg
{
std::string getAvError(int code)
{
  std::array<char, 1024> text{};
  if(av_strerror(code, text.data(), text.size()) != 0)
    return "Unknown error " + std::to_string(code);
  return text.data();
}
} // namespace ffmpeg
