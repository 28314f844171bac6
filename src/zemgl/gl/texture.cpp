/*
 * Keeps per-texture counts of bindless handle users and forwards the static handle-table calls to
 * one process-wide BindlessHandleTable. The table starts with no known capacity and no renderer,
 * and useHandleTableOf replaces it when a context becomes current.
 */
#include "texture.h"

#include "core/logging.h"
#include "handletable.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace gl
{
bool Texture::acquireResidency(const uint64_t handle)
{
  // A linear search suits the few handle values one texture holds. Example: acquiring h twice
  // returns true then false; releasing it twice returns false then true, and h's entry is gone.
  const auto it
    = std::find_if(m_residencyCounts.begin(), m_residencyCounts.end(), [handle](const auto& entry)
                   { return entry.first == handle; });
  if(it != m_residencyCounts.end())
  {
    ++it->second;
    return false;
  }
  m_residencyCounts.emplace_back(handle, 1);
  return true;
}

bool Texture::releaseResidency(const uint64_t handle)
{
  const auto it
    = std::find_if(m_residencyCounts.begin(), m_residencyCounts.end(), [handle](const auto& entry)
                   { return entry.first == handle; });
  if(it == m_residencyCounts.end() || --it->second != 0)
    return false;
  m_residencyCounts.erase(it);
  return true;
}

namespace
{
BindlessHandleTable& handleTable()
{
  // Built on first use; until useHandleTableOf runs it knows no capacity.
  static BindlessHandleTable table{std::nullopt, "", &api::finishWithWork};
  return table;
}
} // namespace

void Texture::useHandleTableOf(std::string renderer)
{
  const auto capacity = BindlessHandleTable::capacityOf(renderer);
  if(capacity.has_value())
    BOOST_LOG_TRIVIAL(info) << "The driver's table of bindless texture handles holds " << *capacity << " handles";
  // a new context has a table of its own
  handleTable() = BindlessHandleTable{capacity, std::move(renderer), &api::finishWithWork};
}

void Texture::handleDeleted() noexcept
{
  handleTable().handleDeleted();
}

void Texture::framePresented() noexcept
{
  handleTable().framePresented();
}

void Texture::beforeHandleMade(const std::size_t liveHandles)
{
  handleTable().beforeHandleMade(liveHandles);
}
} // namespace gl
