#include "serialization/scalars.h"

#include <array>

namespace serialization::detail
{
void throwCouldNotDeserialize()
{
  BOOST_THROW_EXCEPTION(Exception{"could not deserialize value"});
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
