// Small worlds built in code, for every test that needs a level.
//
// A LevelBuilder describes a level once, in world units and without regard to
// the file generation: rooms of sector grids (heights, walls, portals, rooms
// above and below, water, alternate rooms), floor data per sector, boxes with
// their overlaps and zones, meshes, skeletal models with animations, static
// meshes, sprite sequences, items and camera sinks. build(generation) lays it
// out as the levelfile writer's LevelData of that generation; from there a
// test writes it as a file (saveLevel) or loads it through the real loader,
// from memory (loadLevel) or from a file (saveAndLoadLevel).
//
// Every level has one texture tile of blocks in distinct colours (see
// KitColor below), the kit's object textures over them (room floors use
// FloorTexture unless told otherwise, ceilings CeilingTexture, walls
// WallTexture, cube meshes ModelTexture unless told otherwise), the
// animated-texture words (at least their sequence count) and the sprite
// sequence of the font (type FontGraphicsType) that building a world
// requires.
//
// Frame numbers in AnimationSpec count from the animation's own first frame;
// the builder turns them into the absolute numbers of the file. Animation
// indices in specs count within the model.
#pragma once

#include "engine/floordata/floordata.h"
#include "support/levelfile/level.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace loader::file::level
{
class Level;
}

namespace testsupport::testworld
{
using levelfile::Generation;

inline constexpr int32_t SectorSize = 1024;
inline constexpr int32_t QuarterSector = 256;
// The item type of the font's sprite sequence, and how many glyphs it has.
inline constexpr uint32_t FontGraphicsType = 190;
inline constexpr int FontGlyphCount = 110;

// ---------------------------------------------------------------------------
// Textures

// A block of 64 x 64 texels of the kit's tile, all of one colour: the palette
// entry of the first three generations' tile, its six-bit channels, and the
// sRGB bytes they stand for (six bits times four), which every generation's
// tile holds there. No two blocks share a hue, so a picture tells which kind
// of surface a pixel shows, and none is a full channel beside an empty one.
struct KitColor
{
  uint8_t u = 0;
  uint8_t v = 0;
  uint8_t paletteIndex = 0;
  std::array<uint8_t, 3> sixBit{};

  [[nodiscard]] constexpr std::array<uint8_t, 3> srgb() const noexcept
  {
    return {static_cast<uint8_t>(sixBit[0] * 4), static_cast<uint8_t>(sixBit[1] * 4),
      static_cast<uint8_t>(sixBit[2] * 4)};
  }
};

// floors: dark blue
inline constexpr KitColor FloorColor{0, 0, 1, {1, 0, 32}};
// ceilings: light grey
inline constexpr KitColor CeilingColor{64, 0, 200, {36, 36, 40}};
// walls: brown
inline constexpr KitColor WallColor{128, 0, 201, {40, 26, 12}};
// cube meshes (models, static meshes): green
inline constexpr KitColor ModelColor{192, 0, 202, {12, 40, 16}};
// a colour for one object only, that a test gives the thing it looks for: pink
inline constexpr KitColor MarkerColor{0, 64, 203, {52, 10, 40}};
// every sprite but the font's glyphs (which keep the floor's block): yellow
inline constexpr KitColor SpriteColor{64, 64, 204, {44, 40, 8}};
inline constexpr std::array<KitColor, 6> KitColors{
  FloorColor, CeilingColor, WallColor, ModelColor, MarkerColor, SpriteColor};

// The shares of red, green and blue in the linear light of an sRGB colour (all 0 for black).
[[nodiscard]] std::array<double, 3> chromaticity(const std::array<uint8_t, 3>& srgb);

// Whether an sRGB pixel shows the kit colour, lit more or less: it is not near
// black (a channel of 24 or more), and its mix of light (the shares of its
// linear channels, which lighting and shadow leave as they are) is within 0.12
// of the colour's in every share. The kit's colours lie at least 0.3 apart in
// some share (the floor's blue and the ceiling's grey aside, further).
[[nodiscard]] bool showsKitColor(const std::array<uint8_t, 3>& srgb, const KitColor& color);

// The kit's object textures, over the blocks of their names; addObjectTexture
// adds more after them.
inline constexpr uint16_t FloorTexture = 0;
inline constexpr uint16_t CeilingTexture = 1;
inline constexpr uint16_t WallTexture = 2;
inline constexpr uint16_t ModelTexture = 3;
inline constexpr uint16_t MarkerTexture = 4;
inline constexpr uint16_t KitObjectTextureCount = 5;

// ---------------------------------------------------------------------------
// Floor data

using ChunkType = engine::floordata::FloorDataChunkType;
using Opcode = engine::floordata::CommandOpcode;

using TriggerType = engine::floordata::TriggerType;

// A trigger command word without the end bit.
[[nodiscard]] uint16_t command(Opcode opcode, uint16_t argument);
// A trigger setup word: timeout in bits 0-7, one-shot bit 8, activation set
// in bits 9-13.
[[nodiscard]] uint16_t triggerSetup(uint8_t timeout = 0, bool oneshot = false, uint8_t activationSet = 0x1F);
// The word after a SwitchCamera command, without the end bit.
[[nodiscard]] uint16_t cameraParameters(int8_t timeout, bool oneshot = false, uint8_t smoothness = 0);

// One sector's chunk sequence. The end bits (last chunk, last command) are
// set when the words are taken.
class FloorData
{
public:
  FloorData& portal(uint16_t room);
  // Steps of a quarter sector across the sector: x along x, z along z.
  FloorData& floorSlant(int8_t x, int8_t z);
  FloorData& ceilingSlant(int8_t x, int8_t z);
  FloorData& death();
  // A command sequence: the header with the trigger type, the setup word,
  // then the command words as given (a SwitchCamera command followed by its
  // parameter word). Switch, Key and Pickup triggers take the object's
  // Activate-style word first: command(Opcode::Activate, objectId).
  FloorData& trigger(TriggerType type, uint16_t setup, std::vector<uint16_t> commands);
  // Any words, as given: for broken sequences.
  FloorData& raw(std::vector<uint16_t> words);

