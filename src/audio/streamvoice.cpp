/*
 * Streams decoded audio through a fixed set of OpenAL buffers. The constructor fills and queues
 * every buffer, then hands the streaming source to the Voice base. update later unqueues each
 * played buffer, refills it from the stream and queues it again. When every buffer has played,
 * update restarts the queue from scratch.
 */
#include "streamvoice.h"

#include "bufferhandle.h"
#include "core/logging.h"
#include "ffmpeg/abstractstreamsource.h"
#include "sourcehandle.h"

#include <algorithm>
#include <boost/throw_exception.hpp>
#include <stdexcept>

namespace audio
{
namespace
{
// Lets the not_null member be set from source in the initializer list, before the body moves
// source into the base.
StreamingSourceHandle* notNull(const std::unique_ptr<StreamingSourceHandle>& source)
{
  gsl_Expects(source != nullptr);
  return source.get();
}
} // namespace

// The sample buffer holds bufferSize * 2 int16 samples: bufferSize 4096 gives 8192 samples, read
// as 4096 stereo or 8192 mono frames.
StreamVoice::StreamVoice(std::unique_ptr<StreamingSourceHandle>&& source,
  std::unique_ptr<AbstractStreamSource>&& stream, size_t bufferSize, size_t bufferCount,
  std::chrono::milliseconds initialPosition)
    : m_streamingSource{notNull(source)}, m_stream{std::move(stream)}, m_sampleBuffer(bufferSize * 2, 0)
{
  BOOST_LOG_TRIVIAL(trace) << "Created AL stream with buffer size " << bufferSize << " and " << bufferCount
                           << " buffers";
  gsl_Expects(m_stream != nullptr);
  gsl_Expects(bufferSize > 0);
  gsl_Expects(bufferCount >= 2);

  m_stream->seek(initialPosition);
  m_buffers.reserve(bufferCount);
  for(size_t i = 0; i < bufferCount; ++i)
  {
    const auto& buffer = m_buffers.emplace_back(std::make_shared<BufferHandle>());
    (void)fillBuffer(*buffer);
    m_streamingSource->queueBuffer(buffer);
  }

  // Qualified call, because StreamVoice::associate throws. The unique_ptr converts to SourcePtr
  // through SourceRelease's default_delete constructor, so this source is deleted rather than
  // pooled.
  Voice::associate(std::move(source));
}

StreamVoice::~StreamVoice()
{
  m_sampleBuffer.clear();
  // Queued buffers stay alive in the source's record until it is stopped.
  m_buffers.clear();
  m_stream.reset();
}

void StreamVoice::setLooping(bool looping)
{
  m_loopStream = looping;
}

bool StreamVoice::isLooping() const
{
  return m_loopStream;
}

void StreamVoice::associate(SourcePtr&& /*source*/)
{
  BOOST_THROW_EXCEPTION(std::runtime_error{"Re-association of streams not supported"});
}

std::chrono::nanoseconds StreamVoice::getDuration() const
{
  return m_stream->getDuration();
}

std::chrono::milliseconds StreamVoice::getPosition() const
{
  return m_stream->getPosition();
}

bool StreamVoice::fillBuffer(BufferHandle& buffer)
{
  const auto channels = m_stream->getChannels();
  const size_t frames = m_sampleBuffer.size() / static_cast<size_t>(channels);
  const size_t read = m_stream->read(m_sampleBuffer.data(), frames, m_loopStream);
  buffer.fill(m_sampleBuffer.data(), read, channels, m_stream->getSampleRate());
  return read != 0;
}

void StreamVoice::update()
{
  if(isPaused() || (isStopped() && !m_loopStream))
    return;

  const int processed = m_streamingSource->getBuffersProcessed();
  gsl_Assert(processed >= 0 && static_cast<size_t>(processed) <= m_buffers.size());

  // Every buffer played means the source ran dry. stop clears OpenAL's queue and the record; then
  // each buffer that still reads data is queued again, and play restarts.
  if(static_cast<size_t>(processed) == m_buffers.size())
  {
    BOOST_LOG_TRIVIAL(warning) << "Lost stream sync";
    m_streamingSource->stop();
    for(const auto& buffer : m_buffers)
      if(fillBuffer(*buffer))
        m_streamingSource->queueBuffer(buffer);
    m_streamingSource->play();
    return;
  }

  for(int i = 0; i < processed; ++i)
  {
    const auto buffer = m_streamingSource->unqueueBuffer();
    if(std::find(m_buffers.begin(), m_buffers.end(), buffer) == m_buffers.end())
    {
      BOOST_LOG_TRIVIAL(error) << "Got unexpected buffer ID #" << buffer->get();
      continue;
    }
    // A buffer that reads nothing is not requeued, so at the end of a non-looping stream the queue
    // drains and the source stops.
    if(fillBuffer(*buffer))
      m_streamingSource->queueBuffer(buffer);
  }
}
} // namespace audio
