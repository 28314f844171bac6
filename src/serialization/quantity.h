// Quantities and typed ids: scalars tagged with their unit suffix ("u", "au",
// "frame", "hp", "brightness", "(u)/(frame)" ...) or with "id".
#pragma once

#include "core/id.h"
#include "qs/qs.h"
#include "serialization/scalars.h"
#include "serialization/serialization.h"

#include <string>

namespace serialization
{
namespace detail
{
// The unit's suffix, built once per unit.
template <typename Unit> [[nodiscard]] const std::string& unitSuffix()
{
  static const std::string suffix = Unit::suffix();
  return suffix;
}
} // namespace detail

template <typename Unit, typename T, typename TContext>
void serialize(const qs::quantity<Unit, T>& value, const Serializer<TContext>& ser)
{
  ser.tag(detail::unitSuffix<Unit>());
  serialize(value.get(), ser);
}

template <typename Unit, typename T, typename TContext>
void deserialize(qs::quantity<Unit, T>& value, const Deserializer<TContext>& ser)
{
  ser.tag(detail::unitSuffix<Unit>());
  T raw{};
  deserialize(raw, ser);
  value = qs::quantity<Unit, T>{raw};
}

template <typename T, typename Tag, typename Enum, typename TContext>
void serialize(const core::Id<T, Tag, Enum>& value, const Serializer<TContext>& ser)
{
  ser.tag("id");
  serialize(value.get(), ser);
}

template <typename T, typename Tag, typename Enum, typename TContext>
void deserialize(core::Id<T, Tag, Enum>& value, const Deserializer<TContext>& ser)
{
  ser.tag("id");
  T raw{};
  deserialize(raw, ser);
  value = core::Id<T, Tag, Enum>{raw};
}
} // namespace serialization
