// A sound being played, remembered independently of the OpenAL source that
// renders it, so that a source can be taken away and given back.
#pragma once

#include "sourceptr.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <glm/vec3.hpp>
#include <gsl/gsl-lite.hpp>
#include <memory>
#include <optional>

namespace audio
{
class BufferHandle;

// Sample voices alive at once that the sound engine, the device and the voice groups hold without growing their lists
// (more are held all the same, with the heap's help).
inline constexpr size_t ReservedVoiceCount = 256;

// The logarithmic gain scale: x becomes 1000^(max(x, 0) - 1), so 1 is full
// gain and 0 (or less) is 0.001, never silence.
[[nodiscard]] float logarithmicGain(float x) noexcept;

// Gains, pitch, looping, position and play state survive a change of source:
// associating a new source replays all of it onto the source, which therefore
// starts the sound from its beginning.
//
// Main-thread object; the audio thread only refills stream voices and steps
// fades, which is why the play state and the gains are atomic.
class Voice
{
public:
  Voice() = default;
  Voice(const Voice&) = delete;
  Voice& operator=(const Voice&) = delete;
  // Stops and deletes the source.
  virtual ~Voice();

  // play state
  void play();
  void pause();
  void rewind();
  // Ends the current play time; playing or paused stays as it was.
  void stop();
  virtual void setLooping(bool looping);
  [[nodiscard]] virtual bool isLooping() const;

  // properties
  // Clamped to 0.5 .. 2.0 by the source.
  void setPitch(float pitch);
  // As last set, before the source's clamping.
  [[nodiscard]] float getPitch() const noexcept
  {
    return m_pitch;
  }
  // In audio space; a voice without a position plays relative to the listener.
  void setPosition(const glm::vec3& position);
  [[nodiscard]] std::optional<glm::vec3> getPosition() const
  {
    return m_position;
  }
  [[nodiscard]] bool hasPosition() const
  {
    return m_position.has_value();
  }

  // gains: the source receives local x group (linear)
  void setLocalGain(float gain);
  void setLocalGainLogarithmic(float x);
  [[nodiscard]] float getLocalGain() const;
  void setGroupGain(float gain);
  void setGroupGainLogarithmic(float x);
  [[nodiscard]] float getGroupGain() const;

  // source
  // Takes the source (null: none) and replays the remembered state onto it.
  virtual void associate(SourcePtr&& source);
  [[nodiscard]] bool hasSource() const
  {
    return m_source != nullptr;
  }
  // May be null.
  [[nodiscard]] SourceHandle* getSource() const
  {
    return m_source.get();
  }

  // state queries
  [[nodiscard]] virtual std::chrono::nanoseconds getDuration() const = 0;
  // With a source: the source has stopped. Without: paused and stopped since,
  // or not paused and never started, stopped, or (not looping) started
  // longer ago than the duration.
  [[nodiscard]] bool isStopped() const;
  // Had a source once and is stopped now.
  [[nodiscard]] bool isDone() const;
  // True when paused and when never played.
  [[nodiscard]] bool isPaused() const;

private:
  enum class PlayState : uint8_t
  {
    NeverPlayed,
    Playing,
    Paused
  };

  void applyGain() const;

  std::optional<std::chrono::steady_clock::time_point> m_startedAt;
  std::atomic<float> m_groupGain{1.0f};
  std::atomic<float> m_localGain{1.0f};
  float m_pitch = 1.0f;
  std::atomic<PlayState> m_paused{PlayState::NeverPlayed};
  bool m_looping = false;
  bool m_hadSource = false;
  // stop was called since the last play: a paused voice then counts as stopped, as its source would
  bool m_stopped = false;
  std::optional<glm::vec3> m_position;
  SourcePtr m_source;
};

// A voice playing a sample buffer, which several voices may share.
class BufferVoice final : public Voice
{
public:
  explicit BufferVoice(gsl_lite::not_null<std::shared_ptr<BufferHandle>> buffer);
  ~BufferVoice() override;

  // Binds the buffer to the new source first.
  void associate(SourcePtr&& source) override;
  // Sample frames / rate, truncated.
  [[nodiscard]] std::chrono::nanoseconds getDuration() const override;

private:
  gsl_lite::not_null<std::shared_ptr<BufferHandle>> m_buffer;
};
} // namespace audio
