// Fixed camera points of the level.
#pragma once

#include "core/units.h"
#include "core/vec.h"
#include "serialization/scalars.h"
#include "serialization/serialization.h"

#include <cstdint>

namespace loader::file
{
struct Camera;
}

namespace engine::world
{
// A camera point that trigger commands switch the game camera to by index;
// underwater currents read the room word as a strength and the flags word as
// a box index. Only the flags change during a run, and only they are saved.
struct CameraSink
{
  core::GenericVec<core::Length> position;
  // index of the room that holds the point
  uint16_t room = 0;
  // bit 0: used by a one-shot camera command; the other bits as in the level
  uint16_t flags = 0;

  CameraSink() = default;
  explicit CameraSink(const loader::file::Camera& record);

  template <typename TContext> void serialize(const serialization::Serializer<TContext>& ser) const
  {
    ser("flags", flags);
  }

  template <typename TContext> void deserialize(const serialization::Deserializer<TContext>& ser)
  {
    ser("flags", flags);
  }
};
} // namespace engine::world
