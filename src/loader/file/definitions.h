// Definition records of level files: static meshes, sprite sequences and
// sound-effect properties.
#pragma once

#include "core/id.h"

#include <array>
#include <cstdint>

namespace loader::file
{
namespace io
{
class SDLReader;
}

// A mesh that rooms place without animation.
struct StaticMesh
{
  // referred to by the rooms' static mesh placements
  uint32_t id = 0;
  // index into the level's mesh index list
  uint16_t mesh = 0;
  // each x1, x2, y1, y2, z1, z2 in file order
  std::array<int32_t, 6> visibilityBox{};
  std::array<int32_t, 6> collisionBox{};
  uint16_t flags = 0;

  [[nodiscard]] static StaticMesh read(io::SDLReader& reader);
};

// The sprite textures offset .. offset - length - 1 make up a sprite object.
struct SpriteSequence
{
  core::TypeId type{uint16_t{0}};
  // minus the number of sprites
  int16_t length = 0;
  // first sprite texture
  uint16_t offset = 0;

  // First generation: type ids above 190 get no sprites.
  [[nodiscard]] static SpriteSequence readQx1(io::SDLReader& reader);
  // Generations two to five.
  [[nodiscard]] static SpriteSequence readQx2(io::SDLReader& reader);
};

// How a sound effect picks and plays its samples.
struct SoundEffectProperties
{
  // first sample
  uint32_t sample = 0;
  uint16_t volume = 0;
  uint16_t range = 8;
  uint16_t chance = 0;
  int16_t pitch = 128;
  // bits 2 to 5: number of samples
  uint8_t characteristics = 0;
  uint8_t flags = 0;

  // 0 to 15 samples from sample on.
  [[nodiscard]] constexpr uint8_t getSampleCount() const noexcept
  {
    return (characteristics >> 2u) & 0x0Fu;
  }

  // Generations one and two.
  [[nodiscard]] static SoundEffectProperties readQx1(io::SDLReader& reader);
  // Generations three to five.
  [[nodiscard]] static SoundEffectProperties readQx3(io::SDLReader& reader);
};
} // namespace loader::file
