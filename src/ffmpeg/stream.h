// One stream of a container with its opened decoder.
#pragma once

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace ffmpeg
{
// The best stream of a media type in an opened container and an opened codec
// context for it. The stream belongs to the container; the codec context to
// this object.
struct Stream
{
  int index = -1;
  AVCodecContext* context = nullptr;
  AVStream* stream = nullptr;

  // Throws std::runtime_error when the container has no such stream or its
  // decoder cannot be found or opened. With substituteVidc, a stream coded as
  // AV_CODEC_ID_PCM_VIDC is decoded as unsigned 8-bit PCM.
  Stream(AVFormatContext* fmtContext, AVMediaType type, bool substituteVidc);
  ~Stream();
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;
};
} // namespace ffmpeg
