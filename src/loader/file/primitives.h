// Room geometry records: vertices, faces, room sprites and portals.
#pragma once

#include "core/units.h"
#include "core/vec.h"

#include <array>
#include <cstdint>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace loader::file
{
namespace io
{
class SDLReader;
}

// A room vertex, relative to the room origin. Light values and colours of
// every generation are converted to one form on reading.
struct RoomVertex
{
  core::GenericVec<core::Length> position;
  int16_t shade1 = 0;
  uint16_t attributes = 0;
  int16_t shade2 = 0;
  // fifth generation only
  glm::ivec3 normal{0};
  // r, g, b, a
  glm::vec4 color{0.0f};

  // shade s: colour 2 - s/4096
  [[nodiscard]] static RoomVertex readQx1(io::SDLReader& reader);
  // shades counted down from 8191; shade1 must fit 16 bits after turning
  [[nodiscard]] static RoomVertex readQx2(io::SDLReader& reader);
  // shade2 is a 15-bit colour, channels / 62
  [[nodiscard]] static RoomVertex readQx3(io::SDLReader& reader);
  // as the third generation, channels / 31
  [[nodiscard]] static RoomVertex readQx4(io::SDLReader& reader);
  // float position and normal, byte colour
  [[nodiscard]] static RoomVertex readQx5(io::SDLReader& reader);
};

// A four-cornered face; indices into the owner's vertices.
struct QuadFace
{
  std::array<uint32_t, 4> vertices{};
  uint16_t textureIndex = 0;
  // long form only
  uint16_t attributes = 0;

  // The long form carries the attributes word.
  [[nodiscard]] static QuadFace read(io::SDLReader& reader, bool longForm);

  [[nodiscard]] constexpr bool operator==(const QuadFace&) const noexcept = default;
};

// A three-cornered face; indices into the owner's vertices.
struct Triangle
{
  std::array<uint32_t, 3> vertices{};
  uint16_t textureIndex = 0;
  // long form only
  uint16_t attributes = 0;

  [[nodiscard]] static Triangle read(io::SDLReader& reader, bool longForm);

  [[nodiscard]] constexpr bool operator==(const Triangle&) const noexcept = default;
};

struct SpriteInstance
{
  // index into the room's vertices
  uint16_t vertex = 0;
  // index into the level's sprite textures
  uint16_t texture = 0;

  [[nodiscard]] static SpriteInstance read(io::SDLReader& reader);

  [[nodiscard]] constexpr bool operator==(const SpriteInstance&) const noexcept = default;
};

// An opening into a neighbouring room.
struct Portal
{
  uint16_t adjoiningRoom = 0;
  glm::ivec3 normal{0};
  // corners in world coordinates
  std::array<core::GenericVec<core::Length>, 4> vertices{};

  // The file's corners are relative to the owning room's position.
  [[nodiscard]] static Portal read(io::SDLReader& reader, const core::GenericVec<core::Length>& roomPosition);
};
} // namespace loader::file
