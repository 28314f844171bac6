/*
 * Opens the default OpenAL device and a context on it, sets the listener's scale and distance
 * model, loads the EFX functions, and creates the source pool and a lowpass filter. It then starts
 * a thread that calls update() about every millisecond until m_shutdown is set. The mutex guards
 * m_streams and m_timedCallbacks, which that thread refills and runs while callers add and remove
 * entries. updateVoices sorts the registered voices by distance and gives the nearest unpaused
 * ones pooled sources. FadeVolumeCallback is a timed callback that moves a voice's gain towards a
 * target. The destructor stops the thread before it releases anything that the thread or the
 * context uses.
 */
#include "device.h"

#include "core/logging.h"
#include "core/quoted.h"
#include "core/threadsignalstack.h"
#include "ffmpeg/abstractstreamsource.h"
#include "handle.h"
#include "loadefx.h"
#include "sourcehandle.h"
#include "streamvoice.h"
#include "voice.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <AL/efx.h>
#include <algorithm>
#include <array>
#include <boost/throw_exception.hpp>
#include <glm/geometric.hpp>
#include <pthread.h>
#include <stdexcept>
#include <string>

namespace audio
{
namespace
{
// These are key/value pairs ending in 0, as alcCreateContext expects.
constexpr std::array<ALCint, 5> ContextAttributes{ALC_STEREO_SOURCES, 34, ALC_SYNC, ALC_FALSE, 0};
// Passed as AL_METERS_PER_UNIT, so a distance of 1024 units counts as 2 meters.
constexpr float MetersPerUnit = 1.0f / 512.0f;
constexpr const char* UpdaterThreadName = "device stream updater";
// How OpenAL Soft's failure ends every text of NoSoundDevice.
constexpr const char* NoContextSuffix = " (Failed to create OpenAL context.)";

// The text lambda turns a null string into an empty one, because streaming a null char pointer is
// undefined.
void logDeviceInfo(const gsl_lite::not_null<ALCdevice*>& device)
{
  const auto text = [](const char* value)
  {
    return value != nullptr ? value : "";
  };
  BOOST_LOG_TRIVIAL(info) << "OpenAL device: " << text(alcGetString(device, ALC_ALL_DEVICES_SPECIFIER));
  BOOST_LOG_TRIVIAL(info) << "OpenAL version: " << text(alGetString(AL_VERSION));
  BOOST_LOG_TRIVIAL(info) << "OpenAL vendor: " << text(alGetString(AL_VENDOR));
  BOOST_LOG_TRIVIAL(info) << "OpenAL renderer: " << text(alGetString(AL_RENDERER));

  ALCint frequency = 0;
  ALCint stereoSources = 0;
  alcGetIntegerv(device, ALC_FREQUENCY, 1, &frequency);
  alcGetIntegerv(device, ALC_STEREO_SOURCES, 1, &stereoSources);
  BOOST_LOG_TRIVIAL(info) << "OpenAL: Frequency " << frequency << ", stereo sources " << stereoSources;

  if(alcIsExtensionPresent(device, "ALC_SOFT_HRTF") != ALC_TRUE)
  {
    BOOST_LOG_TRIVIAL(info) << "ALC_SOFT_HRTF extension not present";
    return;
  }
  static constexpr std::array<const char*, 6> HrtfStatusTexts{
    "HRTF is disabled",
    "HRTF is enabled",
    "HRTF is not allowed on this device",
    "HRTF is required on this device",
    "HRTF is enabled because headphones were detected",
    "HRTF is disabled because of an incompatible format",
  };
  ALCint status = 0;
  alcGetIntegerv(device, ALC_HRTF_STATUS_SOFT, 1, &status);
  // Any status outside the six known values is logged as unknown instead of being used as an
  // index.
  if(status >= 0 && static_cast<size_t>(status) < HrtfStatusTexts.size())
    BOOST_LOG_TRIVIAL(info) << HrtfStatusTexts[static_cast<size_t>(status)];
  else
    BOOST_LOG_TRIVIAL(warning) << "Unknown HRTF status value #" << status;
}

// The platform allows 15 characters.
void setThreadDescription(std::thread& thread, const std::string& name)
{
  // The updater's name "device stream updater" is cut to "device stream u".
  if(pthread_setname_np(thread.native_handle(), name.substr(0, 15).c_str()) != 0)
    BOOST_LOG_TRIVIAL(warning) << "Failed to set thread description for audio updater thread";
}
} // namespace

// The constructor uses this when a device opened but no context could be made on it, so the
// message names that device.
std::string describeDeviceWithoutContext(std::string_view name)
{
  return "The sound device " + core::quotedValue(name) + " cannot play: OpenAL Soft made no context on it" +
         NoContextSuffix;
}

Device::Device()
{
  // Reading the error clears any earlier one, so later checks see only errors from this
  // constructor.
  alcGetError(nullptr);

  BOOST_LOG_TRIVIAL(info) << "Trying to use default OpenAL device";
  m_device = alcOpenDevice(nullptr);
  if(m_device == nullptr)
    BOOST_LOG_TRIVIAL(error) << "Failed to open default device";
  else
    m_context = alcCreateContext(m_device, ContextAttributes.data());

  // Both failures lead here, because a context is only created once the device has opened.
  if(m_context == nullptr)
  {
    BOOST_LOG_TRIVIAL(error) << "Failed to create OpenAL context.";
    std::string reason =
      std::string{"No sound device could be opened: OpenAL Soft found none to play through"} + NoContextSuffix;
    if(m_device != nullptr)
    {
      const auto* name = alcGetString(m_device, ALC_DEVICE_SPECIFIER);
      reason = describeDeviceWithoutContext(name != nullptr ? name : "");
      // The device is closed here because a throwing constructor never runs the destructor.
      alcCloseDevice(m_device);
    }
    BOOST_THROW_EXCEPTION(NoSoundDevice{reason});
  }

  // The context must be current before any al* call, since the listener, filter and extension
  // calls act on the current context.
  alcMakeContextCurrent(m_context);
  alListenerf(AL_METERS_PER_UNIT, MetersPerUnit);
  alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);

