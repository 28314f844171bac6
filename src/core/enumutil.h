// Name tables of named enums: value to name, name to value, and the list of all named values.
//
// A named enum is written once, as a list macro of rows Row(Name, value, ...), and everything else is derived from it:
//
//   #define QE_FRUITS(Row) Row(Apple, 0) Row(Pear, 2)
//   enum class Fruit : std::int32_t { QE_FRUITS(QE_ENUM_ENUMERATOR) };
//   inline constexpr core::EnumEntry<Fruit> fruitNames[] = {QE_FRUITS(QE_ENUM_ENTRY)};
//   template<> struct EnumUtil<Fruit> : core::EnumNameTable<fruitNames, "Fruit"> {};
//
// so enumerators, names and the list of all values cannot drift apart. Each namespace that holds named enums declares
// its own `template<typename E> struct EnumUtil;` and specialises it per enum as above. Rows must be in ascending,
// non-negative value order; values between rows have no name. Columns after the value are free for the owner of the
// list (display texts and the like) and are ignored here.
#pragma once

#include <array>
#include <boost/throw_exception.hpp>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

// One enumerator "Name = value," of a list row.
#define QE_ENUM_ENUMERATOR(name, value, ...) name = (value),
// One core::EnumEntry "{value, "Name"}," of a list row.
#define QE_ENUM_ENTRY(name, value, ...) {(value), #name},

namespace core
{
// One named value of an enum. The name views a string literal, so name.data() is NUL-terminated and static.
template <typename E> struct EnumEntry
{
  static_assert(std::is_enum_v<E>);
  using Enum = E;

  // Takes the raw value so that list rows need not repeat the enum's type; a value that does not fit the underlying
  // type is a narrowing error at compile time.
  constexpr EnumEntry(std::underlying_type_t<E> rawValue, const char* valueName)
      : value{static_cast<E>(rawValue)}, name{valueName}
  {
  }

  E value;
  std::string_view name;
};

// The enum's bare name as a template argument, used only in the message of fromString.
template <std::size_t N> struct EnumNameLiteral
{
  // Implicit, so that a string literal can be the template argument.
  constexpr EnumNameLiteral(const char (&literal)[N])
  {
    for(std::size_t i = 0; i < N; ++i)
      text[i] = literal[i];
  }

  [[nodiscard]] constexpr std::string_view view() const
  {
    return {text, N - 1};
  }

  char text[N]{};
};

namespace detail
{
inline constexpr std::uint16_t NoEntry = std::numeric_limits<std::uint16_t>::max();
// Lookups index an array of (highest value + 1) positions; enums with larger values would need another lookup.
inline constexpr std::size_t MaxIndexedValue = 4095;

template <const auto& Entries> consteval bool isValidList()
{
  using Underlying = std::underlying_type_t<typename std::remove_cvref_t<decltype(Entries[0])>::Enum>;
  if(std::size(Entries) >= NoEntry)
    return false;
  for(std::size_t i = 0; i < std::size(Entries); ++i)
  {
    const auto raw = static_cast<Underlying>(Entries[i].value);
    if constexpr(std::is_signed_v<Underlying>)
    {
      if(raw < 0)
        return false;
    }
    if(static_cast<std::size_t>(raw) > MaxIndexedValue || Entries[i].name.empty())
      return false;
    if(i > 0 && !(static_cast<Underlying>(Entries[i - 1].value) < raw))
      return false;
  }
  return true;
}

// For every raw value from 0 to the highest one, the position of its entry in the list, or NoEntry.
template <const auto& Entries>
inline constexpr auto entryPositions = []
{
  using Underlying = std::underlying_type_t<typename std::remove_cvref_t<decltype(Entries[0])>::Enum>;
  constexpr auto top = static_cast<std::size_t>(static_cast<Underlying>(Entries[std::size(Entries) - 1].value));
  std::array<std::uint16_t, top + 1> positions{};
  positions.fill(NoEntry);
  for(std::size_t i = 0; i < std::size(Entries); ++i)
    positions[static_cast<std::size_t>(static_cast<Underlying>(Entries[i].value))] = static_cast<std::uint16_t>(i);
  return positions;
}();
} // namespace detail

// The position of value's entry in Entries, or nullopt for a value without a name. Constant time, no allocation;
// lets the owner of a list reach the extra columns of a value's row.
template <const auto& Entries, typename E>
[[nodiscard]] constexpr std::optional<std::size_t> findEnumEntry(E value) noexcept
{
  static_assert(std::is_same_v<E, typename std::remove_cvref_t<decltype(Entries[0])>::Enum>);
  static_assert(detail::isValidList<Entries>(), "enum list rows must be non-empty, ascending and non-negative");
  using Underlying = std::underlying_type_t<E>;

  const auto raw = static_cast<Underlying>(value);
  if constexpr(std::is_signed_v<Underlying>)
  {
    if(raw < 0)
      return std::nullopt;
  }
  const auto& positions = detail::entryPositions<Entries>;
  const auto index = static_cast<std::size_t>(raw);
  if(index >= positions.size() || positions[index] == detail::NoEntry)
    return std::nullopt;
  return positions[index];
}

// The three operations of a named enum's EnumUtil specialisation. All static; there is no instance.
template <const auto& Entries, EnumNameLiteral EnumName> struct EnumNameTable
{
  using Enum = typename std::remove_cvref_t<decltype(Entries[0])>::Enum;
  static_assert(detail::isValidList<Entries>(), "enum list rows must be non-empty, ascending and non-negative");

  // The value's name as a static NUL-terminated string, or nullptr for a value without a name (a gap, above the
  // highest name, or negative). Constant time; never allocates, logs or throws, so it is safe inside log statements.
  [[nodiscard]] static constexpr const char* toString(Enum value) noexcept
  {
    const auto position = findEnumEntry<Entries>(value);
    return position.has_value() ? Entries[*position].name.data() : nullptr;
  }

  // The value's name, or its number for a value without a name; for messages and log records.
  [[nodiscard]] static std::string nameOf(Enum value)
  {
    if(const char* name = toString(value))
      return name;
    return std::to_string(static_cast<std::underlying_type_t<Enum>>(value));
  }

  // The value whose name equals name exactly (case-sensitive, no trimming). Throws std::domain_error
  // "Value '<name>' invalid for enum '<EnumName>'" when there is none. Meant for reading names from files.
  [[nodiscard]] static Enum fromString(std::string_view name)
  {
    for(const auto& entry : Entries)
    {
      if(entry.name.size() == name.size() && entry.name == name)
        return entry.value;
    }

    std::string message{"Value '"};
    message.append(name).append("' invalid for enum '").append(EnumName.view()).append("'");
    BOOST_THROW_EXCEPTION(std::domain_error{message});
  }

  // Every named value with its name, ascending by value. Built on the first call (thread-safe), then the same object
  // for the rest of the process; a failed build propagates and is retried on the next call.
  [[nodiscard]] static const std::map<Enum, std::string>& all()
  {
    static const std::map<Enum, std::string> values = []
    {
      std::map<Enum, std::string> result;
      for(const auto& entry : Entries)
        result.emplace_hint(result.end(), entry.value, entry.name);
      return result;
    }();
    return values;
  }
};
} // namespace core
