/*
 * Keeps each emitter and listener listed in its engine's sets while it is bound, so the engine can
 * find and unbind them when it is destroyed. Moving an emitter hands both the listing and the
 * engine's voice entries from the old address to the new one; copy assignment only switches
 * engines, stopping the voices it leaves behind.
 */
#include "emitter.h"

#include "soundengine.h"

#include <utility>

namespace audio
{
Emitter::Emitter(const gsl_lite::not_null<SoundEngine*>& engine) : m_engine{engine}
{
  m_engine->m_emitters.emplace(this);
}

Emitter::Emitter(Emitter&& rhs) noexcept : m_engine{std::exchange(rhs.m_engine, nullptr)}
{
  gsl_Expects(m_engine != nullptr);
  // The engine keys emitters by address, so the moved-from address leaves the set and this one
  // enters it.
  m_engine->m_emitters.erase(&rhs);
  m_engine->m_emitters.emplace(this);
  m_engine->moveEmitterVoices(&rhs, this);
}

Emitter& Emitter::operator=(const Emitter& rhs)
{
  gsl_Expects(m_engine != nullptr && rhs.m_engine != nullptr);
  if(this == &rhs || m_engine == rhs.m_engine)
    return *this;
  m_engine->dropEmitter(this);
  m_engine->m_emitters.erase(this);
  m_engine = rhs.m_engine;
  m_engine->m_emitters.emplace(this);
  return *this;
}

Emitter& Emitter::operator=(Emitter&& rhs) noexcept
{
  gsl_Expects(m_engine != nullptr && rhs.m_engine != nullptr);
  if(this == &rhs)
    return *this;
  // This emitter's own voices are stopped while it still belongs to its old engine.
  m_engine->dropEmitter(this);
  m_engine->m_emitters.erase(this);
  m_engine = std::exchange(rhs.m_engine, nullptr);
  m_engine->m_emitters.erase(&rhs);
  m_engine->m_emitters.emplace(this);
  m_engine->moveEmitterVoices(&rhs, this);
  return *this;
}

Emitter::~Emitter()
{
  // Moved-from emitters, and those whose engine was destroyed, hold null and have nothing to
  // leave.
  if(m_engine == nullptr)
    return;
  m_engine->dropEmitter(this);
  m_engine->m_emitters.erase(this);
}

Listener::Listener(const gsl_lite::not_null<SoundEngine*>& engine) : m_engine{nullptr}
{
  bind(engine);
}

Listener::Listener(Listener&& rhs) noexcept : m_engine{nullptr}
{
  auto* engine = rhs.m_engine;
  rhs.unbind();
  bind(engine);
}

Listener& Listener::operator=(const Listener& rhs)
{
  if(this != &rhs && m_engine != rhs.m_engine)
  {
    unbind();
    bind(rhs.m_engine);
  }
  return *this;
}

Listener& Listener::operator=(Listener&& rhs) noexcept
{
  if(this != &rhs)
  {
    // Read before rhs is unbound, as unbind nulls it; if rhs was the current listener, the engine
    // is left with none rather than with this one.
    auto* engine = rhs.m_engine;
    rhs.unbind();
    unbind();
    bind(engine);
  }
  return *this;
}

Listener::~Listener()
{
  if(m_engine == nullptr)
    return;
  m_engine->setListener(nullptr);
  m_engine->m_listeners.erase(this);
}

void Listener::bind(SoundEngine* engine)
{
  m_engine = engine;
  if(m_engine != nullptr)
    m_engine->m_listeners.emplace(this);
}

void Listener::unbind()
{
  if(m_engine == nullptr)
    return;
  if(m_engine->getListener() == this)
    m_engine->setListener(nullptr);
  m_engine->m_listeners.erase(this);
  m_engine = nullptr;
}
} // namespace audio