  loadALExtFunctions(m_device);
  logDeviceInfo(m_device);

  alcGetIntegerv(m_device, ALC_FREQUENCY, 1, &m_frequency);

  // The pool holds MaxSampleSources sources, the same limit that updateVoices uses when it hands
  // them out.
  m_sourcePool = SourcePool::create(MaxSampleSources);
  m_voices.reserve(ReservedVoiceCount);

  m_underwaterFilter = std::make_shared<FilterHandle>();
  alFilteri(m_underwaterFilter->get(), AL_FILTER_TYPE, AL_FILTER_LOWPASS);
  alFilterf(m_underwaterFilter->get(), AL_LOWPASS_GAIN, 0.7f);
  alFilterf(m_underwaterFilter->get(), AL_LOWPASS_GAINHF, 0.1f);

  // The thread starts last, after everything that update() uses exists. m_shutdown is checked once
  // per pass.
  m_streamUpdater = std::thread{[this]()
    {
      const core::ThreadSignalStack signalStack;
      while(!m_shutdown)
      {
        update();
        std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::milliseconds{1});
      }
    }};
  setThreadDescription(m_streamUpdater, UpdaterThreadName);
}

Device::~Device()
{
  // reset() clears the streams and callbacks under the lock first, and the join then waits for any
  // update() already running.
  reset();
  m_shutdown = true;
  m_streamUpdater.join();
  m_underwaterFilter.reset();
  {
    const std::lock_guard lock{m_mutex};
    m_streams.clear();
  }
  // The pooled sources go with the context (a voice still holding one keeps the pool, as it keeps its source).
  m_sourcePool.reset();
  // The context is detached before it is destroyed, and the device is closed last, after
  // everything made on it has gone.
  alcMakeContextCurrent(nullptr);
  alcDestroyContext(m_context);
  alcCloseDevice(m_device);
}

void Device::registerVoice(const gsl_lite::not_null<std::shared_ptr<Voice>>& voice)
{
  // The voice gets no source here. The next updateVoices places it by distance and may give it
  // one.
  m_voices.emplace_back(voice);
}

