// std::map: a sequence of two-member maps {key, value} (tag "map") in
// ascending key order. Loading clears the map; of two entries with the same
// key the first one wins.
#pragma once

#include "serialization/sequence.h"
#include "serialization/serialization.h"

#include <gsl/gsl-lite.hpp>
#include <map>
#include <utility>

namespace serialization
{
template <typename K, typename V, typename C, typename A, typename TContext>
void serialize(const std::map<K, V, C, A>& value, const Serializer<TContext>& ser)
{
  ser.node.set_kind(NodeKind::Seq);
  ser.tag("map");
  for(const auto& [key, mapped] : value)
  {
    const auto element = ser.newChild();
    serializeValue(key, element["key"]);
    serializeValue(mapped, element["value"]);
  }
}

template <typename K, typename V, typename C, typename A, typename TContext>
void deserialize(std::map<K, V, C, A>& value, const Deserializer<TContext>& ser)
{
  ser.tag("map");
  value.clear();
  detail::forEachChild(ser,
    [&value](const Deserializer<TContext>& entry)
    {
      const auto& element = entry.node;
      gsl_Assert(element.is_map());
      gsl_Assert(element.num_children() == 2);
      const auto keyNode = element.find_child("key");
      const auto valueNode = element.find_child("value");
      gsl_Assert(keyNode.valid() && valueNode.valid());
      auto mapped = createValue<V>(entry.withNode(valueNode));
      value.try_emplace(createValue<K>(entry.withNode(keyNode)), std::move(mapped));
    });
}

} // namespace serialization
