#include "frametimer.h"

#include <algorithm>
#include <gsl/gsl-lite.hpp>

namespace engine
{
FrameTimer::FrameTimer(ClockSource clock) : m_clock{std::move(clock)}
{
  gsl_Expects(m_clock != nullptr);
  reset();
}

void FrameTimer::reset()
{
  m_now = m_clock();
  m_deadline = m_now + Period;
  m_factor = 0;
  m_tick = true;
}

void FrameTimer::update()
{
  m_now = m_clock();
  m_tick = m_now >= m_deadline;
  if(m_tick)
    m_deadline += Period;

  // Measured from the deadline that was last passed, so right after a tick the
  // factor is how late that tick came.
  const auto sinceLastDue = static_cast<float>((m_now - (m_deadline - Period)).count());
  m_factor = std::clamp(sinceLastDue / 1'000'000'000.0f / 0.033333f, 0.0f, 1.0f);
}
} // namespace engine
