// Anything that makes a positional sound, and the ear that hears it.
#pragma once

#include <glm/vec3.hpp>
#include <gsl/gsl-lite.hpp>

namespace audio
{
class SoundEngine;

// Binds itself to a sound engine for its life: the engine reads its position
// every frame for the voices started for it, and its destruction stops those
// voices. Must not outlive its engine. Main thread only.
class Emitter
{
public:
  explicit Emitter(const gsl_lite::not_null<SoundEngine*>& engine);
  // Takes over the other's binding and its voices, which follow this one from
  // now on; the other is left unbound.
  Emitter(Emitter&& rhs) noexcept;
  // Joins the other's engine; voices of this emitter in an engine it leaves
  // are stopped.
  Emitter& operator=(const Emitter& rhs);
  // As the move constructor; this emitter's own voices are stopped first.
  Emitter& operator=(Emitter&& rhs) noexcept;
  // Stops this emitter's voices.
  virtual ~Emitter();

  // Audio-space position.
  [[nodiscard]] virtual glm::vec3 getPosition() const = 0;

  // Null when unbound (moved from, or its engine was destroyed).
  [[nodiscard]] SoundEngine* getEngine() const noexcept
  {
    return m_engine;
  }

private:
  friend class SoundEngine;
  SoundEngine* m_engine;
};

// The ear: the engine asks the current listener for its transform every
// frame. Binding does not make it the current listener; destroying any bound
// listener leaves the engine without a current one.
class Listener
{
public:
  explicit Listener(const gsl_lite::not_null<SoundEngine*>& engine);
  Listener(Listener&& rhs) noexcept;
  Listener& operator=(const Listener& rhs);
  Listener& operator=(Listener&& rhs) noexcept;
  virtual ~Listener();

  // Audio space.
  [[nodiscard]] virtual glm::vec3 getPosition() const = 0;
  [[nodiscard]] virtual glm::vec3 getFrontVector() const = 0;
  [[nodiscard]] virtual glm::vec3 getUpVector() const = 0;

  // May be null.
  [[nodiscard]] SoundEngine* getEngine() const noexcept
  {
    return m_engine;
  }

private:
  friend class SoundEngine;
  void bind(SoundEngine* engine);
  void unbind();

  SoundEngine* m_engine;
};
} // namespace audio
