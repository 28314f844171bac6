/*
 * Keeps a driver's table of bindless texture handles from overflowing, where capacityOf knows that
 * table's size. Each slot of m_batches counts the deletions from one stretch between submissions,
 * with slot 0 the current one. framePresented and forced finishes shift the slots, and a slot's
 * deletions stop counting once SubmissionsBeforeReuse submissions have finished after it.
 * beforeHandleMade must run before every new handle. It throws when live handles alone fill the
 * table, and otherwise calls m_finishWork until live plus unreclaimed handles fit.
 */
#include "handletable.h"

#include "core/logging.h"
#include "core/quoted.h"

#include <algorithm>
#include <boost/throw_exception.hpp>
#include <gsl/gsl-lite.hpp>
#include <numeric>
#include <stdexcept>
#include <utility>

namespace gl
{
BindlessHandleTable::BindlessHandleTable(
  std::optional<std::size_t> capacity, std::string renderer, std::function<void()> finishWork)
    : m_capacity{capacity}, m_renderer{std::move(renderer)}, m_finishWork{std::move(finishWork)}
{
  gsl_Expects(m_finishWork != nullptr);
  gsl_Expects(!m_capacity.has_value() || *m_capacity > 0);
}

std::optional<std::size_t> BindlessHandleTable::capacityOf(const std::string_view renderer)
{
  // Any renderer other than zink gets no limit, which makes beforeHandleMade return at once.
  if(renderer.starts_with("zink"))
    return ZinkCapacity;
  return std::nullopt;
}

void BindlessHandleTable::handleDeleted() noexcept
{
  ++m_batches[0].deletions;
}

void BindlessHandleTable::framePresented() noexcept
{
  submitted(false);
}

void BindlessHandleTable::submitted(const bool finished) noexcept
{
  std::shift_right(m_batches.begin(), m_batches.end(), 1);
  // std::shift_right leaves the first slot moved-from, so it is reset to an empty batch.
  m_batches[0] = Batch{};
  for(std::size_t after = 1; after < m_batches.size(); ++after)
  {
    auto& batch = m_batches[after];
    if(finished)
      batch.finishedAfter = after;
    else if(after > FramesInFlight)
      batch.finishedAfter = std::max(batch.finishedAfter, after - FramesInFlight);
    if(batch.finishedAfter >= SubmissionsBeforeReuse)
      batch.deletions = 0;
  }
}

void BindlessHandleTable::beforeHandleMade(const std::size_t liveHandles)
{
  if(!m_capacity.has_value())
    return;
  if(liveHandles >= *m_capacity)
  {
    BOOST_LOG_TRIVIAL(error) << "The graphics driver's table of bindless texture handles is full: " << liveHandles
                             << " handles live";
    BOOST_THROW_EXCEPTION(
      std::runtime_error{"The graphics driver \"" + core::bounded(m_renderer) + "\" holds at most " +
                         std::to_string(*m_capacity) + " textures at once, and the game needs more of them here."});
  }
  // Each pass shifts in an empty batch and ages the older ones, so their deletions drop to 0 or
  // fall off the end and the loop ends.
  while(liveHandles + getUnreclaimed() >= *m_capacity)
  {
    m_finishWork();
    submitted(true);
  }
}

std::size_t BindlessHandleTable::getUnreclaimed() const noexcept
{
  return std::accumulate(m_batches.begin(), m_batches.end(), std::size_t{0},
    [](const std::size_t sum, const Batch& batch) { return sum + batch.deletions; });
}
} // namespace gl
