/*
 * Loads a fourth-generation level into the inherited Level members. After the version word and the
 * compressed texture tiles, one compressed chunk holds every geometry section. That chunk is
 * inflated into its own reader and read section by section in a fixed order, with each list
 * preceded by its count. Sample data follows the chunk in the outer file.
 */
#include "qx4level.h"

#include "compressedchunk.h"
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
} // namespace

void QX4Level::loadFileData()
{
  auto& reader = m_reader;
  // Rewinds so that the version word comes from the file's first four bytes.
  reader.seek(0);
  if(reader.read<uint32_t>() != Version)
    BOOST_THROW_EXCEPTION(std::runtime_error{"QX4 Level: Wrong level version"});

  readCompressedTiles(reader, "QX4", MiscTileCount);

  {
    // Both sizes of the chunk must be non-zero; the compressed payload is checked here before it
    // is inflated.
    const auto geometryChunk = detail::readChunk(reader, "QX4 Level: packed geometry (decompressed) is empty");
    if(geometryChunk.compressed.empty())
      BOOST_THROW_EXCEPTION(std::runtime_error{"QX4 Level: packed geometry (compressed) is empty"});
    auto geometry = detail::inflate(geometryChunk);

    if(geometry.read<uint32_t>() != 0)
      BOOST_LOG_TRIVIAL(warning) << "QX4 Level: Bad value for 'unused'";
    // The room count here is a 16-bit word, unlike the 32-bit counts of the later sections.
    geometry.readVector(m_rooms, geometry.read<uint16_t>(), &Room::readQx4);
    readModelSections(geometry, true, &SkeletalModelType::readQx1, BOOST_CURRENT_LOCATION);
    detail::expectMarker(geometry, "SPR", "QX4 Level: 'SPR' not found");
    geometry.readVector(m_spriteTextures, geometry.read<uint32_t>(), &SpriteTexture::readQx4);
    readTypedRecords(
      geometry, geometry.read<uint32_t>(), m_spriteSequences, &SpriteSequence::readQx2, BOOST_CURRENT_LOCATION);
    geometry.readVector(m_cameras, geometry.read<uint32_t>(), &Camera::read);
    geometry.readVector(m_flybyCameras, geometry.read<uint32_t>(), &FlybyCamera::read);
    geometry.readVector(m_soundSources, geometry.read<uint32_t>(), &SoundSource::read);
    geometry.readVector(m_boxes, geometry.read<uint32_t>(), &Box::readQx2);
    geometry.readVector(m_overlaps, geometry.read<uint32_t>());
    // Both zone tables are sized by the box count, so the boxes must be read before them.
    m_baseZones.read(m_boxes.size(), geometry);
    m_alternateZones.read(m_boxes.size(), geometry);
    geometry.readVector(m_animatedTextures, geometry.read<uint32_t>());
    m_animatedTexturesExtra = geometry.read<uint8_t>();
    detail::expectMarker(geometry, "TEX", "QX4 Level: 'TEX' not found");
    geometry.readVector(m_textureTiles, geometry.read<uint32_t>(), &ObjectTexture::readQx4);
    geometry.readVector(m_items, geometry.read<uint32_t>(), &Item::readQx4);
    geometry.readVector(m_aiObjects, geometry.read<uint32_t>(), &AIObject::read);
    geometry.readBytes(m_demoData, geometry.read<uint16_t>());
    // The sound map has a fixed length and no count word in front of it.
    geometry.readVector(m_soundEffects, 370);
    geometry.readVector(m_soundEffectProperties, geometry.read<uint32_t>(), &SoundEffectProperties::readQx3);
    geometry.readVector(m_sampleIndices, geometry.read<uint32_t>());
  }

  // After the chunk, a non-zero word means that the rest of the file, to its end, is sample data;
  // a zero leaves m_sampleData untouched.
  if(reader.read<uint32_t>() != 0)
    reader.readBytes(m_sampleData, reader.size() - reader.tell());
}
} // namespace loader::file::level