void Device::updateVoices()
{
  {
    const std::lock_guard lock{m_mutex};
    // Finished streams are removed under the lock because the updater thread iterates this set.
    std::erase_if(m_streams, [](const auto& stream) { return stream->isDone(); });
  }

  std::erase_if(m_voices, [](const auto& voice) { return voice->isDone(); });

  // A voice with no position counts as distance 0, so it sorts ahead of every positioned voice.
  glm::vec3 listener{0.0f};
  alGetListener3f(AL_POSITION, &listener.x, &listener.y, &listener.z);
  const auto distance = [&listener](const Voice& voice)
  {
    const auto position = voice.getPosition();
    return position.has_value() ? glm::distance(*position, listener) : 0.0f;
  };
  // A stable insertion sort in place: the order changes little from frame to frame, and a library stable sort
  // would take a scratch buffer from the heap every frame.
  for(size_t i = 1; i < m_voices.size(); ++i)
  {
    // With distances 5, 2, 8: at i = 1 the key 2 is less than 5, so 5 moves up and 2 goes first.
    // At i = 2 the key 8 is not less than 5 and is skipped.
    const auto key = distance(*m_voices[i]);
    if(!(key < distance(*m_voices[i - 1])))
      continue;
    const auto voice = m_voices[i];
    size_t j = i;
    for(; j > 0 && key < distance(*m_voices[j - 1]); --j)
      m_voices[j] = m_voices[j - 1];
    m_voices[j] = voice;
  }

  // The voices that lose their sources give them back first, so that those that gain one find them in the pool.
  const auto sourceCounts = [](const Voice& voice, size_t& playing)
  {
    if(voice.isPaused())
      return false;
    ++playing;
    return playing <= MaxSampleSources;
  };
  size_t playing = 0;
  for(const auto& voice : m_voices)
    if(!sourceCounts(*voice, playing))
      voice->associate(nullptr);
  playing = 0;
  for(const auto& voice : m_voices)
  {
    if(!sourceCounts(*voice, playing))
      continue;
    // take is told whether the voice has a position. A voice that already holds a source keeps it.
    if(!voice->hasSource())
      voice->associate(m_sourcePool->take(voice->hasPosition()));
    // The current filter is applied to every sounding voice on every call, so setFilter takes
    // effect on the next updateVoices.
    voice->getSource()->setDirectFilter(m_filter);
  }
}

gsl_lite::not_null<std::shared_ptr<StreamVoice>> Device::createStream(
  std::unique_ptr<AbstractStreamSource>&& stream, size_t bufferSize, std::chrono::milliseconds initialPosition)
{
  // The voice is built outside the lock, and only the insertion is guarded against the updater.
  auto voice = gsl_lite::make_shared<StreamVoice>(
    std::make_unique<StreamingSourceHandle>(), std::move(stream), bufferSize, StreamBufferCount, initialPosition);
  const std::lock_guard lock{m_mutex};
  m_streams.emplace(voice);
  return voice;
}

void Device::stopStream(StreamVoice& stream)
{
  stream.setLooping(false);
  stream.stop();
}

void Device::removeStream(const gsl_lite::not_null<std::shared_ptr<StreamVoice>>& stream)
{
  // Held throughout, so that no refill runs between the stop and the removal.
  const std::lock_guard lock{m_mutex};
  stopStream(*stream);
  m_streams.erase(stream);
}

void Device::removeStream(const std::weak_ptr<StreamVoice>& stream)
{
  // A stream that has already been destroyed needs nothing done.
  if(auto locked = stream.lock())
    removeStream(gsl_lite::not_null<std::shared_ptr<StreamVoice>>{std::move(locked)});
}

size_t Device::getStreamCount() const
{
  const std::lock_guard lock{m_mutex};
  return m_streams.size();
}

void Device::addTimedCallback(TimedCallback&& callback)
{
  const std::lock_guard lock{m_mutex};
  // The start time is recorded here, and every later elapsed value is measured from it.
  m_timedCallbacks.emplace_back(std::move(callback), std::chrono::steady_clock::now());
}

