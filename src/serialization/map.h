// std::map: a sequence of two-member maps {key, value} (tag "map") in
// ascending key order. Loading clears the map; of two entries with the same
// key the first one wins. A node that is no sequence, or an entry that is not
// a map of exactly those two keys, throws serialization::Exception; a load
// that drops damaged elements leaves out such an entry (see ElementDrops).
#pragma once

#include "serialization/exception.h"
#include "serialization/sequence.h"
#include "serialization/serialization.h"

#include <boost/throw_exception.hpp>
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
