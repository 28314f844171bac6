/*
 * Reads the definition records from the stream, each field in file order, so the order of the
 * reads is the record layout. StaticMesh::read reads an id, a mesh index, two boxes of six 16-bit
 * values widened to 32 bits, then flags. Both sprite-sequence forms share one helper that reads a
 * 32-bit type id, a length and an offset. Sound-effect properties come in two layouts: the older
 * one stores volume and chance as 16-bit words and keeps the default range and pitch, and the
 * newer one packs volume, range, chance and pitch into single bytes.
 */
#include "definitions.h"

#include "io/sdlreader.h"

namespace loader::file
{
namespace
{
// The file stores each bound as a signed 16-bit value, and std::copy sign-extends it, so 0xFFFF
// becomes -1 rather than 65535.
void readBox(io::SDLReader& reader, std::array<int32_t, 6>& box)
{
  int16_t values[6];
  reader.readValues(values, 6);
  std::copy(std::begin(values), std::end(values), box.begin());
}

// The type id is 32 bits in the file; the sequence keeps the low 16.
SpriteSequence readSpriteSequence(io::SDLReader& reader, uint32_t& typeId)
{
  typeId = reader.read<uint32_t>();
  SpriteSequence sequence;
  sequence.type = core::TypeId{static_cast<uint16_t>(typeId)};
  sequence.length = reader.read<int16_t>();
  sequence.offset = reader.read<uint16_t>();
  return sequence;
}
} // namespace

StaticMesh StaticMesh::read(io::SDLReader& reader)
{
  StaticMesh mesh;
  mesh.id = reader.read<uint32_t>();
  mesh.mesh = reader.read<uint16_t>();
  readBox(reader, mesh.visibilityBox);
  readBox(reader, mesh.collisionBox);
  mesh.flags = reader.read<uint16_t>();
  return mesh;
}

SpriteSequence SpriteSequence::readQx1(io::SDLReader& reader)
{
  uint32_t typeId = 0;
  auto sequence = readSpriteSequence(reader, typeId);
  // The check uses the full 32-bit id, so 0x10005 gets no sprites even though its stored type
  // keeps only the low 16 bits, which are 5.
  if(typeId > 190)
    sequence.length = 0;
  return sequence;
}

SpriteSequence SpriteSequence::readQx2(io::SDLReader& reader)
{
  uint32_t typeId = 0;
  return readSpriteSequence(reader, typeId);
}

SoundEffectProperties SoundEffectProperties::readQx1(io::SDLReader& reader)
{
  SoundEffectProperties properties;
  properties.sample = reader.read<uint16_t>();
  properties.volume = reader.read<uint16_t>();
  properties.chance = reader.read<uint16_t>();
  properties.characteristics = reader.read<uint8_t>();
  properties.flags = reader.read<uint8_t>();
  return properties;
}

SoundEffectProperties SoundEffectProperties::readQx3(io::SDLReader& reader)
{
  SoundEffectProperties properties;
  properties.sample = reader.read<uint16_t>();
  // Volume is a single byte here, widened into the 16-bit field.
  properties.volume = reader.read<uint8_t>();
  properties.range = reader.read<uint8_t>();
  properties.chance = reader.read<uint8_t>();
  properties.pitch = reader.read<int8_t>();
  properties.characteristics = reader.read<uint8_t>();
  properties.flags = reader.read<uint8_t>();
  return properties;
}
} // namespace loader::file
