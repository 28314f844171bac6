// The path finder's containers of boxes. A search starts again whenever a creature's target box changes, and
// creatures chase a moving player from box to box, so emptying a container must be cheap and keep its storage.
// The boxes are the level's box list, which never changes size during a run: a box is found by its position in
// that list, so the containers are bound to the list before anything is added to them.
#pragma once

#include "engine/world/box.h"

#include <algorithm>
#include <boost/throw_exception.hpp>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <gsl/gsl-lite.hpp>
#include <iterator>
#include <limits>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace engine::ai
{
using BoxPtr = gsl_lite::not_null<const world::Box*>;

// The position of a box in the box list a container is bound to.
class BoxIds final
{
public:
  [[nodiscard]] bool isBoundTo(const std::vector<world::Box>& boxes) const noexcept
  {
    return m_first == boxes.data() && m_count == boxes.size();
  }
  void bind(const std::vector<world::Box>& boxes) noexcept
  {
    m_first = boxes.data();
    m_count = boxes.size();
  }
  [[nodiscard]] std::size_t count() const noexcept
  {
    return m_count;
  }
  // None for a box of another list (or before binding).
  [[nodiscard]] std::optional<std::size_t> find(BoxPtr box) const noexcept
  {
    // compared as addresses: the box may belong to another list
    const auto address = reinterpret_cast<std::uintptr_t>(box.get());
    const auto first = reinterpret_cast<std::uintptr_t>(m_first);
    if(address < first || address >= first + m_count * sizeof(world::Box))
      return std::nullopt;
    return (address - first) / sizeof(world::Box);
  }
  // A box of the bound list (contract).
  [[nodiscard]] std::size_t at(BoxPtr box) const
  {
    const auto id = find(box);
    gsl_Expects(id.has_value());
    return *id;
  }

private:
  const world::Box* m_first = nullptr;
  std::size_t m_count = 0;
};

// A map from boxes to values: the entries in the order they were added (what iterating visits), and for every box
// of the list the position its entry would have. Entries are only ever added or all removed at once; the storage
// for an entry of every box is taken when binding, so adding never allocates.
template <typename T> class BoxTable final
{
public:
  using key_type = BoxPtr;
  using mapped_type = T;
  using value_type = std::pair<BoxPtr, T>;
  using iterator = typename std::vector<value_type>::iterator;
  using const_iterator = typename std::vector<value_type>::const_iterator;

  [[nodiscard]] bool isBoundTo(const std::vector<world::Box>& boxes) const noexcept
  {
    return m_ids.isBoundTo(boxes);
  }
  // Empties the table unless it is bound to the list already.
  void bind(const std::vector<world::Box>& boxes)
  {
    if(m_ids.isBoundTo(boxes))
      return;
    m_entries.clear();
    m_entries.reserve(boxes.size());
    m_ids.bind(boxes);
    m_slots.assign(boxes.size(), 0);
  }

  [[nodiscard]] std::size_t size() const noexcept
  {
    return m_entries.size();
  }
  [[nodiscard]] bool empty() const noexcept
  {
    return m_entries.empty();
  }
  void clear() noexcept
  {
    m_entries.clear();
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
    return begin() + static_cast<std::ptrdiff_t>(entryOf(key));
  }
  [[nodiscard]] const_iterator find(BoxPtr key) const noexcept
  {
    return begin() + static_cast<std::ptrdiff_t>(entryOf(key));
  }
  [[nodiscard]] bool contains(BoxPtr key) const noexcept
  {
    return entryOf(key) != m_entries.size();
  }
  // std::out_of_range for a box without an entry.
  [[nodiscard]] T& at(BoxPtr key)
  {
    const auto entry = entryOf(key);
    if(entry == m_entries.size())
      BOOST_THROW_EXCEPTION(std::out_of_range{"invalid unordered_map<K, T> key"});
    return m_entries[entry].second;
  }
  [[nodiscard]] const T& at(BoxPtr key) const
  {
    const auto entry = entryOf(key);
    if(entry == m_entries.size())
      BOOST_THROW_EXCEPTION(std::out_of_range{"invalid unordered_map<K, T> key"});
    return m_entries[entry].second;
  }

  // The entry of the box, added with a value-initialised value when there is none. The box must belong to the
  // bound list (contract), as for every way of adding.
  T& operator[](BoxPtr key)
  {
    return try_emplace(key).first->second;
  }
  // Adds an entry of the value unless the box has one; the entry and whether it was added.
  template <typename... Args> std::pair<iterator, bool> try_emplace(BoxPtr key, Args&&... args)
  {
    const auto id = m_ids.at(key);
    if(const auto entry = m_slots[id]; entry < m_entries.size() && m_entries[entry].first == key)
      return {begin() + static_cast<std::ptrdiff_t>(entry), false};
    m_slots[id] = static_cast<uint32_t>(m_entries.size());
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
  // The position of the box's entry, or size() for none. A slot of a box without an entry holds anything; it
  // counts only when the entry there is the box's.
  [[nodiscard]] std::size_t entryOf(BoxPtr key) const noexcept
  {
    const auto id = m_ids.find(key);
    if(!id.has_value())
      return m_entries.size();
    const auto entry = m_slots[*id];
    return entry < m_entries.size() && m_entries[entry].first == key ? entry : m_entries.size();
  }

  BoxIds m_ids;
  std::vector<value_type> m_entries;
  // per box of the list: where its entry is, when it has one
  std::vector<uint32_t> m_slots;
};

// A first-in first-out queue of boxes on one vector: taking from the front moves a start position, and the taken
// places are reused when the vector is full or empty; binding takes room for every box of the list once. It counts
// how often each box of the bound list is queued, so asking whether a box is queued costs no search.
class BoxQueue final
{
public:
  using value_type = BoxPtr;
  using const_iterator = std::vector<BoxPtr>::const_iterator;

  // Empties the queue unless it is bound to the list already.
  void bind(const std::vector<world::Box>& boxes)
  {
    if(m_ids.isBoundTo(boxes))
      return;
    m_boxes.clear();
    m_boxes.reserve(boxes.size());
    m_front = 0;
    m_ids.bind(boxes);
    m_queued.assign(boxes.size(), 0);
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
  [[nodiscard]] bool contains(BoxPtr box) const noexcept
  {
    const auto id = m_ids.find(box);
    return id.has_value() && m_queued[*id] != 0;
  }
  void pop_front()
  {
    gsl_Expects(!empty());
    --m_queued[m_ids.at(m_boxes[m_front])];
    if(++m_front == m_boxes.size())
    {
      m_boxes.clear();
      m_front = 0;
    }
  }
  // The box must belong to the bound list (contract).
  void emplace_back(BoxPtr box)
  {
    auto& queued = m_queued[m_ids.at(box)];
    // a box is queued again only when a shorter route to it turns up, which cannot happen more often than there
    // are boxes
    gsl_Assert(queued < std::numeric_limits<uint32_t>::max());
    if(m_front > 0 && m_boxes.size() == m_boxes.capacity())
    {
      m_boxes.erase(m_boxes.begin(), m_boxes.begin() + static_cast<std::ptrdiff_t>(m_front));
      m_front = 0;
    }
    m_boxes.emplace_back(box);
    ++queued;
  }
  // Keeps the storage.
  void clear() noexcept
  {
    for(auto it = begin(); it != end(); ++it)
      --m_queued[*m_ids.find(*it)];
    m_boxes.clear();
    m_front = 0;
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
  BoxIds m_ids;
  std::vector<BoxPtr> m_boxes;
  std::size_t m_front = 0;
  // per box of the list: how often it is in the queue
  std::vector<uint32_t> m_queued;
};
} // namespace engine::ai
