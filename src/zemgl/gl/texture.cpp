#include "texture.h"

#include <algorithm>

namespace gl
{
bool Texture::acquireResidency(const uint64_t handle)
{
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
std::size_t& handlesDeletedSinceFinish()
{
  static std::size_t count = 0;
  return count;
}
} // namespace

void Texture::handleDeleted() noexcept
{
  ++handlesDeletedSinceFinish();
}

void Texture::framePresented() noexcept
{
  handlesDeletedSinceFinish() = 0;
}

void Texture::beforeHandleMade()
{
  if(handlesDeletedSinceFinish() < HandleDeletionsPerFinish)
    return;
  handlesDeletedSinceFinish() = 0;
  api::finishWithWork();
}
} // namespace gl
