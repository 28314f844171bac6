// Room records of level files: rooms, sectors, boxes, zones, room lights and
// room static meshes.
#pragma once

#include "core/units.h"
#include "core/vec.h"
#include "primitives.h"
#include "texture.h"

#include <array>
#include <cstdint>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <vector>

namespace loader::file
{
namespace io
{
class SDLReader;
}

// One cell of a room's floor grid.
struct Sector
{
  // first floor-data word; 0 = none
  uint16_t floorDataIndex = 0;
  // -1 = none
  int16_t boxIndex = -1;
  // 255 = none
  uint8_t roomIndexBelow = 255;
  core::Length floorHeight{-32512};
  // 255 = none
  uint8_t roomIndexAbove = 255;
  core::Length ceilingHeight{-32512};

  // The 8-byte form of every generation; heights are stored in quarter
  // sectors.
  [[nodiscard]] static Sector read(io::SDLReader& reader);
};

// A path-finding box.
struct Box
{
  core::Length zmin{0};
  core::Length zmax{0};
  core::Length xmin{0};
  core::Length xmax{0};
  core::Length floor{0};
  // first word in the level's overlaps (14 bits)
  uint16_t overlapIndex = 0;
  bool blocked = true;
  bool blockable = true;

  // World coordinates; the box must be at least one sector wide both ways
  // (contract check).
  [[nodiscard]] static Box readQx1(io::SDLReader& reader);
  // Second generation on: bounds in whole sectors.
  [[nodiscard]] static Box readQx2(io::SDLReader& reader);
};

// Zone numbers of the path finder, one entry per box in each list.
struct Zones
{
  std::vector<uint16_t> groundZone1;
  std::vector<uint16_t> groundZone2;
  std::vector<uint16_t> flyZone;

  // Fills the three lists in turn, each with boxCount words.
  void read(std::size_t boxCount, io::SDLReader& reader);
};

// A room light in the common form of all generations; members a generation
// does not store stay 0.
struct Light
{
  core::GenericVec<core::Length> position;
  ByteColor color;
  int16_t intensity1 = 0;
  int16_t intensity2 = 0;
  int32_t fade1 = 0;
  int32_t fade2 = 0;
  uint8_t lightType = 0;
  uint8_t extraByte = 0;
  int32_t inner = 0;
  int32_t outer = 0;
  int32_t length = 0;
  int32_t cutoff = 0;
  glm::ivec3 direction{0};
  glm::ivec3 position2{0};
  glm::ivec3 direction2{0};

  [[nodiscard]] static Light readQx1(io::SDLReader& reader);
  [[nodiscard]] static Light readQx2(io::SDLReader& reader);
  [[nodiscard]] static Light readQx3(io::SDLReader& reader);
  // Float distances must be whole numbers (narrowing error otherwise).
  [[nodiscard]] static Light readQx4(io::SDLReader& reader);
  // Colour components times 255 must be whole bytes (narrowing error);
  // separator bytes other than 0xCD are logged.
  [[nodiscard]] static Light readQx5(io::SDLReader& reader);
};

// A static mesh placed in a room.
struct RoomStaticMesh
{
  core::GenericVec<core::Length> position;
  core::Angle rotation{0};
  int16_t shade1 = 0;
  int16_t shade2 = 0;
  // the static mesh definition's id
  uint32_t meshId = 0;
  // r, g, b, a
  glm::vec4 color{0.0f};

  [[nodiscard]] static RoomStaticMesh readQx1(io::SDLReader& reader);
  [[nodiscard]] static RoomStaticMesh readQx2(io::SDLReader& reader);
  [[nodiscard]] static RoomStaticMesh readQx3(io::SDLReader& reader);
  // Also the fifth generation's form.
  [[nodiscard]] static RoomStaticMesh readQx4(io::SDLReader& reader);
};

// A layer of a fifth-generation room.
struct Layer
{
  uint16_t vertexCount = 0;
  uint16_t layerWord2 = 0;
  uint16_t layerWord3 = 0;
  uint16_t rectangleCount = 0;
  uint16_t triangleCount = 0;
  uint16_t layerWord6 = 0;
  uint16_t layerWord7 = 0;
  // x1, y1, z1, x2, y2, z2 with y and z turned to the engine's axes
  std::array<float, 6> bounds{};
  std::array<int16_t, 6> layerShorts{};

  // The 56-byte form; fillers other than 0 are logged.
  [[nodiscard]] static Layer read(io::SDLReader& reader);
};

// One room as the level file describes it, in the common form of all
// generations.
struct Room
{
  // y is 0 up to the fourth generation
  core::GenericVec<core::Length> position;
  // lowest point (largest y)
  int32_t yBottom = 0;
  int32_t yTop = 0;
  // fifth generation only
  std::vector<Layer> layers;
  std::vector<RoomVertex> vertices;
  std::vector<QuadFace> rectangles;
  std::vector<Triangle> triangles;
  std::vector<SpriteInstance> sprites;
  std::vector<Portal> portals;
  uint16_t sectorCountZ = 0;
  uint16_t sectorCountX = 0;
  // sectorCountZ x sectorCountX, in file order
  std::vector<Sector> sectors;
  int16_t ambientIntensity1 = 0;
  int16_t ambientIntensity2 = 0;
  // second generation only
  int16_t lightMode = 0;
  std::vector<Light> lights;
  std::vector<RoomStaticMesh> static_meshes;
  // the room that replaces this one when the level is flipped; -1 = none
  int16_t alternateRoom = -1;
  uint8_t alternateGroup = 0;
  // bit 0: water room
  uint16_t flags = 0;
  uint8_t waterScheme = 0;
  uint8_t reverbInfo = 0;
  // r, g, b, a
  glm::vec4 ambientColor{0.0f};
  float qx5Float1 = 0;
  float qx5Float2 = 0;
  float qx5Float3 = 0;
  float qx5Float4 = 0;
  uint32_t qx5Value1 = 0;
  uint32_t qx5Value2 = 0;
  uint32_t qx5Value3 = 0;
  uint16_t qx5Short1 = 0;
  uint16_t qx5Short2 = 0;
  uint32_t qx5Value4 = 0;
  uint32_t qx5Value5 = 0;

  [[nodiscard]] static Room readQx1(io::SDLReader& reader);
  [[nodiscard]] static Room readQx2(io::SDLReader& reader);
  [[nodiscard]] static Room readQx3(io::SDLReader& reader);
  [[nodiscard]] static Room readQx4(io::SDLReader& reader);
  // The fifth generation's self-describing container: a 208-byte header
  // whose separator and filler words are checked (a wrong one is logged),
  // the lights, then sectors, portals, static meshes, layers, faces and
  // vertices at the offsets the header gives. Face vertex indices are made
  // room-wide by adding the vertex counts of the layers before. Layers that
  // hold more faces or vertices than the header sizes the lists for are
  // rejected. The reader ends at the end of the container.
  [[nodiscard]] static Room readQx5(io::SDLReader& reader);
};
} // namespace loader::file
