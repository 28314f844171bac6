// std::unordered_map: written like std::map (a sequence of two-member maps
// {key, value}, tag "map"), in the container's iteration order. Loading
// clears the container; of two entries with the same key the first one wins.
// Damaged entries are refused as in std::map.
#pragma once

#include "serialization/exception.h"
#include "serialization/sequence.h"
#include "serialization/serialization.h"

#include <boost/throw_exception.hpp>
#include <unordered_map>
#include <utility>

namespace serialization
{
// Entries written through the member operation, so a failing key or value
// is reported under "key" or "value".
template <typename K, typename V, typename H, typename E, typename A, typename TContext>
void serialize(const std::unordered_map<K, V, H, E, A>& value, const Serializer<TContext>& ser)
{
  ser.node.set_kind(NodeKind::Seq);
  ser.tag("map");
  for(const auto& [key, mapped] : value)
    ser.newChild()("key", key, "value", mapped);
}

template <typename K, typename V, typename H, typename E, typename A, typename TContext>
void deserialize(std::unordered_map<K, V, H, E, A>& value, const Deserializer<TContext>& ser)
{
  ser.tag("map");
  detail::requireSeq(ser.node);
  value.clear();
  detail::forEachDroppableChild(ser,
    [&value](const Deserializer<TContext>& entry)
    {
      const auto& element = entry.node;
      if(!element.is_map() || element.num_children() != 2)
        BOOST_THROW_EXCEPTION(Exception{"expected a map of the two keys key and value"});
      auto mapped = createMember<V>("value", entry);
      value.try_emplace(createMember<K>("key", entry), std::move(mapped));
    });
}
} // namespace serialization
