// Whole synthetic level files of all five generations, for tests.
//
// LevelData describes a level in the file's own terms (records as in
// records.h); the write functions lay it out in a generation's file layout.
// makeSampleLevel() gives a small but complete level that loader, world and
// object tests can share: three connected rooms with geometry, lights and a
// static mesh, meshes with normals and with lights, a player model with an
// animation, textures, sprites, boxes, items and sound samples.
#pragma once

#include "records.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace testsupport::levelfile
{
using Tile8 = std::vector<uint8_t>;
using Tile16 = std::vector<uint16_t>;
// ARGB words: alpha in bits 24-31, red 16-23, green 8-15, blue 0-7
using Tile32 = std::vector<uint32_t>;
inline constexpr std::size_t TilePixels = 256 * 256;

struct LevelData
{
  // textures: 8-bit tiles and the palette up to the third generation,
  // 16-bit tiles from the second, 32-bit and misc tiles from the fourth
  std::vector<Tile8> tiles8;
  std::vector<Tile16> tiles16;
  std::vector<Tile32> tiles32;
  std::vector<Tile32> miscTiles32;
  // 6-bit r, g, b and a
  std::array<std::array<uint8_t, 4>, 256> palette{};
  std::vector<ObjectTextureData> objectTextures;
  std::vector<SpriteTextureData> spriteTextures;

  // fifth generation: the two kept header words and the seven expected 0
  uint16_t headerWord1 = 0;
  uint16_t headerWord2 = 0;
  std::array<uint32_t, 7> headerValues{};

  uint32_t unused = 0;
  // generations one to four
  std::vector<RoomData> rooms;
  // fifth generation
  std::vector<Qx5RoomData> qx5Rooms;
  std::vector<uint16_t> floorData;

  // Meshes are laid out one after another in the mesh data block; each
  // pointer is an index into meshes (several may share one, and a mesh that
  // no pointer names is written but never read). Without pointers, every
  // mesh gets one, in order.
  std::vector<MeshData> meshes;
  std::optional<std::vector<uint32_t>> meshPointers;

  std::vector<AnimationData> animations;
  std::vector<TransitionData> transitions;
  std::vector<TransitionCaseData> transitionCases;
  std::vector<int16_t> animCommands;
  std::vector<int32_t> boneTrees;
  std::vector<int16_t> poseFrames;
  std::vector<SkeletalModelTypeData> models;
  std::vector<StaticMeshData> staticMeshes;
  std::vector<SpriteSequenceData> spriteSequences;

  std::vector<CameraData> cameras;
  // fourth generation on
  std::vector<FlybyCameraData> flybyCameras;
  std::vector<SoundSourceData> soundSources;
  std::vector<BoxData> boxes;
  std::vector<uint16_t> overlaps;
  // groundZone1, groundZone2, flyZone; one entry per box each
  std::array<std::vector<uint16_t>, 3> baseZones;
  std::array<std::vector<uint16_t>, 3> alternateZones;
  std::vector<uint16_t> animatedTextures;
  // fourth generation on
  uint8_t animatedTexturesExtra = 0;
  std::vector<ItemData> items;
  // generations one to three
  std::vector<uint8_t> lightMap = std::vector<uint8_t>(8192);
  // fourth generation on
  std::vector<AIObjectData> aiObjects;
  // generations one to three
  std::vector<CinematicFrameData> cinematicFrames;
  std::vector<uint8_t> demoData;
  // Padded with -1 (or cut) to the generation's map size.
  std::vector<int16_t> soundEffects;
  std::vector<SoundEffectData> soundEffectProperties;
  // First generation: in the level file; second and third: the contents of
  // "MAIN.SFX"; fourth and fifth: the tail of the level file.
  std::vector<uint8_t> sampleData;
  std::vector<uint32_t> sampleIndices;
  // fourth and fifth generation: the sample count word; by default the
  // number of sample indices, at least 1 when there are sample data
  std::optional<uint32_t> sampleCount;
};

// First generation; the demo layout moves the palette before the cameras.
[[nodiscard]] std::vector<uint8_t> writeQx1(const LevelData& level, bool demoLayout = false);
// Second generation; the demo layout moves the light map before the cameras.
[[nodiscard]] std::vector<uint8_t> writeQx2(const LevelData& level, bool demoLayout = false);
// Third generation with one of its version words.
[[nodiscard]] std::vector<uint8_t> writeQx3(const LevelData& level, uint32_t version = 0xFF080038);

// Fourth generation. Without 32-bit (or misc) tiles the chunk is written
// with an announced size but no compressed data.
struct Qx4Options
{
  std::array<char, 4> version{'Q', 'X', '4', '\0'};
  std::array<char, 3> spriteMarker{'S', 'P', 'R'};
  std::array<char, 3> textureMarker{'T', 'E', 'X'};
};
[[nodiscard]] std::vector<uint8_t> writeQx4(const LevelData& level, const Qx4Options& options = {});

// Fifth generation, with its rooms from qx5Rooms; tiles as in the fourth,
// the misc chunk announcing 3 tiles. The bytes the reader skips are filled
// with 0xEE.
struct Qx5Options
{
  std::array<char, 4> version{'Q', 'X', 'C', '\0'};
  std::array<char, 4> spriteMarker{'S', 'P', 'R', '\0'};
  std::array<char, 4> textureMarker{'T', 'E', 'X', '\0'};
};
[[nodiscard]] std::vector<uint8_t> writeQx5(const LevelData& level, const Qx5Options& options = {});

// The mesh data section: the u32 word count, the block, the u32 pointer
// count and the byte offsets of the pointers.
void writeMeshData(Writer& w, const LevelData& level, Generation g);

// A small complete level in the forms of the generation. The fifth
// generation's rooms are those of the others, each as one layer.
[[nodiscard]] LevelData makeSampleLevel(Generation g);

// An object texture over the 64 x 64 texels at (u, v) of the tile.
[[nodiscard]] ObjectTextureData objectTexture(uint16_t tile, uint8_t u, uint8_t v);

// A minimal WAV file: 8-bit mono PCM at 11025 Hz with the given samples.
[[nodiscard]] std::vector<uint8_t> wavFile(const std::vector<uint8_t>& samples);

// The room as a fifth-generation container: its geometry as one layer.
[[nodiscard]] Qx5RoomData toQx5Room(const RoomData& r);

// Writes the level as directory/name in the generation's layout, and for
// the second and third generation its samples as directory/"MAIN.SFX".
// Returns the level file's path.
std::filesystem::path saveLevel(
  const std::filesystem::path& directory, const std::string& name, const LevelData& level, Generation g);

// tile helpers
[[nodiscard]] Tile8 filledTile8(uint8_t index);
[[nodiscard]] Tile16 filledTile16(uint16_t pixel);
[[nodiscard]] Tile32 filledTile32(uint32_t pixel);
} // namespace testsupport::levelfile
