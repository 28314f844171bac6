/*
 * Checks that the path names a regular file, then builds FFmpeg's "file:" URL for it.
 */
#include "fileurl.h"

#include "core/regularfile.h"

namespace ffmpeg
{
std::string fileUrl(const std::filesystem::path& path)
{
  (void)core::openRegularFile(path, core::Links::Followed);
  return "file:" + path.string();
}
} // namespace ffmpeg
