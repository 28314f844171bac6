/*
 * Serialises a LevelData into the byte layout of one of five generations through Writer, whose
 * integer calls chain. Each writeQxN emits its sections in its generation's order through shared
 * helpers (rooms, model sections, cameras to zones, sound sections) that vary records by the
 * Generation passed to them. Lists are a count followed by their elements, and padded lists such
 * as zones and the sound map are cut or filled to fixed lengths. saveLevel picks the writer for a
 * generation and saves its bytes, plus a MAIN.SFX for the second and third.
 */
#include "level.h"

#include <algorithm>
#include <span>
#include <stdexcept>

namespace testsupport::levelfile
{
namespace
{
uint32_t count32(std::size_t n)
{
  return static_cast<uint32_t>(n);
}

uint16_t count16(std::size_t n)
{
  // Counts written as 16 bits (rooms, cinematic frames, demo data, later tile counts) throw
  // length_error at 65536 or more elements instead of wrapping.
  if(n > 0xFFFF)
    throw std::length_error{"list too long for a 16-bit count"};
  return static_cast<uint16_t>(n);
}

template <typename T, typename F> void writeList32(Writer& w, const std::vector<T>& list, F&& write)
{
  // The list's length as a u32, then each element through write, which is a function pointer or a
  // lambda that carries the generation.
  w.u32(count32(list.size()));
  for(const auto& element : list)
    write(w, element);
}

void writeTiles8(Writer& w, const std::vector<Tile8>& tiles)
{
  for(const auto& t : tiles)
  {
    // A tile without exactly TilePixels entries throws invalid_argument before its bytes are
    // written, though earlier tiles are already in w.
    if(t.size() != TilePixels)
      throw std::invalid_argument{"an 8-bit tile needs 65536 indices"};
    w.bytes(t);
  }
}

void writeTiles16(Writer& w, const std::vector<Tile16>& tiles)
{
  for(const auto& t : tiles)
  {
    if(t.size() != TilePixels)
      throw std::invalid_argument{"a 16-bit tile needs 65536 pixels"};
    w.values(t);
  }
}

void writeTiles32(Writer& w, const std::vector<Tile32>& tiles)
{
  for(const auto& t : tiles)
  {
    if(t.size() != TilePixels)
      throw std::invalid_argument{"a 32-bit tile needs 65536 pixels"};
    w.values(t);
  }
}

// Both palettes and both tile lists of the second and third generation;
// missing 8-bit tiles are written as index 0.
void writePalettesAndTiles(Writer& w, const LevelData& level)
{
  // The palette goes out twice from the same data, with the flag false and then true.
  writePalette(w, level.palette, false);
  writePalette(w, level.palette, true);
  const auto tileCount = level.tiles16.size();
  w.u32(count32(tileCount));
  // The tile count comes from tiles16 alone; tiles8 is used only when it has exactly that many,
  // else fill writes zero indices, e.g. 3 16-bit tiles and 2 8-bit tiles give 3 * TilePixels zero
  // bytes.
  if(level.tiles8.size() == tileCount)
    writeTiles8(w, level.tiles8);
  else
    w.fill(tileCount * TilePixels);
  writeTiles16(w, level.tiles16);
}

void writeRooms(Writer& w, const LevelData& level, Generation g)
{
  w.u16(count16(level.rooms.size()));
  for(const auto& room : level.rooms)
    writeRoom(w, room, g);
}

// Floor data to static meshes: the same sequence in every generation.
void writeModelSections(Writer& w, const LevelData& level, Generation g)
{
  // Each counted array here is a u32 count followed by the array written through values.
  w.u32(count32(level.floorData.size())).values(level.floorData);
  writeMeshData(w, level, g);
  // The lambdas capture g for records whose layout depends on the generation; the plain function
  // pointers write the same in every generation.
  writeList32(w, level.animations, [g](Writer& o, const AnimationData& a) { writeAnimation(o, a, g); });
  writeList32(w, level.transitions, &writeTransition);
  writeList32(w, level.transitionCases, &writeTransitionCase);
  w.u32(count32(level.animCommands.size())).values(level.animCommands);
  w.u32(count32(level.boneTrees.size())).values(level.boneTrees);
  w.u32(count32(level.poseFrames.size())).values(level.poseFrames);
  writeList32(w, level.models, [g](Writer& o, const SkeletalModelTypeData& m) { writeSkeletalModelType(o, m, g); });
  writeList32(w, level.staticMeshes, &writeStaticMesh);
}

void writeObjectTextures(Writer& w, const LevelData& level, Generation g)
{
  writeList32(w, level.objectTextures, [g](Writer& o, const ObjectTextureData& t) { writeObjectTexture(o, t, g); });
}

void writeSpriteTextures(Writer& w, const LevelData& level)
{
  writeList32(w, level.spriteTextures, &writeSpriteTexture);
}

void writeZones(Writer& w, const std::array<std::vector<uint16_t>, 3>& zones, std::size_t boxCount)
{
  for(const auto& list : zones)
  {
    // Each of the three lists is cut or zero-padded to exactly boxCount entries, e.g. 4 boxes and
    // a list of 2 give those 2 and then two zeros; entries beyond the box count are dropped.
    for(std::size_t i = 0; i < boxCount; ++i)
      w.u16(i < list.size() ? list[i] : uint16_t{0});
  }
}

// Cameras (and fly-by cameras), sound sources, boxes, overlaps and zones.
void writeCamerasToZones(Writer& w, const LevelData& level, Generation g)
{
  writeList32(w, level.cameras, &writeCamera);
  // Fly-by cameras exist from the fourth generation on; earlier layouts go straight from cameras
  // to sound sources.
  if(g >= Generation::Qx4)
    writeList32(w, level.flybyCameras, &writeFlybyCamera);
  writeList32(w, level.soundSources, &writeSoundSource);
  writeList32(w, level.boxes, [g](Writer& o, const BoxData& b) { writeBox(o, b, g); });
  w.u32(count32(level.overlaps.size())).values(level.overlaps);
  // Base then alternate zones, both sized by the box count written just above.
  writeZones(w, level.baseZones, level.boxes.size());
  writeZones(w, level.alternateZones, level.boxes.size());
}

void writeItems(Writer& w, const LevelData& level, Generation g)
{
  writeList32(w, level.items, [g](Writer& o, const ItemData& i) { writeItem(o, i, g); });
}

void writeLightMap(Writer& w, const LevelData& level)
{
  // Every generation that writes a light map needs exactly 8192 bytes.
  if(level.lightMap.size() != 8192)
    throw std::invalid_argument{"the light map has 8192 bytes"};
  w.bytes(level.lightMap);
}

void writeSoundMap(Writer& w, const LevelData& level, std::size_t size)
{
  // Always size entries: missing effects are written as -1 and effects beyond size are dropped.
  for(std::size_t i = 0; i < size; ++i)
    w.i16(i < level.soundEffects.size() ? level.soundEffects[i] : int16_t{-1});
}

// Cinematic frames, demo data, the sound map, the sound effects; the first
// generation's sample data; the sample indices.
void writeSoundSections(Writer& w, const LevelData& level, Generation g)
{
  // Cinematic frames are written only before the fourth generation.
  if(g < Generation::Qx4)
  {
    w.u16(count16(level.cinematicFrames.size()));
    for(const auto& f : level.cinematicFrames)
      writeCinematicFrame(w, f);
  }
  w.u16(count16(level.demoData.size())).bytes(level.demoData);
  // The sound map has 256 entries in the first generation, 450 in the fifth and 370 in the second
  // to fourth.
  writeSoundMap(w, level, g == Generation::Qx1 ? 256 : g == Generation::Qx5 ? 450 : 370);
  writeList32(w, level.soundEffectProperties, [g](Writer& o, const SoundEffectData& s) { writeSoundEffect(o, s, g); });
  // Only the first generation carries its sample data inside the level; saveLevel writes the
  // second's and third's to MAIN.SFX.
  if(g == Generation::Qx1)
    w.u32(count32(level.sampleData.size())).bytes(level.sampleData);
  w.u32(count32(level.sampleIndices.size())).values(level.sampleIndices);
}

// A compressed chunk of tiles, or only its announced size when there are
// none to store.
void writeTileChunk(Writer& w, const std::vector<uint8_t>& bytes, std::size_t announced)
{
  // With no tiles, two u32 stand in for the chunk: the announced size, at least 1, and 0; e.g. two
  // 16-bit tiles and no 32-bit tiles announce 2 * TilePixels * 4 bytes for the empty 32-bit chunk.
  if(bytes.empty())
    w.u32(count32(std::max<std::size_t>(announced, 1))).u32(0);
  else
    compressedChunk(w, bytes);
}

// The tile counts and the three tile chunks of the fourth and fifth
// generation.
void writeTileChunks(Writer& w, const LevelData& level, std::size_t miscTileCount)
{
  // The count covers whichever of tiles32 and tiles16 is longer, and the announced sizes of empty
  // chunks are derived from it; two u16 zeros follow the count.
  const auto tileCount = std::max(level.tiles32.size(), level.tiles16.size());
  w.u16(count16(tileCount)).u16(0).u16(0);

  // Each tile list goes into its own Writer first, so compressedChunk gets its bytes whole.
  Writer tiles32;
  writeTiles32(tiles32, level.tiles32);
  writeTileChunk(w, tiles32.data(), tileCount * TilePixels * 4);
  Writer tiles16;
  writeTiles16(tiles16, level.tiles16);
  writeTileChunk(w, tiles16.data(), tileCount * TilePixels * 2);
  Writer misc;
  writeTiles32(misc, level.miscTiles32);
  // The misc chunk's announced size comes from miscTileCount, which the callers pass as 2 or 3,
  // not from miscTiles32.
  writeTileChunk(w, misc.data(), miscTileCount * TilePixels * 4);
}

void writeSamples(Writer& w, const LevelData& level)
{
  // Without sample data the count is 0; with it, the number of sample indices but at least 1. A
  // set sampleCount replaces either, even one that does not match the data.
  const auto defaultCount = level.sampleData.empty() ? 0u : std::max<uint32_t>(1, count32(level.sampleIndices.size()));
  w.u32(level.sampleCount.value_or(defaultCount));
  w.bytes(level.sampleData);
}

void writeMarker(Writer& w, std::span<const char> marker)
{
  // One byte per char of the span, with nothing added after it.
  for(const char c : marker)
    w.u8(static_cast<uint8_t>(c));
}
} // namespace

void writeMeshData(Writer& w, const LevelData& level, Generation g)
{
  Writer block;
  std::vector<uint32_t> offsets;
  for(const auto& mesh : level.meshes)
  {
    // Offsets are byte positions inside the mesh block, taken before each mesh is written.
    offsets.push_back(count32(block.size()));
    writeMesh(block, mesh, g);
    // Each mesh is padded to an even length so the block can be counted in 16-bit units: meshes of
    // 5 and 4 bytes get offsets 0 and 6, a 10-byte block and a count of 5.
    if(block.size() % 2 != 0)
      block.u8(0);
  }
  w.u32(count32(block.size() / 2)).append(block);

  std::vector<uint32_t> pointers;
  // With meshPointers, each pointer is the offset of the mesh at that index, so pointers may
  // repeat or reorder meshes, and at throws out_of_range for an index past the last mesh; without
  // them there is one pointer per mesh in order.
  if(level.meshPointers.has_value())
  {
    for(const auto index : *level.meshPointers)
      pointers.push_back(offsets.at(index));
  }
  else
  {
    pointers = offsets;
  }
  w.u32(count32(pointers.size())).values(pointers);
}

std::vector<uint8_t> writeQx1(const LevelData& level, bool demoLayout)
{
  constexpr auto g = Generation::Qx1;
  Writer w;
  w.u32(32);
  w.u32(count32(level.tiles8.size()));
  writeTiles8(w, level.tiles8);
  w.u32(level.unused);
  writeRooms(w, level, g);
  writeModelSections(w, level, g);
  writeObjectTextures(w, level, g);
  writeSpriteTextures(w, level);
  writeList32(w, level.spriteSequences, &writeSpriteSequence);
  // demoLayout moves the palette from after the light map to after the sprite sequences; every
  // other section keeps its place.
  if(demoLayout)
    writePalette(w, level.palette, false);
  writeCamerasToZones(w, level, g);
  w.u32(count32(level.animatedTextures.size())).values(level.animatedTextures);
  writeItems(w, level, g);
  writeLightMap(w, level);
  if(!demoLayout)
    writePalette(w, level.palette, false);
  writeSoundSections(w, level, g);
  return w.take();
}

std::vector<uint8_t> writeQx2(const LevelData& level, bool demoLayout)
{
  constexpr auto g = Generation::Qx2;
  Writer w;
  w.u32(45);
  writePalettesAndTiles(w, level);
  w.u32(level.unused);
  writeRooms(w, level, g);
  writeModelSections(w, level, g);
  writeObjectTextures(w, level, g);
  writeSpriteTextures(w, level);
  writeList32(w, level.spriteSequences, &writeSpriteSequence);
  // In this generation demoLayout moves the light map instead, to follow the sprite sequences.
  if(demoLayout)
    writeLightMap(w, level);
  writeCamerasToZones(w, level, g);
  w.u32(count32(level.animatedTextures.size())).values(level.animatedTextures);
  writeItems(w, level, g);
  if(!demoLayout)
    writeLightMap(w, level);
  writeSoundSections(w, level, g);
  return w.take();
}

std::vector<uint8_t> writeQx3(const LevelData& level, uint32_t version)
{
  constexpr auto g = Generation::Qx3;
  Writer w;
  w.u32(version);
  writePalettesAndTiles(w, level);
  // For this version the output ends after the palettes and tiles; nothing from the unused word on
  // is written.
  if(version == 0xFF180034)
    return w.take();
  w.u32(level.unused);
  writeRooms(w, level, g);
  writeModelSections(w, level, g);
  writeSpriteTextures(w, level);
  writeList32(w, level.spriteSequences, &writeSpriteSequence);
  writeCamerasToZones(w, level, g);
  w.u32(count32(level.animatedTextures.size())).values(level.animatedTextures);
  // Object textures come after the animated textures here, where the first two generations write
  // them before the sprite textures.
  writeObjectTextures(w, level, g);
  writeItems(w, level, g);
  writeLightMap(w, level);
  writeSoundSections(w, level, g);
  return w.take();
}

std::vector<uint8_t> writeQx4(const LevelData& level, const Qx4Options& options)
{
  constexpr auto g = Generation::Qx4;
  Writer w;
  writeMarker(w, options.version);
  // The tile chunks stay outside the compressed geometry.
  writeTileChunks(w, level, 2);

  // Everything from the unused word to the sound sections is built in its own Writer and stored as
  // one compressed chunk; the samples follow it uncompressed.
  Writer geometry;
  geometry.u32(level.unused);
  writeRooms(geometry, level, g);
  writeModelSections(geometry, level, g);
  writeMarker(geometry, options.spriteMarker);
  writeSpriteTextures(geometry, level);
  writeList32(geometry, level.spriteSequences, &writeSpriteSequence);
  writeCamerasToZones(geometry, level, g);
  geometry.u32(count32(level.animatedTextures.size())).values(level.animatedTextures);
  // One extra byte after the animated textures, then the texture marker before the object
  // textures.
  geometry.u8(level.animatedTexturesExtra);
  writeMarker(geometry, options.textureMarker);
  writeObjectTextures(geometry, level, g);
  writeItems(geometry, level, g);
  writeList32(geometry, level.aiObjects, &writeAIObject);
  writeSoundSections(geometry, level, g);
  compressedChunk(w, geometry.data());
  writeSamples(w, level);
  return w.take();
}

std::vector<uint8_t> writeQx5(const LevelData& level, const Qx5Options& options)
{
  constexpr auto g = Generation::Qx5;
  Writer w;
  writeMarker(w, options.version);
  writeTileChunks(w, level, 3);
  // Unlike the fourth generation, everything after the tile chunks is written uncompressed, the
  // rooms with a u32 count through writeQx5Room instead of writeRooms.
  w.u16(level.headerWord1)
    .u16(level.headerWord2)
    .values(std::vector<uint32_t>(level.headerValues.begin(), level.headerValues.end()));
  w.fill(8, 0xEE);
  w.u32(level.unused);
  w.u32(count32(level.qx5Rooms.size()));
  for(const auto& room : level.qx5Rooms)
    writeQx5Room(w, room);
  writeModelSections(w, level, g);
  writeMarker(w, options.spriteMarker);
  writeSpriteTextures(w, level);
  writeList32(w, level.spriteSequences, &writeSpriteSequence);
  writeCamerasToZones(w, level, g);
  w.u32(count32(level.animatedTextures.size())).values(level.animatedTextures);
  w.u8(level.animatedTexturesExtra);
  writeMarker(w, options.textureMarker);
  writeObjectTextures(w, level, g);
  writeItems(w, level, g);
  writeList32(w, level.aiObjects, &writeAIObject);
  writeSoundSections(w, level, g);
  // Six 0xEE bytes separate the sound sections from the samples.
  w.fill(6, 0xEE);
  writeSamples(w, level);
  return w.take();
}

std::filesystem::path saveLevel(
  const std::filesystem::path& directory, const std::string& name, const LevelData& level, Generation g)
{
  // Creates the folder and any missing parents first, so a test can name a fresh path.
  std::filesystem::create_directories(directory);
  const auto path = directory / name;
  Writer file;
  // The writers get only the level here, so their other parameters' defaults decide the layout,
  // version and markers; a Generation outside these five cases saves an empty file.
  switch(g)
  {
  case Generation::Qx1:
    file.bytes(writeQx1(level));
    break;
  case Generation::Qx2:
    file.bytes(writeQx2(level));
    break;
  case Generation::Qx3:
    file.bytes(writeQx3(level));
    break;
  case Generation::Qx4:
    file.bytes(writeQx4(level));
    break;
  case Generation::Qx5:
    file.bytes(writeQx5(level));
    break;
  }
  file.save(path);
  // These generations keep their samples apart: sampleData goes into MAIN.SFX in the same folder,
  // one file for every level saved there.
  if(g == Generation::Qx2 || g == Generation::Qx3)
  {
    Writer samples;
    samples.bytes(level.sampleData);
    samples.save(directory / "MAIN.SFX");
  }
  return path;
}

Tile8 filledTile8(uint8_t index)
{
  // A tile of TilePixels entries all set to index, the size writeTiles8 requires; the 16- and
  // 32-bit forms below do the same for their writers.
  return Tile8(TilePixels, index);
}

Tile16 filledTile16(uint16_t pixel)
{
  return Tile16(TilePixels, pixel);
}

Tile32 filledTile32(uint32_t pixel)
{
  return Tile32(TilePixels, pixel);
}
} // namespace testsupport::levelfile
