// Handing a file of the player's to FFmpeg.
#pragma once

#include <filesystem>
#include <string>

namespace ffmpeg
{
// The URL under which FFmpeg opens exactly the file at path: "file:" and the path, so that no part of a name (such
// as "concat:" or "http:") chooses another protocol. The entry is checked first: a named pipe, a folder or anything
// else that is no regular file throws core::FileError naming it, so that FFmpeg never waits on one.
[[nodiscard]] std::string fileUrl(const std::filesystem::path& path);
} // namespace ffmpeg
