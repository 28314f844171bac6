/*
 * Reads the placement records of a level, each field in file order, so the sequence of reads
 * defines the record layout. Every item form starts with the same head: a 16-bit type, a room,
 * 32-bit coordinates and a 16-bit angle. Each generation then reads its own tail. The first
 * generation has one shade, the second and third have two, and the fourth has one shade that fills
 * both fields, followed by a parameter. Cameras and sound sources use the same coordinate reader
 * as items. Fly-by cameras and AI objects keep raw integer triples, cinematic frames use 16-bit
 * coordinates, and the light map is a fixed block of bytes.
 */
#include "item.h"

#include "conversions.h"
#include "io/sdlreader.h"

namespace loader::file
{
namespace
{
// Type, room, position and rotation, the head of every item form.
Item readItemHead(io::SDLReader& reader)
{
  Item item;
  item.type = core::TypeId{reader.read<uint16_t>()};
  item.room = reader.read<uint16_t>();
  item.position = detail::readCoordinates32(reader);
  item.rotation = detail::toAngle(reader.read<int16_t>());
  return item;
}

// The second and third generations share one form.
Item readItemTwoShades(io::SDLReader& reader)
{
  auto item = readItemHead(reader);
  // The shades follow the head directly, and the flags come last in every form.
  item.shade1 = reader.read<int16_t>();
  item.shade2 = reader.read<int16_t>();
  item.flags = reader.read<uint16_t>();
  return item;
}
} // namespace

Item Item::readQx1(io::SDLReader& reader)
{
  auto item = readItemHead(reader);
  item.shade1 = reader.read<int16_t>();
  item.flags = reader.read<uint16_t>();
  return item;
}

Item Item::readQx2(io::SDLReader& reader)
{
  // The second and third generations have the same byte layout, so both delegate to one helper and
  // differ only by entry point.
  return readItemTwoShades(reader);
}

Item Item::readQx3(io::SDLReader& reader)
{
  return readItemTwoShades(reader);
}

Item Item::readQx4(io::SDLReader& reader)
{
  auto item = readItemHead(reader);
  // The fourth-generation form stores a single shade, so it is copied into both fields and readers
  // of shade2 get the same value.
  item.shade1 = item.shade2 = reader.read<int16_t>();
  item.parameter = reader.read<int16_t>();
  item.flags = reader.read<uint16_t>();
  return item;
}

Camera Camera::read(io::SDLReader& reader)
{
  Camera camera;
  camera.position = detail::readCoordinates32(reader);
  camera.room = reader.read<uint16_t>();
  camera.flags = reader.read<uint16_t>();
  return camera;
}

FlybyCamera FlybyCamera::read(io::SDLReader& reader)
{
  FlybyCamera camera;
  camera.position = detail::readInt32Triple(reader);
  camera.target = detail::readInt32Triple(reader);
  camera.sequence = reader.read<int8_t>();
  camera.index = reader.read<int8_t>();
  camera.fov = reader.read<uint16_t>();
  camera.roll = reader.read<uint16_t>();
  // The timer is stored as 16 bits in the file and widened into the 32-bit field.
  camera.timer = reader.read<uint16_t>();
  camera.speed = reader.read<uint16_t>();
  camera.flags = reader.read<uint16_t>();
  camera.roomId = reader.read<uint32_t>();
  return camera;
}

SoundSource SoundSource::read(io::SDLReader& reader)
{
  SoundSource source;
  source.position = detail::readCoordinates32(reader);
  source.soundEffectId = reader.read<uint16_t>();
  source.flags = reader.read<uint16_t>();
  return source;
}

AIObject AIObject::read(io::SDLReader& reader)
{
  AIObject object;
  object.type = reader.read<uint16_t>();
  object.room = reader.read<uint16_t>();
  object.position = detail::readInt32Triple(reader);
  object.parameter = reader.read<uint16_t>();
  object.flags = reader.read<uint16_t>();
  object.angle = reader.read<int32_t>();
  return object;
}

CinematicFrame CinematicFrame::read(io::SDLReader& reader)
{
  CinematicFrame frame;
  // Unlike items and cameras, frame coordinates are 16-bit values.
  frame.lookAt = detail::readCoordinates16(reader);
  frame.position = detail::readCoordinates16(reader);
  frame.fov = detail::toAngle(reader.read<int16_t>());
  frame.roll = detail::toAngle(reader.read<int16_t>());
  return frame;
}

std::unique_ptr<LightMap> LightMap::read(io::SDLReader& reader)
{
  auto lightMap = std::make_unique<LightMap>();
  // This fails with the end-of-file error if fewer than 8192 bytes remain. The unique_ptr then
  // frees the map, and no partial map is returned.
  reader.readBytes(lightMap->data.data(), lightMap->data.size());
  return lightMap;
}
} // namespace loader::file
