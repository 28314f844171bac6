/*
 * Reads a second-generation level file into the shared Level record in one pass. It uses the
 * shared helpers for the palettes and tiles, the model sections and the samples. The demo layout
 * only moves the lightmap before the cameras.
 */
#include "qx2level.h"

#include "core/logging.h"

#include <boost/throw_exception.hpp>
#include <stdexcept>

namespace loader::file::level
{
void QX2Level::loadFileData()
{
  auto& reader = m_reader;
  reader.seek(0);
  // A version word other than 45 throws before any section is read.
  if(reader.read<uint32_t>() != 45)
    BOOST_THROW_EXCEPTION(std::runtime_error{"QX2 Level: Wrong level version"});

  auto tiles16 = readPalettesAndTiles(reader);

  if(reader.read<uint32_t>() != 0)
    BOOST_LOG_TRIVIAL(warning) << "QX2 Level: Bad value for 'unused'";

  reader.readVector(m_rooms, reader.read<uint16_t>(), &Room::readQx2);
  readModelSections(reader, false, &SkeletalModelType::readQx1, BOOST_CURRENT_LOCATION);
  reader.readVector(m_textureTiles, reader.read<uint32_t>(), &ObjectTexture::readQx1);
  reader.readVector(m_spriteTextures, reader.read<uint32_t>(), &SpriteTexture::readQx1);
  readTypedRecords(
    reader, reader.read<uint32_t>(), m_spriteSequences, &SpriteSequence::readQx2, BOOST_CURRENT_LOCATION);

  if(m_demoLayout)
    m_lightmap = LightMap::read(reader);

  reader.readVector(m_cameras, reader.read<uint32_t>(), &Camera::read);
  reader.readVector(m_soundSources, reader.read<uint32_t>(), &SoundSource::read);
  reader.readVector(m_boxes, reader.read<uint32_t>(), &Box::readQx2);
  reader.readVector(m_overlaps, reader.read<uint32_t>());
  m_baseZones.read(m_boxes.size(), reader);
  m_alternateZones.read(m_boxes.size(), reader);
  m_animatedTexturesExtra = 0;
  reader.readVector(m_animatedTextures, reader.read<uint32_t>());
  reader.readVector(m_items, reader.read<uint32_t>(), &Item::readQx2);

  if(!m_demoLayout)
    m_lightmap = LightMap::read(reader);

  reader.readVector(m_cinematicFrames, reader.read<uint16_t>(), &CinematicFrame::read);
  reader.readBytes(m_demoData, reader.read<uint16_t>());
  // A fixed 370 entries, with no count word in front.
  reader.readVector(m_soundEffects, 370);
  reader.readVector(m_soundEffectProperties, reader.read<uint32_t>(), &SoundEffectProperties::readQx1);
  reader.readVector(m_sampleIndices, reader.read<uint32_t>());

  // Runs after the sample indices are read, since it remaps the sound effects' sample fields
  // through them.
  loadSamples("QX2 Level: ");

  // The 16-bit tiles kept from the start are converted last, into m_atlases from index 0.
  convertTiles16(tiles16);
}
} // namespace loader::file::level
