// Numbers, bools and plain enumerations as untagged YAML scalars.
//
// Text is locale-free (std::to_chars / std::from_chars): integers in decimal,
// floats in their shortest exact form (".nan", ".inf", "-.inf" for the
// special values), bools as 1 and 0. A whole number that does not fit the
// integer type being read (300 for an 8-bit unsigned field, -1 for any
// unsigned one) throws serialization::Exception "300 is not in the range 0 to
// 255", the number as written. A value of another kind throws
// serialization::Exception naming what the value takes, never quoting the
// value (it may be a secret that sits in the wrong key): "expected a whole
// number from 0 to 255", "expected a number", "expected on or off (1 or 0)",
// and for a map or a sequence where the value belongs "expected text, but got
// a map". An enumeration is its underlying integer (named enums: see
// named_enum.h).
#pragma once

#include "serialization/serialization.h"

#include <boost/throw_exception.hpp>
#include <charconv>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <typeinfo>

namespace serialization
{
namespace detail
{
template <typename T>
concept Number = (std::is_integral_v<T> && !std::is_same_v<T, bool>) || std::is_floating_point_v<T>;

// Large enough for any integer and for the shortest form of any double.
inline constexpr std::size_t NumberTextSize = 32;

// What a value takes, in the words of the messages about a value of the wrong kind.
inline constexpr std::string_view AnyNumberWords = "a number";
inline constexpr std::string_view OnOrOffWords = "on or off (1 or 0)";
inline constexpr std::string_view TextWords = "text";
// "a whole number from <min> to <max>".
[[nodiscard]] std::string wholeNumberWords(std::string_view min, std::string_view max);
// "a number from <min> to <max>".
[[nodiscard]] std::string numberWords(std::string_view min, std::string_view max);
// "one of the names: <name>, <name>, ...", every name in the order given.
[[nodiscard]] std::string oneOfNamesWords(std::span<const std::string_view> names);

// serialization::Exception "expected <takes>".
[[noreturn]] void throwWrongValue(std::string_view takes);
// serialization::Exception "expected <takes>, but got <what the node is>" (a map, a sequence, nothing).
[[noreturn]] void throwNotAScalar(std::string_view takes, NodeKind actual);

// "<value> is not in the range <min> to <max>".
[[nodiscard]] std::string notInRangeMessage(std::string_view value, std::string_view min, std::string_view max);

// Whether text is a decimal whole number with an optional sign and a digit other than 0. Such a text that an integer
// read refuses lies outside the type's range.
[[nodiscard]] bool isNonZeroWholeNumber(std::string_view text) noexcept;

// The scalar text of a loading node; a map or a sequence throws throwNotAScalar with the words of takes(), a function
// called only then.
template <typename TTakes> [[nodiscard]] std::string_view scalarText(const ConstNodeRef& node, const TTakes& takes)
{
  if(!node.is_val())
    throwNotAScalar(takes(), node.kind());
  return node.val();
}

template <Number T> [[nodiscard]] std::string_view formatNumber(T value, char (&buffer)[NumberTextSize]) noexcept
{
  if constexpr(std::is_floating_point_v<T>)
  {
    if(std::isnan(value))
      return ".nan";
    if(std::isinf(value))
      return value < 0 ? "-.inf" : ".inf";
  }
  const auto result = std::to_chars(std::begin(buffer), std::end(buffer), value);
  return {buffer, static_cast<std::size_t>(result.ptr - buffer)};
}

template <typename T> [[nodiscard]] bool parseWhole(std::string_view text, T& value) noexcept
{
  if(text.size() > 1 && text.front() == '+' && text[1] != '-')
    text.remove_prefix(1);
  const auto* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, value);
  return result.ec == std::errc{} && result.ptr == end && !text.empty();
}

// The YAML words for the special float values; false when text is none of them.
template <typename T> [[nodiscard]] bool parseSpecialFloat(std::string_view text, T& value) noexcept
{
  bool negative = false;
  if(!text.empty() && (text.front() == '-' || text.front() == '+'))
  {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if(text == ".inf" || text == ".Inf" || text == ".INF")
  {
    value = negative ? -std::numeric_limits<T>::infinity() : std::numeric_limits<T>::infinity();
    return true;
  }
  if(!negative && (text == ".nan" || text == ".NaN" || text == ".NAN"))
  {
    value = std::numeric_limits<T>::quiet_NaN();
    return true;
  }
  return false;
}

// What a number of type T takes: "a whole number from <the type's min> to <the type's max>", or "a number".
template <Number T> [[nodiscard]] std::string takesWords()
{
  if constexpr(std::is_integral_v<T>)
  {
    char minBuffer[NumberTextSize];
    char maxBuffer[NumberTextSize];
    return wholeNumberWords(
      formatNumber(std::numeric_limits<T>::min(), minBuffer), formatNumber(std::numeric_limits<T>::max(), maxBuffer));
  }
  else
  {
    return std::string{AnyNumberWords};
  }
}

// What a number of type T from min to max takes: "a whole number from <min> to <max>", or "a number from <min> to
// <max>".
template <Number T> [[nodiscard]] std::string takesWords(T min, T max)
{
  char minBuffer[NumberTextSize];
  char maxBuffer[NumberTextSize];
  if constexpr(std::is_integral_v<T>)
    return wholeNumberWords(formatNumber(min, minBuffer), formatNumber(max, maxBuffer));
  else
    return numberWords(formatNumber(min, minBuffer), formatNumber(max, maxBuffer));
}

template <std::integral T> [[noreturn]] void throwOutOfRange(std::string_view text)
{
  char minBuffer[NumberTextSize];
  char maxBuffer[NumberTextSize];
  BOOST_THROW_EXCEPTION(Exception{notInRangeMessage(text, formatNumber(std::numeric_limits<T>::min(), minBuffer),
    formatNumber(std::numeric_limits<T>::max(), maxBuffer))});
}

// A number of type T; other text throws throwWrongValue with the words of takes(), a function called only then.
template <Number T, typename TTakes> [[nodiscard]] T parseNumber(std::string_view text, const TTakes& takes)
{
  T value{};
  if constexpr(std::is_floating_point_v<T>)
  {
    if(parseSpecialFloat(text, value))
      return value;
  }
  if(parseWhole(text, value))
    return value;
  if constexpr(std::is_integral_v<T>)
  {
    if(isNonZeroWholeNumber(text))
      throwOutOfRange<T>(text);
  }
  throwWrongValue(takes());
}

template <Number T> [[nodiscard]] T parseNumber(std::string_view text)
{
  return parseNumber<T>(text, [] { return takesWords<T>(); });
}

template <Number T> [[nodiscard]] std::string_view numberText(const ConstNodeRef& node)
{
  return scalarText(node, [] { return takesWords<T>(); });
}

// "0" and "1", true/True/TRUE, false/False/FALSE, or any integer (non-zero is true).
[[nodiscard]] bool parseBool(std::string_view text);
} // namespace detail

// For a number a record has read from its member key, where the readers of the record need it in [min, max]: a
// value outside (NaN included) throws serialization::Exception "<value> is not in the range <min> to <max>" with
// key as its key path, logged like a failed member.
template <detail::Number T> void requireInRange(std::string_view key, T value, T min, T max)
{
  if(value >= min && value <= max)
    return;
  char valueBuffer[detail::NumberTextSize];
  char minBuffer[detail::NumberTextSize];
  char maxBuffer[detail::NumberTextSize];
  const auto message = detail::notInRangeMessage(detail::formatNumber(value, valueBuffer),
    detail::formatNumber(min, minBuffer), detail::formatNumber(max, maxBuffer));
  detail::logMemberFailure(key, typeid(T));
  Exception failure{message};
  failure.addEnclosingKey(key);
  BOOST_THROW_EXCEPTION(failure);
}

template <detail::Number T, typename TContext> void serialize(const T& value, const Serializer<TContext>& ser)
{
  char buffer[detail::NumberTextSize];
  ser.node.set_val(detail::formatNumber(value, buffer));
}

template <detail::Number T, typename TContext> void deserialize(T& value, const Deserializer<TContext>& ser)
{
  value = detail::parseNumber<T>(detail::numberText<T>(ser.node));
}

template <typename TContext> void serialize(const bool& value, const Serializer<TContext>& ser)
{
  ser.node.set_stored_val(value ? "1" : "0");
}

template <typename TContext> void deserialize(bool& value, const Deserializer<TContext>& ser)
{
  value = detail::parseBool(detail::scalarText(ser.node, [] { return detail::OnOrOffWords; }));
}

template <typename E, typename TContext>
requires std::is_enum_v<E>
void serialize(const E& value, const Serializer<TContext>& ser)
{
  serialize(static_cast<std::underlying_type_t<E>>(value), ser);
}

template <typename E, typename TContext>
requires std::is_enum_v<E>
void deserialize(E& value, const Deserializer<TContext>& ser)
{
  std::underlying_type_t<E> raw{};
  deserialize(raw, ser);
  value = static_cast<E>(raw);
}

// What loading does with a number that fits its field's type but lies outside an InRange's [min, max].
enum class OutsideRange
{
  Refused,
  // read as it is: the record checks it itself after loading (and may take it under conditions)
  Read,
};

// A number whose readers take only [min, max] (what an option offers, narrower than its field's type): loading refuses
// any other number, one beyond the field's type too, with serialization::Exception "<value> is not in the range <min>
// to <max>", the number as written, and other text with "expected a whole number from <min> to <max>" ("a number
// from" for a floating-point field). With OutsideRange::Read, a number the field holds is read even outside [min,
// max]; the messages of what is refused still name [min, max]. Saving writes the value.
//
//   serialization::InRange brightness{s.brightness, MinAdjustment, MaxAdjustment};
//   ser("brightness", brightness);
template <typename T> struct InRange
{
  T& value;
  std::remove_const_t<T> min;
  std::remove_const_t<T> max;
  OutsideRange outside = OutsideRange::Refused;

  template <typename TContext> void serialize(const Serializer<TContext>& ser) const
  {
    serialization::serialize(value, ser);
  }

  template <typename TContext> void deserialize(const Deserializer<TContext>& ser) const
  {
    const auto takes = [this]
    {
      return detail::takesWords(min, max);
    };
    const auto text = detail::scalarText(ser.node, takes);
    std::remove_const_t<T> loaded{};
    if constexpr(std::is_floating_point_v<T>)
      loaded = detail::parseNumber<std::remove_const_t<T>>(text, takes);
    else if(!detail::parseWhole(text, loaded))
    {
      if(!detail::isNonZeroWholeNumber(text))
        detail::throwWrongValue(takes());
      throwOutOfRange(text);
    }
    if(outside == OutsideRange::Refused && !(loaded >= min && loaded <= max))
      throwOutOfRange(text);
    value = loaded;
  }

private:
  [[noreturn]] void throwOutOfRange(std::string_view text) const
  {
    char minBuffer[detail::NumberTextSize];
    char maxBuffer[detail::NumberTextSize];
    BOOST_THROW_EXCEPTION(Exception{
      detail::notInRangeMessage(text, detail::formatNumber(min, minBuffer), detail::formatNumber(max, maxBuffer))});
  }
};
template <typename T, typename U> InRange(T&, U, U) -> InRange<T>;
template <typename T, typename U> InRange(T&, U, U, OutsideRange) -> InRange<T>;
} // namespace serialization
