/*
 * Builds an in-memory LevelData for a given Generation: three equal rooms in a row along x, joined
 * by portals through their middle sector row, with matching floor data, one box per room, two
 * meshes, one animation, placements and two sounds stored as WAV bytes. makeRoom, floorDataFor and
 * the box loop all share the same room constants, so changing one room dimension means checking
 * all three. Comparisons on Generation choose which tile sets and field values a level gets. The
 * Qx5 level is the Qx4 level with its rooms converted by toQx5Room.
 */
#include "level.h"

namespace testsupport::levelfile
{
namespace
{
// floorDataFor's portal offsets and the box and zone arrays in makeSampleLevel all assume exactly
// three rooms.
constexpr int RoomCount = 3;
// Rooms are 4 sectors along x and 3 along z; neighbours share their
// outermost column, so each room starts 3 sectors after the one before.
constexpr uint16_t RoomSectorsX = 4;
constexpr uint16_t RoomSectorsZ = 3;
// With rooms 4096 wide placed 2048 apart, room 0's east portal at local x 3072 and room 1's west
// portal at 2048 + 1024 fall on the same global x, 3072.
constexpr int32_t RoomStep = 2 * 1024;
// Up is negative y, so a room spans y 0 at its floor to -2048 at its ceiling; in sector units
// (divided by 256) the ceiling is -8.
constexpr int16_t RoomHeight = 2048;

// Floor data: a dummy word, then portal entries (function 1, last entry)
// each followed by the room they lead to.
constexpr uint16_t PortalTo0 = 3;
// These are offsets into level.floorData: offset 1 holds the entry for room 1, offset 3 for room 0
// and offset 5 for room 2.
constexpr uint16_t PortalTo1 = 1;
constexpr uint16_t PortalTo2 = 5;

// Only the middle row z 1 has floor data: column 0 leads back to the previous room and column 3 on
// to the next. For example, room 1 gives PortalTo0 at x 0 and PortalTo2 at x 3. Every other sector
// gets 0, the offset of the dummy word.
uint16_t floorDataFor(int room, int x, int z)
{
  if(z != 1)
    return 0;
  if(x == 0 && room > 0)
    return room == 1 ? PortalTo0 : PortalTo1;
  if(x == RoomSectorsX - 1 && room < RoomCount - 1)
    return room == 0 ? PortalTo1 : PortalTo2;
  return 0;
}

// Every room has the same local geometry; only its x position, portals, floor-data offsets, box
// index, static mesh and flags depend on index.
RoomData makeRoom(int index, Generation g)
{
  RoomData r;
  r.x = index * RoomStep;
  r.z = 0;
  r.yBottom = 0;
  r.yTop = -RoomHeight;

  // floor and ceiling of the walkable middle row (x 1..2, z 1)
  const int16_t shade = g == Generation::Qx3 || g == Generation::Qx4 ? 0x7FFF : 4096;
  // Pushes the four floor vertices (indices 0 to 3) first, then the four ceiling vertices (4 to
  // 7); the rectangles and triangle below depend on this order.
  for(const int16_t y : {int16_t{0}, static_cast<int16_t>(-RoomHeight)})
  {
    r.vertices.push_back({{1024, y, 1024}, shade, 0, shade});
    r.vertices.push_back({{3072, y, 1024}, shade, 0, shade});
    r.vertices.push_back({{3072, y, 2048}, shade, 0, shade});
    r.vertices.push_back({{1024, y, 2048}, shade, 0, shade});
  }
  // The ceiling quad lists its vertices in reverse so it winds the other way from the floor and
  // faces down into the room.
  r.rectangles = {{{0, 1, 2, 3}, 0}, {{7, 6, 5, 4}, 1}};
  r.triangles = {{{0, 1, 5}, 2}};
  r.sprites = {{3, 0}};

  // A floor-to-ceiling quad at local x, spanning z 1024 to 2048, which is exactly the walkable
  // middle row.
  const auto wall = [](int16_t x) -> std::array<Short3, 4>
  {
    return {{{x, 0, 1024}, {x, -RoomHeight, 1024}, {x, -RoomHeight, 2048}, {x, 0, 2048}}};
  };
  // Each portal's normal points into this room: +x on the west wall at 1024 and -x on the east
  // wall at 3072.
  if(index > 0)
    r.portals.push_back({static_cast<uint16_t>(index - 1), {1, 0, 0}, wall(1024)});
  if(index < RoomCount - 1)
    r.portals.push_back({static_cast<uint16_t>(index + 1), {-1, 0, 0}, wall(3072)});

  r.sectorCountZ = RoomSectorsZ;
  r.sectorCountX = RoomSectorsX;
  // Sectors are pushed x-major, so sector (x, z) lands at index x * RoomSectorsZ + z; for example,
  // the walkable sector (1, 1) is index 4.
  for(int x = 0; x < RoomSectorsX; ++x)
  {
    for(int z = 0; z < RoomSectorsZ; ++z)
    {
      const bool walkable = z == 1 && x >= 1 && x <= 2;
      SectorData s;
      s.floorDataIndex = floorDataFor(index, x, z);
      // The portal sectors at x 0 and 3 also get a floor and ceiling so the room can be left
      // through them, but box -1 keeps them out of pathfinding.
      if(walkable || s.floorDataIndex != 0)
      {
        // Box index equals room index because makeSampleLevel builds exactly one box per room.
        s.boxIndex = walkable ? static_cast<int16_t>(index) : int16_t{-1};
        s.floor = 0;
        s.ceiling = -RoomHeight / 256;
      }
      r.sectors.push_back(s);
    }
  }

  r.ambient1 = g == Generation::Qx4 ? 0x4040 : 4096;
  r.ambient2 = g == Generation::Qx4 ? static_cast<int16_t>(0xFF40) : 4096;
  LightData light;
  // Centred on the walkable row: local x 2048 and z 1536 are the middle of the 1024..3072 by
  // 1024..2048 area.
  light.position = {r.x + 2048, -1024, 1536};
  light.intensity1 = 4096;
  light.intensity2 = 4096;
  light.fade1 = 4096;
  light.fade2 = 4096;
  light.color = {200, 180, 160, 0};
  if(g == Generation::Qx4)
    light.color = {50, 45, 40, 0};
  light.type = 1;
  light.intensity = 16;
  light.inner = 1024;
  light.outer = 4096;
  r.lights = {light};
  // Only the middle room holds a static mesh, placed at local x 2560, inside the walkable area.
  if(index == 1)
    r.staticMeshes = {{{r.x + 2560, 0, 1536}, 0x4000, 4096, 4096, 0}};
  r.flags = index == 2 ? 1 : 0;
  r.reverb = 2;
  return r;
}

MeshData cube(Generation g)
{
  MeshData m;
  m.collisionSize = 128;
  // Each bit of i picks one coordinate: bit 0 gives x ±64, bit 1 gives y 0 or -128, bit 2 gives z
  // ±64. For example, i 5 is (64, -128, 64).
  for(int i = 0; i < 8; ++i)
    m.vertices.push_back({static_cast<int16_t>(i & 1 ? 64 : -64), static_cast<int16_t>(i & 2 ? 0 : -128),
      static_cast<int16_t>(i & 4 ? 64 : -64)});
  // Normals point from the cube's centre (0, -64, 0) out through each corner and are scaled by
  // 128. For example, (64, -128, 64) becomes (8192, -8192, 8192).
  for(const auto& v : m.vertices)
    m.normals.push_back(
      {static_cast<int16_t>(v[0] * 128), static_cast<int16_t>((v[1] + 64) * 128), static_cast<int16_t>(v[2] * 128)});
  // Six faces; each pair of opposite faces shares one object texture.
  m.texturedRectangles = {
    {{0, 1, 3, 2}, 0}, {{4, 6, 7, 5}, 0}, {{0, 4, 5, 1}, 1}, {{2, 3, 7, 6}, 1}, {{0, 2, 6, 4}, 2}, {{1, 5, 7, 3}, 2}};
  if(g <= Generation::Qx3)
    m.flags = 1;
  return m;
}

MeshData pyramid(Generation g)
{
  MeshData m;
  m.center = {0, -64, 0};
  m.collisionSize = 96;
  // Vertex 0 is the apex, 128 above a 128-wide square base at y 0. m.lights holds one value per
  // vertex and takes the place of normals.
  m.vertices = {{0, -128, 0}, {-64, 0, -64}, {64, 0, -64}, {64, 0, 64}, {-64, 0, 64}};
  m.lights = {4096, 6000, 6000, 7000, 7000};
  m.texturedRectangles = {{{1, 2, 3, 4}, 1}};
  m.texturedTriangles = {{{0, 1, 2}, 0}, {{0, 2, 3}, 0}, {{0, 3, 4}, 0}};
  if(g <= Generation::Qx3)
  {
    // For these generations the last side face is dropped from the textured triangles and re-added
    // over the same vertices (0, 3, 4) as a coloured triangle.
    m.texturedTriangles.pop_back();
    m.coloredTriangles = {{{0, 3, 4}, 5}};
  }
  return m;
}

Tile8 patternTile8()
{
  Tile8 t(TilePixels);
  for(std::size_t i = 0; i < TilePixels; ++i)
    t[i] = static_cast<uint8_t>((i / 256 / 16 + i % 256 / 16) % 2 == 0 ? 0 : 1 + i % 255);
  return t;
}

Tile16 patternTile16()
{
  Tile16 t(TilePixels);
  for(std::size_t i = 0; i < TilePixels; ++i)
    t[i] = static_cast<uint16_t>(0x8000u | (i % 0x8000u));
  return t;
}

Tile32 patternTile32(uint32_t seed)
{
  Tile32 t(TilePixels);
  for(std::size_t i = 0; i < TilePixels; ++i)
    t[i] = 0xFF000000u | static_cast<uint32_t>((i * 2654435761u + seed) & 0xFFFFFFu);
  return t;
}

} // namespace

ObjectTextureData objectTexture(uint16_t tile, uint8_t u, uint8_t v)
{
  ObjectTextureData t;
  t.tileAndFlag = tile;
  const auto at = [](uint8_t px)
  {
    // Converts a pixel to a value with 8 fractional bits, offset by half a pixel; for example,
    // pixel 64 gives 16512.
    return static_cast<uint16_t>(px * 256 + 128);
  };
  // A 64-by-64 square from (u, v) to (u + 63, v + 63) on the given tile, clockwise from the top
  // left. u + 63 is narrowed back to uint8_t by at's parameter.
  t.uv = {{{at(u), at(v)}, {at(u + 63), at(v)}, {at(u + 63), at(v + 63)}, {at(u), at(v + 63)}}};
  return t;
}
std::vector<uint8_t> wavFile(const std::vector<uint8_t>& samples)
{
  Writer w;
  const auto dataSize = static_cast<uint32_t>(samples.size());
  // 36 is the RIFF chunk's bytes before the samples: "WAVE" (4), the fmt chunk with its header
  // (24) and the data chunk header (8). The whole file is 44 + samples bytes.
  w.text("RIFF").u32(36 + dataSize).text("WAVE");
  // PCM format 1, mono, 11025 Hz, 11025 bytes per second, 1-byte frames, 8 bits per sample.
  w.text("fmt ").u32(16).u16(1).u16(1).u32(11025).u32(11025).u16(1).u16(8);
  w.text("data").u32(dataSize).bytes(samples);
  return w.take();
}

Qx5RoomData toQx5Room(const RoomData& r)
{
  Qx5RoomData q;
  q.position = {r.x, 0, r.z};
  q.yBottom = r.yBottom;
  q.yTop = r.yTop;
  q.sectorCountZ = r.sectorCountZ;
  q.sectorCountX = r.sectorCountX;
  q.sectors = r.sectors;
  q.portals = r.portals;
  q.color = {0x40, 0x40, 0x40, 0xFF};
  for(const auto& l : r.lights)
  {
    Qx5LightData light;
    light.position = {
      static_cast<float>(l.position[0]), static_cast<float>(l.position[1]), static_cast<float>(l.position[2])};
    light.color = {1.0f, 0.8f, 0.6f, 1.0f};
    light.inner = l.inner;
    light.outer = l.outer;
    light.type = l.type;
    q.lights.push_back(light);
  }
  q.staticMeshes = r.staticMeshes;
  q.reverb = r.reverb;
  q.alternateRoom = r.alternateRoom;
  q.flags = r.flags;

  LayerData layer;
  // Every vertex gets the same upward normal and grey colour. All vertices go into one layer whose
  // bounds are fixed rather than computed, which matches only because every room shares makeRoom's
  // local vertices.
  for(const auto& v : r.vertices)
    layer.vertices.push_back(
      {{static_cast<float>(v.position[0]), static_cast<float>(v.position[1]), static_cast<float>(v.position[2])},
        {0, -1, 0}, {0x80, 0x80, 0x80, 0xFF}});
  layer.rectangles = r.rectangles;
  layer.triangles = r.triangles;
  layer.bounds = {1024, 0, 1024, 3072, 2048, 2048};
  q.layers = {layer};
  return q;
}

LevelData makeSampleLevel(Generation g)
{
  if(g == Generation::Qx5)
  {
    // Built from the Qx4 level, so Qx5 inherits Qx4's tiles, flyby cameras, AI objects and sound
    // properties. Clearing rooms leaves only qx5Rooms, and the extra misc tile makes three.
    auto level = makeSampleLevel(Generation::Qx4);
    for(const auto& room : level.rooms)
      level.qx5Rooms.push_back(toQx5Room(room));
    level.rooms.clear();
    level.miscTiles32.push_back(filledTile32(0xFFFF0000));
    return level;
  }

  LevelData level;

  // textures
  for(std::size_t i = 0; i < 256; ++i)
    level.palette[i] = {
      static_cast<uint8_t>(i % 64), static_cast<uint8_t>(i / 4 % 64), static_cast<uint8_t>(63 - i % 64), 63};
  // These ranges overlap, so a generation from Qx2 through Qx3 gets both 8- and 16-bit tiles, and
  // Qx4 gets 16- and 32-bit ones.
  if(g <= Generation::Qx3)
    level.tiles8 = {patternTile8(), filledTile8(7)};
  if(g >= Generation::Qx2)
    level.tiles16 = {patternTile16(), filledTile16(0xFC00)};
  if(g == Generation::Qx4)
  {
    level.tiles32 = {patternTile32(1), filledTile32(0xFF00FF00)};
    level.miscTiles32 = {filledTile32(0x80FFFFFF), filledTile32(0xFF0000FF)};
  }
  // Object textures 0 and 1 are the two upper 64-pixel squares of tile 0, and 2 is a square on
  // tile 1. The room and mesh faces use texture indices 0 to 2.
  level.objectTextures = {objectTexture(0, 0, 0), objectTexture(0, 64, 0), objectTexture(1, 0, 64)};
  SpriteTextureData sprite;
  sprite.atlasId = 1;
  sprite.x = 128;
  sprite.y = 128;
  sprite.width = 64 * 256 - 1;
  sprite.height = 64 * 256 - 1;
  sprite.tail = {-128, -256, 128, 0};
  if(g == Generation::Qx4)
    sprite.tail = {static_cast<int16_t>(128 * 256), static_cast<int16_t>(128 * 256), -1, -1};
  level.spriteTextures = {sprite};
  level.animatedTextures = {1, 1, 0, 1};

  // rooms, floor data, boxes
  for(int i = 0; i < RoomCount; ++i)
    level.rooms.push_back(makeRoom(i, g));
  // Offset 0 is the dummy word that sectors without floor data point at; each 0x8001 entry is
  // followed by its target room, 1, 0 and 2 in turn.
  level.floorData = {0, 0x8001, 1, 0x8001, 0, 0x8001, 2};
  for(int i = 0; i < RoomCount; ++i)
  {
    const auto x = i * RoomStep;
    // Qx1 boxes are in world units with inclusive ends; the others are in sectors. For room 1 (x
    // 2048), Qx1 gets {1024, 2047, 3072, 5119} and the others {1, 2, 3, 5}, both covering the
    // walkable sectors.
    if(g == Generation::Qx1)
      level.boxes.push_back({1024, 2047, x + 1024, x + 3071, 0, 0});
    else
      level.boxes.push_back({1, 2, x / 1024 + 1, x / 1024 + 3, 0, 0});
  }
  // Each box's overlap is its start in level.overlaps. Box 0 lists box 1, box 1 lists 0 and 2, and
  // box 2 lists 1; bit 15 is set on the last entry of each list.
  level.boxes[0].overlap = 0;
  level.boxes[1].overlap = 1;
  level.boxes[2].overlap = 3;
  level.overlaps = {0x8000 | 1, 0, 0x8000 | 2, 0x8000 | 1};
  // Every box is in zone 1 in all three zone sets, so each room can reach every other.
  level.baseZones = {
    std::vector<uint16_t>(RoomCount, 1), std::vector<uint16_t>(RoomCount, 1), std::vector<uint16_t>(RoomCount, 1)};
  level.alternateZones = level.baseZones;

  // meshes: the player model's two parts, the static mesh shares the second
  level.meshes = {cube(g), pyramid(g)};
  // Pointers 1 and 2 both refer to the pyramid; the model uses pointers 0 and 1, and the static
  // mesh uses pointer 2.
  level.meshPointers = std::vector<uint32_t>{0, 1, 1};
  level.boneTrees = {0, 0, -128, 0};
  // one pose frame: bounding box, offset, one packed rotation per mesh
  level.poseFrames = {-64, 64, -128, 0, -64, 64, 0, -128, 0, 0, 0, 0x0100, 0x1000};
  AnimationData animation;
  // The size is 13 words, the whole pose frame, and it must still fit in uint8_t if the frame
  // grows.
  animation.poseDataSize = static_cast<uint8_t>(level.poseFrames.size());
  animation.stateId = 2;
  animation.transitionsCount = 1;
  animation.commandCount = 1;
  level.animations = {animation};
  level.transitions = {{1, 1, 0}};
  level.transitionCases = {{0, 0, 0, 0}};
  level.animCommands = {5, 0};
  level.models = {{0, 2, 0, 0, 0, 0}};
  StaticMeshData staticMesh;
  staticMesh.mesh = 2;
  staticMesh.visibilityBox = {-64, 64, -128, 0, -64, 64};
  staticMesh.collisionBox = staticMesh.visibilityBox;
  level.staticMeshes = {staticMesh};
  level.spriteSequences = {{150, -1, 0}};

  // placements
  level.cameras = {{{4096, -1024, 1536}, 1, 0}};
  level.soundSources = {{{7168, -512, 1536}, 1, 0}};
  level.items = {{0, 0, {2048, 0, 1536}, 0x4000, -1, -1, 0, 0x3E00}, {150, 2, {8192, 0, 1536}, 0, 4096, 4096, 0, 0}};
  if(g == Generation::Qx4)
  {
    level.flybyCameras = {{{1024, -512, 1536}, {3072, -512, 1536}, 0, 0, 0x2000, 0, 30, 10, 0, 0}};
    level.aiObjects = {{1, 1, {5120, 0, 1536}, 0, 0, 0}};
  }
  else
  {
    // Qx5 returns early with the Qx4 placements, so only the generations before Qx4 get cinematic
    // frames.
    level.cinematicFrames = {
      {{2048, -512, 1536}, {1024, -1024, 1536}, 0x2000, 0}, {{2048, -512, 1536}, {1280, -1024, 1536}, 0x2000, 0x100}};
  }
  level.demoData = {1, 2, 3, 4};

  // sounds: two samples, two effects
  const auto first = wavFile({128, 160, 192, 160, 128, 96, 64, 96});
  const auto second = wavFile({128, 255, 128, 0});
  level.sampleData = first;
  level.sampleData.insert(level.sampleData.end(), second.begin(), second.end());
  // Each index is the byte offset of a WAV file inside sampleData: 0, and 44 + 8 = 52 for the
  // second.
  level.sampleIndices = {0, static_cast<uint32_t>(first.size())};
  level.soundEffects = {0, 1};
  level.soundEffectProperties = {{0, 0x7FFF, 10, 0, 0, 0x04, 0}, {1, 0x6000, 10, 0, 0, 0x04, 0}};
  if(g >= Generation::Qx3)
    level.soundEffectProperties = {{0, 200, 10, 0, 0, 0x04, 0}, {1, 180, 10, 0, 0, 0x04, 0}};
  return level;
}
} // namespace testsupport::levelfile
