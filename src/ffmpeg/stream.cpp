/*
 * Finds the best stream of a media type in an opened container and opens a decoder for it. The
 * codec context is allocated, filled from the stream's parameters and opened, in that order.
 * ContextGuard frees it when any of those steps throws, so a constructed Stream always holds a
 * fully opened context that its destructor frees.
 */
#include "stream.h"

#include <boost/throw_exception.hpp>
#include <gsl/gsl-lite.hpp>
#include <stdexcept>
#include <string>

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavutil/dict.h>
}

namespace ffmpeg
{
namespace
{
// Frees the half-built context when a later step of the constructor throws.
struct ContextGuard
{
  AVCodecContext*& context;
  // Set only after avcodec_open2 succeeded; until then the guard's destructor frees the context
  // through the reference, which also nulls Stream::context.
  bool released = false;
  ~ContextGuard()
  {
    if(!released)
      avcodec_free_context(&context);
  }
};
} // namespace

Stream::Stream(AVFormatContext* fmtContext, AVMediaType type, bool substituteVidc)
{
  gsl_Expects(fmtContext != nullptr);
  index = av_find_best_stream(fmtContext, type, -1, -1, nullptr, 0);
  // A negative result is an AVERROR code, for example when the container holds no stream of that
  // type.
  if(index < 0)
    BOOST_THROW_EXCEPTION(std::runtime_error{"Could not find stream in input file"});

  stream = fmtContext->streams[index];
  // This rewrites the container's own codec parameters, so every later reader of the stream sees
  // the new id, and the decoder is looked up for it.
  if(substituteVidc && stream->codecpar->codec_id == AV_CODEC_ID_PCM_VIDC)
    stream->codecpar->codec_id = AV_CODEC_ID_PCM_U8;

  const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
  if(codec == nullptr)
    BOOST_THROW_EXCEPTION(
      std::runtime_error{std::string{"Failed to find codec: "} + avcodec_get_name(stream->codecpar->codec_id)});

  context = avcodec_alloc_context3(codec);
  if(context == nullptr)
    BOOST_THROW_EXCEPTION(std::runtime_error{"Failed to allocate the codec context"});
  ContextGuard guard{context};

  if(avcodec_parameters_to_context(context, stream->codecpar) < 0)
    BOOST_THROW_EXCEPTION(std::runtime_error{"Failed to copy codec parameters to decoder context"});
  // The time base of the packets the demuxer delivers.
  context->pkt_timebase = stream->time_base;

  AVDictionary* options = nullptr;
  av_dict_set(&options, "refcounted_frames", "0", 0);
  const int result = avcodec_open2(context, codec, &options);
  // The dictionary is freed whatever avcodec_open2 returned, because the call leaves in it the
  // entries it did not consume.
  av_dict_free(&options);
  if(result < 0)
    BOOST_THROW_EXCEPTION(std::runtime_error{"Failed to open codec"});
  guard.released = true;
}

Stream::~Stream()
{
  avcodec_free_context(&context);
}
} // namespace ffmpeg
