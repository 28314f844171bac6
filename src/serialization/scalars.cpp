#include "serialization/scalars.h"

#include "core/quoted.h"

#include <array>

namespace serialization::detail
{
void throwCouldNotDeserialize()
{
  BOOST_THROW_EXCEPTION(Exception{"could not deserialize value"});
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
  if(std::int64_t value = 0; parseWhole(text, value))
    return value != 0;
  if(std::uint64_t value = 0; parseWhole(text, value))
    return value != 0;
  throwCouldNotDeserialize();
}
} // namespace serialization::detail
