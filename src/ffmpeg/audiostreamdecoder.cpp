/*
 * Wraps one sound stream of an opened container: the constructor builds a converter that keeps the
 * codec's rate and channel count and only changes the sample format to signed 16-bit. push decodes
 * a packet and appends each decoded frame as one chunk of the queue. read drains the queue from
 * the front, using m_frontOffset to resume inside a partly read chunk. seek empties the queue,
 * while rewind keeps it. A single mutex serialises these calls against each other, and getPosition
 * reports the time of the last time-stamped packet pushed.
 */
#include "audiostreamdecoder.h"

#include "averror.h"
#include "core/logging.h"

#include <algorithm>
#include <boost/throw_exception.hpp>
#include <gsl/gsl-lite.hpp>
#include <stdexcept>

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/mathematics.h>
#include <libswresample/swresample.h>
}

namespace audio
{
namespace
{
// value * num * scale / den without overflowing on the way.
int64_t rescale(int64_t value, AVRational timeBase, int64_t scale)
{
  // Rounds toward zero. For example, pts 88200 in time base 1/44100 with scale 1000 gives 88200 *
  // 1000 / 44100 = 2000 ms.
  return av_rescale_rnd(value, int64_t{timeBase.num} * scale, timeBase.den, AV_ROUND_ZERO);
}
} // namespace

void AudioStreamDecoder::SwrDeleter::operator()(SwrContext* context) const
{
  swr_free(&context);
}

AudioStreamDecoder::AudioStreamDecoder(AVFormatContext* fmtContext, bool substituteVidc)
    : m_fmtContext{fmtContext}, m_stream{
                                  std::make_unique<ffmpeg::Stream>(fmtContext, AVMEDIA_TYPE_AUDIO, substituteVidc)}
{
  const auto* codec = m_stream->context;
  // Only mono and stereo are accepted, which matches the channel counts the rest of the code
  // passes around.
  gsl_Expects(m_stream->context->ch_layout.nb_channels == 1 || m_stream->context->ch_layout.nb_channels == 2);

  AVChannelLayout layout{};
  // Input and output use the same default layout and the same sample rate, so the converter
  // changes the sample format but never the rate or channel count.
  av_channel_layout_default(&layout, codec->ch_layout.nb_channels);

  SwrContext* swr = nullptr;
  // swr_alloc_set_opts2 returns 0 on success and stores the new context in swr, which the
  // unique_ptr takes over just below.
  gsl_Assert(swr_alloc_set_opts2(&swr, &layout, AV_SAMPLE_FMT_S16, codec->sample_rate, &layout, codec->sample_fmt,
               codec->sample_rate, 0, nullptr) == 0);
  m_swrContext.reset(swr);
  if(m_swrContext == nullptr)
    BOOST_THROW_EXCEPTION(std::runtime_error{"Could not allocate resampler context"});
  if(swr_init(m_swrContext.get()) < 0)
    BOOST_THROW_EXCEPTION(std::runtime_error{"Failed to initialize the resampling context"});
}

AudioStreamDecoder::~AudioStreamDecoder() = default;

size_t AudioStreamDecoder::push(const AVPacket& packet)
{
  const std::lock_guard lock{m_mutex};
  // A packet of another stream, or one that arrives while MaxQueuedChunks chunks wait, is neither
  // sent to the codec nor used for m_pts.
  if(packet.stream_index != m_stream->index || queuedChunks() >= MaxQueuedChunks)
    return 0;

  // Packets without a time stamp keep the position of the last one that had one.
  if(packet.pts != AV_NOPTS_VALUE)
    m_pts = packet.pts;

  if(const int sent = avcodec_send_packet(m_stream->context, &packet); sent != 0)
    handleSendPacketError(sent);

  const auto channels = static_cast<size_t>(getChannels());
  size_t decoded = 0;
  int received = 0;
  // Drains every frame the codec has ready after this packet. The loop normally ends with EAGAIN,
  // meaning the codec wants more input.
  while((received = avcodec_receive_frame(m_stream->context, m_frame.frame)) == 0)
  {
    // swr_get_out_samples gives an upper bound of samples per channel. The chunk is sized for that
    // bound and shrunk below to what was converted.
    const int outSamples = swr_get_out_samples(m_swrContext.get(), m_frame->nb_samples);
    if(outSamples < 0)
    {
      BOOST_LOG_TRIVIAL(error) << "Failed to receive resampled audio data";
      BOOST_THROW_EXCEPTION(std::runtime_error{"Failed to receive resampled audio data"});
    }

    std::vector<int16_t> chunk(static_cast<size_t>(outSamples) * channels, 0);
    auto* out = reinterpret_cast<uint8_t*>(chunk.data());
    const int converted = swr_convert(
      m_swrContext.get(), &out, outSamples, const_cast<const uint8_t**>(m_frame->extended_data), m_frame->nb_samples);
    // The frame is released before the error check, so it is free for the next
    // avcodec_receive_frame even if this one converted nothing.
    av_frame_unref(m_frame.frame);
    if(converted < 0)
      BOOST_THROW_EXCEPTION(std::runtime_error{"Error while converting"});
    // Shrinks the chunk to the real output. For example, 1152 converted stereo frames give 2304
    // samples.
    chunk.resize(static_cast<size_t>(converted) * channels);
    m_queue.emplace_back(std::move(chunk));
    ++decoded;
  }

  // Any end other than EAGAIN (for example, end of stream) is only logged; the chunks decoded so
  // far stay queued.
  if(received != AVERROR(EAGAIN))
    BOOST_LOG_TRIVIAL(info) << "Audio stream chunk decoded: " << ffmpeg::getAvError(received);

  return decoded;
}

void AudioStreamDecoder::handleSendPacketError(int code)
{
  // EINVAL flushes the codec's buffers without throwing. This packet is not resent, and push goes
  // on to collect whatever frames remain.
  if(code == AVERROR(EINVAL))
  {
    BOOST_LOG_TRIVIAL(info) << "Flushing audio decoder";
    avcodec_flush_buffers(m_stream->context);
    return;
  }

  if(code == AVERROR_EOF)
    BOOST_LOG_TRIVIAL(error) << "Audio decoder already flushed";
  else if(code == AVERROR(ENOMEM))
    BOOST_LOG_TRIVIAL(error) << "Failed to add packet to audio decoder queue";
  else if(code == AVERROR(EAGAIN))
    BOOST_LOG_TRIVIAL(error) << "Frames still present in audio decoder";

  BOOST_LOG_TRIVIAL(error) << "Failed to send packet to audio decoder: " << ffmpeg::getAvError(code);
  BOOST_THROW_EXCEPTION(std::runtime_error{"Failed to send packet to audio decoder"});
}

size_t AudioStreamDecoder::read(int16_t* buffer, size_t frames)
{
  const std::lock_guard lock{m_mutex};
  const auto channels = static_cast<size_t>(getChannels());
  size_t copied = 0;
  while(copied < frames && !m_queue.empty())
  {
    const auto& chunk = m_queue.front();
    // For example, for a stereo chunk of 8 samples with m_frontOffset 2 and 5 frames still wanted:
    // available = (8 - 2) / 2 = 3, so 3 frames (6 samples) are copied, the offset reaches 8 and
    // the chunk is popped.
    const size_t available = (chunk.size() - m_frontOffset) / channels;
    const size_t count = std::min(available, frames - copied);
    std::copy_n(chunk.data() + m_frontOffset, count * channels, buffer + copied * channels);
    copied += count;
    m_frontOffset += count * channels;
    if(m_frontOffset >= chunk.size())
    {
      m_queue.pop_front();
      m_frontOffset = 0;
    }
  }
  // Pads the remainder of the frames * channels samples with silence. This also covers an empty
  // queue, where copied stays 0.
  std::fill_n(buffer + copied * channels, (frames - copied) * channels, int16_t{0});
  return copied;
}

bool AudioStreamDecoder::seekDemuxer(std::chrono::milliseconds position)
{
  const auto timeBase = m_stream->stream->time_base;
  // Converts milliseconds to stream time-base units. For example, 1500 ms at time base 1/44100
  // gives 1500 * 44100 / 1000 = 66150.
  const auto target = av_rescale_rnd(position.count(), timeBase.den, int64_t{timeBase.num} * 1000, AV_ROUND_ZERO);
  return av_seek_frame(m_fmtContext, m_stream->index, target, 0) >= 0;
}

void AudioStreamDecoder::seek(std::chrono::milliseconds position)
{
  const std::lock_guard lock{m_mutex};
  if(!seekDemuxer(position))
    BOOST_LOG_TRIVIAL(warning) << "failed to seek audio stream to " << position.count() << "ms";
  // Chunks decoded before the seek are dropped so they are never heard. m_pts keeps its value
  // until the next time-stamped packet is pushed.
  m_queue.clear();
  m_frontOffset = 0;
}

void AudioStreamDecoder::rewind()
{
  const std::lock_guard lock{m_mutex};
  if(!seekDemuxer(std::chrono::milliseconds{0}))
    BOOST_LOG_TRIVIAL(warning) << "failed to seek audio stream to 0ms";
}

std::chrono::milliseconds AudioStreamDecoder::getPosition() const
{
  const std::lock_guard lock{m_mutex};
  return std::chrono::milliseconds{rescale(m_pts, m_stream->stream->time_base, 1000)};
}

std::chrono::nanoseconds AudioStreamDecoder::getDuration() const
{
  const auto* stream = m_stream->stream;
  // The stream's own duration is preferred. The container's duration is in AV_TIME_BASE units, so
  // for example 3,000,000 becomes 3,000,000,000 ns.
  if(stream->duration != AV_NOPTS_VALUE)
    return std::chrono::nanoseconds{rescale(stream->duration, stream->time_base, 1'000'000'000)};
  // Some containers only know the length of the whole file.
  if(m_fmtContext->duration != AV_NOPTS_VALUE)
    return std::chrono::nanoseconds{rescale(m_fmtContext->duration, AVRational{1, AV_TIME_BASE}, 1'000'000'000)};
  // Zero means neither the stream nor the container knows the length.
  return std::chrono::nanoseconds{0};
}

int AudioStreamDecoder::getSampleRate() const
{
  return m_stream->context->sample_rate;
}

int AudioStreamDecoder::getChannels() const
{
  return m_stream->context->ch_layout.nb_channels;
}

int AudioStreamDecoder::getStreamIndex() const
{
  return m_stream->index;
}

bool AudioStreamDecoder::isFull() const
{
  const std::lock_guard lock{m_mutex};
  return queuedChunks() >= MaxQueuedChunks;
}

bool AudioStreamDecoder::isEmpty() const
{
  const std::lock_guard lock{m_mutex};
  return m_queue.empty();
}

// Takes no lock itself; push and isFull call it while already holding m_mutex, which is not
// recursive.
size_t AudioStreamDecoder::queuedChunks() const
{
  return m_queue.size();
}
} // namespace audio
