// std::unique_ptr: a map whose only member "data" holds the pointee, or the
// null value for a null pointer.
#pragma once

#include "serialization/serialization.h"

#include <memory>

namespace serialization
{
template <typename T, typename TContext>
void serialize(const std::unique_ptr<T>& value, const Serializer<TContext>& ser)
{
  if(value == nullptr)
    ser.setNull();
  else
    ser("data", *value);
}

// A non-null node replaces the pointee by a new default-built T loaded from
// "data" (required).
template <typename T, typename TContext> void deserialize(std::unique_ptr<T>& value, const Deserializer<TContext>& ser)
{
  if(ser.isNull())
  {
    value.reset();
    return;
  }
  auto loaded = std::make_unique<T>();
  ser("data", *loaded);
  value = std::move(loaded);
}
} // namespace serialization
