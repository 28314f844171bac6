/*
 * Reads a third-generation level file into the shared Level record and accepts three version
 * words. Its section order differs from the second generation's: the object textures follow the
 * animated textures, and there is no demo layout. A palette-only file stops after the palettes and
 * tiles.
 */
#include "qx3level.h"

#include "core/logging.h"

#include <boost/throw_exception.hpp>
#include <stdexcept>

namespace loader::file::level
{
namespace
{
// The version words of third-generation files; the last marks a file that
// holds only its palette and tiles.
constexpr uint32_t Version1 = 0xFF080038;
constexpr uint32_t Version2 = 0xFF180038;
constexpr uint32_t PaletteOnlyVersion = 0xFF180034;
} // namespace

void QX3Level::loadFileData()
{
  auto& reader = m_reader;
  reader.seek(0);
  const auto version = reader.read<uint32_t>();
  // Any other version word throws before any section is read.
  if(version != Version1 && version != Version2 && version != PaletteOnlyVersion)
    BOOST_THROW_EXCEPTION(std::runtime_error{"QX3 Level: Wrong level version"});

  auto tiles16 = readPalettesAndTiles(reader);
  // A palette-only file keeps just m_palette; the returned 16-bit tiles are dropped and m_atlases
  // stays empty.
  if(version == PaletteOnlyVersion)
    return;

  if(reader.read<uint32_t>() != 0)
    BOOST_LOG_TRIVIAL(warning) << "QX3 Level: Bad value for 'unused'";

  reader.readVector(m_rooms, reader.read<uint16_t>(), &Room::readQx3);
  readModelSections(reader, false, &SkeletalModelType::readQx1, BOOST_CURRENT_LOCATION);
  reader.readVector(m_spriteTextures, reader.read<uint32_t>(), &SpriteTexture::readQx1);
  readTypedRecords(
    reader, reader.read<uint32_t>(), m_spriteSequences, &SpriteSequence::readQx2, BOOST_CURRENT_LOCATION);
  reader.readVector(m_cameras, reader.read<uint32_t>(), &Camera::read);
  reader.readVector(m_soundSources, reader.read<uint32_t>(), &SoundSource::read);
  reader.readVector(m_boxes, reader.read<uint32_t>(), &Box::readQx2);
  reader.readVector(m_overlaps, reader.read<uint32_t>());
  m_baseZones.read(m_boxes.size(), reader);
  m_alternateZones.read(m_boxes.size(), reader);
  m_animatedTexturesExtra = 0;
  reader.readVector(m_animatedTextures, reader.read<uint32_t>());
  // Object textures come here in this generation, after the animated textures, rather than before
  // the sprite textures as in the second generation.
  reader.readVector(m_textureTiles, reader.read<uint32_t>(), &ObjectTexture::readQx1);
  reader.readVector(m_items, reader.read<uint32_t>(), &Item::readQx3);
  m_lightmap = LightMap::read(reader);
  reader.readVector(m_cinematicFrames, reader.read<uint16_t>(), &CinematicFrame::read);
  reader.readBytes(m_demoData, reader.read<uint16_t>());
  reader.readVector(m_soundEffects, 370);
  // The sound effect properties use the third generation's own record reader.
  reader.readVector(m_soundEffectProperties, reader.read<uint32_t>(), &SoundEffectProperties::readQx3);
  reader.readVector(m_sampleIndices, reader.read<uint32_t>());

  loadSamples("QX3 Level: ");

  convertTiles16(tiles16);
}
} // namespace loader::file::level
