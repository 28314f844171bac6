// Typed 16-bit ids: object and model type ids, animation state ids.
//
// An id's kind is a tag type, so a type id never passes for an animation
// state id. An id kind may name an enumeration of its named values; such an
// id converts from and compares with that enumeration.
#pragma once

#include <compare>
#include <cstdint>
#include <functional>
#include <gsl/gsl-lite.hpp>
#include <ostream>
#include <type_traits>

namespace engine
{
enum class QX1ItemId : int32_t;
}

namespace core
{
template <typename T, typename Tag, typename Enum = void> class Id
{
  static_assert(std::is_unsigned_v<T>);

public:
  using type = T;
  using tag = Tag;
  using enum_type = Enum;

  constexpr Id() noexcept = default;
  explicit constexpr Id(T value) noexcept : m_value{value}
  {
  }

  // From a named value; values that do not fit the id type are rejected.
  template <typename E>
  requires(!std::is_void_v<Enum> && std::is_same_v<E, Enum>) constexpr Id(
    E value) // NOLINT(google-explicit-constructor)
      : m_value{gsl_lite::narrow<T>(static_cast<std::underlying_type_t<E>>(value))}
  {
  }

  [[nodiscard]] constexpr T get() const noexcept
  {
    return m_value;
  }

  // The id as the kind's enumeration.
  template <typename E = Enum>
  requires(!std::is_void_v<E>) [[nodiscard]] constexpr E getAs() const noexcept
  {
    return static_cast<E>(m_value);
  }

  [[nodiscard]] friend constexpr bool operator==(const Id&, const Id&) noexcept = default;
  [[nodiscard]] friend constexpr auto operator<=>(const Id&, const Id&) noexcept = default;

  template <typename E>
  requires(!std::is_void_v<Enum> && std::is_same_v<E, Enum>) [[nodiscard]] friend constexpr bool operator==(
    const Id& id, E value) noexcept
  {
    return static_cast<std::underlying_type_t<E>>(value) == static_cast<std::underlying_type_t<E>>(id.m_value);
  }

  friend std::ostream& operator<<(std::ostream& os, const Id& id)
  {
    return os << id.m_value;
  }

private:
  T m_value{};
};

struct TypeId_generated_tag
{
};
struct AnimStateId_generated_tag
{
};

// Object and model types; the named values are engine::QX1ItemId.
using TypeId = Id<uint16_t, TypeId_generated_tag, engine::QX1ItemId>;
// Animation states of a skeletal model.
using AnimStateId = Id<uint16_t, AnimStateId_generated_tag>;

static_assert(sizeof(TypeId) == 2 && sizeof(AnimStateId) == 2);
} // namespace core

template <typename T, typename Tag, typename Enum> struct std::hash<core::Id<T, Tag, Enum>>
{
  [[nodiscard]] std::size_t operator()(const core::Id<T, Tag, Enum>& id) const noexcept
  {
    return std::hash<T>{}(id.get());
  }
};
