// std::array: a sequence of exactly its N elements (tag "array"), loaded in place.
#pragma once

#include "serialization/sequence.h"
#include "serialization/serialization.h"

#include <array>
#include <cstddef>
#include <gsl/gsl-lite.hpp>

namespace serialization
{
template <typename T, std::size_t N, typename TContext>
void serialize(const std::array<T, N>& value, const Serializer<TContext>& ser)
{
  ser.tag("array");
  detail::serializeSequence(value, ser);
}

template <typename T, std::size_t N, typename TContext>
void deserialize(std::array<T, N>& value, const Deserializer<TContext>& ser)
{
  ser.tag("array");
  gsl_Expects(ser.node.is_seq());
  gsl_Expects(ser.node.num_children() == N);
  detail::deserializeInPlace(value, ser);
}
} // namespace serialization
