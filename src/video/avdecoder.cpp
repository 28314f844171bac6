/*
 * Plays a video file as a sound source. The thread that reads the sound calls read(), which runs
 * fillQueues(). fillQueues() demuxes packets: sound packets go to the sound decoder, and picture
 * packets are decoded by decodeVideoPacket() and passed through the grain filter graph into
 * imgQueue. The main thread calls takeFrame(), which waits on the clock until each picture's time,
 * counted from startTime. The decoder stops once both queues are empty or stop() is called.
 * queueMutex links the two threads.
 */
#include "avdecoder.h"

#include "core/logging.h"
#include "ffmpeg/audiostreamdecoder.h"
#include "ffmpeg/averror.h"
#include "ffmpeg/fileurl.h"
#include "ffmpeg/stream.h"

#include <boost/throw_exception.hpp>
#include <gsl/gsl-lite.hpp>
#include <stdexcept>

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavformat/avformat.h>
#include <libavutil/mathematics.h>
}

namespace video
{
void AVDecoder::FormatContextCloser::operator()(AVFormatContext* context) const
{
  avformat_close_input(&context);
}

void AVDecoder::PacketDeleter::operator()(AVPacket* packet) const
{
  av_packet_free(&packet);
}

AVDecoder::AVDecoder(const std::string& filename, Clock& clock) : clock{&clock}
{
  AVFormatContext* context = nullptr;
  // On failure avformat_open_input leaves context null, so nothing is left to close.
  if(avformat_open_input(&context, ffmpeg::fileUrl(filename).c_str(), nullptr, nullptr) < 0)
    BOOST_THROW_EXCEPTION(std::runtime_error{"Could not open source file"});
  // From here fmtContext owns the input, so the exceptions below still close it.
  fmtContext.reset(context);
  if(avformat_find_stream_info(fmtContext.get(), nullptr) < 0)
    BOOST_THROW_EXCEPTION(std::runtime_error{"Could not find stream information"});

  videoStream = std::make_unique<ffmpeg::Stream>(fmtContext.get(), AVMEDIA_TYPE_VIDEO, false);
  audioDecoder = std::make_unique<audio::AudioStreamDecoder>(fmtContext.get(), true);
  filterGraph.init(*videoStream);
  packet.reset(av_packet_alloc());
  gsl_Assert(packet != nullptr);

  // The first pictures and sound are decoded before playback starts. A file that gives neither is
  // stopped at once.
  fillQueues();
  stopped = imgQueue.empty() && audioDecoder->isEmpty();
}

AVDecoder::~AVDecoder()
{
  // The pictures, the graph and the decoders go before the input they came from.
  imgQueue.clear();
}

void AVDecoder::fillQueues()
{
  // The sound queue is already full, so no packet is read. Pictures wait until the sound is
  // consumed.
  if(audioDecoder->isFull())
    return;

  while(true)
  {
    const int result = av_read_frame(fmtContext.get(), packet.get());
    if(result == AVERROR_EOF)
      return;
    if(result < 0)
    {
      BOOST_LOG_TRIVIAL(warning) << "fillQueues done: " << ffmpeg::getAvError(result);
      return;
    }

    // Packets of any other stream are dropped.
    if(packet->stream_index == videoStream->index)
      decodeVideoPacket();
    else if(packet->stream_index == audioDecoder->getStreamIndex())
      (void)audioDecoder->push(*packet);
    // The packet object is reused for every read, so its data is released each time.
    av_packet_unref(packet.get());

    const std::lock_guard lock{queueMutex};
    // Reading stops once either queue is full, so at most about MaxQueued entries wait before the
    // next read().
    if(audioDecoder->isFull() || imgQueue.size() >= MaxQueued)
      return;
  }
}

void AVDecoder::decodeVideoPacket()
{
  auto* codec = videoStream->context;
  // EINVAL flushes the decoder instead of failing. The frames below are still pulled afterwards.
  if(const int sent = avcodec_send_packet(codec, packet.get()); sent == AVERROR(EINVAL))
  {
    BOOST_LOG_TRIVIAL(info) << "Flushing video decoder";
    avcodec_flush_buffers(codec);
  }
  else if(sent != 0)
  {
    if(sent == AVERROR_EOF)
      BOOST_LOG_TRIVIAL(error) << "Video decoder already flushed";
    else if(sent == AVERROR(ENOMEM))
      BOOST_LOG_TRIVIAL(error) << "Failed to add packet to video decoder queue";
    else if(sent == AVERROR(EAGAIN))
      BOOST_LOG_TRIVIAL(error) << "Frames still present in video decoder";
    BOOST_LOG_TRIVIAL(error) << "Failed to send packet to video decoder: " << ffmpeg::getAvError(sent);
    BOOST_THROW_EXCEPTION(std::runtime_error{"Failed to send packet to video decoder"});
  }

  int received = 0;
  ffmpeg::AVFramePtr frame;
  // One packet may yield any number of pictures, and each picture may yield any number of filtered
  // pictures. The loop ends on EAGAIN, when the decoder needs more input, or on another nonzero
  // code.
  while((received = avcodec_receive_frame(codec, frame.frame)) == 0)
  {
    if(const int fed = av_buffersrc_add_frame(filterGraph.bufferSourceContext, frame.frame); fed != 0)
    {
      BOOST_LOG_TRIVIAL(error) << "Error while feeding the filtergraph: " << ffmpeg::getAvError(fed);
      BOOST_THROW_EXCEPTION(std::runtime_error{"Error while feeding the filtergraph"});
    }
    // A fresh frame is needed for the next receive, because the buffer source took this one's
    // data.
    frame = ffmpeg::AVFramePtr{};

    while(true)
    {
      ffmpeg::AVFramePtr filtered;
      const int pulled = av_buffersink_get_frame(filterGraph.bufferSinkContext, filtered.frame);
      if(pulled == AVERROR(EAGAIN) || pulled == AVERROR_EOF)
        break;
      if(pulled < 0)
      {
        BOOST_LOG_TRIVIAL(error) << "Filter error: " << ffmpeg::getAvError(pulled);
        BOOST_THROW_EXCEPTION(std::runtime_error{"Filter error"});
      }
      // Only the queue push is locked, so takeFrame() is never blocked while decoding.
      const std::lock_guard lock{queueMutex};
      imgQueue.emplace_back(std::move(filtered));
    }
  }

  // Only unusual ends are logged, such as the decoder's end of stream.
  if(received != AVERROR(EAGAIN))
    BOOST_LOG_TRIVIAL(info) << "Video stream chunk decoded: " << ffmpeg::getAvError(received);
}

Clock::TimePoint AVDecoder::getNextPresentationTime() const
{
  gsl_Expects(!imgQueue.empty());
  const auto* frame = imgQueue.front().frame;
  // Pictures without a time stamp of their own get the decoder's best guess.
  const int64_t pts = frame->pts != AV_NOPTS_VALUE ? frame->pts : frame->best_effort_timestamp;
  if(pts == AV_NOPTS_VALUE)
    return startTime;
  const auto timeBase = videoStream->stream->time_base;
  // pts times num over den seconds, truncated to nanoseconds: with a time base of 1/25, pts 50 is
  // due 2 s after startTime.
  return startTime + std::chrono::nanoseconds{
                       av_rescale_rnd(pts, int64_t{timeBase.num} * 1'000'000'000, timeBase.den, AV_ROUND_ZERO)};
}

std::optional<ffmpeg::AVFramePtr> AVDecoder::takeFrame()
{
  std::unique_lock lock{queueMutex};
  if(stopped)
    return std::nullopt;

  if(imgQueue.empty())
  {
    // The pictures may run out before the sound; the decoder stops only once the sound has run out
    // as well.
    stopped = audioDecoder->isEmpty();
    return std::nullopt;
  }

  const auto due = getNextPresentationTime();
  if(due > clock->now())
  {
    // The lock is released while sleeping, so the sound thread can keep filling imgQueue. Only
    // this thread takes pictures, so the front picture is still the same one after waking.
    lock.unlock();
    clock->sleepUntil(due);
    lock.lock();
  }
  auto frame = std::move(imgQueue.front());
  imgQueue.pop_front();
  // Taking the last picture while the sound is also empty ends the loop in the player.
  stopped = imgQueue.empty() && audioDecoder->isEmpty();
  return frame;
}

bool AVDecoder::isStopped() const
{
  const std::lock_guard lock{queueMutex};
  return stopped;
}

void AVDecoder::stop()
{
  const std::lock_guard lock{queueMutex};
  stopped = true;
}

size_t AVDecoder::read(int16_t* buffer, size_t frameCount, bool /*looping*/)
{
  try
  {
    fillQueues();
  }
  catch(...)
  {
    // Nothing more will be decoded: the pictures shown so far end the video.
    stop();
    throw;
  }
  // When the sound is used up but pictures remain, a full read is reported. The voice then keeps
  // calling read(), and with it fillQueues().
  size_t n = audioDecoder->read(buffer, frameCount);
  {
    const std::lock_guard lock{queueMutex};
    if(n == 0 && !imgQueue.empty())
      n = frameCount;
  }
  return n;
}

int AVDecoder::getChannels() const
{
  return audioDecoder->getChannels();
}

int AVDecoder::getSampleRate() const
{
  return audioDecoder->getSampleRate();
}

std::chrono::milliseconds AVDecoder::getPosition() const
{
  return std::chrono::milliseconds{0};
}

void AVDecoder::seek(std::chrono::milliseconds /*position*/)
{
}

std::chrono::nanoseconds AVDecoder::getDuration() const
{
  const auto* stream = videoStream->stream;
  // Stream durations use the stream's time base. The container duration below uses AV_TIME_BASE
  // units (microseconds), so 5,000,000 becomes 5 s.
  if(stream->duration != AV_NOPTS_VALUE)
    return std::chrono::nanoseconds{av_rescale_rnd(
      stream->duration, int64_t{stream->time_base.num} * 1'000'000'000, stream->time_base.den, AV_ROUND_ZERO)};
  // Some containers only know the length of the whole file.
  if(fmtContext->duration != AV_NOPTS_VALUE)
    return std::chrono::nanoseconds{av_rescale(fmtContext->duration, 1'000'000'000, AV_TIME_BASE)};
  return std::chrono::nanoseconds{0};
}
} // namespace video
