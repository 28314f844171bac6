// Positions and rotations as maps of quantities: a core::GenericVec and a
// core::QXRotation are {x, y, z}, a core::QXRotationXY is {x, y}; every key
// is required when read.
#pragma once

#include "core/angle.h"
#include "core/vec.h"
#include "serialization/quantity.h"
#include "serialization/serialization.h"

namespace serialization
{
template <typename T, typename TContext>
void serialize(const core::GenericVec<T>& value, const Serializer<TContext>& ser)
{
  ser("x", value.x, "y", value.y, "z", value.z);
}

template <typename T, typename TContext> void deserialize(core::GenericVec<T>& value, const Deserializer<TContext>& ser)
{
  ser("x", value.x, "y", value.y, "z", value.z);
}

template <typename TContext> void serialize(const core::QXRotation& value, const Serializer<TContext>& ser)
{
  ser("x", value.x, "y", value.y, "z", value.z);
}

template <typename TContext> void deserialize(core::QXRotation& value, const Deserializer<TContext>& ser)
{
  ser("x", value.x, "y", value.y, "z", value.z);
}

template <typename TContext> void serialize(const core::QXRotationXY& value, const Serializer<TContext>& ser)
{
  ser("x", value.x, "y", value.y);
}

template <typename TContext> void deserialize(core::QXRotationXY& value, const Deserializer<TContext>& ser)
{
  ser("x", value.x, "y", value.y);
}
} // namespace serialization
