/*
 * Voice records what was asked of it (play state, pitch, looping, position and two gains). A
 * source can then be attached, taken away and attached again, with associate replaying that state.
 * Without a source, isStopped estimates the end from the start time and getDuration. BufferVoice
 * binds its buffer to each source it is given.
 */
#include "voice.h"

#include "bufferhandle.h"
#include "sourcehandle.h"

#include <AL/al.h>
#include <algorithm>
#include <cmath>

namespace audio
{
// Maps 0..1 onto 0.001..1 on a log scale: 1 gives 1, 0.5 gives about 0.0316, and 0 or less gives
// 0.001.
float logarithmicGain(float x) noexcept
{
  return std::pow(1000.0f, std::max(x, 0.0f) - 1.0f);
}

Voice::~Voice() = default;

void Voice::play()
{
  if(m_source != nullptr)
  {
    m_source->play();
    // isDone requires that a source was held at least once, so a voice never given one is not
    // reported done.
    m_hadSource = true;
  }
  m_paused = PlayState::Playing;
  m_stopped = false;
  m_startedAt = std::chrono::steady_clock::now();
}

void Voice::pause()
{
  if(m_source != nullptr)
  {
    m_source->pause();
    m_hadSource = true;
  }
  m_paused = PlayState::Paused;
  m_startedAt.reset();
}

void Voice::rewind()
{
  if(m_source != nullptr)
    m_source->rewind();
  m_startedAt = std::chrono::steady_clock::now();
}

void Voice::stop()
{
  if(m_source != nullptr)
    m_source->stop();
  m_stopped = true;
  m_startedAt.reset();
}

void Voice::setLooping(bool looping)
{
  if(m_source != nullptr)
    m_source->setLooping(looping);
  m_looping = looping;
}

bool Voice::isLooping() const
{
  return m_looping;
}

void Voice::setPitch(float pitch)
{
  m_pitch = pitch;
  if(m_source != nullptr)
    m_source->setPitch(pitch);
}

void Voice::setPosition(const glm::vec3& position)
{
  if(m_source != nullptr)
    m_source->setPosition(position);
  m_position = position;
}

void Voice::setLocalGain(float gain)
{
  m_localGain = gain;
  applyGain();
}

void Voice::setLocalGainLogarithmic(float x)
{
  setLocalGain(logarithmicGain(x));
}

float Voice::getLocalGain() const
{
  return m_localGain;
}

void Voice::setGroupGain(float gain)
{
  m_groupGain = gain;
  applyGain();
}

void Voice::setGroupGainLogarithmic(float x)
{
  setGroupGain(logarithmicGain(x));
}

float Voice::getGroupGain() const
{
  return m_groupGain;
}

// The effective gain is the product: local 0.5 times group 0.8 gives 0.4.
void Voice::applyGain() const
{
  if(m_source != nullptr)
    m_source->setGain(m_localGain * m_groupGain);
}

void Voice::associate(SourcePtr&& source)
{
  // Replacing m_source releases the old one through its SourceRelease; a null source leaves the
  // voice without one.
  m_source = std::move(source);
  if(m_source == nullptr)
    return;

  m_source->setPitch(m_pitch);
  m_source->setLooping(m_looping);
  switch(m_paused.load())
  {
  case PlayState::NeverPlayed:
    break;
  case PlayState::Playing:
    m_source->play();
    break;
  case PlayState::Paused:
    m_source->pause();
    break;
  }
  if(m_position.has_value())
  {
    m_source->setPosition(*m_position);
  }
  else
  {
    // A voice never given a position follows the listener, sitting at its origin.
    m_source->set(AL_SOURCE_RELATIVE, AL_TRUE);
    m_source->set(AL_POSITION, 0.0f, 0.0f, 0.0f);
    m_source->set(AL_VELOCITY, 0.0f, 0.0f, 0.0f);
  }
  applyGain();
  m_hadSource = true;
}

bool Voice::isStopped() const
{
  if(m_source != nullptr)
    return m_source->isStopped();
  // A paused voice whose source the device took away waits to be played on, as a paused source would: it is not
  // stopped (and so not dropped) until stopped.
  if(m_paused == PlayState::Paused)
    return m_stopped;
  if(!m_startedAt.has_value())
    return true;
  if(m_looping)
    return false;
  // For example, a non-looping voice lasting 2 s that was started 3 s ago counts as stopped.
  return std::chrono::steady_clock::now() - *m_startedAt > getDuration();
}

bool Voice::isDone() const
{
  return m_hadSource && isStopped();
}

bool Voice::isPaused() const
{
  return m_paused != PlayState::Playing;
}

BufferVoice::BufferVoice(gsl_lite::not_null<std::shared_ptr<BufferHandle>> buffer) : m_buffer{std::move(buffer)}
{
}

BufferVoice::~BufferVoice()
{
  // Detaches the buffer before the base destructor releases the source, so the source goes back
  // without it.
  stop();
  if(auto* source = getSource(); source != nullptr)
    source->set(AL_BUFFER, 0);
}

void BufferVoice::associate(SourcePtr&& source)
{
  if(source != nullptr)
    source->set(AL_BUFFER, static_cast<ALint>(m_buffer->get()));
  Voice::associate(std::move(source));
}

std::chrono::nanoseconds BufferVoice::getDuration() const
{
  const auto rate = static_cast<uint64_t>(m_buffer->getSampleRate());
  if(rate == 0)
    return std::chrono::nanoseconds{0};
  // For example, 88200 samples at 44100 Hz give 2,000,000,000 ns.
  return std::chrono::nanoseconds{static_cast<int64_t>(m_buffer->getSampleCount() * 1'000'000'000ull / rate)};
}
} // namespace audio