  [[nodiscard]] bool empty() const noexcept
  {
    return m_chunks.empty();
  }
  [[nodiscard]] std::vector<uint16_t> words() const;

private:
  struct Chunk
  {
    std::vector<uint16_t> words;
    // the last word ends the command list
    bool hasCommands = false;
    // taken as given, without end bits
    bool raw = false;
  };
  std::vector<Chunk> m_chunks;
};

// ---------------------------------------------------------------------------
// Rooms

struct SectorSpec
{
  // world heights, multiples of QuarterSector; nullopt: a wall
  std::optional<int32_t> floor;
  std::optional<int32_t> ceiling;
  int16_t box = -1;
  // 255: none
  uint8_t roomBelow = 255;
  uint8_t roomAbove = 255;
  FloorData floorData;
};

struct RoomSpec
{
  int32_t x = 0;
  int32_t z = 0;
  // lowest floor (largest y) and highest ceiling
  int32_t yBottom = 0;
  int32_t yTop = 0;
  uint16_t sectorsX = 0;
  uint16_t sectorsZ = 0;
  // sectorsX * sectorsZ, x-major as in the file (index dz + dx * sectorsZ)
  std::vector<SectorSpec> sectors;
  std::vector<levelfile::PortalData> portals;
  std::vector<levelfile::RoomStaticMeshData> staticMeshes;
  // as the file stores them; the generation picks the fields it writes
  std::vector<levelfile::LightData> lights;
  bool water = false;
  int16_t alternateRoom = -1;
  uint8_t alternateGroup = 0;
  // Floor and ceiling quads for every open sector inside the ring of border
  // sectors (flat, at the sector's heights), and a wall quad (from the
  // sector's floor to its ceiling) on each of their sides that borders a wall
  // sector; off gives a room without faces. Each face is wound clockwise
  // seen from inside the room, as a level's faces are seen from their front:
  // its face normal (third - first) x (second - first) points into the room.
  bool faces = true;
  // the floors' texture
  uint16_t faceTexture = FloorTexture;
  uint16_t ceilingTexture = CeilingTexture;
  uint16_t wallTexture = WallTexture;

