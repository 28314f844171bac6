// The file forms of the records that come in long lists (room and mesh geometry, sectors), as plain layouts that the
// reader copies in bulk, and their conversion into the loader's records (private to loader/file).
#pragma once

#include "conversions.h"
#include "datatypes.h"
#include "io/sdlreader.h"
#include "primitives.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace loader::file::layout
{
using io::RecordLayout;

using I16 = io::LittleEndian<int16_t>;
using U16 = io::LittleEndian<uint16_t>;
using I32 = io::LittleEndian<int32_t>;

struct Short3
{
  I16 x;
  I16 y;
  I16 z;
};
static_assert(sizeof(Short3) == 6);

struct Int3
{
  I32 x;
  I32 y;
  I32 z;
};
static_assert(sizeof(Int3) == 12);

// first generation: the light value
struct RoomVertexLight
{
  Short3 position;
  I16 light;
};
static_assert(sizeof(RoomVertexLight) == 8);

// second to fourth generation
struct RoomVertexShaded
{
  Short3 position;
  I16 shade1;
  U16 attributes;
  I16 shade2;
};
static_assert(sizeof(RoomVertexShaded) == 12);

template <std::size_t Corners> struct Face
{
  U16 vertices[Corners];
  U16 textureIndex;
};
static_assert(sizeof(Face<4>) == 10 && sizeof(Face<3>) == 8);

template <std::size_t Corners> struct LongFace
{
  U16 vertices[Corners];
  U16 textureIndex;
  U16 attributes;
};
static_assert(sizeof(LongFace<4>) == 12 && sizeof(LongFace<3>) == 10);

struct SpriteInstance
{
  U16 vertex;
  U16 texture;
};
static_assert(sizeof(SpriteInstance) == 4);

struct Portal
{
  U16 adjoiningRoom;
  Short3 normal;
  Short3 vertices[4];
};
static_assert(sizeof(Portal) == 32);

struct Sector
{
  U16 floorDataIndex;
  I16 boxIndex;
  uint8_t roomIndexBelow;
  int8_t floor;
  uint8_t roomIndexAbove;
  int8_t ceiling;
};
static_assert(sizeof(Sector) == 8);

// ---------------------------------------------------------------------------
// Conversion: each sets the fields of a default-constructed record from the file's (see SDLReader::readRecords).

[[nodiscard]] inline core::GenericVec<core::Length> toLengths(const Short3& v) noexcept
{
  return {core::Length{v.x.get()}, core::Length{v.y.get()}, core::Length{v.z.get()}};
}

[[nodiscard]] inline glm::ivec3 toIvec3(const Short3& v) noexcept
{
  return {v.x.get(), v.y.get(), v.z.get()};
}

// shade s: colour 2 - s/4096
inline void convert(const RoomVertexLight& v, RoomVertex& vertex) noexcept
{
  vertex.position = toLengths(v.position);
  vertex.shade1 = vertex.shade2 = v.light.get();
  const float brightness = 2.0f - static_cast<float>(vertex.shade1) / 4096.0f;
  vertex.color = {brightness, brightness, brightness, 1.0f};
}

// The light values as stored.
inline void convertShaded(const RoomVertexShaded& v, RoomVertex& vertex) noexcept
{
  vertex.position = toLengths(v.position);
  vertex.shade1 = v.shade1.get();
  vertex.attributes = v.attributes.get();
  vertex.shade2 = v.shade2.get();
}

// shades counted down from 8191; shade1 must fit 16 bits after turning
inline void convertQx2(const RoomVertexShaded& v, RoomVertex& vertex)
{
  convertShaded(v, vertex);
  vertex.shade1 = detail::invertShadeChecked(vertex.shade1);
  vertex.shade2 = detail::invertShadeTruncated(vertex.shade2);
  const float brightness = static_cast<float>(vertex.shade2) / 32768.0f;
  vertex.color = {brightness, brightness, brightness, 1.0f};
}

// shade2 as a 15-bit colour with red in the high field
template <int Divisor> void convertColored(const RoomVertexShaded& v, RoomVertex& vertex) noexcept
{
  convertShaded(v, vertex);
  const auto bgr = detail::unpack15(static_cast<uint16_t>(vertex.shade2), static_cast<float>(Divisor));
  vertex.color = {bgr.z, bgr.y, bgr.x, 1.0f};
}

template <typename Target, std::size_t Corners> void convert(const Face<Corners>& f, Target& face) noexcept
{
  for(std::size_t i = 0; i < Corners; ++i)
    face.vertices[i] = f.vertices[i].get();
  face.textureIndex = f.textureIndex.get();
}

template <typename Target, std::size_t Corners> void convert(const LongFace<Corners>& f, Target& face) noexcept
{
  for(std::size_t i = 0; i < Corners; ++i)
    face.vertices[i] = f.vertices[i].get();
  face.textureIndex = f.textureIndex.get();
  face.attributes = f.attributes.get();
}

inline void convert(const SpriteInstance& s, file::SpriteInstance& sprite) noexcept
{
  sprite.vertex = s.vertex.get();
  sprite.texture = s.texture.get();
}

// The file's corners are relative to the owning room's position.
inline void convert(const Portal& p, const core::GenericVec<core::Length>& roomPosition, file::Portal& portal) noexcept
{
  portal.adjoiningRoom = p.adjoiningRoom.get();
  portal.normal = toIvec3(p.normal);
  for(std::size_t i = 0; i < portal.vertices.size(); ++i)
    portal.vertices[i] = toLengths(p.vertices[i]) + roomPosition;
}

// heights in quarter sectors
inline void convert(const Sector& s, file::Sector& sector) noexcept
{
  sector.floorDataIndex = s.floorDataIndex.get();
  sector.boxIndex = s.boxIndex.get();
  sector.roomIndexBelow = s.roomIndexBelow;
  sector.floorHeight = core::Length{s.floor * 256};
  sector.roomIndexAbove = s.roomIndexAbove;
  sector.ceilingHeight = core::Length{s.ceiling * 256};
}

// One record of the layout, converted by the function.
template <RecordLayout Layout, typename T, typename F> [[nodiscard]] T readOne(io::SDLReader& reader, F&& convert)
{
  T record;
  convert(reader.readRecord<Layout>(), record);
  return record;
}

// A list of records of the layout, converted by the overload of convert() for the two.
template <typename Layout, typename T> void readList(io::SDLReader& reader, std::vector<T>& list, std::size_t count)
{
  reader.readRecords<Layout>(list, count, [](const Layout& record, T& element) { convert(record, element); });
}

// Lists of faces in the short or long form.
template <std::size_t Corners, typename Target>
void readFaces(io::SDLReader& reader, std::vector<Target>& faces, std::size_t count, bool longForm)
{
  if(longForm)
    readList<LongFace<Corners>>(reader, faces, count);
  else
    readList<Face<Corners>>(reader, faces, count);
}
} // namespace loader::file::layout
