// Enumerations with a name table, stored by name.
//
// NamedEnum<E, EnumUtil<E>> holds an E; EnumUtil<E> is the enum's name table
// (core::EnumNameTable). It is a scalar tagged with the enumeration's bare
// name holding the value's name (empty for a value without one):
//
//   ser("action", serialization::NamedEnum<hid::Action, hid::EnumUtil<hid::Action>>{m_action});
#pragma once

#include "core/enumutil.h"
#include "serialization/scalars.h"
#include "serialization/serialization.h"

#include <boost/throw_exception.hpp>
#include <compare>
#include <stdexcept>
#include <string_view>

namespace serialization
{
namespace detail
{
template <const auto& Entries, core::EnumNameLiteral Name>
consteval std::string_view enumBareName(const core::EnumNameTable<Entries, Name>*)
{
  return Name.view();
}
} // namespace detail

template <typename E, typename TEnumUtil> class NamedEnum
{
public:
  // The tag of the enumeration's values.
  static constexpr std::string_view Name = detail::enumBareName(static_cast<const TEnumUtil*>(nullptr));

  constexpr NamedEnum() noexcept = default;
  constexpr NamedEnum(E value) noexcept // NOLINT(google-explicit-constructor)
      : m_value{value}
  {
  }

  [[nodiscard]] constexpr E get() const noexcept
  {
    return m_value;
  }
  constexpr operator E() const noexcept // NOLINT(google-explicit-constructor)
  {
    return m_value;
  }

  [[nodiscard]] friend constexpr bool operator==(const NamedEnum&, const NamedEnum&) noexcept = default;
  [[nodiscard]] friend constexpr auto operator<=>(const NamedEnum&, const NamedEnum&) noexcept = default;

  template <typename TContext> void serialize(const Serializer<TContext>& ser) const
  {
    ser.tag(Name);
    const char* name = TEnumUtil::toString(m_value);
    ser.node.set_stored_val(name != nullptr ? std::string_view{name} : std::string_view{});
  }

  template <typename TContext> void deserialize(const Deserializer<TContext>& ser)
  {
    ser.tag(Name);
    if(!ser.node.is_val())
      BOOST_THROW_EXCEPTION(WrongForm{"cannot get enum value from non-value node"});
    try
    {
      m_value = TEnumUtil::fromString(ser.node.val());
    }
    catch(const std::domain_error&)
    {
      BOOST_THROW_EXCEPTION(Exception{"invalid enum value"});
    }
  }

private:
  E m_value{};
};
} // namespace serialization