  [[nodiscard]] SectorSpec& sector(int dx, int dz);
  [[nodiscard]] const SectorSpec& sector(int dx, int dz) const;
  void setHeights(int dx, int dz, int32_t floor, int32_t ceiling);
  void setWall(int dx, int dz);
  // A static mesh placement at room-relative sector (dx, dz), on the floor.
  void placeStaticMesh(uint32_t staticMeshId, int dx, int dz, int16_t rotation = 0);
};

// ---------------------------------------------------------------------------
// Models

// Bones of a skeletal model: each with its mesh (a mesh index of the
// builder), its offset from the parent and its stack flags (pop 1, push 2).
// The first bone's offset and flags are not stored.
struct BoneSpec
{
  std::size_t mesh = 0;
  levelfile::Short3 offset{};
  int32_t flags = 0;
};

// A packed rotation: x, y and z in steps of 1/1024 turn.
[[nodiscard]] uint32_t packRotation(uint16_t x, uint16_t y, uint16_t z);

struct KeyframeSpec
{
  // min x, max x, min y, max y, min z, max z
  std::array<int16_t, 6> box{-64, 64, -128, 0, -64, 64};
  levelfile::Short3 offset{};
  // one per bone; missing ones are 0
  std::vector<uint32_t> rotations;
};

struct TransitionCaseSpec
{
  // frames of the own animation, relative to its first
  uint16_t firstFrame = 0;
  uint16_t lastFrame = 0;
  // animation within the model and a frame relative to its first
  uint16_t targetAnimation = 0;
  uint16_t targetFrame = 0;
};

struct TransitionSpec
{
  uint16_t stateId = 0;
  std::vector<TransitionCaseSpec> cases;
};

struct AnimationSpec
{
  uint16_t stateId = 0;
  uint8_t segmentLength = 1;
  // 16.16 fixed point per frame
  int32_t speed = 0;
  int32_t acceleration = 0;
  int32_t lateralSpeed = 0;
  int32_t lateralAcceleration = 0;
  // At least one. Their box, offset and rotation count make the pose frame.
  std::vector<KeyframeSpec> keyframes{KeyframeSpec{}};
  // Default: (keyframes - 1) * segmentLength + 1.
  std::optional<uint16_t> frameCount;
  // Default: after the model's previous animation (0 for the first).
  std::optional<uint16_t> firstFrame;
  // animation within the model (default: itself) and a frame relative to its
  // first
  std::optional<uint16_t> nextAnimation;
  uint16_t nextFrame = 0;
  std::vector<TransitionSpec> transitions;
  // each command: its opcode word followed by its arguments
  std::vector<std::vector<int16_t>> commands;
};

struct ModelSpec
{
  uint32_t type = 0;
  std::vector<BoneSpec> bones;
  std::vector<AnimationSpec> animations;
};

// A keyframe for boneCount bones without rotation.
[[nodiscard]] KeyframeSpec restKeyframe(std::size_t boneCount);

// One animation per state id (animation i shows states[i], framesEach frames
// long, and loops); from every frame of every animation a transition leads to
// each other state's animation at its first frame. Handler tests can so drive
// any goal state to become the current one.
[[nodiscard]] std::vector<AnimationSpec> permissiveAnimations(
  const std::vector<uint16_t>& states, std::size_t boneCount, uint16_t framesEach = 1);

// A cube of the given half size with normals, standing on y = 0 (y up is
// negative), its faces textured with the object texture (default: the
// models' green).
[[nodiscard]] levelfile::MeshData cubeMesh(int16_t halfSize = 64, uint16_t texture = ModelTexture);
// A mesh of no faces, for an object that is there but shows nothing.
[[nodiscard]] levelfile::MeshData emptyMesh();

// ---------------------------------------------------------------------------
// Boxes

struct BoxSpec
{
  // in whole sectors of the world, maximum exclusive
  int32_t xmin = 0;
  int32_t xmax = 0;
  int32_t zmin = 0;
  int32_t zmax = 0;
  int16_t floor = 0;
  bool blocked = false;
  bool blockable = false;
  // groundZone1, groundZone2, flyZone
  std::array<uint16_t, 3> zones{1, 1, 1};
  std::array<uint16_t, 3> alternateZones{1, 1, 1};
  std::vector<uint16_t> overlaps;
};

// ---------------------------------------------------------------------------

class LevelBuilder
{
public:
  LevelBuilder();

  // A room at (x, 0, z) of sectorsX x sectorsZ sectors: a ring of walls round
  // open sectors with the given floor and ceiling. Returns its index.
  std::size_t addRoom(int32_t x, int32_t z, uint16_t sectorsX, uint16_t sectorsZ, int32_t floor = 0,
    int32_t ceiling = -2048);
  [[nodiscard]] RoomSpec& room(std::size_t index);
  [[nodiscard]] std::size_t roomCount() const noexcept
  {
    return m_rooms.size();
  }

  // Neighbours along x or z whose grids overlap by two sector columns (rows):
  // each room's border column inside the other becomes a portal sector into
  // it, with the heights of the sector it leads to, and both rooms get the
  // render portal between them.
  void connect(std::size_t a, std::size_t b);
  // A room directly above another (upper.yBottom == lower.yTop): every open
  // sector of the lower room under an open sector of the upper is linked both
  // ways, the lower's ceiling and the upper's floor there at the boundary.
  void stack(std::size_t lower, std::size_t upper);
  // alternate replaces base while the rooms are swapped.
  void setAlternate(std::size_t base, std::size_t alternate, uint8_t group = 0);

  // A box over room-relative sectors dx0..dx1, dz0..dz1 (inclusive), the
  // floor of its first sector; those sectors point at it. Returns its index.
  std::size_t addBox(std::size_t room, int dx0, int dz0, int dx1, int dz1);
  [[nodiscard]] BoxSpec& box(std::size_t index);
  // a lists b and b lists a
  void overlap(std::size_t a, std::size_t b);

