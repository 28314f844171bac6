// std::optional: the value as its own type writes it, or the null value.
//
// The key of an empty optional is always written (holding the null value);
// loading the null value resets the optional, any other node loads the value
// in place when one is held, else creates it.
#pragma once

#include "serialization/serialization.h"

#include <optional>

namespace serialization
{
template <typename T, typename TContext> void serialize(const std::optional<T>& value, const Serializer<TContext>& ser)
{
  if(value.has_value())
    serializeValue(*value, ser);
  else
    ser.setNull();
}

template <typename T, typename TContext> void deserialize(std::optional<T>& value, const Deserializer<TContext>& ser)
{
  if(ser.isNull())
    value.reset();
  else if(value.has_value())
    deserializeValue(*value, ser);
  else
    value.emplace(createValue<T>(ser));
}
} // namespace serialization
