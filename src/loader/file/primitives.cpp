/*
 * Reads room geometry records. Every reader except RoomVertex::readQx5 reads one fixed-size layout
 * from recordlayouts.h in a single call and fills a default record through a convert function. The
 * field order and byte size therefore come from the layout structs.
 */
#include "primitives.h"

#include "conversions.h"
#include "io/sdlreader.h"
#include "recordlayouts.h"

namespace loader::file
{
RoomVertex RoomVertex::readQx1(io::SDLReader& reader)
{
  return layout::readOne<layout::RoomVertexLight, RoomVertex>(
    reader, [](const auto& v, RoomVertex& vertex) { layout::convert(v, vertex); });
}

RoomVertex RoomVertex::readQx2(io::SDLReader& reader)
{
  // A 12-byte record whose two shades go through the checked and the truncating inversion before
  // the grey brightness is taken from shade2 / 32768.
  return layout::readOne<layout::RoomVertexShaded, RoomVertex>(reader, &layout::convertQx2);
}

RoomVertex RoomVertex::readQx3(io::SDLReader& reader)
{
  // The template argument is the divisor of each 5-bit channel: 62 here and 31 for the fourth
  // generation.
  return layout::readOne<layout::RoomVertexShaded, RoomVertex>(reader, &layout::convertColored<62>);
}

RoomVertex RoomVertex::readQx4(io::SDLReader& reader)
{
  return layout::readOne<layout::RoomVertexShaded, RoomVertex>(reader, &layout::convertColored<31>);
}

RoomVertex RoomVertex::readQx5(io::SDLReader& reader)
{
  // Each vertex is 28 bytes: six floats for position and normal, each rounded to an integer, then
  // four colour bytes.
  float values[6];
  reader.readValues(values, 6);
  uint8_t c[4];
  reader.readBytes(c, 4);
  RoomVertex vertex;
  vertex.position = {core::Length{detail::roundToInt32(values[0])}, core::Length{detail::roundToInt32(values[1])},
    core::Length{detail::roundToInt32(values[2])}};
  vertex.normal = {detail::roundToInt32(values[3]), detail::roundToInt32(values[4]), detail::roundToInt32(values[5])};
  // The colour bytes come as b, g, r, a and are placed in r, g, b, a order with their byte values
  // kept.
  vertex.color = {c[2], c[1], c[0], c[3]};
  return vertex;
}

QuadFace QuadFace::read(io::SDLReader& reader, bool longForm)
{
  const auto convert = [](const auto& f, QuadFace& face)
  {
    layout::convert(f, face);
  };
  // The long record is 12 bytes and the short one 10; attributes stay 0 in the short form.
  if(longForm)
    return layout::readOne<layout::LongFace<4>, QuadFace>(reader, convert);
  return layout::readOne<layout::Face<4>, QuadFace>(reader, convert);
}

Triangle Triangle::read(io::SDLReader& reader, bool longForm)
{
  const auto convert = [](const auto& f, Triangle& face)
  {
    layout::convert(f, face);
  };
  if(longForm)
    return layout::readOne<layout::LongFace<3>, Triangle>(reader, convert);
  return layout::readOne<layout::Face<3>, Triangle>(reader, convert);
}

SpriteInstance SpriteInstance::read(io::SDLReader& reader)
{
  return layout::readOne<layout::SpriteInstance, SpriteInstance>(
    reader, [](const auto& s, SpriteInstance& sprite) { layout::convert(s, sprite); });
}

Portal Portal::read(io::SDLReader& reader, const core::GenericVec<core::Length>& roomPosition)
{
  return layout::readOne<layout::Portal, Portal>(
    reader, [&roomPosition](const auto& p, Portal& portal) { layout::convert(p, roomPosition, portal); });
}
} // namespace loader::file