  // Meshes and their mesh pointers: a model's bones and a static mesh name
  // meshes by the index addMesh returns.
  std::size_t addMesh(levelfile::MeshData mesh);
  // Returns the model's index in the level's model list.
  std::size_t addModel(ModelSpec model);
  // A model of boneCount cubes in a chain, each 128 above its parent, with
  // the animations given (default: one resting animation of state 0); every
  // bone shows the mesh given, by default a new cubeMesh().
  std::size_t addSimpleModel(uint32_t type, std::size_t boneCount, std::vector<AnimationSpec> animations = {},
    std::optional<std::size_t> mesh = std::nullopt);
  // Whether a model of the type was added.
  [[nodiscard]] bool hasModel(uint32_t type) const;
  // A static mesh definition of the mesh, its collision and visibility box
  // the given one; flags bit 0: no collision. Returns its id.
  uint32_t addStaticMesh(uint32_t id, std::size_t mesh, std::array<int16_t, 6> box = {-64, 64, -128, 0, -64, 64},
    uint16_t flags = 0);

  // Another object texture: the 64 x 64 texels at (u, v) of the tile, with
  // the blending mode attribute (0: opaque; 1: its faces are drawn with the
  // translucent ones). Returns its index (from KitObjectTextureCount on).
  std::size_t addObjectTexture(uint8_t u, uint8_t v, uint16_t attribute = 0);
  // An animated-texture sequence cycling through the object textures.
  void addAnimatedTextures(const std::vector<uint16_t>& objectTextures);

  // A sequence of count sprites (count sprite textures).
  void addSpriteSequence(uint32_t type, uint16_t count = 1);
  // Whether a sequence of the type was added (the font's counts as added).
  [[nodiscard]] bool hasSpriteSequence(uint32_t type) const;
  // The font's sequence with another glyph count; 0 removes it.
  void setFontGlyphs(uint16_t count);

  // An item on the floor of room-relative sector (dx, dz), at its centre.
  // Returns its index (the object id).
  std::size_t addItem(uint16_t type, std::size_t room, int dx, int dz, int16_t rotation = 0, uint16_t flags = 0);
  std::size_t addItem(const levelfile::ItemData& item);
  std::size_t addCamera(const levelfile::CameraData& camera);

  // A sample (a whole WAV file, see levelfile::wavFile): its bytes join the
  // sample data and its offset the sample indices. Returns its index, which
  // sound effects name in their sample field.
  std::size_t addSample(const std::vector<uint8_t>& wav);
  // The sound map entry of soundId and the effect's properties.
  void addSoundEffect(uint16_t soundId, const levelfile::SoundEffectData& effect = {});
  std::size_t addSoundSource(const levelfile::SoundSourceData& source);

  [[nodiscard]] levelfile::LevelData build(Generation generation) const;

private:
  struct SpriteSequence
  {
    uint32_t type;
    uint16_t count;
  };

  std::deque<RoomSpec> m_rooms;
  std::deque<BoxSpec> m_boxes;
  std::vector<levelfile::MeshData> m_meshes;
  std::vector<ModelSpec> m_models;
  std::vector<levelfile::StaticMeshData> m_staticMeshes;
  // as the first sequence, unless count 0
  uint16_t m_fontGlyphs = FontGlyphCount;
  std::vector<SpriteSequence> m_spriteSequences;
  // after object texture 0
  struct ObjectTexture
  {
    uint8_t u;
    uint8_t v;
    uint16_t attribute;
  };
  std::vector<ObjectTexture> m_objectTextures;
  std::vector<std::vector<uint16_t>> m_animatedTextures;
  std::vector<levelfile::ItemData> m_items;
  std::vector<levelfile::CameraData> m_cameras;
  std::vector<int16_t> m_soundMap;
  std::vector<levelfile::SoundEffectData> m_soundEffects;
  std::vector<levelfile::SoundSourceData> m_soundSources;
  std::vector<uint8_t> m_sampleData;
  std::vector<uint32_t> m_sampleIndices;
};

// ---------------------------------------------------------------------------
// Loading through the real loader

// The file name a level of the generation gets: "TEST.PHD", ".QX2", ".QX2",
// ".QX4", ".QXC".
[[nodiscard]] std::string levelFileName(Generation generation);

// The generation's reader on the file's bytes in memory, filled: the record a
// file of these bytes loads to. (The second and third generation's samples
// would come from a file beside the level; here they stay empty.)
[[nodiscard]] std::unique_ptr<loader::file::level::Level> loadLevel(
  const levelfile::LevelData& level, Generation generation);

// Writes the level into directory (levelFileName) and loads it with
// createLoader and loadFileData, letting the loader probe the generation.
[[nodiscard]] std::unique_ptr<loader::file::level::Level> saveAndLoadLevel(
  const std::filesystem::path& directory, const levelfile::LevelData& level, Generation generation);
} // namespace testsupport::testworld
