// The path finder's containers of boxes. A search starts again whenever a creature's target box changes, and
// creatures chase a moving player from box to box, so the containers keep their storage when they are emptied:
// once they have grown to the size of the level's searches, searching allocates nothing.
#pragma once

#include "engine/world/box.h"

#include <algorithm>
#include <bit>
#include <boost/throw_exception.hpp>
#include <cstddef>
#include <cstdint>
#include <gsl/gsl-lite.hpp>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <utility>
#include <vector>

namespace engine::ai
{
using BoxPtr = gsl_lite::not_null<const world::Box*>;

// A map from boxes to values: the entries in the order they were added (what iterating visits), found through an
// open-addressing index by box address. Entries are only ever added or all removed at once.
template <typename T> class BoxTable final
{
public:
  using key_type = BoxPtr;
  using mapped_type = T;
  using value_type = std::pair<BoxPtr, T>;
  using iterator = typename std::vector<value_type>::iterator;
  using const_iterator = typename std::vector<value_type>::const_iterator;

  BoxTable() = default;
  BoxTable(std::initializer_list<value_type> entries)
  {
    for(const auto& [key, value] : entries)
      try_emplace(key, value);
  }

  [[nodiscard]] std::size_t size() const noexcept
  {
    return m_entries.size();
  }
  [[nodiscard]] bool empty() const noexcept
  {
    return m_entries.empty();
  }
  // Keeps the storage.
  void clear() noexcept
  {
    m_entries.clear();
    std::fill(m_index.begin(), m_index.end(), Free);
  }

  [[nodiscard]] iterator begin() noexcept
  {
    return m_entries.begin();
  }
  [[nodiscard]] iterator end() noexcept
  {
    return m_entries.end();
  }
  [[nodiscard]] const_iterator begin() const noexcept
  {
    return m_entries.begin();
  }
  [[nodiscard]] const_iterator end() const noexcept
  {
    return m_entries.end();
  }

  [[nodiscard]] iterator find(BoxPtr key) noexcept
  {
    const auto entry = m_index.empty() ? Free : m_index[slotOf(key)];
    return entry == Free ? end() : begin() + static_cast<std::ptrdiff_t>(entry);
  }
  [[nodiscard]] const_iterator find(BoxPtr key) const noexcept
  {
    const auto entry = m_index.empty() ? Free : m_index[slotOf(key)];
    return entry == Free ? end() : begin() + static_cast<std::ptrdiff_t>(entry);
  }
  [[nodiscard]] bool contains(BoxPtr key) const noexcept
  {
    return find(key) != end();
  }
  // std::out_of_range for a box without an entry.
  [[nodiscard]] T& at(BoxPtr key)
  {
    const auto it = find(key);
    if(it == end())
      BOOST_THROW_EXCEPTION(std::out_of_range{"invalid unordered_map<K, T> key"});
    return it->second;
  }
  [[nodiscard]] const T& at(BoxPtr key) const
  {
    const auto it = find(key);
    if(it == end())
      BOOST_THROW_EXCEPTION(std::out_of_range{"invalid unordered_map<K, T> key"});
    return it->second;
  }

  // The entry of the box, added with a value-initialised value when there is none.
  T& operator[](BoxPtr key)
  {
    return try_emplace(key).first->second;
  }
  // Adds an entry of the value unless the box has one; the entry and whether it was added.
  template <typename... Args> std::pair<iterator, bool> try_emplace(BoxPtr key, Args&&... args)
  {
    if(const auto it = find(key); it != end())
      return {it, false};
    if((m_entries.size() + 1) * 2 > m_index.size())
      grow();
    m_index[slotOf(key)] = static_cast<uint32_t>(m_entries.size());
    m_entries.emplace_back(key, T(std::forward<Args>(args)...));
    return {std::prev(end()), true};
  }
  template <typename V> std::pair<iterator, bool> insert_or_assign(BoxPtr key, V&& value)
  {
    auto result = try_emplace(key, value);
    if(!result.second)
      result.first->second = std::forward<V>(value);
    return result;
  }

  // The same entries, in any order.
  [[nodiscard]] bool operator==(const BoxTable& other) const
  {
    return size() == other.size() && std::all_of(begin(), end(),
                                       [&other](const value_type& entry)
                                       {
                                         const auto it = other.find(entry.first);
                                         return it != other.end() && it->second == entry.second;
                                       });
  }

private:
  static constexpr uint32_t Free = std::numeric_limits<uint32_t>::max();

  // The index slot of the key: its own entry's, or the free one where it would go.
  [[nodiscard]] std::size_t slotOf(BoxPtr key) const noexcept
  {
    const auto mask = m_index.size() - 1;
    auto slot = static_cast<std::size_t>((reinterpret_cast<std::uintptr_t>(key.get()) >> 4u) * 0x9E3779B97F4A7C15ull >>
                                         (64 - std::countr_zero(m_index.size()))) &
                mask;
    while(m_index[slot] != Free && m_entries[m_index[slot]].first != key)
      slot = (slot + 1) & mask;
    return slot;
  }

  void grow()
  {
    m_index.assign(std::max<std::size_t>(16, m_index.size() * 2), Free);
    for(std::size_t i = 0; i < m_entries.size(); ++i)
      m_index[slotOf(m_entries[i].first)] = static_cast<uint32_t>(i);
  }

  std::vector<value_type> m_entries;
  // power-of-two size, at least twice the entries; Free or an entry's position
  std::vector<uint32_t> m_index;
};

// A first-in first-out queue of boxes on one vector: taking from the front moves a start position, and the taken
// places are reused when the vector is full or empty.
class BoxQueue final
{
public:
  using value_type = BoxPtr;
  using const_iterator = std::vector<BoxPtr>::const_iterator;

  BoxQueue() = default;
  BoxQueue(std::initializer_list<BoxPtr> boxes) : m_boxes{boxes}
  {
  }

  [[nodiscard]] bool empty() const noexcept
  {
    return m_front == m_boxes.size();
  }
  [[nodiscard]] std::size_t size() const noexcept
  {
    return m_boxes.size() - m_front;
  }
  [[nodiscard]] BoxPtr front() const
  {
    gsl_Expects(!empty());
    return m_boxes[m_front];
  }
  void pop_front()
  {
    gsl_Expects(!empty());
    if(++m_front == m_boxes.size())
      clear();
  }
  void emplace_back(BoxPtr box)
  {
    if(m_front > 0 && m_boxes.size() == m_boxes.capacity())
    {
      m_boxes.erase(m_boxes.begin(), m_boxes.begin() + static_cast<std::ptrdiff_t>(m_front));
      m_front = 0;
    }
    m_boxes.emplace_back(box);
  }
  // Keeps the storage.
  void clear() noexcept
  {
    m_boxes.clear();
    m_front = 0;
  }
  void assign(std::size_t count, BoxPtr box)
  {
    clear();
    m_boxes.insert(m_boxes.end(), count, box);
  }

  [[nodiscard]] const_iterator begin() const noexcept
  {
    return m_boxes.begin() + static_cast<std::ptrdiff_t>(m_front);
  }
  [[nodiscard]] const_iterator end() const noexcept
  {
    return m_boxes.end();
  }

  [[nodiscard]] bool operator==(const BoxQueue& other) const
  {
    return std::equal(begin(), end(), other.begin(), other.end());
  }

private:
  std::vector<BoxPtr> m_boxes;
  std::size_t m_front = 0;
};
} // namespace engine::ai
