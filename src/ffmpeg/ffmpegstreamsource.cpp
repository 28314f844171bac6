/*
 * Plays FFmpeg-decodable sound from a file, a memory span or a byte range of an istream.
 * BasicFfmpegStreamSource opens the format context, reads its stream info, creates the decoder and
 * a reusable packet, and fills the decoder's queue at once. Each read tops up that queue by
 * demuxing packets into the decoder, then drains it, seeking back to the start when looping. The
 * memory and sub-stream sources first build a custom read-only I/O context whose read and seek
 * callbacks serve bytes from their data, then hand the resulting format context to the base.
 */
#include "ffmpegstreamsource.h"

#include "audiostreamdecoder.h"
#include "averror.h"
#include "core/logging.h"
#include "fileurl.h"
#include "queuefilling.h"

#include <algorithm>
#include <boost/throw_exception.hpp>
#include <cstring>
#include <gsl/gsl-lite.hpp>
#include <stdexcept>

extern "C"
{
#include <libavformat/avformat.h>
#include <libavformat/avio.h>
}

namespace audio
{
void BasicFfmpegStreamSource::FormatContextCloser::operator()(AVFormatContext* context) const
{
  avformat_close_input(&context);
}

void BasicFfmpegStreamSource::PacketDeleter::operator()(AVPacket* packet) const
{
  av_packet_free(&packet);
}

BasicFfmpegStreamSource::BasicFfmpegStreamSource(AVFormatContext* fmtContext, const char* url)
{
  // On failure avformat_open_input frees the context it was given.
  if(const int result = avformat_open_input(&fmtContext, url, nullptr, nullptr); result < 0)
  {
    BOOST_LOG_TRIVIAL(fatal) << ffmpeg::getAvError(result);
    BOOST_THROW_EXCEPTION(std::runtime_error{"Could not open source file"});
  }
  m_fmtContext.reset(fmtContext);

  if(const int result = avformat_find_stream_info(m_fmtContext.get(), nullptr); result < 0)
  {
    BOOST_LOG_TRIVIAL(fatal) << ffmpeg::getAvError(result);
    BOOST_THROW_EXCEPTION(std::runtime_error{"Could not find stream information"});
  }

  // The decoder keeps a raw pointer to the format context, which m_fmtContext owns.
  m_decoder = std::make_unique<AudioStreamDecoder>(m_fmtContext.get(), false);
  m_packet.reset(av_packet_alloc());
  gsl_Assert(m_packet != nullptr);
  fillQueue(false);
}

BasicFfmpegStreamSource::~BasicFfmpegStreamSource() = default;

void BasicFfmpegStreamSource::fillQueue(bool looping)
{
  const auto nextPacket = [this]
  {
    // m_packet is reused for every packet, so it is unreferenced after each push before the next
    // av_read_frame fills it.
    const int result = av_read_frame(m_fmtContext.get(), m_packet.get());
    if(result == AVERROR_EOF)
      return detail::PacketOutcome::End;
    if(result != 0)
      return detail::PacketOutcome::Error;
    const auto decoded = m_decoder->push(*m_packet);
    av_packet_unref(m_packet.get());
    // NothingDecoded also covers packets of other streams and packets refused because the queue is
    // full.
    return decoded > 0 ? detail::PacketOutcome::Decoded : detail::PacketOutcome::NothingDecoded;
  };
  // The queued end of the input is still heard before the beginning.
  detail::fillQueue([this] { return m_decoder->isFull(); }, nextPacket, [this] { m_decoder->rewind(); }, looping);
}

size_t BasicFfmpegStreamSource::read(int16_t* buffer, size_t frameCount, bool looping)
{
  fillQueue(looping);
  // The queue is topped up even for an empty request.
  if(frameCount == 0)
    return 0;

  const auto channels = static_cast<size_t>(getChannels());
  size_t total = 0;
  while(true)
  {
    // The decoder pads unfilled frames with silence. After a loop restart, the next read
    // overwrites that padding, starting at the advanced buffer position.
    const size_t count = m_decoder->read(buffer, frameCount - total);
    total += count;
    buffer += count * channels;
    // For example, when 1000 frames are wanted and the queue yields 600: without looping, 600 is
    // returned; with looping, the source seeks to 0, refills, and reads up to 400 more.
    if(total >= frameCount || !looping)
      return total;

    // Looping and short: start again from the beginning. An input that gives
    // no sound at all ends the read with what it has.
    m_decoder->seek(std::chrono::milliseconds{0});
    fillQueue(true);
    if(m_decoder->isEmpty())
      return total;
  }
}

int BasicFfmpegStreamSource::getChannels() const
{
  return m_decoder->getChannels();
}

int BasicFfmpegStreamSource::getSampleRate() const
{
  return m_decoder->getSampleRate();
}

std::chrono::milliseconds BasicFfmpegStreamSource::getPosition() const
{
  return m_decoder->getPosition();
}

void BasicFfmpegStreamSource::seek(std::chrono::milliseconds position)
{
  // The decoder's seek empties its queue, so the queue is refilled from the new position without
  // looping.
  m_decoder->seek(position);
  fillQueue(false);
}

std::chrono::nanoseconds BasicFfmpegStreamSource::getDuration() const
{
  return m_decoder->getDuration();
}

FfmpegStreamSource::FfmpegStreamSource(const std::filesystem::path& filename)
    : BasicFfmpegStreamSource{nullptr, ffmpeg::fileUrl(filename).c_str()}
{
}

namespace detail
{
FfmpegMemoryStreamSourceScratchData::FfmpegMemoryStreamSourceScratchData()
    : m_buffer{static_cast<uint8_t*>(av_malloc(0))}
{
  gsl_Ensures(m_buffer != nullptr);
}

FfmpegMemoryStreamSourceScratchData::~FfmpegMemoryStreamSourceScratchData()
{
  // Without an I/O context, the buffer from av_malloc is still owned here.
  if(m_ioContext == nullptr)
  {
    av_free(m_buffer);
    return;
  }
  // The I/O context may have replaced its buffer since it was made.
  av_freep(&m_ioContext->buffer);
  avio_context_free(&m_ioContext);
}

AVFormatContext* FfmpegMemoryStreamSourceScratchData::createFormatContext(
  void* opaque, ReadCallback read, SeekCallback seek)
{
  gsl_Expects(m_ioContext == nullptr);
  // Write flag 0 and no write callback make the context read-only. The buffer handed over starts
  // at size 0.
  m_ioContext = avio_alloc_context(m_buffer, 0, 0, opaque, read, nullptr, seek);
  gsl_Assert(m_ioContext != nullptr);
  AVFormatContext* context = avformat_alloc_context();
  gsl_Assert(context != nullptr);
  context->pb = m_ioContext;
  // With AVFMT_FLAG_CUSTOM_IO, closing the format context leaves pb alone, so this object's
  // destructor frees it.
  context->flags |= AVFMT_FLAG_CUSTOM_IO;
  return context;
}

int64_t seekTarget(size_t position, size_t size, int64_t offset, int whence)
{
  const auto signedSize = gsl_lite::narrow<int64_t>(size);
  // An AVSEEK_SIZE query only reports the total size; the callers then leave their position
  // untouched.
  if((whence & AVSEEK_SIZE) != 0)
    return signedSize;

  int64_t target = 0;
  // AVSEEK_FORCE is masked off, so a forced seek is handled like a plain one.
  switch(whence & ~AVSEEK_FORCE)
  {
  case SEEK_SET:
    target = offset;
    break;
  case SEEK_CUR:
    target = gsl_lite::narrow<int64_t>(position) + offset;
    break;
  case SEEK_END:
    target = signedSize + offset;
    break;
  default:
    // An unknown whence throws; in the seek callbacks, callbackGuard turns this into
    // AVERROR(EINVAL).
    BOOST_THROW_EXCEPTION(std::domain_error{"invalid whence value"});
  }
  // For example, with position 10 and size 100: SEEK_CUR with offset -20 gives -10, clamped to 0;
  // SEEK_END with offset 5 gives 105, clamped to 100.
  return std::clamp(target, int64_t{0}, signedSize);
}

namespace
{
// Exceptions must not cross FFmpeg's C code: they become an I/O error there.
template <typename F> auto callbackGuard(F&& f) noexcept -> decltype(f())
{
  try
  {
    return f();
  }
  catch(const std::exception& e)
  {
    BOOST_LOG_TRIVIAL(error) << "Stream I/O failed: " << e.what();
    return AVERROR(EINVAL);
  }
}
} // namespace

int FfmpegMemoryStreamSourceFileData::ffmpegRead(void* opaque, uint8_t* buffer, int length)
{
  auto* self = static_cast<FfmpegMemoryStreamSourceFileData*>(opaque);
  // Negative lengths count as 0. For example, with 100 bytes at position 90 and length 32, 10
  // bytes are copied; the next call returns AVERROR_EOF.
  const auto n = std::min(static_cast<size_t>(std::max(length, 0)), self->m_data.size() - self->m_position);
  if(n == 0)
    return AVERROR_EOF;
  std::memcpy(buffer, self->m_data.data() + self->m_position, n);
  self->m_position += n;
  return static_cast<int>(n);
}

int64_t FfmpegMemoryStreamSourceFileData::ffmpegSeek(void* opaque, int64_t offset, int whence)
{
  auto* self = static_cast<FfmpegMemoryStreamSourceFileData*>(opaque);
  return callbackGuard(
    [&]() -> int64_t
    {
      const auto target = seekTarget(self->m_position, self->m_data.size(), offset, whence);
      if((whence & AVSEEK_SIZE) == 0)
        self->m_position = static_cast<size_t>(target);
      return target;
    });
}

FfmpegMemoryStreamSourceSubFileData::FfmpegMemoryStreamSourceSubFileData(
  std::unique_ptr<std::istream> stream, size_t start, size_t end)
    : m_stream{std::move(stream)}, m_start{start}, m_end{end}
{
  // The range is [start, end) in the stream; its length end - start must not underflow.
  gsl_Expects(m_stream != nullptr);
  gsl_Expects(start <= end);
}

int FfmpegMemoryStreamSourceSubFileData::ffmpegRead(void* opaque, uint8_t* buffer, int length)
{
  auto* self = static_cast<FfmpegMemoryStreamSourceSubFileData*>(opaque);
  // The same clamping as for the memory source, measured within the sub-range rather than the
  // whole stream.
  const auto n = std::min(static_cast<size_t>(std::max(length, 0)), (self->m_end - self->m_start) - self->m_position);
  if(n == 0)
    return AVERROR_EOF;
  // A short read at the end of the file leaves the stream failed.
  self->m_stream->clear();
  self->m_stream->seekg(gsl_lite::narrow<std::streamoff>(self->m_start + self->m_position));
  self->m_stream->read(reinterpret_cast<char*>(buffer), gsl_lite::narrow<std::streamsize>(n));
  const auto got = static_cast<size_t>(self->m_stream->gcount());
  if(got == 0)
    return AVERROR_EOF;
  // The position advances by the bytes actually read, which may be fewer than n.
  self->m_position += got;
  return static_cast<int>(got);
}

int64_t FfmpegMemoryStreamSourceSubFileData::ffmpegSeek(void* opaque, int64_t offset, int whence)
{
  auto* self = static_cast<FfmpegMemoryStreamSourceSubFileData*>(opaque);
  return callbackGuard(
    [&]() -> int64_t
    {
      // Seek targets are relative to the sub-range, so 0 means byte m_start of the stream.
      const auto target = seekTarget(self->m_position, self->m_end - self->m_start, offset, whence);
      if((whence & AVSEEK_SIZE) == 0)
        self->m_position = static_cast<size_t>(target);
      return target;
    });
}
} // namespace detail

FfmpegMemoryStreamSource::FfmpegMemoryStreamSource(std::span<const uint8_t> data)
    : FfmpegMemoryStreamSourceScratchData{}, FfmpegMemoryStreamSourceFileData{data},
      BasicFfmpegStreamSource{
        createFormatContext(static_cast<FfmpegMemoryStreamSourceFileData*>(this), &ffmpegRead, &ffmpegSeek), nullptr}
{
}

FfmpegSubStreamStreamSource::FfmpegSubStreamStreamSource(std::unique_ptr<std::istream> stream, size_t start, size_t end)
    : FfmpegMemoryStreamSourceScratchData{}, FfmpegMemoryStreamSourceSubFileData{std::move(stream), start, end},
      BasicFfmpegStreamSource{
        createFormatContext(static_cast<FfmpegMemoryStreamSourceSubFileData*>(this), &ffmpegRead, &ffmpegSeek), nullptr}
{
}
} // namespace audio
