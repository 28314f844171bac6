// Placement records of level files: items, cameras, fly-by cameras, sound
// sources, AI objects, cinematic frames and the light map.
#pragma once

#include "core/id.h"
#include "core/units.h"
#include "core/vec.h"

#include <array>
#include <cstdint>
#include <glm/vec3.hpp>
#include <memory>

namespace loader::file
{
namespace io
{
class SDLReader;
}

// An object the level starts with.
struct Item
{
  core::TypeId type{uint16_t{0}};
  // index of the starting room
  uint16_t room = 0;
  core::GenericVec<core::Length> position;
  // about the vertical axis
  core::Angle rotation{0};
  int16_t shade1 = 0;
  // 0 in the first generation
  int16_t shade2 = 0;
  // fourth and fifth generation; 0 otherwise
  int16_t parameter = 0;
  // activation flags
  uint16_t flags = 0;

  [[nodiscard]] static Item readQx1(io::SDLReader& reader);
  [[nodiscard]] static Item readQx2(io::SDLReader& reader);
  [[nodiscard]] static Item readQx3(io::SDLReader& reader);
  // Also the fifth generation's form.
  [[nodiscard]] static Item readQx4(io::SDLReader& reader);
};

struct Camera
{
  core::GenericVec<core::Length> position;
  uint16_t room = 0;
  uint16_t flags = 0;

  [[nodiscard]] static Camera read(io::SDLReader& reader);
};

// Stored as read (fourth and fifth generation).
struct FlybyCamera
{
  glm::ivec3 position{0};
  glm::ivec3 target{0};
  int8_t sequence = 0;
  int8_t index = 0;
  uint16_t fov = 0;
  uint16_t roll = 0;
  uint32_t timer = 0;
  uint16_t speed = 0;
  uint16_t flags = 0;
  uint32_t roomId = 0;

  [[nodiscard]] static FlybyCamera read(io::SDLReader& reader);
};

struct SoundSource
{
  core::GenericVec<core::Length> position;
  uint16_t soundEffectId = 0;
  uint16_t flags = 0;

  [[nodiscard]] static SoundSource read(io::SDLReader& reader);
};

// Stored as read (fourth and fifth generation).
struct AIObject
{
  uint16_t type = 0;
  uint16_t room = 0;
  glm::ivec3 position{0};
  uint16_t parameter = 0;
  uint16_t flags = 0;
  int32_t angle = 0;

  [[nodiscard]] static AIObject read(io::SDLReader& reader);
};

// One frame of the level's cinematic camera path.
struct CinematicFrame
{
  core::GenericVec<core::Length> lookAt;
  core::GenericVec<core::Length> position;
  core::Angle fov{0};
  core::Angle roll{0};

  [[nodiscard]] static CinematicFrame read(io::SDLReader& reader);
};

struct LightMap
{
  static constexpr std::size_t Size = 8192;
  std::array<uint8_t, Size> data{};

  [[nodiscard]] static std::unique_ptr<LightMap> read(io::SDLReader& reader);
};
} // namespace loader::file
