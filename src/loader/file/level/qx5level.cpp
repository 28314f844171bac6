/*
 * Loads a fifth-generation level and accepts either version word. Only the tiles are compressed:
 * the header words and every geometry section follow directly in the outer file and are read by
 * the same reader. The sections come in the fourth generation's order, but with a wider room
 * count, fifth-generation room and model readers, zero-terminated markers and an extra word after
 * each object texture.
 */
#include "qx5level.h"

#include "compressedchunk.h"
#include "core/logging.h"

#include <algorithm>
#include <array>
#include <boost/throw_exception.hpp>
#include <stdexcept>
#include <string_view>

namespace loader::file::level
{
namespace
{
// "QXC\0" and "QX4\0" read as little-endian words.
constexpr std::array<uint32_t, 2> Versions{0x00435851, 0x00345851};
// One more miscellaneous tile than the fourth generation's two.
constexpr std::size_t MiscTileCount = 3;
// The sound map has this fixed length and no count word in the file.
constexpr std::size_t SoundMapSize = 450;
// Bytes between sections that hold nothing the engine uses.
constexpr std::size_t BytesBeforeUnused = 8;
constexpr std::size_t BytesBeforeSamples = 6;

// The seven header words after the two kept ones, all expected 0.
constexpr std::array<const char*, 7> BadValueWarnings{
  "QX5 Level: Bad value (value 1)",
  "QX5 Level: Bad value (value 2)",
  "QX5 Level: Bad value (value 3)",
  "QX5 Level: Bad value (value 4)",
  "QX5 Level: Bad value (value 5)",
  "QX5 Level: Bad value (value 6)",
  "QX5 Level: Bad value (value 7)",
};

// The markers end with a zero byte.
constexpr std::string_view SpriteMarker{"SPR\0", 4};
// The explicit length of 4 keeps the zero byte in the view; a plain literal would stop before it.
constexpr std::string_view TextureMarker{"TEX\0", 4};
} // namespace

void QX5Level::loadFileData()
{
  auto& reader = m_reader;
  reader.seek(0);
  const auto version = reader.read<uint32_t>();
  // Any version word not in Versions throws, and "QX4\0" files are loaded here as well.
  if(std::find(Versions.begin(), Versions.end(), version) == Versions.end())
    BOOST_THROW_EXCEPTION(std::runtime_error{"QX5 Level: Wrong level version"});

  readCompressedTiles(reader, "QX5", MiscTileCount);

  // The two 16-bit words are stored as read, unchecked. Each of the seven words after them only
  // logs a warning when non-zero, and loading goes on.
  m_headerWord1 = reader.read<uint16_t>();
  m_headerWord2 = reader.read<uint16_t>();
  for(const auto* warning : BadValueWarnings)
  {
    if(reader.read<uint32_t>() != 0)
      BOOST_LOG_TRIVIAL(warning) << warning;
  }
  reader.skip(BytesBeforeUnused);
  if(reader.read<uint32_t>() != 0)
    BOOST_LOG_TRIVIAL(warning) << "QX5 Level: Bad value for 'unused'";

  // The room count is 32 bits here and 16 bits in the fourth generation.
  reader.readVector(m_rooms, reader.read<uint32_t>(), &Room::readQx5);
  readModelSections(reader, true, &SkeletalModelType::readQx5, BOOST_CURRENT_LOCATION);
  detail::expectMarker(reader, SpriteMarker, "QX5 Level: 'SPR\\0' not found");
  reader.readVector(m_spriteTextures, reader.read<uint32_t>(), &SpriteTexture::readQx4);
  readTypedRecords(
    reader, reader.read<uint32_t>(), m_spriteSequences, &SpriteSequence::readQx2, BOOST_CURRENT_LOCATION);
  reader.readVector(m_cameras, reader.read<uint32_t>(), &Camera::read);
  reader.readVector(m_flybyCameras, reader.read<uint32_t>(), &FlybyCamera::read);
  reader.readVector(m_soundSources, reader.read<uint32_t>(), &SoundSource::read);
  reader.readVector(m_boxes, reader.read<uint32_t>(), &Box::readQx2);
  reader.readVector(m_overlaps, reader.read<uint32_t>());
  // The zone tables are sized by the box count just read, so the box list must come first.
  m_baseZones.read(m_boxes.size(), reader);
  m_alternateZones.read(m_boxes.size(), reader);
  reader.readVector(m_animatedTextures, reader.read<uint32_t>());
  m_animatedTexturesExtra = reader.read<uint8_t>();
  detail::expectMarker(reader, TextureMarker, "QX5 Level: 'TEX\\0' not found");
  reader.readVector(m_textureTiles, reader.read<uint32_t>(), &ObjectTexture::readQx5);
  reader.readVector(m_items, reader.read<uint32_t>(), &Item::readQx4);
  reader.readVector(m_aiObjects, reader.read<uint32_t>(), &AIObject::read);
  reader.readBytes(m_demoData, reader.read<uint16_t>());
  reader.readVector(m_soundEffects, SoundMapSize);
  reader.readVector(m_soundEffectProperties, reader.read<uint32_t>(), &SoundEffectProperties::readQx3);
  reader.readVector(m_sampleIndices, reader.read<uint32_t>());

  // Six ignored bytes come next, then a word: if that word is non-zero, everything to the end of
  // the file is sample data.
  reader.skip(BytesBeforeSamples);
  if(reader.read<uint32_t>() != 0)
    reader.readBytes(m_sampleData, reader.size() - reader.tell());
}
} // namespace loader::file::level
