// std::bitset<N>: a scalar of N characters "0" or "1", character i being
// bit i (bit 0 first, unlike the standard library's text form), tag "bitset".
// Loading another length or character is a serialization::Exception.
#pragma once

#include "core/quoted.h"
#include "serialization/scalars.h"
#include "serialization/serialization.h"

#include <bitset>
#include <cstddef>
#include <boost/throw_exception.hpp>
#include <string>
#include <string_view>

namespace serialization
{
template <std::size_t N, typename TContext> void serialize(const std::bitset<N>& value, const Serializer<TContext>& ser)
{
  ser.tag("bitset");
  char* text = ser.node.tree().allocate(N);
  for(std::size_t i = 0; i < N; ++i)
    text[i] = value.test(i) ? '1' : '0';
  ser.node.set_stored_val({text, N});
}

template <std::size_t N, typename TContext> void deserialize(std::bitset<N>& value, const Deserializer<TContext>& ser)
{
  ser.tag("bitset");
  value.reset();
  const std::string_view tmp = detail::scalarText(ser.node, [] { return std::to_string(N) + " characters 0 or 1"; });
  if(tmp.length() != N || tmp.find_first_not_of("01") != std::string_view::npos)
    BOOST_THROW_EXCEPTION(Exception{"expected " + std::to_string(N) + " characters 0 or 1, but got \""
                                    + core::bounded(tmp) + "\""});
  for(std::size_t i = 0; i < N; ++i)
    value.set(i, tmp[i] == '1');
}
} // namespace serialization
