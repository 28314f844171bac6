#include "qx4level.h"

#include "core/logging.h"

#include <boost/throw_exception.hpp>
#include <stdexcept>

namespace loader::file::level
{
namespace
{
// "QX4\0" read as a little-endian word.
constexpr uint32_t Version = 0x00345851;
constexpr std::size_t MiscTileCount = 2;
constexpr std::size_t Tile32Bytes = TilePixels * sizeof(TextureTile32::Pixel);

struct Chunk
{
  uint32_t uncompressedSize = 0;
  std::vector<uint8_t> compressed;
};

// The two size words of a compressed chunk; an empty uncompressed size is
// an error with the given message. The data are read only when wanted,
// else skipped.
Chunk readChunk(io::SDLReader& reader, const char* emptyMessage, bool wanted = true)
{
  Chunk chunk;
  chunk.uncompressedSize = reader.read<uint32_t>();
  if(chunk.uncompressedSize == 0)
    BOOST_THROW_EXCEPTION(std::runtime_error{emptyMessage});
  const auto compressedSize = reader.read<uint32_t>();
  if(wanted)
    reader.readBytes(chunk.compressed, compressedSize);
  else
    reader.skip(compressedSize);
  return chunk;
}

io::SDLReader inflate(const Chunk& chunk)
{
  return io::SDLReader::decompress(chunk.compressed, chunk.uncompressedSize);
}

void expectMarker(io::SDLReader& reader, const char (&marker)[4], const char* message)
{
  for(std::size_t i = 0; i < 3; ++i)
  {
    if(reader.read<uint8_t>() != static_cast<uint8_t>(marker[i]))
      BOOST_THROW_EXCEPTION(std::runtime_error{message});
  }
}
} // namespace

void QX4Level::loadFileData()
{
  auto& reader = m_reader;
  reader.seek(0);
  if(reader.read<uint32_t>() != Version)
    BOOST_THROW_EXCEPTION(std::runtime_error{"QX4 Level: Wrong level version"});

  std::size_t tileCount = 0;
  for(int i = 0; i < 3; ++i)
    tileCount += reader.read<uint16_t>();

  const auto textiles32 = readChunk(reader, "QX4 Level: textiles32 is empty");
  const bool haveTiles32 = !textiles32.compressed.empty();
  if(haveTiles32)
  {
    auto tiles = inflate(textiles32);
    tiles.readVector(m_atlases, tileCount, &TextureTile32::read);
  }

  // The 16-bit tiles only stand in for missing 32-bit tiles.
  std::vector<TextureTile16> tiles16;
  const auto textiles16 = readChunk(reader, "QX4 Level: textiles16 is empty", !haveTiles32);
  if(!haveTiles32 && !textiles16.compressed.empty())
  {
    auto tiles = inflate(textiles16);
    tiles.readVector(tiles16, tileCount, &TextureTile16::read);
  }

  const auto textiles32d = readChunk(reader, "QX4 Level: textiles32d is empty");
  std::vector<TextureTile32> miscTiles;
  if(!textiles32d.compressed.empty())
  {
    if(textiles32d.uncompressedSize / Tile32Bytes > MiscTileCount)
      BOOST_LOG_TRIVIAL(warning) << "QX4 Level: number of misc textiles > 2";
    auto tiles = inflate(textiles32d);
    tiles.readVector(miscTiles, MiscTileCount, &TextureTile32::read);
  }

  {
    const auto geometryChunk = readChunk(reader, "QX4 Level: packed geometry (decompressed) is empty");
    if(geometryChunk.compressed.empty())
      BOOST_THROW_EXCEPTION(std::runtime_error{"QX4 Level: packed geometry (compressed) is empty"});
    auto geometry = inflate(geometryChunk);

    if(geometry.read<uint32_t>() != 0)
      BOOST_LOG_TRIVIAL(warning) << "QX4 Level: Bad value for 'unused'";
    geometry.readVector(m_rooms, geometry.read<uint16_t>(), &Room::readQx4);
    readModelSections(geometry, true, &SkeletalModelType::readQx1, BOOST_CURRENT_LOCATION);
    expectMarker(geometry, "SPR", "QX4 Level: 'SPR' not found");
    geometry.readVector(m_spriteTextures, geometry.read<uint32_t>(), &SpriteTexture::readQx4);
    readTypedRecords(
      geometry, geometry.read<uint32_t>(), m_spriteSequences, &SpriteSequence::readQx2, BOOST_CURRENT_LOCATION);
    geometry.readVector(m_cameras, geometry.read<uint32_t>(), &Camera::read);
    geometry.readVector(m_flybyCameras, geometry.read<uint32_t>(), &FlybyCamera::read);
    geometry.readVector(m_soundSources, geometry.read<uint32_t>(), &SoundSource::read);
    geometry.readVector(m_boxes, geometry.read<uint32_t>(), &Box::readQx2);
    geometry.readVector(m_overlaps, geometry.read<uint32_t>());
    m_baseZones.read(m_boxes.size(), geometry);
    m_alternateZones.read(m_boxes.size(), geometry);
    geometry.readVector(m_animatedTextures, geometry.read<uint32_t>());
    m_animatedTexturesExtra = geometry.read<uint8_t>();
    expectMarker(geometry, "TEX", "QX4 Level: 'TEX' not found");
    geometry.readVector(m_textureTiles, geometry.read<uint32_t>(), &ObjectTexture::readQx4);
    geometry.readVector(m_items, geometry.read<uint32_t>(), &Item::readQx4);
    geometry.readVector(m_aiObjects, geometry.read<uint32_t>(), &AIObject::read);
    geometry.readBytes(m_demoData, geometry.read<uint16_t>());
    geometry.readVector(m_soundEffects, 370);
    geometry.readVector(m_soundEffectProperties, geometry.read<uint32_t>(), &SoundEffectProperties::readQx3);
    geometry.readVector(m_sampleIndices, geometry.read<uint32_t>());
  }

  if(reader.read<uint32_t>() != 0)
    reader.readBytes(m_sampleData, reader.size() - reader.tell());

  // The level's own tiles come first, so that object textures find them at
  // their indices, whether they were stored as 32-bit or only as 16-bit
  // tiles; the misc tiles follow.
  if(!haveTiles32)
    convertTiles16(tiles16);
  tiles16 = {};
  for(auto& tile : miscTiles)
    m_atlases.emplace_back(std::move(tile));
}
} // namespace loader::file::level
