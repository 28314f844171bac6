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

// Builds "second", then "first"; a node that is no map throws "expected a map, ...", a missing member "Node <name>
// not defined", and a member's failure has the member's key in front of its key path.
template <typename A, typename B, typename TContext>
[[nodiscard]] std::pair<A, B> create(TypeTag<std::pair<A, B>>, const Deserializer<TContext>& ser)
{
  ser.tag("pair");
  detail::requireMap(ser.node);
  auto second = createMember<B>("second", ser);
  auto first = createMember<A>("first", ser);
  return {std::move(first), std::move(second)};
}

template <typename A, typename B, typename TContext>
void deserialize(std::pair<A, B>& value, const Deserializer<TContext>& ser)
{
  value = create(TypeTag<std::pair<A, B>>{}, ser);
}
} // namespace serialization
