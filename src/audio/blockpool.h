// Storage of fixed-size blocks made once and reused, and the allocator that takes shared objects from it.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

namespace audio
{
// count blocks of blockSize bytes (rounded up to the default new alignment), taken and given back without the heap.
// Either thread may give a block back: an object dies where its last owner lets go. Always held by shared pointer.
class BlockPool final
{
public:
  BlockPool(std::size_t blockSize, std::size_t count);
  BlockPool(const BlockPool&) = delete;
  BlockPool& operator=(const BlockPool&) = delete;

  // A free block; null when none is free.
  [[nodiscard]] void* take() noexcept;
  // False, changing nothing, for memory that is not one of the blocks.
  bool giveBack(void* block) noexcept;

  [[nodiscard]] std::size_t getBlockSize() const noexcept
  {
    return m_blockSize;
  }
  [[nodiscard]] std::size_t getFreeCount() const;

private:
  std::size_t m_blockSize;
  std::size_t m_count;
  std::unique_ptr<std::byte[]> m_storage;
  mutable std::mutex m_mutex;
  std::vector<void*> m_free;
};

// Gives std::allocate_shared the pool's blocks for its single objects (with their control blocks), and the heap for
// anything else or once the pool is empty. Every copy holds the pool, so that it outlives what came from it.
template <typename T>
class PoolAllocator
{
public:
  using value_type = T;

  explicit PoolAllocator(std::shared_ptr<BlockPool> pool) noexcept : m_pool{std::move(pool)}
  {
  }
  template <typename U>
  PoolAllocator(const PoolAllocator<U>& other) noexcept // NOLINT(google-explicit-constructor)
      : m_pool{other.getPool()}
  {
  }

  [[nodiscard]] T* allocate(std::size_t n)
  {
    static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
    if(n == 1 && sizeof(T) <= m_pool->getBlockSize())
      if(void* block = m_pool->take())
        return static_cast<T*>(block);
    return std::allocator<T>{}.allocate(n);
  }

  void deallocate(T* p, std::size_t n) noexcept
  {
    if(!m_pool->giveBack(p))
      std::allocator<T>{}.deallocate(p, n);
  }

  [[nodiscard]] const std::shared_ptr<BlockPool>& getPool() const noexcept
  {
    return m_pool;
  }

  template <typename U>
  bool operator==(const PoolAllocator<U>& rhs) const noexcept
  {
    return m_pool == rhs.getPool();
  }

private:
  std::shared_ptr<BlockPool> m_pool;
};
} // namespace audio
