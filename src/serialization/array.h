// std::array: a sequence of exactly its N elements (tag "array"), loaded in place; another node or count is a
// serialization::Exception.
#pragma once

#include "serialization/sequence.h"
#include "serialization/serialization.h"

#include <array>
#include <cstddef>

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
  detail::requireSeqOfSize(ser.node, N);
  detail::deserializeInPlace(value, ser);
}
} // namespace serialization
