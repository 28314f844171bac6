// Typed offsets and indices into the containers of level data.
//
// Level files refer to records by byte offsets (pose data) or by indices
// with counts (animation commands, transitions, face vertices). These types
// keep the element type with the number, check the conversions and reject
// additions that overflow, so a broken level file stops the load with an
// error instead of reading out of bounds.
#pragma once

#include <boost/throw_exception.hpp>
#include <concepts>
#include <cstddef>
#include <stdexcept>
#include <type_traits>

namespace core
{
namespace detail
{
template <typename T, typename U> [[nodiscard]] constexpr T checkedIndexAdd(T value, U count)
{
  T result{};
  if(__builtin_add_overflow(value, count, &result))
    BOOST_THROW_EXCEPTION(std::out_of_range{"Index addition causes overflow"});
  return result;
}
} // namespace detail

// A byte offset into a container of TElement.
template <typename TOffset, typename TElement> struct ContainerOffset
{
  static_assert(std::is_unsigned_v<TOffset>);

  TOffset offset = 0;

  constexpr ContainerOffset() noexcept = default;
  explicit constexpr ContainerOffset(TOffset offset) noexcept : offset{offset}
  {
  }

  // The element index; throws std::runtime_error when the offset does not
  // fall on an element boundary.
  template <typename TIndex = std::size_t> [[nodiscard]] constexpr TIndex index() const
  {
    if(offset % sizeof(TElement) != 0)
      BOOST_THROW_EXCEPTION(std::runtime_error{"Offset not a multiple of element size"});
    return static_cast<TIndex>(offset / sizeof(TElement));
  }

  // Advances by a count of elements (count * sizeof(TElement) bytes); throws
  // std::out_of_range "Index addition causes overflow" when the bytes or the
  // sum do not fit the offset type.
  template <std::unsigned_integral U> [[nodiscard]] constexpr ContainerOffset operator+(U count) const
  {
    TOffset bytes{};
    if(__builtin_mul_overflow(count, sizeof(TElement), &bytes))
      BOOST_THROW_EXCEPTION(std::out_of_range{"Index addition causes overflow"});
    return ContainerOffset{detail::checkedIndexAdd(offset, bytes)};
  }

  // Leaves the value unchanged when it throws.
  template <std::unsigned_integral U> constexpr ContainerOffset& operator+=(U count)
  {
    return *this = *this + count;
  }

  [[nodiscard]] friend constexpr bool operator==(const ContainerOffset&, const ContainerOffset&) noexcept = default;
};

// An element index into a container of TElement.
template <typename TIndex, typename TElement> struct ContainerIndex
{
  static_assert(std::is_unsigned_v<TIndex>);

  TIndex index = 0;

  constexpr ContainerIndex() noexcept = default;
  explicit constexpr ContainerIndex(TIndex index) noexcept : index{index}
  {
  }

  // Advances by a count of elements; throws std::out_of_range when the sum
  // does not fit the index type.
  template <std::unsigned_integral U> [[nodiscard]] constexpr ContainerIndex operator+(U count) const
  {
    return ContainerIndex{detail::checkedIndexAdd(index, count)};
  }

  template <std::unsigned_integral U> constexpr ContainerIndex& operator+=(U count)
  {
    return *this = *this + count;
  }

  // True when the index is at most the container's size: valid as the end of
  // a range.
  template <typename TContainer> [[nodiscard]] constexpr bool exclusiveIn(const TContainer& container) const noexcept
  {
    return static_cast<std::size_t>(index) <= container.size();
  }

  [[nodiscard]] friend constexpr bool operator==(const ContainerIndex&, const ContainerIndex&) noexcept = default;
};
} // namespace core
