#include "sourcehandle.h"

#include "bufferhandle.h"
#include "loadefx.h"

#include <AL/al.h>
#include <AL/efx.h>
#include <algorithm>
#include <boost/throw_exception.hpp>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace audio
{
namespace
{
void genSources(int count, unsigned int* names)
{
  alGenSources(count, names);
}
char isSource(unsigned int name)
{
  return alIsSource(name);
}
void deleteSources(int count, const unsigned int* names)
{
  alDeleteSources(count, names);
}
} // namespace

SourceHandle::SourceHandle(bool positional) : Handle{&genSources, &isSource, &deleteSources}
{
  if(positional)
  {
    set(AL_REFERENCE_DISTANCE, 3072);
    set(AL_ROLLOFF_FACTOR, 4);
    set(AL_AIR_ABSORPTION_FACTOR, 1.0f);
  }
  else
  {
    set(AL_REFERENCE_DISTANCE, 0.0f);
    set(AL_AIR_ABSORPTION_FACTOR, 0.0f);
  }
}

SourceHandle::~SourceHandle()
{
  alSourceStop(get());
}

void SourceHandle::play()
{
  alSourcePlay(get());
}

void SourceHandle::pause()
{
  alSourcePause(get());
}

void SourceHandle::rewind()
{
  alSourceRewind(get());
}

void SourceHandle::stop()
{
  alSourceStop(get());
}

bool SourceHandle::isStopped() const
{
  ALint state = AL_STOPPED;
  alGetSourcei(get(), AL_SOURCE_STATE, &state);
  return state == AL_STOPPED;
}

void SourceHandle::setLooping(bool looping)
{
  set(AL_LOOPING, looping ? AL_TRUE : AL_FALSE);
}

void SourceHandle::setGain(float gain)
{
  set(AL_GAIN, std::max(gain, 0.0f));
}

void SourceHandle::setPitch(float pitch)
{
  set(AL_PITCH, std::clamp(pitch, 0.5f, 2.0f));
}

void SourceHandle::setPosition(const glm::vec3& position)
{
  set(AL_POSITION, position.x, position.y, position.z);
}

void SourceHandle::setDirectFilter(const std::shared_ptr<FilterHandle>& filter)
{
  set(AL_DIRECT_FILTER, filter != nullptr ? static_cast<ALint>(filter->get()) : AL_FILTER_NULL);
}

void SourceHandle::set(int param, int value)
{
  alSourcei(get(), param, value);
}

void SourceHandle::set(int param, float value)
{
  alSourcef(get(), param, value);
}

void SourceHandle::set(int param, float x, float y, float z)
{
  alSource3f(get(), param, x, y, z);
}

StreamingSourceHandle::StreamingSourceHandle() : SourceHandle{false}
{
}

StreamingSourceHandle::~StreamingSourceHandle()
{
  stop();
  // Stopping a source that never played leaves it initial, not stopped; it
  // plays nothing either way, so waiting for the stop would never end.
  const auto neverPlayed = [this]()
  {
    ALint state = AL_STOPPED;
    alGetSourcei(get(), AL_SOURCE_STATE, &state);
    return state == AL_INITIAL;
  };
  while(!isStopped() && !neverPlayed())
    std::this_thread::sleep_for(std::chrono::milliseconds{10});
}

void StreamingSourceHandle::queueBuffer(const std::shared_ptr<BufferHandle>& buffer)
{
  const std::lock_guard lock{m_mutex};
  if(!m_queuedBuffers.emplace(buffer).second)
    BOOST_THROW_EXCEPTION(std::runtime_error{"Buffer enqueued more than once"});
  const ALuint name = buffer->get();
  alSourceQueueBuffers(get(), 1, &name);
}

std::shared_ptr<BufferHandle> StreamingSourceHandle::unqueueBuffer()
{
  const std::lock_guard lock{m_mutex};
  ALuint name = 0;
  alSourceUnqueueBuffers(get(), 1, &name);
  const auto it = std::find_if(m_queuedBuffers.begin(), m_queuedBuffers.end(),
    [name](const std::shared_ptr<BufferHandle>& buffer) { return buffer->get() == name; });
  if(it == m_queuedBuffers.end())
    BOOST_THROW_EXCEPTION(std::runtime_error{"Unqueued buffer not in queue"});
  auto buffer = *it;
  m_queuedBuffers.erase(it);
  return buffer;
}

int StreamingSourceHandle::getBuffersProcessed() const
{
  ALint processed = 0;
  alGetSourcei(get(), AL_BUFFERS_PROCESSED, &processed);
  return processed;
}

void StreamingSourceHandle::stop()
{
  SourceHandle::stop();
  const std::lock_guard lock{m_mutex};
  set(AL_BUFFER, 0);
  m_queuedBuffers.clear();
}

bool StreamingSourceHandle::isStopped() const
{
  const std::lock_guard lock{m_mutex};
  return m_queuedBuffers.empty() && SourceHandle::isStopped();
}
} // namespace audio
