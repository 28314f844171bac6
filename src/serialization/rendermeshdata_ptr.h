// Shared render meshes of the world geometry, saved as their position in
// the geometry's mesh list (an unsigned scalar tagged "mesh"); a null
// pointer is the null value.
//
// The document's context (the world) must provide getWorldGeometry() with
//   getMeshes()   the mesh list in order, each entry holding its render mesh
//                 as meshData (a not-null shared pointer), and
//   getMesh(i)    entry i's render mesh; std::out_of_range past the end.
// A mesh that is not in the list fails the assertion "false" when saved.
#pragma once

#include "serialization/pointers.h"
#include "serialization/scalars.h"
#include "serialization/serialization.h"

#include <cstdint>
#include <gsl/gsl-lite.hpp>
#include <memory>
#include <type_traits>

namespace engine::world
{
class RenderMeshData;
}

namespace serialization
{
// Which shared pointers are world render meshes (tests name a stand-in).
template <typename T> inline constexpr bool IsWorldRenderMesh = std::is_same_v<T, engine::world::RenderMeshData>;

template <typename T, typename TContext>
requires IsWorldRenderMesh<T>
void serialize(const std::shared_ptr<T>& value, const Serializer<TContext>& ser)
{
  if(value == nullptr)
  {
    ser.setNull();
    return;
  }
  ser.tag("mesh");
  std::uint32_t index = 0;
  for(const auto& mesh : ser.context->getWorldGeometry().getMeshes())
  {
    if(detail::asShared(mesh.meshData).get() == value.get())
    {
      serialize(index, ser);
      return;
    }
    ++index;
  }
  gsl_Assert(false);
}

template <typename T, typename TContext>
requires IsWorldRenderMesh<T>
void deserialize(std::shared_ptr<T>& value, const Deserializer<TContext>& ser)
{
  if(ser.isNull())
  {
    value.reset();
    return;
  }
  ser.tag("mesh");
  std::uint32_t index = 0;
  deserialize(index, ser);
  const auto entry = ser.context->getWorldGeometry().getMesh(index);
  const auto& mesh = detail::asShared(entry);
  gsl_Assert(mesh != nullptr);
  value = mesh;
}
} // namespace serialization
