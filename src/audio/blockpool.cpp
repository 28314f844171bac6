/*
 * Hands out fixed-size blocks from a single array allocated at construction, keeping a free list
 * of block addresses under a mutex. PoolAllocator in the header takes blocks from it and gives
 * them back.
 */
#include "blockpool.h"

#include <functional>

namespace audio
{
namespace
{
// This rounds up to a multiple of the default new alignment. Where that alignment is 16, a size of
// 20 becomes 32 and a size of 32 stays 32.
constexpr std::size_t alignUp(std::size_t size) noexcept
{
  constexpr std::size_t Alignment = __STDCPP_DEFAULT_NEW_ALIGNMENT__;
  return (size + Alignment - 1) / Alignment * Alignment;
}
} // namespace

BlockPool::BlockPool(std::size_t blockSize, std::size_t count)
    : m_blockSize{alignUp(blockSize)}, m_count{count}, m_storage{std::make_unique<std::byte[]>(m_blockSize * count)}
{
  m_free.reserve(count);
  // taken from the front first
  for(std::size_t i = count; i > 0; --i)
    m_free.emplace_back(m_storage.get() + (i - 1) * m_blockSize);
}

void* BlockPool::take() noexcept
{
  const std::lock_guard lock{m_mutex};
  if(m_free.empty())
    return nullptr;
  void* block = m_free.back();
  m_free.pop_back();
  return block;
}

bool BlockPool::giveBack(void* block) noexcept
{
  const auto* first = m_storage.get();
  const auto* end = first + m_blockSize * m_count;
  const auto* p = static_cast<const std::byte*>(block);
  // std::less<> gives a total order even for heap pointers outside this array, which the plain <
  // operator does not guarantee.
  if(std::less<>{}(p, first) || !std::less<>{}(p, end))
    return false;
  // The range check needs no lock because the storage and m_count never change after construction.
  const std::lock_guard lock{m_mutex};
  // at most count blocks were taken, so there is room
  m_free.emplace_back(block);
  return true;
}

std::size_t BlockPool::getFreeCount() const
{
  const std::lock_guard lock{m_mutex};
  return m_free.size();
}
} // namespace audio
