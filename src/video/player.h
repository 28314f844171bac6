// Plays a video file: its sound through the audio device, its pictures
// through a callback that presents them.
#pragma once

#include "clock.h"
#include "converter.h"

#include <filesystem>
#include <functional>

namespace audio
{
class Device;
}

namespace video
{
// Presents one picture; returns false to end playback after it.
using FrameCallback = std::function<bool(const RgbFrame& frame)>;

// Plays the file to its end or until the callback returns false, each
// picture at its time by the clock. Throws std::runtime_error "Video file not
// found" for a path that is not a file, and the decoder's errors for a file
// without a picture or a sound stream.
void play(const std::filesystem::path& filename, audio::Device& device, const FrameCallback& onFrame,
  Clock& clock = steadyClock());
} // namespace video
