#include "primitives.h"

#include "conversions.h"
#include "io/sdlreader.h"

namespace loader::file
{
namespace
{
// Position and the light values of the 12-byte vertex form.
RoomVertex readShadedVertex(io::SDLReader& reader)
{
  RoomVertex vertex;
  vertex.position = detail::readCoordinates16(reader);
  vertex.shade1 = reader.read<int16_t>();
  vertex.attributes = reader.read<uint16_t>();
  vertex.shade2 = reader.read<int16_t>();
  return vertex;
}

// shade2 as a 15-bit colour with red in the high field.
RoomVertex readColoredVertex(io::SDLReader& reader, float divisor)
{
  auto vertex = readShadedVertex(reader);
  const auto bgr = detail::unpack15(static_cast<uint16_t>(vertex.shade2), divisor);
  vertex.color = {bgr.z, bgr.y, bgr.x, 1.0f};
  return vertex;
}

template <std::size_t N> void readFaceIndices(io::SDLReader& reader, std::array<uint32_t, N>& vertices)
{
  uint16_t indices[N];
  reader.readValues(indices, N);
  std::copy(std::begin(indices), std::end(indices), vertices.begin());
}
} // namespace

RoomVertex RoomVertex::readQx1(io::SDLReader& reader)
{
  RoomVertex vertex;
  vertex.position = detail::readCoordinates16(reader);
  vertex.shade1 = vertex.shade2 = reader.read<int16_t>();
  const float brightness = 2.0f - static_cast<float>(vertex.shade1) / 4096.0f;
  vertex.color = {brightness, brightness, brightness, 1.0f};
  return vertex;
}

RoomVertex RoomVertex::readQx2(io::SDLReader& reader)
{
  auto vertex = readShadedVertex(reader);
  vertex.shade1 = detail::invertShadeChecked(vertex.shade1);
  vertex.shade2 = detail::invertShadeTruncated(vertex.shade2);
  const float brightness = static_cast<float>(vertex.shade2) / 32768.0f;
  vertex.color = {brightness, brightness, brightness, 1.0f};
  return vertex;
}

RoomVertex RoomVertex::readQx3(io::SDLReader& reader)
{
  return readColoredVertex(reader, 62.0f);
}

RoomVertex RoomVertex::readQx4(io::SDLReader& reader)
{
  return readColoredVertex(reader, 31.0f);
}

RoomVertex RoomVertex::readQx5(io::SDLReader& reader)
{
  float values[6];
  reader.readValues(values, 6);
  uint8_t c[4];
  reader.readBytes(c, 4);
  RoomVertex vertex;
  vertex.position = {core::Length{detail::roundToInt32(values[0])}, core::Length{detail::roundToInt32(values[1])},
    core::Length{detail::roundToInt32(values[2])}};
  vertex.normal = {detail::roundToInt32(values[3]), detail::roundToInt32(values[4]), detail::roundToInt32(values[5])};
  vertex.color = {c[2], c[1], c[0], c[3]};
  return vertex;
}

QuadFace QuadFace::read(io::SDLReader& reader, bool longForm)
{
  QuadFace face;
  readFaceIndices(reader, face.vertices);
  face.textureIndex = reader.read<uint16_t>();
  if(longForm)
    face.attributes = reader.read<uint16_t>();
  return face;
}

Triangle Triangle::read(io::SDLReader& reader, bool longForm)
{
  Triangle face;
  readFaceIndices(reader, face.vertices);
  face.textureIndex = reader.read<uint16_t>();
  if(longForm)
    face.attributes = reader.read<uint16_t>();
  return face;
}

SpriteInstance SpriteInstance::read(io::SDLReader& reader)
{
  SpriteInstance sprite;
  sprite.vertex = reader.read<uint16_t>();
  sprite.texture = reader.read<uint16_t>();
  return sprite;
}

Portal Portal::read(io::SDLReader& reader, const core::GenericVec<core::Length>& roomPosition)
{
  Portal portal;
  portal.adjoiningRoom = reader.read<uint16_t>();
  const auto normal = detail::readCoordinates16(reader);
  portal.normal = {normal.x.get(), normal.y.get(), normal.z.get()};
  for(auto& corner : portal.vertices)
    corner = detail::readCoordinates16(reader) + roomPosition;
  return portal;
}
} // namespace loader::file
