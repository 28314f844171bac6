// std::bitset<N>: a scalar of N characters "0" or "1", character i being
// bit i (bit 0 first, unlike the standard library's text form), tag "bitset".
#pragma once

#include "serialization/scalars.h"
#include "serialization/serialization.h"

#include <bitset>
#include <cstddef>
#include <gsl/gsl-lite.hpp>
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
  const std::string_view tmp = detail::scalarText(ser.node);
  gsl_Assert(tmp.length() == N);
  for(std::size_t i = 0; i < N; ++i)
  {
    gsl_Assert(tmp[i] == '0' || tmp[i] == '1');
    value.set(i, tmp[i] == '1');
  }
}
} // namespace serialization
