/*
 * Reads room-related level records: sectors, boxes, zones, lights, static meshes, layers and whole
 * rooms, for five file generations. Generations one to four share one room frame, parsed by the
 * readRoom template, whose compile-time branches choose the vertex, light and static-mesh readers
 * and the ambient and trailing fields. The fifth generation uses a container described by a
 * header. Room::readQx5 reads that header first and sizes the face and vertex lists from its
 * counts. It then seeks to each data area by its offset from the header's end and reads lights,
 * sectors with portals, static meshes, layers, faces and vertices. Many header words are only
 * checked and logged, but counts that would outgrow the stream or the pre-sized lists throw.
 */
#include "datatypes.h"

#include "conversions.h"
#include "core/containeroffset.h"
#include "core/logging.h"
#include "io/sdlreader.h"
#include "recordlayouts.h"

#include <algorithm>
#include <boost/throw_exception.hpp>
#include <gsl/gsl-lite.hpp>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>

namespace loader::file
{
using namespace core::literals;

namespace
{
// Overlap word: index in bits 0-13, blocked bit 14, blockable bit 15.
void setOverlap(Box& box, uint16_t word) noexcept
{
  // For example, the word 0xC005 gives overlap index 5 with both blocked and blockable set.
  box.overlapIndex = word & 0x3FFFu;
  box.blocked = (word & 0x4000u) != 0;
  box.blockable = (word & 0x8000u) != 0;
}

glm::vec4 grey(float value) noexcept
{
  return {value, value, value, 1.0f};
}

// Position, rotation and the light values of the 20-byte static mesh form.
RoomStaticMesh readShadedStaticMesh(io::SDLReader& reader)
{
  RoomStaticMesh mesh;
  mesh.position = detail::readCoordinates32(reader);
  mesh.rotation = detail::toAngle(reader.read<int16_t>());
  mesh.shade1 = reader.read<int16_t>();
  mesh.shade2 = reader.read<int16_t>();
  mesh.meshId = reader.read<uint16_t>();
  return mesh;
}

// shade1 as a 15-bit colour with red in the low field.
RoomStaticMesh readColoredStaticMesh(io::SDLReader& reader, float divisor)
{
  auto mesh = readShadedStaticMesh(reader);
  // shade1 is taken as unsigned, and unpack15 reads only its low 15 bits. For example, 0x7C1F with
  // divisor 31 gives (1, 0, 1).
  mesh.color = glm::vec4{detail::unpack15(static_cast<uint16_t>(mesh.shade1), divisor), 1.0f};
  return mesh;
}

// The second and third generations' light: position, two intensity or
// colour words, two fades.
void finishFadedLight(Light& light)
{
  light.lightType = 1;
  // The halving is integer division, so a fade1 of 4096 gives inner 2048 and outer 4096, while a
  // fade1 of 5 gives inner 2.
  light.inner = light.fade1 / 2;
  light.outer = light.fade1;
}

void readPortals(io::SDLReader& reader, Room& room)
{
  // The count word comes first. Each portal is converted against the room position captured by
  // reference, so both callers set the position before calling this.
  reader.readRecords<layout::Portal>(room.portals, reader.read<uint16_t>(),
    [&position = room.position](const layout::Portal& p, Portal& portal) { layout::convert(p, position, portal); });
}

// sectorCountZ x sectorCountX of them
void readSectors(io::SDLReader& reader, Room& room)
{
  // The count is widened to size_t before multiplying, so the product of two 16-bit counts cannot
  // overflow int. Both sector counts must already be set.
  layout::readList<layout::Sector>(reader, room.sectors, std::size_t{room.sectorCountZ} * room.sectorCountX);
}

// The file record of a room is the same frame in generations one to four;
// the generation decides the sub-record forms and the ambient and trailing
// fields.
template <int Generation> Room readRoom(io::SDLReader& reader)
{
  Room room;
  // Only x and z of the position come from this record; y keeps its default.
  room.position.x = core::Length{reader.read<int32_t>()};
  room.position.z = core::Length{reader.read<int32_t>()};
  room.yBottom = reader.read<int32_t>();
  room.yTop = reader.read<int32_t>();

  // The geometry block: whatever it holds beyond the four lists is skipped.
  const auto dataWordCount = reader.read<uint32_t>();
  // The block start is taken after the word count, so the skip below measures 16-bit words from
  // the vertex count onward.
  const auto blockStart = reader.tell();
  const auto vertexCount = reader.read<uint16_t>();
  if constexpr(Generation == 1)
    layout::readList<layout::RoomVertexLight>(reader, room.vertices, vertexCount);
  else if constexpr(Generation == 2)
    reader.readRecords<layout::RoomVertexShaded>(room.vertices, vertexCount, &layout::convertQx2);
  else
    reader.readRecords<layout::RoomVertexShaded>(
      room.vertices, vertexCount, &layout::convertColored < Generation == 3 ? 62 : 31 >);
  // Rectangles, then triangles, then sprites, each preceded by its count word. The false flag
  // selects the short face form, while the fifth-generation path passes true.
  layout::readFaces<4>(reader, room.rectangles, reader.read<uint16_t>(), false);
  layout::readFaces<3>(reader, room.triangles, reader.read<uint16_t>(), false);
  layout::readList<layout::SpriteInstance>(reader, room.sprites, reader.read<uint16_t>());
  // The reader lands at the end of the block however many bytes the four lists used; for example,
  // 1000 words from offset 5000 lands at 7000.
  reader.seek(blockStart + std::size_t{2} * dataWordCount);

  readPortals(reader, room);
  // The sector counts must be read before readSectors, which sizes its list from them.
  room.sectorCountZ = reader.read<uint16_t>();
  room.sectorCountX = reader.read<uint16_t>();
  readSectors(reader, room);

  if constexpr(Generation == 1)
  {
    // The first generation has one ambient word, used for both intensities.
    room.ambientIntensity1 = room.ambientIntensity2 = reader.read<int16_t>();
  }
  else if constexpr(Generation == 2)
  {
    // A stored 8191 gives 0 and 0 gives 32764, but -1 gives 32768, which does not fit 16 bits, so
    // the checked form throws while the truncated form wraps.
    room.ambientIntensity1 = detail::invertShadeChecked(reader.read<int16_t>());
    room.ambientIntensity2 = detail::invertShadeTruncated(reader.read<int16_t>());
    room.lightMode = reader.read<int16_t>();
  }
  else
  {
    room.ambientIntensity1 = reader.read<int16_t>();
    room.ambientIntensity2 = reader.read<int16_t>();
  }

  // The light reader is picked at compile time as a pointer to a static member, so there is no
  // branch per record.
  constexpr auto readLight = Generation == 1   ? &Light::readQx1
                             : Generation == 2 ? &Light::readQx2
                             : Generation == 3 ? &Light::readQx3
                                               : &Light::readQx4;
  reader.readVector(room.lights, reader.read<uint16_t>(), readLight);
  constexpr auto readStaticMesh = Generation == 1   ? &RoomStaticMesh::readQx1
                                  : Generation == 2 ? &RoomStaticMesh::readQx2
                                  : Generation == 3 ? &RoomStaticMesh::readQx3
                                                    : &RoomStaticMesh::readQx4;
  reader.readVector(room.static_meshes, reader.read<uint16_t>(), readStaticMesh);

  // In all four generations, the alternate room and flags follow the static meshes.
  room.alternateRoom = reader.read<int16_t>();
  room.flags = reader.read<uint16_t>();

  if constexpr(Generation == 1)
  {
    room.reverbInfo = 2;
    room.ambientColor = grey(1.0f);
  }
  else if constexpr(Generation == 2)
  {
    // Flag bit 0x20 gives reverb 0; otherwise the reverb is 2, as in the first generation.
    room.reverbInfo = (room.flags & 0x20u) != 0 ? 0 : 2;
    // Dividing by 16384 means an intensity of 8192 gives a grey of 0.5.
    room.ambientColor = grey(static_cast<float>(room.ambientIntensity1) / 16384.0f);
  }
  else if constexpr(Generation == 3)
  {
    // Bit 0x80 is moved to bit 0x02, so flags 0x81 become 0x03; flags without 0x80 are kept.
    if((room.flags & 0x80u) != 0)
      room.flags = static_cast<uint16_t>((room.flags | 0x02u) & ~0x80u);
    room.waterScheme = reader.read<uint8_t>();
    room.reverbInfo = reader.read<uint8_t>();
    (void)reader.read<uint8_t>();
    // Third-generation intensities are scaled over the full 16-bit range, so 65535 gives a grey of
    // 1.0.
    room.ambientColor = grey(static_cast<float>(room.ambientIntensity1) / 65535.0f);
  }
  else
  {
    room.waterScheme = reader.read<uint8_t>();
    room.reverbInfo = reader.read<uint8_t>();
    room.alternateGroup = reader.read<uint8_t>();
    // The two intensity words together form one 32-bit colour: intensity2 gives the high half,
    // intensity1 the low half.
    const uint32_t color =
      (uint32_t{static_cast<uint16_t>(room.ambientIntensity2)} << 16u) | static_cast<uint16_t>(room.ambientIntensity1);
    const auto channel = [color](unsigned shift)
    {
      return static_cast<float>((color >> shift) & 0xFFu) / 255.0f;
    };
    // Alpha comes from bits 24 to 31, red from 16 to 23, green from 8 to 15 and blue from 0 to 7.
    // For example, 0x80FF0000 gives red 1.0, green 0, blue 0 and alpha 128/255.
    room.ambientColor = {channel(16), channel(8), channel(0), channel(24)};
  }
  return room;
}

// The fifth generation's room container.
namespace qx5
{
// "KVEP" read as a little-endian word.
constexpr uint32_t Marker = 0x5045564B;
// Unused words of the header hold this pattern.
constexpr uint32_t Separator = 0xCDCDCDCD;
// This is the value expected in the header words filler1 and filler2.
constexpr uint32_t Filler = 0x7FFF;
// The data offsets in the header count from start plus this many bytes, where start lies just
// after the marker and size words.
constexpr std::size_t HeaderBytes = 208;
// The header's vertex data size must be a whole multiple of this.
constexpr std::size_t VertexBytes = 28;
// the long face forms
constexpr std::size_t QuadBytes = 12;
constexpr std::size_t TriangleBytes = 10;

// A fixed header word; any value but the allowed ones is logged.
void checkWord(io::SDLReader& reader, std::string_view name, std::initializer_list<uint32_t> allowed)
{
  // The whole word is consumed whatever its value, so the header fields after it stay in place.
  const auto value = reader.read<uint32_t>();
  if(std::find(allowed.begin(), allowed.end(), value) == allowed.end())
    BOOST_LOG_TRIVIAL(warning) << "QX5 Room: " << name << " has wrong value";
}

void checkSeparators(io::SDLReader& reader, int first, int last, std::initializer_list<uint32_t> allowed)
{
  // The range is inclusive: 8 to 11 reads four words, named separator8 to separator11 in the log.
  for(int number = first; number <= last; ++number)
    checkWord(reader, "separator" + std::to_string(number), allowed);
}

void warnAbove(std::size_t count, std::size_t limit, const char* message)
{
  if(count > limit)
    BOOST_LOG_TRIVIAL(warning) << message;
}

[[noreturn]] void fail(const char* message, const boost::source_location& site)
{
  boost::throw_exception(std::runtime_error{message}, site);
}

// A face count of the header; the separator pattern means none. The list is
// sized from the count before any face is read, so the count must not claim
// more faces than the rest of the stream could hold.
std::size_t readFaceCount(io::SDLReader& reader, std::size_t faceBytes)
{
  // For example, with 100 bytes left and 12-byte faces, at most 8 faces fit, so a count of 9
  // throws end-of-stream.
  const auto count = reader.read<uint32_t>();
  if(count == Separator)
    return 0;
  if(count > reader.remaining() / faceBytes)
    io::SDLReader::throwEof(BOOST_CURRENT_LOCATION);
  return count;
}

// Where the header says the data areas are, relative to its end.
struct DataOffsets
{
  uint32_t sectors = 0;
  uint32_t staticMeshes = 0;
  uint32_t layers = 0;
  uint32_t vertices = 0;
  uint32_t polygons = 0;
};

// The layers' faces, one layer after the other, with vertex indices made
// room-wide: each layer's indices count from the sum of the vertex counts of
// the layers before it. The lists must already have room for every face the
// layers announce (checkLayerTotals).
void readFaces(io::SDLReader& reader, Room& room)
{
  // Faces are written by index into the pre-sized lists in layer order; checkLayerTotals keeps
  // these indices in range.
  std::size_t nextRectangle = 0;
  std::size_t nextTriangle = 0;
  core::ContainerIndex<uint32_t, RoomVertex> base{};
  for(const auto& layer : room.layers)
  {
    for(std::size_t i = 0; i < layer.rectangleCount; ++i)
    {
      auto face = QuadFace::read(reader, true);
      for(auto& vertex : face.vertices)
        vertex = (base + vertex).index;
      room.rectangles[nextRectangle++] = face;
    }
    for(std::size_t i = 0; i < layer.triangleCount; ++i)
    {
      auto face = Triangle::read(reader, true);
      for(auto& vertex : face.vertices)
        vertex = (base + vertex).index;
      room.triangles[nextTriangle++] = face;
    }
    // The base moves on only after the layer's faces, so it covers only the layers before the next
    // one.
    base += layer.vertexCount;
  }
}

// Faces and vertices go into lists the header sized; layers that claim more
// than those lists hold are rejected before anything is read into them.
void checkLayerTotals(const Room& room)
{
  // The totals are summed in size_t so that many layers cannot overflow the 16-bit counts.
  std::size_t rectangles = 0;
  std::size_t triangles = 0;
  std::size_t vertices = 0;
  for(const auto& layer : room.layers)
  {
    rectangles += layer.rectangleCount;
    triangles += layer.triangleCount;
    vertices += layer.vertexCount;
  }
  if(rectangles > room.rectangles.size())
    fail("QX5 Room: layers hold more rectangles than the room header announces", BOOST_CURRENT_LOCATION);
  if(triangles > room.triangles.size())
    fail("QX5 Room: layers hold more triangles than the room header announces", BOOST_CURRENT_LOCATION);
  if(vertices > room.vertices.size())
    fail("QX5 Room: layers hold more vertices than the room's vertex data", BOOST_CURRENT_LOCATION);
}
} // namespace qx5
} // namespace

Sector Sector::read(io::SDLReader& reader)
{
  // The field layout and conversion are defined by layout::Sector.
  return layout::readOne<layout::Sector, Sector>(
    reader, [](const auto& s, Sector& sector) { layout::convert(s, sector); });
}

Box Box::readQx1(io::SDLReader& reader)
{
  Box result;
  Box* const box = &result;
  box->zmin = core::Length{reader.read<int32_t>()};
  box->zmax = core::Length{reader.read<int32_t>()};
  box->xmin = core::Length{reader.read<int32_t>()};
  box->xmax = core::Length{reader.read<int32_t>()};
  box->floor = core::Length{reader.read<int16_t>()};
  setOverlap(*box, reader.read<uint16_t>());
  // The bounds are inclusive, hence the added 1 before comparing each span with one sector.
  if(box->xmax - box->xmin + 1_len < 1_sectors || box->zmax - box->zmin + 1_len < 1_sectors)
    BOOST_THROW_EXCEPTION(std::runtime_error{"a box is smaller than a sector"});
  return result;
}

Box Box::readQx2(io::SDLReader& reader)
{
  Box box;
  // Second-generation bounds are signed bytes in steps of 1024, so 3 gives 3072 and -2 gives
  // -2048.
  box.zmin = core::Length{reader.read<int8_t>() * 1024};
  box.zmax = core::Length{reader.read<int8_t>() * 1024};
  box.xmin = core::Length{reader.read<int8_t>() * 1024};
  box.xmax = core::Length{reader.read<int8_t>() * 1024};
  box.floor = core::Length{reader.read<int16_t>()};
  setOverlap(box, reader.read<uint16_t>());
  return box;
}

void Zones::read(std::size_t boxCount, io::SDLReader& reader)
{
  // There are three arrays in this order, each with one entry per box.
  reader.readVector(groundZone1, boxCount);
  reader.readVector(groundZone2, boxCount);
  reader.readVector(flyZone, boxCount);
}

Light Light::readQx1(io::SDLReader& reader)
{
  Light light;
  light.position = detail::readCoordinates32(reader);
  light.intensity1 = reader.read<int16_t>();
  // The first generation has one intensity and one fade and leaves the colour at its default.
  light.fade1 = reader.read<int32_t>();
  return light;
}

Light Light::readQx2(io::SDLReader& reader)
{
  Light light;
  light.position = detail::readCoordinates32(reader);
  light.intensity1 = reader.read<int16_t>();
  light.intensity2 = reader.read<int16_t>();
  light.fade1 = reader.read<int32_t>();
  light.fade2 = reader.read<int32_t>();
  // The colour is fixed to white with alpha 0, since the record carries intensities only.
  light.color = ByteColor{255, 255, 255, 0};
  finishFadedLight(light);
  return light;
}

Light Light::readQx3(io::SDLReader& reader)
{
  Light light;
  light.position = detail::readCoordinates32(reader);
  // The four colour bytes come in red, green, blue, alpha order.
  light.color.r = reader.read<uint8_t>();
  light.color.g = reader.read<uint8_t>();
  light.color.b = reader.read<uint8_t>();
  light.color.a = reader.read<uint8_t>();
  light.fade1 = reader.read<int32_t>();
  light.fade2 = reader.read<int32_t>();
  finishFadedLight(light);
  return light;
}

Light Light::readQx4(io::SDLReader& reader)
{
  Light light;
  light.position = detail::readCoordinates32(reader);
  light.color = ByteColor::read(reader, false);
  light.lightType = reader.read<uint8_t>();
  light.extraByte = reader.read<uint8_t>();
  light.intensity1 = reader.read<uint8_t>();
  // Seven floats follow: inner, outer, length and cutoff must be exact 32-bit integers or a
  // narrowing error is thrown, while the three direction values are rounded.
  float values[7];
  reader.readValues(values, 7);
  light.inner = detail::exactInt32(values[0]);
  light.outer = detail::exactInt32(values[1]);
  light.length = detail::exactInt32(values[2]);
  light.cutoff = detail::exactInt32(values[3]);
  light.direction = {detail::roundToInt32(values[4]), detail::roundToInt32(values[5]), detail::roundToInt32(values[6])};
  return light;
}

Light Light::readQx5(io::SDLReader& reader)
{
  // Nine floats follow: the position, rounded; the RGBA colour in 0 to 1; then inner and outer.
  float values[9];
  reader.readValues(values, 9);
  Light light;
  light.position = {core::Length{detail::roundToInt32(values[0])}, core::Length{detail::roundToInt32(values[1])},
    core::Length{detail::roundToInt32(values[2])}};
  const auto toByte = [](float component)
  {
    // A component must scale to a whole number from 0 to 255: 1.0 gives 255, while 0.5 gives 127.5
    // and throws.
    const auto scaled = component * 255.0f;
    if(!(scaled >= 0.0f && scaled <= 255.0f))
      BOOST_THROW_EXCEPTION(gsl_lite::narrowing_error());
    return static_cast<uint8_t>(detail::exactInt32(scaled));
  };
  light.color = {toByte(values[3]), toByte(values[4]), toByte(values[5]), toByte(values[6])};
  light.inner = detail::exactInt32(values[7]);
  light.outer = detail::exactInt32(values[8]);
  // Twelve bytes between the ranges and the direction are passed over.
  reader.skip(12);
  float direction[3];
  reader.readValues(direction, 3);
  light.direction = {
    detail::roundToInt32(direction[0]), detail::roundToInt32(direction[1]), detail::roundToInt32(direction[2])};
  light.position2 = detail::readInt32Triple(reader);
  light.direction2 = detail::readInt32Triple(reader);
  light.lightType = reader.read<uint8_t>();
  // Three trailing bytes are each expected to be 0xCD; each is consumed regardless, and a mismatch
  // is only logged.
  static constexpr const char* SeparatorWarnings[] = {"QX5 Room Light: separator2 has wrong value",
    "QX5 Room Light: separator3 has wrong value", "QX5 Room Light: separator4 has wrong value"};
  for(const auto* warning : SeparatorWarnings)
  {
    if(reader.read<uint8_t>() != 0xCD)
      BOOST_LOG_TRIVIAL(warning) << warning;
  }
  return light;
}

RoomStaticMesh RoomStaticMesh::readQx1(io::SDLReader& reader)
{
  RoomStaticMesh mesh;
  mesh.position = detail::readCoordinates32(reader);
  mesh.rotation = detail::toAngle(reader.read<int16_t>());
  // The single shade word fills both shades, and its grey is shade/16384.
  mesh.shade1 = mesh.shade2 = reader.read<int16_t>();
  mesh.meshId = reader.read<uint16_t>();
  mesh.color = grey(static_cast<float>(mesh.shade1) / 16384.0f);
  return mesh;
}

RoomStaticMesh RoomStaticMesh::readQx2(io::SDLReader& reader)
{
  auto mesh = readShadedStaticMesh(reader);
  // Negative shades are kept as stored; only non-negative ones are inverted.
  if(mesh.shade1 >= 0)
    mesh.shade1 = detail::invertShadeChecked(mesh.shade1);
  if(mesh.shade2 >= 0)
    mesh.shade2 = detail::invertShadeTruncated(mesh.shade2);
  // The second-generation grey comes from shade2, not shade1.
  mesh.color = grey(static_cast<float>(mesh.shade2) / 16384.0f);
  return mesh;
}

RoomStaticMesh RoomStaticMesh::readQx3(io::SDLReader& reader)
{
  return readColoredStaticMesh(reader, 62.0f);
}

RoomStaticMesh RoomStaticMesh::readQx4(io::SDLReader& reader)
{
  return readColoredStaticMesh(reader, 31.0f);
}

Room Room::readQx1(io::SDLReader& reader)
{
  return readRoom<1>(reader);
}

Room Room::readQx2(io::SDLReader& reader)
{
  return readRoom<2>(reader);
}

Room Room::readQx3(io::SDLReader& reader)
{
  return readRoom<3>(reader);
}

Room Room::readQx4(io::SDLReader& reader)
{
  return readRoom<4>(reader);
}

Layer Layer::read(io::SDLReader& reader)
{
  Layer layer;
  layer.vertexCount = reader.read<uint16_t>();
  // These words are kept as read and not interpreted here.
  layer.layerWord2 = reader.read<uint16_t>();
  layer.layerWord3 = reader.read<uint16_t>();
  layer.rectangleCount = reader.read<uint16_t>();
  layer.triangleCount = reader.read<uint16_t>();
  layer.layerWord6 = reader.read<uint16_t>();
  layer.layerWord7 = reader.read<uint16_t>();
  if(reader.read<uint16_t>() != 0)
    BOOST_LOG_TRIVIAL(warning) << "Room Layer: filler2 has wrong value";
  reader.readValues(layer.bounds.data(), layer.bounds.size());
  // Entries 1, 2, 4 and 5 of the bounds are negated after reading.
  for(const auto i : {1u, 2u, 4u, 5u})
    layer.bounds[i] = -layer.bounds[i];
  if(reader.read<uint32_t>() != 0)
    BOOST_LOG_TRIVIAL(warning) << "Room Layer: filler3 has wrong value";
  reader.readValues(layer.layerShorts.data(), layer.layerShorts.size());
  return layer;
}

Room Room::readQx5(io::SDLReader& reader)
{
  using namespace qx5;

  // A missing marker is only logged, and reading goes on from the same place.
  if(reader.read<uint32_t>() != Marker)
    BOOST_LOG_TRIVIAL(warning) << "QX5 Room: 'KVEP' not found";
  // The container size counts from just after this word, so the final seek to start plus this size
  // passes any unread remainder.
  const auto containerSize = reader.read<uint32_t>();
  const auto start = reader.tell();
  const auto dataStart = start + HeaderBytes;

  Room room;
  DataOffsets offsets;
  checkSeparators(reader, 1, 1, {Separator});
  reader.skip(4);
  offsets.sectors = reader.read<uint32_t>();
  checkSeparators(reader, 2, 2, {0, Separator});
  offsets.staticMeshes = reader.read<uint32_t>();
  room.position = detail::readCoordinates32(reader);
  room.yBottom = reader.read<int32_t>();
  room.yTop = reader.read<int32_t>();
  room.sectorCountZ = reader.read<uint16_t>();
  room.sectorCountX = reader.read<uint16_t>();
  uint8_t bgra[4];
  reader.readBytes(bgra, 4);
  // The bytes are stored blue, green, red, alpha and are reordered to RGBA in 0 to 1.
  room.ambientColor = glm::vec4{bgra[2], bgra[1], bgra[0], bgra[3]} / 255.0f;
  room.ambientIntensity1 = room.ambientIntensity2 = 0x7FFF;

  // Light and static-mesh counts above 512 only log; the counts are still used.
  const auto lightCount = reader.read<uint16_t>();
  warnAbove(lightCount, 512, "QX5 Room: lights.size() > 512");
  const auto staticMeshCount = reader.read<uint16_t>();
  warnAbove(staticMeshCount, 512, "QX5 Room: static_meshes.size() > 512");
  room.reverbInfo = reader.read<uint8_t>();
  room.alternateGroup = reader.read<uint8_t>();
  // The water scheme is a 16-bit word that must fit a byte, or a narrowing error is thrown.
  room.waterScheme = gsl_lite::narrow<uint8_t>(reader.read<uint16_t>());
  checkWord(reader, "filler1", {Filler});
  checkWord(reader, "filler2", {Filler});
  checkSeparators(reader, 4, 5, {Separator});
  checkSeparators(reader, 6, 6, {0xFFFFFFFF});
  room.alternateRoom = reader.read<int16_t>();
  room.flags = reader.read<uint16_t>();
  room.qx5Value1 = reader.read<uint32_t>();
  room.qx5Value2 = reader.read<uint32_t>();
  room.qx5Value3 = reader.read<uint32_t>();
  checkSeparators(reader, 7, 7, {0, Separator});
  room.qx5Short1 = reader.read<uint16_t>();
  room.qx5Short2 = reader.read<uint16_t>();
  room.qx5Float1 = reader.read<float>();
  room.qx5Value4 = reader.read<uint32_t>();
  room.qx5Float2 = -reader.read<float>();
  checkSeparators(reader, 8, 11, {Separator});
  checkSeparators(reader, 12, 12, {0, Separator});
  checkSeparators(reader, 13, 13, {Separator});

  // The triangle count comes before the rectangle count, and both lists are sized here before any
  // face is read.
  room.triangles.resize(readFaceCount(reader, TriangleBytes));
  warnAbove(room.triangles.size(), 512, "QX5 Room: triangles.size() > 512");
  room.rectangles.resize(readFaceCount(reader, QuadBytes));
  warnAbove(room.rectangles.size(), 1024, "QX5 Room: rectangles.size() > 1024");
  checkSeparators(reader, 14, 14, {0});
  reader.skip(4);
  // The header repeats the light count, and a mismatch throws.
  if(reader.read<uint32_t>() != lightCount)
    fail("QX5 Room: numLights2 != lights.size()", BOOST_CURRENT_LOCATION);
  room.qx5Value5 = reader.read<uint32_t>();
  room.qx5Float4 = -reader.read<float>();
  room.qx5Float3 = -reader.read<float>();
  const auto layerCount = reader.read<uint32_t>();
  offsets.layers = reader.read<uint32_t>();
  offsets.vertices = reader.read<uint32_t>();
  offsets.polygons = reader.read<uint32_t>();
  // The polygon offset is also stored twice and must match.
  if(reader.read<uint32_t>() != offsets.polygons)
    fail("QX5 Room: poly_offset != poly_offset2", BOOST_CURRENT_LOCATION);
  const auto vertexDataSize = reader.read<uint32_t>();
  // For example, 280 bytes give 10 vertices, while 290 throws.
  if(vertexDataSize % VertexBytes != 0)
    fail("QX5 Room: vertices_size has wrong value", BOOST_CURRENT_LOCATION);
  // The vertex list is sized before its vertices are read.
  if(vertexDataSize > reader.remaining())
    io::SDLReader::throwEof(BOOST_CURRENT_LOCATION);
  checkSeparators(reader, 15, 18, {Separator});

  // The lights follow the header directly, with no seek.
  reader.readVector(room.lights, lightCount, &Light::readQx5);

  // The portals are read straight after the sectors, at the sectors offset.
  reader.seek(dataStart + offsets.sectors);
  readSectors(reader, room);
  readPortals(reader, room);

  reader.seek(dataStart + offsets.staticMeshes);
  reader.readVector(room.static_meshes, staticMeshCount, &RoomStaticMesh::readQx4);

  reader.seek(dataStart + offsets.layers);
  reader.readVector(room.layers, layerCount, &Layer::read);
  // The vertex list is sized only after the layers are known, so checkLayerTotals can compare
  // against it before faces or vertices are stored.
  room.vertices.resize(vertexDataSize / VertexBytes);
  checkLayerTotals(room);

  reader.seek(dataStart + offsets.polygons);
  // Each area is reached by its own seek, so the faces can be read before the vertices.
  readFaces(reader, room);

  reader.seek(dataStart + offsets.vertices);
  std::size_t nextVertex = 0;
  // Vertices are read layer by layer; list entries beyond the layers' total keep their defaults.
  for(const auto& layer : room.layers)
  {
    for(std::size_t i = 0; i < layer.vertexCount; ++i)
      room.vertices[nextVertex++] = RoomVertex::readQx5(reader);
  }

  reader.seek(start + containerSize);
  return room;
}
} // namespace loader::file