void Device::update()
{
  // The whole cycle runs under the lock, so addTimedCallback, createStream and removeStream wait
  // until it ends.
  const std::lock_guard lock{m_mutex};

  // A stream that fails to refill is dropped rather than ending the program;
  // it is retried never, so a broken stream cannot flood the log.
  std::vector<gsl_lite::not_null<std::shared_ptr<StreamVoice>>> failed;
  // Failed streams are collected and erased after the loop, because erasing from the set while
  // iterating it would invalidate the loop's iterator.
  for(const auto& stream : m_streams)
  {
    try
    {
      stream->update();
    }
    catch(const std::exception& e)
    {
      BOOST_LOG_TRIVIAL(error) << "Stream refill failed, dropping the stream: " << e.what();
      failed.emplace_back(stream);
    }
  }
  for(const auto& stream : failed)
  {
    stopStream(*stream);
    m_streams.erase(stream);
  }

  // One reading of the clock for the whole cycle: fades that run side by side (a track fading out under the next one
  // fading in) stay in step even when the thread is held up between two of them on a busy machine.
  const auto now = std::chrono::steady_clock::now();
  // All callbacks are moved out. Those that return true are put back with their original start, so
  // their elapsed time keeps growing from registration.
  auto callbacks = std::exchange(m_timedCallbacks, {});
  for(auto& [callback, start] : callbacks)
  {
    const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(now - start);
    bool keep = false;
    try
    {
      // A callback that returns false or throws is not put back.
      keep = callback(elapsed);
    }
    catch(const std::exception& e)
    {
      BOOST_LOG_TRIVIAL(error) << "Timed callback failed, dropping it: " << e.what();
    }
    if(keep)
      m_timedCallbacks.emplace_back(std::move(callback), start);
  }
}

void Device::setListenerTransform(const glm::vec3& position, const glm::vec3& front, const glm::vec3& up)
{
  alListener3f(AL_POSITION, position.x, position.y, position.z);
  // OpenAL takes the orientation as the "at" vector followed by the "up" vector, six floats in
  // all.
  const std::array<ALfloat, 6> orientation{front.x, front.y, front.z, up.x, up.y, up.z};
  alListenerfv(AL_ORIENTATION, orientation.data());
}

void Device::setListenerGain(float gain)
{
  gsl_Expects(gain >= 0);
  alListenerf(AL_GAIN, gain);
}

void Device::setFilter(const std::shared_ptr<FilterHandle>& filter)
{
  // This takes effect on sources at the next updateVoices.
  m_filter = filter;
}

void Device::reset()
{
  const std::lock_guard lock{m_mutex};
  // The filter is detached from every voice's source before the voices are forgotten, so no source
  // keeps using it.
  m_timedCallbacks.clear();
  for(const auto& stream : m_streams)
    stopStream(*stream);
  m_streams.clear();
  m_filter.reset();
  for(const auto& voice : m_voices)
    if(auto* source = voice->getSource(); source != nullptr)
      source->setDirectFilter(nullptr);
  m_voices.clear();
}

// The starting gain is read now, so the fade begins from the gain at construction, not at the
// first update. Only a weak reference to the voice is kept.
FadeVolumeCallback::FadeVolumeCallback(float to, std::chrono::nanoseconds duration,
  const gsl_lite::not_null<std::shared_ptr<Voice>>& voice, std::function<void()> onDone)
    : m_from{voice->getLocalGain()}, m_to{to}, m_duration{duration}, m_voice{voice.get()}, m_onDone{std::move(onDone)}
{
}

bool FadeVolumeCallback::operator()(const std::chrono::nanoseconds& elapsed)
{
  // If the voice has gone, onDone still runs, so whoever waits for the fade learns that it ended.
  const auto voice = m_voice.lock();
  if(voice == nullptr)
  {
    if(m_onDone)
      m_onDone();
    return false;
  }
  // For a fade from 0.2 to 1.0 over 2 s, at 0.5 s the progress is 0.25 and the gain is 0.8 × 0.25
  // + 0.2 = 0.4.
  if(elapsed <= m_duration)
  {
    // A fade of no length is at its target at once, not at 0/0.
    const float progress =
      m_duration.count() > 0 ? static_cast<float>(elapsed.count()) / static_cast<float>(m_duration.count()) : 1.0f;
    voice->setLocalGainLogarithmic((m_to - m_from) * progress + m_from);
    return true;
  }
  // Once the duration has passed, the gain is set exactly to the target, and returning false drops
  // the callback.
  voice->setLocalGainLogarithmic(m_to);
  if(m_onDone)
    m_onDone();
  return false;
}
} // namespace audio
