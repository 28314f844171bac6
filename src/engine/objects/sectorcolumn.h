// Which sector column of the world grid a position lies in, as the floor-patching objects test it.
#pragma once

#include "core/units.h"
#include "core/vec.h"

#include <cstdint>

namespace engine::objects
{
// Column indices by truncating division of the absolute coordinates, so -1023..1023 share column 0.
struct SectorColumn
{
  int32_t x;
  int32_t z;

  [[nodiscard]] static SectorColumn of(const core::GenericVec<core::Length>& position) noexcept
  {
    return {position.x / core::SectorSize, position.z / core::SectorSize};
  }

  [[nodiscard]] friend bool operator==(const SectorColumn&, const SectorColumn&) noexcept = default;
};
} // namespace engine::objects
