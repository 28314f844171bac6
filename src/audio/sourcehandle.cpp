/*
 * Wraps OpenAL sources and recycles them. StreamingSourceHandle keeps, under its mutex, a shared
 * pointer to each buffer it queued until that buffer is unqueued or the source is stopped.
 * SourcePool holds idle sources. Its take pops one or makes a new one, then wraps it in a
 * SourcePtr whose SourceRelease deleter calls giveBack. giveBack resets the source and keeps it
 * while the pool is below its capacity.
 */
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
  setPositional(positional);
}

void SourceHandle::setPositional(bool positional)
{
  // A new source's defaults where a kind leaves a property alone: a source comes back from a voice of either kind.
  constexpr float DefaultRolloff = 1.0f;
  // Both branches set the same three properties, so a reused source of the other kind loses its
  // old values: positional uses reference distance 3072 and roll-off 4, non-positional uses 0 and
  // 1.
  if(positional)
  {
    set(AL_REFERENCE_DISTANCE, 3072);
    set(AL_ROLLOFF_FACTOR, 4);
    set(AL_AIR_ABSORPTION_FACTOR, 1.0f);
  }
  else
  {
    set(AL_REFERENCE_DISTANCE, 0.0f);
    set(AL_ROLLOFF_FACTOR, DefaultRolloff);
    set(AL_AIR_ABSORPTION_FACTOR, 0.0f);
  }
  set(AL_SOURCE_RELATIVE, AL_FALSE);
  set(AL_POSITION, 0.0f, 0.0f, 0.0f);
  set(AL_VELOCITY, 0.0f, 0.0f, 0.0f);
}

SourceHandle::~SourceHandle()
{
  // Runs before the Handle base destructor, so the source is stopped while get() still returns its
  // name.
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

// The overload is chosen by argument type: an int literal such as the 3072 above goes to
// alSourcei, and a float goes to alSourcef.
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
  // Dispatches to this class's stop, which also detaches and forgets the queued buffers, so the
  // isStopped check below can become true.
  stop();
  // Stopping a source that never played leaves it initial, not stopped; it
  // plays nothing either way, so waiting for the stop would never end.
  const auto neverPlayed = [this]()
  {
    ALint state = AL_STOPPED;
    alGetSourcei(get(), AL_SOURCE_STATE, &state);
    return state == AL_INITIAL;
  };
  // Leaves once OpenAL reports AL_STOPPED with no buffers recorded, or once the source is found
  // still AL_INITIAL.
  while(!isStopped() && !neverPlayed())
    std::this_thread::sleep_for(std::chrono::milliseconds{10});
}

void StreamingSourceHandle::queueBuffer(const std::shared_ptr<BufferHandle>& buffer)
{
  const std::lock_guard lock{m_mutex};
  // The set holds a shared pointer to each queued buffer so the buffer outlives its place in
  // OpenAL's queue; the duplicate check comes before any OpenAL call.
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
  // Copied before erasing, so the returned pointer keeps the buffer alive after the record drops
  // it.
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
  // Setting AL_BUFFER to 0 on the stopped source empties its whole queue in OpenAL before the
  // record lets go of the buffers.
  const std::lock_guard lock{m_mutex};
  set(AL_BUFFER, 0);
  m_queuedBuffers.clear();
}

bool StreamingSourceHandle::isStopped() const
{
  const std::lock_guard lock{m_mutex};
  return m_queuedBuffers.empty() && SourceHandle::isStopped();
}
SourceRelease::SourceRelease(std::shared_ptr<SourcePool> pool) noexcept : m_pool{std::move(pool)}
{
}

void SourceRelease::operator()(SourceHandle* source) const noexcept
{
  if(m_pool != nullptr)
    m_pool->giveBack(source);
  else
    delete source;
}

std::shared_ptr<SourcePool> SourcePool::create(size_t count)
{
  return std::shared_ptr<SourcePool>{new SourcePool{count}};
}

SourcePool::SourcePool(size_t count) : m_capacity{count}
{
  m_free.reserve(count);
  for(size_t i = 0; i < count; ++i)
    m_free.emplace_back(new SourceHandle{false});
}

SourcePool::~SourcePool()
{
  // Only idle sources are deleted here. Each source handed out holds the pool through its
  // SourceRelease, so the pool is destroyed only after all of them were given back.
  for(auto* source : m_free)
    delete source;
}

SourcePtr SourcePool::take(bool positional)
{
  SourceHandle* source = nullptr;
  {
    const std::lock_guard lock{m_mutex};
    if(!m_free.empty())
    {
      source = m_free.back();
      m_free.pop_back();
    }
  }
  if(source == nullptr)
    source = new SourceHandle{positional};
  else
    source->setPositional(positional);
  return SourcePtr{source, SourceRelease{shared_from_this()}};
}

size_t SourcePool::getFreeCount() const
{
  const std::lock_guard lock{m_mutex};
  return m_free.size();
}

void SourcePool::giveBack(SourceHandle* source) noexcept
{
  if(source == nullptr)
    return;
  // Rewinding stops the source and makes it initial, as a new one is.
  source->rewind();
  source->set(AL_BUFFER, 0);
  source->setDirectFilter(nullptr);
  {
    const std::lock_guard lock{m_mutex};
    // Capacity caps the idle list. With capacity 2 and three sources out (the third made by take
    // on an empty pool), the first two given back are kept and the third is deleted.
    if(m_free.size() < m_capacity)
    {
      m_free.emplace_back(source);
      return;
    }
  }
  delete source;
}
} // namespace audio
