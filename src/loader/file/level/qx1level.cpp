/*
 * Reads a first-generation level file front to back into the shared Level record. readRecords()
 * reads every section in file order and keeps the tiles as 8-bit palette indices in m_tiles8.
 * convertTextures() turns those tiles into m_atlases through the palette, and makeTextureKeys()
 * stamps each atlas with a key from its source tile. loadFileData() runs the three in that order
 * and then empties m_tiles8, so getTiles8() is useful only between the steps.
 */
#include "qx1level.h"

#include "core/logging.h"

#include <boost/throw_exception.hpp>
#include <stdexcept>

namespace loader::file::level
{
void QX1Level::loadFileData()
{
  // The order matters: conversion needs the palette and tiles from readRecords(), and the keys
  // need m_tiles8 before it is released.
  readRecords();
  convertTextures();
  makeTextureKeys();
  m_tiles8 = {};
  BOOST_LOG_TRIVIAL(debug) << "Done. File position = " << m_reader.tell();
}

void QX1Level::readRecords()
{
  auto& reader = m_reader;
  BOOST_LOG_TRIVIAL(debug) << "Start. File size = " << reader.size();

  reader.seek(0);
  // Seeks to the start so readRecords() works wherever the reader stands; a version word other
  // than 32 throws before anything is stored.
  if(reader.read<uint32_t>() != 32)
    BOOST_THROW_EXCEPTION(std::runtime_error{"QX1 Level: Wrong level version"});

  BOOST_LOG_TRIVIAL(debug) << "Reading textures";
  reader.readVector(m_tiles8, reader.read<uint32_t>(), &TextureTile8::read);

  if(reader.read<uint32_t>() != 0)
    BOOST_LOG_TRIVIAL(warning) << "QX1 Level: Bad value for 'unused'";

  BOOST_LOG_TRIVIAL(debug) << "Reading rooms";
  reader.readVector(m_rooms, reader.read<uint16_t>(), &Room::readQx1);

  BOOST_LOG_TRIVIAL(debug) << "Reading floor data";
  reader.readVector(m_floorData, reader.read<uint32_t>());

  BOOST_LOG_TRIVIAL(debug) << "Reading mesh data";
  readMeshData(reader);

  BOOST_LOG_TRIVIAL(debug) << "Reading animations";
  reader.readVector(m_animations, reader.read<uint32_t>(), [](io::SDLReader& r) { return Animation::read(r, false); });

  BOOST_LOG_TRIVIAL(debug) << "Reading transitions";
  reader.readVector(m_transitions, reader.read<uint32_t>(), &Transition::read);

  BOOST_LOG_TRIVIAL(debug) << "Reading transition cases";
  reader.readVector(m_transitionCases, reader.read<uint32_t>(), &TransitionCase::read);

  BOOST_LOG_TRIVIAL(debug) << "Reading animation commands";
  reader.readVector(m_animCommands, reader.read<uint32_t>());

  BOOST_LOG_TRIVIAL(debug) << "Reading bone trees";
  reader.readVector(m_boneTrees, reader.read<uint32_t>());

  BOOST_LOG_TRIVIAL(debug) << "Reading pose frame data";
  reader.readVector(m_poseFrames, reader.read<uint32_t>());

  BOOST_LOG_TRIVIAL(debug) << "Reading skeletal model types";
  readTypedRecords(
    reader, reader.read<uint32_t>(), m_skeletalModelTypes, &SkeletalModelType::readQx1, BOOST_CURRENT_LOCATION);

  BOOST_LOG_TRIVIAL(debug) << "Reading static meshes";
  reader.readVector(m_staticMeshes, reader.read<uint32_t>(), &StaticMesh::read);

  BOOST_LOG_TRIVIAL(debug) << "Reading texture tiles";
  reader.readVector(m_textureTiles, reader.read<uint32_t>(), &ObjectTexture::readQx1);

  BOOST_LOG_TRIVIAL(debug) << "Reading sprite textures";
  reader.readVector(m_spriteTextures, reader.read<uint32_t>(), &SpriteTexture::readQx1);

  BOOST_LOG_TRIVIAL(debug) << "Reading sprite sequences";
  readTypedRecords(
    reader, reader.read<uint32_t>(), m_spriteSequences, &SpriteSequence::readQx1, BOOST_CURRENT_LOCATION);

  // Colour 0 stands for transparency and is black whatever the file says.
  const auto readPalette = [this, &reader]
  {
    BOOST_LOG_TRIVIAL(debug) << "Reading palette";
    m_palette = Palette::read(reader);
    m_palette->colors[0].r = m_palette->colors[0].g = m_palette->colors[0].b = 0;
  };
  if(m_demoLayout)
    readPalette();

  BOOST_LOG_TRIVIAL(debug) << "Reading cameras";
  reader.readVector(m_cameras, reader.read<uint32_t>(), &Camera::read);

  BOOST_LOG_TRIVIAL(debug) << "Reading sound sources";
  reader.readVector(m_soundSources, reader.read<uint32_t>(), &SoundSource::read);

  BOOST_LOG_TRIVIAL(debug) << "Reading boxes";
  reader.readVector(m_boxes, reader.read<uint32_t>(), &Box::readQx1);

  BOOST_LOG_TRIVIAL(debug) << "Reading overlaps";
  reader.readVector(m_overlaps, reader.read<uint32_t>());

  BOOST_LOG_TRIVIAL(debug) << "Reading zones";
  // Both zone sets are sized by the box count just read, so the boxes must be read first.
  m_baseZones.read(m_boxes.size(), reader);
  m_alternateZones.read(m_boxes.size(), reader);

  BOOST_LOG_TRIVIAL(debug) << "Reading animated textures";
  // Nothing follows the animated textures in this generation, so the extra value is set to 0.
  m_animatedTexturesExtra = 0;
  reader.readVector(m_animatedTextures, reader.read<uint32_t>());

  BOOST_LOG_TRIVIAL(debug) << "Reading items";
  reader.readVector(m_items, reader.read<uint32_t>(), &Item::readQx1);

  BOOST_LOG_TRIVIAL(debug) << "Reading lightmap";
  m_lightmap = LightMap::read(reader);

  if(!m_demoLayout)
    readPalette();

  BOOST_LOG_TRIVIAL(debug) << "Reading cinematic frames";
  reader.readVector(m_cinematicFrames, reader.read<uint16_t>(), &CinematicFrame::read);

  BOOST_LOG_TRIVIAL(debug) << "Reading demo data";
  reader.readBytes(m_demoData, reader.read<uint16_t>());

  BOOST_LOG_TRIVIAL(debug) << "Reading sound effects";
  // Exactly 256 entries, with no count word in front.
  reader.readVector(m_soundEffects, 256);

  BOOST_LOG_TRIVIAL(debug) << "Reading sound effect properties";
  reader.readVector(m_soundEffectProperties, reader.read<uint32_t>(), &SoundEffectProperties::readQx1);

  BOOST_LOG_TRIVIAL(debug) << "Reading sample data";
  // The samples sit inside the level file here, so loadSamples() and m_sfxPath play no part in
  // this generation.
  reader.readBytes(m_sampleData, reader.read<uint32_t>());

  BOOST_LOG_TRIVIAL(debug) << "Reading sample indices";
  reader.readVector(m_sampleIndices, reader.read<uint32_t>());
}

void QX1Level::convertTextures()
{
  BOOST_LOG_TRIVIAL(debug) << "Converting textures";
  // Dereferences m_palette, which only a completed readRecords() has set.
  m_atlases.resize(m_tiles8.size());
  for(std::size_t i = 0; i < m_tiles8.size(); ++i)
    convertTexturePixels(m_tiles8[i], *m_palette, m_atlases[i]);
}

void QX1Level::makeTextureKeys()
{
  // Stops at the shorter vector, so running this before convertTextures() sets no keys rather than
  // indexing an empty m_atlases.
  for(std::size_t i = 0; i < m_tiles8.size() && i < m_atlases.size(); ++i)
    m_atlases[i].md5 = textureKey(m_tiles8[i]);
}
} // namespace loader::file::level
