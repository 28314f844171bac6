// Enumerations with a name table, stored by name.
//
// NamedEnum<E, EnumUtil<E>> holds an E; EnumUtil<E> is the enum's name table
// (core::EnumNameTable). It is a scalar tagged with the enumeration's bare
// name holding the value's name (empty for a value without one). Loading
// another name throws serialization::Exception "expected one of the names: A,
// B, C" (every name of the table), a map or a sequence
// serialization::WrongForm "expected one of the names: A, B, C, but got a
// map":
//
//   ser("action", serialization::NamedEnum<hid::Action, hid::EnumUtil<hid::Action>>{m_action});
#pragma once

#include "core/enumutil.h"
#include "serialization/scalars.h"
#include "serialization/serialization.h"

#include <boost/throw_exception.hpp>
#include <compare>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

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
    {
      // a variant takes this as "not this alternative"
      BOOST_THROW_EXCEPTION(
        WrongForm{"expected " + takesWords() + ", but got " + std::string{detail::describeNodeKind(ser.node.kind())}});
    }
    try
    {
      m_value = TEnumUtil::fromString(ser.node.val());
    }
    catch(const std::domain_error&)
    {
      detail::throwWrongValue(takesWords());
    }
  }

private:
  // "one of the names: ..." of the enumeration's table, in value order.
  [[nodiscard]] static std::string takesWords()
  {
    std::vector<std::string_view> names;
    names.reserve(TEnumUtil::all().size());
    for(const auto& [value, name] : TEnumUtil::all())
      names.emplace_back(name);
    return detail::oneOfNamesWords(names);
  }

  E m_value{};
};
} // namespace serialization
