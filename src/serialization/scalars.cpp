/*
 * Builds the words and messages the scalar readers throw as serialization::Exception, and two text
 * tests: isNonZeroWholeNumber tells a whole number beyond a type's range from text that is no
 * number, and parseBool reads every text a bool field accepts.
 */
#include "serialization/scalars.h"

#include "core/quoted.h"

#include <array>

namespace serialization::detail
{
std::string wholeNumberWords(std::string_view min, std::string_view max)
{
  std::string words{"a whole number from "};
  words.append(min).append(" to ").append(max);
  return words;
}

std::string numberWords(std::string_view min, std::string_view max)
{
  std::string words{"a number from "};
  words.append(min).append(" to ").append(max);
  return words;
}

// An empty span leaves only "one of the names: ".
std::string oneOfNamesWords(std::span<const std::string_view> names)
{
  std::string words{"one of the names: "};
  for(std::size_t i = 0; i < names.size(); ++i)
  {
    if(i > 0)
      words += ", ";
    words += names[i];
  }
  return words;
}

void throwWrongValue(std::string_view takes)
{
  std::string message{"expected "};
  message += takes;
  BOOST_THROW_EXCEPTION(Exception{message});
}

void throwNotAScalar(std::string_view takes, NodeKind actual)
{
  std::string message{"expected "};
  message.append(takes).append(", but got ").append(describeNodeKind(actual));
  BOOST_THROW_EXCEPTION(Exception{message});
}

std::string notInRangeMessage(std::string_view value, std::string_view min, std::string_view max)
{
  auto message = core::bounded(value);
  message += " is not in the range ";
  message += min;
  message += " to ";
  message += max;
  return message;
}

bool isNonZeroWholeNumber(std::string_view text) noexcept
{
  // One leading sign is dropped first, so "+300" and "-300" are true, while "-0", "000" and a lone
  // sign are false.
  if(!text.empty() && (text.front() == '+' || text.front() == '-'))
    text.remove_prefix(1);
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos
         && text.find_first_not_of('0') != std::string_view::npos;
}

bool parseBool(std::string_view text)
{
  static constexpr std::array<std::string_view, 3> trueWords{"true", "True", "TRUE"};
  static constexpr std::array<std::string_view, 3> falseWords{"false", "False", "FALSE"};
  for(const auto word : trueWords)
  {
    if(text == word)
      return true;
  }
  for(const auto word : falseWords)
  {
    if(text == word)
      return false;
  }
  // Integers are tried after the fixed words, signed before unsigned, so "-1" is true and
  // "18446744073709551615", past the signed range, is true too.
  if(std::int64_t value = 0; parseWhole(text, value))
    return value != 0;
  if(std::uint64_t value = 0; parseWhole(text, value))
    return value != 0;
  // Any other text, empty included, throws with the on-or-off words and does not quote the text.
  throwWrongValue(OnOrOffWords);
}
} // namespace serialization::detail
