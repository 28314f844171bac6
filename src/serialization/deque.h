// std::deque: a sequence of its elements, front to back (tag "deque"); loaded
// like std::vector.
#pragma once

#include "serialization/sequence.h"
#include "serialization/serialization.h"

#include <deque>

namespace serialization
{
template <typename T, typename A, typename TContext>
void serialize(const std::deque<T, A>& value, const Serializer<TContext>& ser)
{
  ser.tag("deque");
  detail::serializeSequence(value, ser);
}

template <typename T, typename A, typename TContext>
void deserialize(std::deque<T, A>& value, const Deserializer<TContext>& ser)
{
  ser.tag("deque");
  detail::requireSeq(ser.node);
  value.clear();
  detail::forEachDroppableChild(
    ser, [&value](const Deserializer<TContext>& element) { value.emplace_back(createValue<T>(element)); });
}
} // namespace serialization
