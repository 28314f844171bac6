// std::pair: a map with the members "first" and "second" (tag "pair").
#pragma once

#include "serialization/serialization.h"

#include <utility>

namespace serialization
{
template <typename A, typename B, typename TContext>
void serialize(const std::pair<A, B>& value, const Serializer<TContext>& ser)
{
  ser.tag("pair");
  ser("first", value.first, "second", value.second);
}

// Builds "second", then "first"; a missing member throws "Node <name> not defined".
template <typename A, typename B, typename TContext>
[[nodiscard]] std::pair<A, B> create(TypeTag<std::pair<A, B>>, const Deserializer<TContext>& ser)
{
  ser.tag("pair");
  auto second = createValue<B>(*ser.createMapMemberSerializer("second", true));
  auto first = createValue<A>(*ser.createMapMemberSerializer("first", true));
  return {std::move(first), std::move(second)};
}

template <typename A, typename B, typename TContext>
void deserialize(std::pair<A, B>& value, const Deserializer<TContext>& ser)
{
  value = create(TypeTag<std::pair<A, B>>{}, ser);
}
} // namespace serialization
