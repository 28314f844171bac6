// The OpenAL device and context of one engine run, the sample voices that
// compete for its sources, its streams and the "device stream updater" thread.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <glm/vec3.hpp>
#include <gsl/gsl-lite.hpp>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

// As OpenAL declares them.
extern "C"
{
  typedef struct ALCdevice_struct ALCdevice;
  typedef struct ALCcontext_struct ALCcontext;
}

namespace audio
{
class AbstractStreamSource;
class FilterHandle;
class SourcePool;
class StreamVoice;
class Voice;

// No sound device could be opened, or the one opened cannot play (the machine has none, or none OpenAL Soft can
// reach): the game cannot start with sound. Not a fault of the program nor of the game's data. what() says which
// and ends with "Failed to create OpenAL context.".
class NoSoundDevice : public std::runtime_error
{
public:
  using std::runtime_error::runtime_error;
};

// What NoSoundDevice says of a device that OpenAL Soft opened but made no context on: "The sound device <name> cannot
// play: ...", the name quoted as core::quotedValue shows it.
[[nodiscard]] std::string describeDeviceWithoutContext(std::string_view name);

// Called on the updater thread with the time since it was added; returning
// false ends it.
using TimedCallback = std::function<bool(const std::chrono::nanoseconds&)>;

// Every operation runs on the main thread except update(), the updater
// thread's cycle. The recursive mutex guards the streams, the timed callbacks
// and every refill; a callback may call back into the device.
class Device
{
public:
  // At most this many playing sample voices hold an OpenAL source at once.
  static constexpr size_t MaxSampleSources = 31;
  // Buffers of each stream made by createStream.
  static constexpr size_t StreamBufferCount = 4;

  // Opens the default device and starts the updater thread. Throws
  // NoSoundDevice when no device or context can be had.
  Device();
  ~Device();
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  // sample voices
  // Competes for a source from the next updateVoices on; stream voices are
  // never registered.
  void registerVoice(const gsl_lite::not_null<std::shared_ptr<Voice>>& voice);
  // Drops finished streams and voices, then gives the 31 nearest playing
  // voices a source (and the current filter) and takes it from the others.
  // The sources come from a pool of 31 made with the device, and go back to it
  // when a voice lets go of its source.
  void updateVoices();
  // The registered voices, nearest first after updateVoices.
  [[nodiscard]] const std::vector<gsl_lite::not_null<std::shared_ptr<Voice>>>& getVoices() const noexcept
  {
    return m_voices;
  }

  // streams
  // A stream voice of StreamBufferCount buffers of bufferSize frames over the
  // stream, which is first seeked to initialPosition. Not playing yet.
  [[nodiscard]] gsl_lite::not_null<std::shared_ptr<StreamVoice>> createStream(
    std::unique_ptr<AbstractStreamSource>&& stream, size_t bufferSize, std::chrono::milliseconds initialPosition);
  // Looping off, stopped and no longer refilled.
  void removeStream(const gsl_lite::not_null<std::shared_ptr<StreamVoice>>& stream);
  // The same for a voice that may be gone already.
  void removeStream(const std::weak_ptr<StreamVoice>& stream);
  [[nodiscard]] size_t getStreamCount() const;

  // timed callbacks and the updater thread
  void addTimedCallback(TimedCallback&& callback);
  // One cycle of the updater thread: refill the streams, run the callbacks.
  void update();

  // listener
  // Audio-space position and orientation of the ear.
  void setListenerTransform(const glm::vec3& position, const glm::vec3& front, const glm::vec3& up);
  // Master gain, linear; must not be negative.
  void setListenerGain(float gain);

  // filters
  // Applied to every voice holding a source from the next updateVoices on;
  // null for none.
  void setFilter(const std::shared_ptr<FilterHandle>& filter);
  // The filter set last; null for none.
  [[nodiscard]] const std::shared_ptr<FilterHandle>& getFilter() const noexcept
  {
    return m_filter;
  }
  [[nodiscard]] const std::shared_ptr<FilterHandle>& getUnderwaterFilter() const noexcept
  {
    return m_underwaterFilter;
  }

  // Mixing rate of the device, in Hz.
  [[nodiscard]] int getFrequency() const noexcept
  {
    return m_frequency;
  }

  // Drops the callbacks unrun, stops and drops every stream, the filter and
  // every registered voice.
  void reset();

private:
  struct StreamOrder
  {
    bool operator()(const gsl_lite::not_null<std::shared_ptr<StreamVoice>>& a,
      const gsl_lite::not_null<std::shared_ptr<StreamVoice>>& b) const noexcept
    {
      return std::less<>{}(a.get().get(), b.get().get());
    }
  };

  void stopStream(StreamVoice& stream);

  ALCdevice* m_device = nullptr;
  ALCcontext* m_context = nullptr;
  std::shared_ptr<FilterHandle> m_underwaterFilter;
  std::shared_ptr<SourcePool> m_sourcePool;
  std::vector<gsl_lite::not_null<std::shared_ptr<Voice>>> m_voices;
  std::set<gsl_lite::not_null<std::shared_ptr<StreamVoice>>, StreamOrder> m_streams;
  std::thread m_streamUpdater;
  std::vector<std::pair<TimedCallback, std::chrono::steady_clock::time_point>> m_timedCallbacks;
  mutable std::recursive_mutex m_mutex;
  std::atomic<bool> m_shutdown{false};
  std::shared_ptr<FilterHandle> m_filter;
  int m_frequency = 0;
};

// A timed callback that fades a voice's local gain, on the logarithmic scale,
// from its current value to a target over a duration, then runs a completion.
class FadeVolumeCallback
{
public:
  // onDone may be empty.
  FadeVolumeCallback(float to, std::chrono::nanoseconds duration,
    const gsl_lite::not_null<std::shared_ptr<Voice>>& voice, std::function<void()> onDone = {});

  // True while the fade goes on; false (after running the completion) once
  // it passed its duration or the voice is gone.
  bool operator()(const std::chrono::nanoseconds& elapsed);

private:
  float m_from;
  float m_to;
  std::chrono::nanoseconds m_duration;
  std::weak_ptr<Voice> m_voice;
  std::function<void()> m_onDone;
};
} // namespace audio
