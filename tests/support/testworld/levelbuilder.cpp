/*
 * Builds test levels in memory: specs for rooms, boxes, meshes, models, items and sounds are
 * collected through LevelBuilder's add and link calls. build() turns them into a LevelData for one
 * file generation, writing the kit's texture tiles, room geometry, floor data, overlap lists, mesh
 * pointers, animations and sprites. loadLevel and saveAndLoadLevel then run the real level loaders
 * on the result, in memory or through a saved file. Rooms must be added before connect, stack,
 * addBox or addItem name them, and meshes before the models or static meshes whose bones point at
 * them.
 */
#include "levelbuilder.h"

#include "loader/file/io/sdlreader.h"
#include "loader/file/level/level.h"
#include "loader/file/level/qx1level.h"
#include "loader/file/level/qx2level.h"
#include "loader/file/level/qx3level.h"
#include "loader/file/level/qx4level.h"
#include "loader/file/level/qx5level.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

namespace testsupport::testworld
{
using namespace levelfile;

namespace
{
// Marks the last word of a sector's floor-data chunk list, of a command sequence and of a box's
// overlap list.
constexpr uint16_t EndBit = 0x8000;

// Narrows a count or index to 16 bits, throwing std::length_error that names the value instead of
// letting it wrap: 65535 passes, 65536 throws.
uint16_t checked16(std::size_t n, const char* what)
{
  if(n > 0xFFFF)
    throw std::length_error{std::string{what} + " does not fit 16 bits"};
  return static_cast<uint16_t>(n);
}

// Converts a world height to the signed byte a sector record stores, in QuarterSector units. The
// height must divide evenly and the quotient must lie within -127..127, so 3 * QuarterSector gives
// 3, and 3 * QuarterSector + 1 throws.
int8_t quarterSectors(int32_t height)
{
  if(height % QuarterSector != 0 || height / QuarterSector < -127 || height / QuarterSector > 127)
    throw std::invalid_argument{"sector heights are multiples of 256 within -32512..32512, not " +
                                std::to_string(height)};
  return static_cast<int8_t>(height / QuarterSector);
}

// Gives the sector index of a coordinate on a sector boundary: 2 * SectorSize gives 2, -SectorSize
// gives -1, and anything off a boundary throws.
int32_t sectorOf(int32_t worldCoordinate)
{
  if(worldCoordinate % SectorSize != 0)
    throw std::invalid_argument{"room positions are whole sectors"};
  return worldCoordinate / SectorSize;
}

// Range check for every coordinate written into 16-bit vertex, portal and box fields; it throws
// instead of truncating.
int16_t short16(int32_t v)
{
  if(v < INT16_MIN || v > INT16_MAX)
    throw std::invalid_argument{"value does not fit 16 bits: " + std::to_string(v)};
  return static_cast<int16_t>(v);
}

// The quad of a sprite of the first three generations: 128 x 128 world units standing on its origin.
constexpr std::array<int16_t, 4> SpriteQuad{-64, -128, 64, 0};
// A font glyph's quad is in screen pixels: 8 wide, 10 tall above the text's baseline, as small as the game's own
// letters (a glyph of the sprites' size would cover a frame with a few letters).
constexpr std::array<int16_t, 4> GlyphQuad{0, -10, 8, 0};

// 16 x 16 texels at the block's corner. The first three generations' sprite texture form differs in its tail: there
// it is the quad.
SpriteTextureData spriteTexture(Generation g, const KitColor& block, const std::array<int16_t, 4>& quad)
{
  SpriteTextureData sprite;
  sprite.atlasId = 0;
  sprite.x = block.u;
  sprite.y = block.v;
  sprite.width = 16 * 256 - 1;
  sprite.height = 16 * 256 - 1;
  sprite.tail = quad;
  // From Qx4 on, the quad passed in is replaced, so GlyphQuad and SpriteQuad only shape sprites of
  // the first three generations.
  if(g >= Generation::Qx4)
    sprite.tail = {0, 0, static_cast<int16_t>(16 * 256), static_cast<int16_t>(16 * 256)};
  return sprite;
}

// Sets the 64 x 64 texels at the block's corner of a 256 x 256 tile.
template<typename Tile, typename Pixel>
void fillBlock(Tile& tile, const KitColor& block, Pixel pixel)
{
  // The tile is row-major with 256 texels a row, so row y of the block starts at y * 256 + u: a
  // block at (64, 128) fills indices 32832..32895 in its first row.
  for(std::size_t y = block.v; y < block.v + 64u; ++y)
    std::fill_n(tile.begin() + static_cast<std::ptrdiff_t>(y * 256 + block.u), 64, pixel);
}

// The kit's tile in every form the generation stores: the floor's colour where no block lies, each kit colour in
// its block; the object textures over the kit's blocks.
void addTextures(LevelData& level, Generation g)
{
  // Every palette index first gets a colour made from its own number; the kit colours then
  // overwrite their indices, so those entries hold exactly the kit's six-bit values.
  for(std::size_t i = 0; i < 256; ++i)
    level.palette[i] = {static_cast<uint8_t>(i % 64), static_cast<uint8_t>(i / 4 % 64), 32, 63};
  for(const auto& color : KitColors)
    level.palette[color.paletteIndex] = {color.sixBit[0], color.sixBit[1], color.sixBit[2], 63};
  // Packs the six-bit channels into 5-5-5 with the top bit set, dropping each channel's lowest
  // bit: six-bit (63, 32, 0) gives 0x8000 | 31 << 10 | 16 << 5 = 0xFE00.
  const auto pixel16 = [](const KitColor& color)
  {
    return static_cast<uint16_t>(0x8000u | (uint16_t(color.sixBit[0] >> 1u) << 10u)
                                 | (uint16_t(color.sixBit[1] >> 1u) << 5u) | uint16_t(color.sixBit[2] >> 1u));
  };
  // Opaque 32-bit pixel with red in bits 16..23, so sRGB (255, 128, 0) gives 0xFFFF8000.
  const auto pixel32 = [](const KitColor& color)
  {
    const auto c = color.srgb();
    return 0xFF000000u | (uint32_t{c[0]} << 16u) | (uint32_t{c[1]} << 8u) | uint32_t{c[2]};
  };
  // The three branches overlap by generation: Qx1 gets only the 8-bit tile, Qx2 and Qx3 get the 8-
  // and 16-bit tiles, and Qx4 and Qx5 get the 16- and 32-bit tiles.
  if(g <= Generation::Qx3)
  {
    auto tile = filledTile8(FloorColor.paletteIndex);
    for(const auto& color : KitColors)
      fillBlock(tile, color, color.paletteIndex);
    level.tiles8 = {std::move(tile)};
  }
  if(g >= Generation::Qx2)
  {
    auto tile = filledTile16(pixel16(FloorColor));
    for(const auto& color : KitColors)
      fillBlock(tile, color, pixel16(color));
    level.tiles16 = {std::move(tile)};
  }
  if(g >= Generation::Qx4)
  {
    auto tile = filledTile32(pixel32(FloorColor));
    for(const auto& color : KitColors)
      fillBlock(tile, color, pixel32(color));
    level.tiles32 = {std::move(tile)};
    // Qx4 gets two extra all-0xFF 32-bit tiles and Qx5 gets three.
    level.miscTiles32.assign(g == Generation::Qx4 ? 2 : 3, filledTile32(0xFFFFFFFF));
  }
  // The kit's five object textures come first in this order; build appends the builder's own
  // textures after them, so addObjectTexture offsets its index by KitObjectTextureCount.
  level.objectTextures.clear();
  for(const auto& color : {FloorColor, CeilingColor, WallColor, ModelColor, MarkerColor})
    level.objectTextures.push_back(objectTexture(0, color.u, color.v));
}

// The wall quads of an open sector: one on each side whose neighbour is a wall sector, standing on the side's two
// floor corners p and q (p to q turning so that the face's normal points into the sector).
void addWalls(const RoomSpec& roomSpec, RoomData& room, int dx, int dz, int16_t shade)
{
  // Only addFaces calls this, and only for sectors with both heights set, so the dereferences of
  // floor and ceiling below always find a value.
  const auto& s = roomSpec.sector(dx, dz);
  const auto x0 = short16(dx * SectorSize);
  const auto x1 = short16((dx + 1) * SectorSize);
  const auto z0 = short16(dz * SectorSize);
  const auto z1 = short16((dz + 1) * SectorSize);
  const auto floor = short16(*s.floor);
  const auto ceiling = short16(*s.ceiling);
  struct Side
  {
    int ndx, ndz;
    int16_t px, pz, qx, qz;
  };
  // Each side runs from p to q with the open sector on its left seen from above; its quad is wound p, q at the
  // ceiling, then q, p at the floor: clockwise seen from inside the sector, so that the face normal
  // (C - A) x (B - A) points into the sector, as a level's faces are wound seen from their front.
  const std::array<Side, 4> sides{Side{-1, 0, x0, z0, x0, z1}, Side{1, 0, x1, z1, x1, z0},
    Side{0, -1, x1, z0, x0, z0}, Side{0, 1, x0, z1, x1, z1}};
  // For the west side (ndx -1), p is (x0, z0) and q is (x0, z1). The four vertices are pushed in
  // the order p floor, q floor, q ceiling, p ceiling.
  for(const auto& side : sides)
  {
    // Only a neighbour without a floor gets a wall; a border sector that connect opened has a
    // floor and stays open. The neighbour index never leaves the room, because addFaces visits
    // inner sectors only.
    if(roomSpec.sector(dx + side.ndx, dz + side.ndz).floor.has_value())
      continue;
    // first is this quad's first vertex index; rectangles name vertices by 16-bit index, so the
    // count is checked before the four pushes.
    const auto first = checked16(room.vertices.size(), "room vertex count");
    room.vertices.push_back({{side.px, floor, side.pz}, shade, 0, shade});
    room.vertices.push_back({{side.qx, floor, side.qz}, shade, 0, shade});
    room.vertices.push_back({{side.qx, ceiling, side.qz}, shade, 0, shade});
    room.vertices.push_back({{side.px, ceiling, side.pz}, shade, 0, shade});
    room.rectangles.push_back(
      {{uint16_t(first + 3), uint16_t(first + 2), uint16_t(first + 1), first}, roomSpec.wallTexture});
  }
}

// Flat floor and ceiling quads of every open sector, relative to the room.
void addFaces(const RoomSpec& roomSpec, RoomData& room, Generation g)
{
  // Every vertex of the room gets this one shade, chosen by generation alone.
  const int16_t shade = g == Generation::Qx3 || g == Generation::Qx4 ? 0x7FFF : 4096;
  // Only inner sectors are visited; the outer ring never gets faces, so a 3 x 3 room has faces for
  // sector (1, 1) alone.
  for(int dx = 1; dx + 1 < roomSpec.sectorsX; ++dx)
  {
    for(int dz = 1; dz + 1 < roomSpec.sectorsZ; ++dz)
    {
      const auto& s = roomSpec.sector(dx, dz);
      // Sectors that setWall turned into walls have neither height and get no faces.
      if(!s.floor.has_value() || !s.ceiling.has_value())
        continue;
      const auto x0 = short16(dx * SectorSize);
      const auto x1 = short16((dx + 1) * SectorSize);
      const auto z0 = short16(dz * SectorSize);
      const auto z1 = short16((dz + 1) * SectorSize);
      // Each open sector adds eight vertices and two rectangles here, then four vertices and one
      // rectangle per wall side in addWalls.
      for(const bool floor : {true, false})
      {
        const auto y = short16(floor ? *s.floor : *s.ceiling);
        const auto first = checked16(room.vertices.size(), "room vertex count");
        room.vertices.push_back({{x0, y, z0}, shade, 0, shade});
        room.vertices.push_back({{x1, y, z0}, shade, 0, shade});
        room.vertices.push_back({{x1, y, z1}, shade, 0, shade});
        room.vertices.push_back({{x0, y, z1}, shade, 0, shade});
        // clockwise seen from inside the room, as a level's faces are wound seen from their front: the floor
        // seen from above, the ceiling from below
        if(floor)
          room.rectangles.push_back(
            {{uint16_t(first + 3), uint16_t(first + 2), uint16_t(first + 1), first}, roomSpec.faceTexture});
        else
          room.rectangles.push_back(
            {{first, uint16_t(first + 1), uint16_t(first + 2), uint16_t(first + 3)}, roomSpec.ceilingTexture});
      }
      addWalls(roomSpec, room, dx, dz, shade);
    }
  }
}

// Converts one RoomSpec to the file record and appends each sector's floor data to the level-wide
// list shared by all rooms.
RoomData toRoomData(const RoomSpec& roomSpec, Generation g, std::vector<uint16_t>& floorData)
{
  RoomData room;
  room.x = roomSpec.x;
  room.z = roomSpec.z;
  room.yBottom = roomSpec.yBottom;
  room.yTop = roomSpec.yTop;
  // Without faces the room keeps its sectors, portals and lights but has no vertices or
  // rectangles.
  if(roomSpec.faces)
    addFaces(roomSpec, room, g);
  room.portals = roomSpec.portals;
  room.sectorCountX = roomSpec.sectorsX;
  room.sectorCountZ = roomSpec.sectorsZ;
  for(const auto& s : roomSpec.sectors)
  {
    SectorData sector;
    sector.boxIndex = s.box;
    sector.roomBelow = s.roomBelow;
    sector.roomAbove = s.roomAbove;
    // Wall sectors, whose heights are unset, store -127 for both floor and ceiling.
    sector.floor = s.floor.has_value() ? quarterSectors(*s.floor) : int8_t{-127};
    sector.ceiling = s.ceiling.has_value() ? quarterSectors(*s.ceiling) : int8_t{-127};
    // A sector without floor data leaves floorDataIndex as SectorData sets it. Any other sector
    // points at its first appended word, which is never word 0, because build seeds the list with
    // one word.
    if(!s.floorData.empty())
    {
      sector.floorDataIndex = checked16(floorData.size(), "floor data index");
      const auto words = s.floorData.words();
      floorData.insert(floorData.end(), words.begin(), words.end());
    }
    room.sectors.push_back(sector);
  }
  room.ambient1 = g == Generation::Qx4 ? 0x4040 : 4096;
  room.ambient2 = g == Generation::Qx4 ? static_cast<int16_t>(0xFF40) : 4096;
  room.staticMeshes = roomSpec.staticMeshes;
  room.lights = roomSpec.lights;
  room.alternateRoom = roomSpec.alternateRoom;
  room.alternateGroup = roomSpec.alternateGroup;
  // Water sets bit 0 of flags; no other flag is ever set here.
  room.flags = roomSpec.water ? 1 : 0;
  return room;
}

// BoxSpec bounds are sector indices with exclusive maxima. Qx1 stores world coordinates with
// inclusive maxima, while later generations keep the sector indices. A box over sectors 2..3 gives
// xmin 2 * SectorSize and xmax 4 * SectorSize - 1 in Qx1, and 2 and 4 elsewhere.
BoxData toBoxData(const BoxSpec& box, uint16_t overlapIndex, Generation g)
{
  BoxData data;
  if(g == Generation::Qx1)
  {
    data.xmin = box.xmin * SectorSize;
    data.xmax = box.xmax * SectorSize - 1;
    data.zmin = box.zmin * SectorSize;
    data.zmax = box.zmax * SectorSize - 1;
  }
  else
  {
    data.xmin = box.xmin;
    data.xmax = box.xmax;
    data.zmin = box.zmin;
    data.zmax = box.zmax;
  }
  data.floor = box.floor;
  // The overlap index takes the low bits, with 0x4000 for blocked and 0x8000 for blockable; build
  // rejects indices above 0x3FFF, so the index never reaches these bits.
  data.overlap = static_cast<uint16_t>(overlapIndex | (box.blocked ? 0x4000u : 0u) | (box.blockable ? 0x8000u : 0u));
  return data;
}

// Writes one pose frame: the box words, the offset words, the bone count, then two words per bone
// with the rotation's low half first. Rotation 0x00ABCDEF writes 0xCDEF, then 0x00AB. Bones past
// the keyframe's list get rotation 0.
void appendKeyframe(std::vector<int16_t>& words, const KeyframeSpec& k, std::size_t boneCount)
{
  if(k.rotations.size() > boneCount)
    throw std::invalid_argument{"a keyframe has more rotations than its model has bones"};
  words.insert(words.end(), k.box.begin(), k.box.end());
  words.insert(words.end(), k.offset.begin(), k.offset.end());
  words.push_back(static_cast<int16_t>(boneCount));
  for(std::size_t i = 0; i < boneCount; ++i)
  {
    const auto r = i < k.rotations.size() ? k.rotations[i] : 0u;
    words.push_back(static_cast<int16_t>(r & 0xFFFFu));
    words.push_back(static_cast<int16_t>(r >> 16u));
  }
}

// The model's animations, transitions, cases, commands and pose frames
// appended to the level's lists.
void addAnimations(LevelData& level, const ModelSpec& model, SkeletalModelTypeData& type)
{
  const auto base = level.animations.size();
  const auto boneCount = model.bones.size();
  // A model without animations gets animationIndex 0xFFFF, leaves poseDataOffset unset and adds
  // nothing to the level lists.
  if(model.animations.empty())
  {
    type.animationIndex = 0xFFFF;
    return;
  }
  type.animationIndex = checked16(base, "animation index");
  // Pose frames are 16-bit words, so byte offsets are twice the word count; the model's offset
  // equals its first animation's.
  type.poseDataOffset = static_cast<uint32_t>(level.poseFrames.size() * 2);

  std::vector<uint16_t> firstFrames;
  uint16_t nextFree = 0;
  // A first pass fixes every animation's first frame before any record is written, because
  // nextAnimation and transition targets may name later animations of the model. By default each
  // animation starts where the previous one ends: 3 keyframes with segmentLength 2 make (3 - 1) *
  // 2 + 1 = 5 frames, so after one starting at 0 the next starts at 5.
  for(const auto& a : model.animations)
  {
    if(a.keyframes.empty() || a.segmentLength == 0)
      throw std::invalid_argument{"an animation needs keyframes and a segment length"};
    const auto first = a.firstFrame.value_or(nextFree);
    const auto count = a.frameCount.value_or(static_cast<uint16_t>((a.keyframes.size() - 1) * a.segmentLength + 1));
    firstFrames.push_back(first);
    nextFree = static_cast<uint16_t>(first + count);
  }

  for(std::size_t i = 0; i < model.animations.size(); ++i)
  {
    const auto& a = model.animations[i];
    const auto count = a.frameCount.value_or(static_cast<uint16_t>((a.keyframes.size() - 1) * a.segmentLength + 1));
    AnimationData data;
    data.poseDataOffset = static_cast<uint32_t>(level.poseFrames.size() * 2);
    data.segmentLength = a.segmentLength;
    data.poseDataSize = static_cast<uint8_t>(10 + 2 * boneCount);
    data.stateId = a.stateId;
    data.speed = a.speed;
    data.acceleration = a.acceleration;
    data.lateralSpeed = a.lateralSpeed;
    data.lateralAcceleration = a.lateralAcceleration;
    data.firstFrame = firstFrames[i];
    // lastFrame is inclusive: first frame 5 with 5 frames gives 9.
    data.lastFrame = static_cast<uint16_t>(firstFrames[i] + count - 1);
    // nextAnimation and targetAnimation are indices within the model, made level-wide by adding
    // base. An animation without nextAnimation loops onto itself. firstFrames.at throws for an
    // index past the model's animations.
    const auto next = a.nextAnimation.value_or(static_cast<uint16_t>(i));
    data.nextAnimation = checked16(base + next, "animation index");
    data.nextFrame = static_cast<uint16_t>(firstFrames.at(next) + a.nextFrame);
    data.transitionsCount = checked16(a.transitions.size(), "transition count");
    // Both list indices are taken before this animation's transitions and commands are appended,
    // so they point at its first entries.
    data.transitionsIndex = checked16(level.transitions.size(), "transition index");
    data.commandCount = checked16(a.commands.size(), "command count");
    data.commandIndex = checked16(level.animCommands.size(), "command index");
    level.animations.push_back(data);

    for(const auto& k : a.keyframes)
      appendKeyframe(level.poseFrames, k, boneCount);
    for(const auto& t : a.transitions)
    {
      level.transitions.push_back(
        {t.stateId, checked16(t.cases.size(), "case count"), checked16(level.transitionCases.size(), "case index")});
      for(const auto& c : t.cases)
      {
        // Case frame ranges are relative to this animation's first frame, and target frames to the
        // target's: with this animation starting at 5, a case over 0..2 into frame 1 of an
        // animation starting at 10 stores 5..7 and 11.
        level.transitionCases.push_back({static_cast<uint16_t>(firstFrames[i] + c.firstFrame),
          static_cast<uint16_t>(firstFrames[i] + c.lastFrame), checked16(base + c.targetAnimation, "animation index"),
          static_cast<uint16_t>(firstFrames.at(c.targetAnimation) + c.targetFrame)});
      }
    }
    // Commands are copied word for word; each entry is a whole command as the caller laid it out.
    for(const auto& c : a.commands)
      level.animCommands.insert(level.animCommands.end(), c.begin(), c.end());
  }
}
} // namespace

// ---------------------------------------------------------------------------

uint16_t command(Opcode opcode, uint16_t argument)
{
  // The opcode sits above the 10-bit argument: opcode value 3 with argument 5 gives 3 << 10 | 5 =
  // 3077.
  if(argument > 0x3FF)
    throw std::invalid_argument{"command arguments have 10 bits"};
  return static_cast<uint16_t>(argument | (static_cast<uint16_t>(opcode) << 10u));
}

uint16_t triggerSetup(uint8_t timeout, bool oneshot, uint8_t activationSet)
{
  // Timeout in the low byte, oneshot at bit 8, five activation bits from bit 9 (higher bits are
  // dropped): timeout 10, oneshot, activationSet 0x1F gives 0x3F0A.
  return static_cast<uint16_t>(timeout | (oneshot ? 0x100u : 0u) | ((activationSet & 0x1Fu) << 9u));
}

uint16_t cameraParameters(int8_t timeout, bool oneshot, uint8_t smoothness)
{
  // A negative timeout keeps its byte pattern, so -1 fills the low byte with 0xFF; smoothness is
  // halved into five bits from bit 9, so 10 becomes 5 << 9 = 0xA00.
  return static_cast<uint16_t>(
    static_cast<uint8_t>(timeout) | (oneshot ? 0x100u : 0u) | (((smoothness / 2u) & 0x1Fu) << 9u));
}

FloorData& FloorData::portal(uint16_t room)
{
  // Each chunk holds its words, then whether it carries commands, then whether it is raw; a portal
  // chunk is its type word followed by the room index.
  m_chunks.push_back({{static_cast<uint16_t>(ChunkType::BoundaryRoom), room}, false, false});
  return *this;
}

FloorData& FloorData::floorSlant(int8_t x, int8_t z)
{
  // x takes the low byte and z the high byte, both as two's complement: x -1 with z 2 gives
  // 0x02FF.
  m_chunks.push_back({{static_cast<uint16_t>(ChunkType::FloorSlant),
                        static_cast<uint16_t>(static_cast<uint8_t>(x) | (static_cast<uint8_t>(z) << 8u))},
    false, false});
  return *this;
}

FloorData& FloorData::ceilingSlant(int8_t x, int8_t z)
{
  m_chunks.push_back({{static_cast<uint16_t>(ChunkType::CeilingSlant),
                        static_cast<uint16_t>(static_cast<uint8_t>(x) | (static_cast<uint8_t>(z) << 8u))},
    false, false});
  return *this;
}

FloorData& FloorData::death()
{
  m_chunks.push_back({{static_cast<uint16_t>(ChunkType::Death)}, false, false});
  return *this;
}

FloorData& FloorData::trigger(TriggerType type, uint16_t setup, std::vector<uint16_t> commands)
{
  // The command list must not be empty, because words() marks the sequence's last word as its last
  // command.
  if(commands.empty())
    throw std::invalid_argument{"a command sequence needs a command"};
  Chunk chunk;
  // The first word combines the chunk type with the trigger type shifted into the high byte; setup
  // follows, then the commands.
  chunk.words = {static_cast<uint16_t>(
                   static_cast<uint16_t>(ChunkType::CommandSequence) | (static_cast<uint16_t>(type) << 8u)),
    setup};
  chunk.words.insert(chunk.words.end(), commands.begin(), commands.end());
  chunk.hasCommands = true;
  m_chunks.push_back(std::move(chunk));
  return *this;
}

FloorData& FloorData::raw(std::vector<uint16_t> words)
{
  // Raw words are appended as given and words() never adds EndBit to them, so the caller must set
  // it where needed.
  m_chunks.push_back({std::move(words), false, true});
  return *this;
}

// Only the last chunk's first word gets EndBit, closing the sector's list, and each command
// sequence also gets it on its last command: portal(2).death() yields BoundaryRoom, 2, Death |
// EndBit.
std::vector<uint16_t> FloorData::words() const
{
  std::vector<uint16_t> result;
  for(std::size_t i = 0; i < m_chunks.size(); ++i)
  {
    auto words = m_chunks[i].words;
    if(!m_chunks[i].raw)
    {
      if(i + 1 == m_chunks.size())
        words.front() |= EndBit;
      if(m_chunks[i].hasCommands)
        words.back() |= EndBit;
    }
    result.insert(result.end(), words.begin(), words.end());
  }
  return result;
}

// ---------------------------------------------------------------------------

SectorSpec& RoomSpec::sector(int dx, int dz)
{
  // The mutable overload reuses the const lookup and its bounds check; casting away const is sound
  // because *this is not const here.
  return const_cast<SectorSpec&>(std::as_const(*this).sector(dx, dz));
}

const SectorSpec& RoomSpec::sector(int dx, int dz) const
{
  if(dx < 0 || dz < 0 || dx >= sectorsX || dz >= sectorsZ)
    throw std::out_of_range{"sector (" + std::to_string(dx) + ", " + std::to_string(dz) + ") outside the room"};
  // Sectors are stored column by column along x, at index dz + dx * sectorsZ: in a 4 x 5 room,
  // sector (2, 3) is element 3 + 2 * 5 = 13.
  return sectors[static_cast<std::size_t>(dz + dx * sectorsZ)];
}

void RoomSpec::setHeights(int dx, int dz, int32_t floor, int32_t ceiling)
{
  // Both heights are validated before the sector changes, so a bad height leaves the room as it
  // was.
  quarterSectors(floor);
  quarterSectors(ceiling);
  auto& s = sector(dx, dz);
  s.floor = floor;
  s.ceiling = ceiling;
  // Larger y lies lower, so yBottom grows to the lowest floor and yTop shrinks to the highest
  // ceiling; neither ever moves back.
  yBottom = std::max(yBottom, floor);
  yTop = std::min(yTop, ceiling);
}

void RoomSpec::setWall(int dx, int dz)
{
  auto& s = sector(dx, dz);
  s.floor.reset();
  s.ceiling.reset();
  // Without a floor the sector can no longer be taken into a box by addBox, and neighbouring open
  // sectors get a wall toward it.
  s.box = -1;
}

void RoomSpec::placeStaticMesh(uint32_t staticMeshId, int dx, int dz, int16_t rotation)
{
  const auto& s = sector(dx, dz);
  RoomStaticMeshData mesh;
  // The mesh stands at the sector's centre in world coordinates, on its floor, or on yBottom for a
  // wall sector.
  mesh.position = {x + dx * SectorSize + SectorSize / 2, s.floor.value_or(yBottom), z + dz * SectorSize + SectorSize / 2};
  mesh.rotation = rotation;
  mesh.shade1 = 4096;
  mesh.shade2 = 4096;
  mesh.meshId = checked16(staticMeshId, "static mesh id");
  staticMeshes.push_back(mesh);
}

// ---------------------------------------------------------------------------

uint32_t packRotation(uint16_t x, uint16_t y, uint16_t z)
{
  // Three 10-bit angles packed x, y, z from the high end, with higher bits dropped: (1, 2, 3)
  // gives 1 << 20 | 2 << 10 | 3 = 1050627.
  return (uint32_t{x & 0x3FFu} << 20u) | (uint32_t{y & 0x3FFu} << 10u) | uint32_t{z & 0x3FFu};
}

KeyframeSpec restKeyframe(std::size_t boneCount)
{
  KeyframeSpec k;
  k.rotations.assign(boneCount, 0);
  return k;
}

// Builds one animation per state, each made of framesEach rest keyframes. Each gets a transition
// to every other distinct state, whose single case covers relative frames 0 to framesEach - 1 and
// jumps to frame 0 of that state's animation. Repeated states get no transition to each other.
std::vector<AnimationSpec> permissiveAnimations(
  const std::vector<uint16_t>& states, std::size_t boneCount, uint16_t framesEach)
{
  // framesEach - 1 below would wrap for zero.
  if(framesEach == 0)
    throw std::invalid_argument{"an animation has at least one frame"};
  std::vector<AnimationSpec> result;
  for(std::size_t i = 0; i < states.size(); ++i)
  {
    AnimationSpec a;
    a.stateId = states[i];
    a.keyframes.assign(framesEach, restKeyframe(boneCount));
    for(std::size_t j = 0; j < states.size(); ++j)
    {
      if(states[j] != states[i])
        a.transitions.push_back(
          {states[j], {{0, static_cast<uint16_t>(framesEach - 1), checked16(j, "animation index"), 0}}});
    }
    result.push_back(std::move(a));
  }
  return result;
}

MeshData cubeMesh(int16_t halfSize, uint16_t texture)
{
  MeshData m;
  m.center = {0, static_cast<int16_t>(-halfSize), 0};
  m.collisionSize = halfSize;
  const auto size = static_cast<int16_t>(2 * halfSize);
  // Bit 0 of i picks the x sign, bit 1 picks y 0 or -size, and bit 2 picks the z sign, so the cube
  // stands on its origin and rises toward smaller y. Vertex 5 is (halfSize, -size, halfSize).
  for(int i = 0; i < 8; ++i)
    m.vertices.push_back({static_cast<int16_t>(i & 1 ? halfSize : -halfSize), static_cast<int16_t>(i & 2 ? 0 : -size),
      static_cast<int16_t>(i & 4 ? halfSize : -halfSize)});
  // Each normal takes the signs of its corner relative to the cube's centre, with the same
  // magnitude on every axis, so it points away from the centre.
  for(const auto& v : m.vertices)
    m.normals.push_back({static_cast<int16_t>(v[0] > 0 ? 9459 : -9459), static_cast<int16_t>(v[1] < 0 ? -9459 : 9459),
      static_cast<int16_t>(v[2] > 0 ? 9459 : -9459)});
  // Six quads, one per face, all with the one texture.
  m.texturedRectangles = {{{0, 1, 3, 2}, texture}, {{4, 6, 7, 5}, texture}, {{0, 4, 5, 1}, texture},
    {{2, 3, 7, 6}, texture}, {{0, 2, 6, 4}, texture}, {{1, 5, 7, 3}, texture}};
  return m;
}

MeshData emptyMesh()
{
  MeshData m;
  // No geometry at all; only the collision size is set, to 1.
  m.collisionSize = 1;
  return m;
}

// ---------------------------------------------------------------------------

LevelBuilder::LevelBuilder() = default;

std::size_t LevelBuilder::addRoom(
  int32_t x, int32_t z, uint16_t sectorsX, uint16_t sectorsZ, int32_t floor, int32_t ceiling)
{
  // Only the inner sectors get heights below, while the outer ring stays as resize left it, so a 5
  // x 4 room has 3 x 2 open sectors.
  if(sectorsX < 3 || sectorsZ < 3)
    throw std::invalid_argument{"a room has at least 3 x 3 sectors: a ring of walls round the open ones"};
  // Smaller y is higher, so the ceiling must be strictly smaller than the floor.
  if(ceiling >= floor)
    throw std::invalid_argument{"the ceiling lies above the floor (smaller y)"};
  // Position and heights are all validated before the room is stored, so a throw adds nothing.
  sectorOf(x);
  sectorOf(z);
  quarterSectors(floor);
  quarterSectors(ceiling);
  RoomSpec room;
  room.x = x;
  room.z = z;
  room.yBottom = floor;
  room.yTop = ceiling;
  room.sectorsX = sectorsX;
  room.sectorsZ = sectorsZ;
  room.sectors.resize(static_cast<std::size_t>(sectorsX) * sectorsZ);
  for(int dx = 1; dx + 1 < sectorsX; ++dx)
  {
    for(int dz = 1; dz + 1 < sectorsZ; ++dz)
    {
      auto& s = room.sector(dx, dz);
      s.floor = floor;
      s.ceiling = ceiling;
    }
  }
  m_rooms.push_back(std::move(room));
  // The returned index is what room, connect, stack, addBox and addItem take.
  return m_rooms.size() - 1;
}

RoomSpec& LevelBuilder::room(std::size_t index)
{
  return m_rooms.at(index);
}

void LevelBuilder::connect(std::size_t a, std::size_t b)
{
  auto& ra = room(a);
  auto& rb = room(b);
  // The rooms overlap by two columns. With a at x 0 and 5 columns, b starts at 3 * SectorSize, so
  // b's open column 1 lies on a's wall column 4, and b's wall column 0 lies on a's open column 3.
  const bool alongX = rb.x == ra.x + (ra.sectorsX - 2) * SectorSize;
  const bool alongZ = rb.z == ra.z + (ra.sectorsZ - 2) * SectorSize;
  if(!alongX && !alongZ)
  {
    // The rooms are in the other order, so they are linked with their roles swapped.
    if(ra.x == rb.x + (rb.sectorsX - 2) * SectorSize || ra.z == rb.z + (rb.sectorsZ - 2) * SectorSize)
    {
      connect(b, a);
      return;
    }
    throw std::invalid_argument{"rooms to connect overlap by two sector columns or rows"};
  }

  // Sector (u, v): u across the shared border, v along it.
  const auto at = [alongX](RoomSpec& r, int u, int v) -> SectorSpec&
  {
    // u runs across the shared border and v along it, so the loop below serves rooms joined along
    // x and along z alike.
    return alongX ? r.sector(u, v) : r.sector(v, u);
  };
  const int countU = alongX ? ra.sectorsX : ra.sectorsZ;
  const int offsetA = sectorOf(alongX ? ra.z : ra.x);
  const int offsetB = sectorOf(alongX ? rb.z : rb.x);
  const int countVA = alongX ? ra.sectorsZ : ra.sectorsX;
  const int countVB = alongX ? rb.sectorsZ : rb.sectorsX;
  // Along the border, rows are counted in world sectors, leaving out each room's end wall rows: a
  // from row 0 with 5 rows and b from row 2 with 6 rows give first 3 and last min(5, 8) - 2 = 3.
  const int first = std::max(offsetA, offsetB) + 1;
  const int last = std::min(offsetA + countVA, offsetB + countVB) - 2;
  if(first > last)
    throw std::invalid_argument{"rooms to connect share no open sectors"};

  std::optional<int> linkedFirst;
  int linkedLast = 0;
  for(int v = first; v <= last; ++v)
  {
    auto& borderA = at(ra, countU - 1, v - offsetA);
    const auto& insideB = at(rb, 1, v - offsetB);
    auto& borderB = at(rb, 0, v - offsetB);
    const auto& insideA = at(ra, countU - 2, v - offsetA);
    // Rows where either inner sector is a wall are skipped, though the portal below still spans
    // from the first linked row to the last, gaps included.
    if(!insideA.floor.has_value() || !insideB.floor.has_value())
      continue;
    // Each border sector takes the heights of the other room's open sector at the same place, plus
    // a floor-data portal to that room.
    borderA.floor = insideB.floor;
    borderA.ceiling = insideB.ceiling;
    borderA.floorData.portal(checked16(b, "room index"));
    borderB.floor = insideA.floor;
    borderB.ceiling = insideA.ceiling;
    borderB.floorData.portal(checked16(a, "room index"));
    linkedFirst = linkedFirst.value_or(v);
    linkedLast = v;
  }
  if(!linkedFirst.has_value())
    throw std::invalid_argument{"rooms to connect share no open sectors"};

  // The portal spans the vertical range both rooms share: the higher of the two bottoms and the
  // lower of the two tops.
  const auto yBottom = short16(std::min(ra.yBottom, rb.yBottom));
  const auto yTop = short16(std::max(ra.yTop, rb.yTop));
  // Both portals lie on the same world line, at a's wall column countU - 1 and b's column 1, each
  // in its own room's coordinates. The normal points back into the room that owns the portal.
  const auto portal = [&](int u, int sign, std::size_t to, int offset)
  {
    const auto across = short16(u * SectorSize);
    const auto v0 = short16((*linkedFirst - offset) * SectorSize);
    const auto v1 = short16((linkedLast + 1 - offset) * SectorSize);
    PortalData p;
    p.adjoiningRoom = checked16(to, "room index");
    const auto corner = [alongX](int16_t a_, int16_t y, int16_t v_) -> Short3
    {
      return alongX ? Short3{a_, y, v_} : Short3{v_, y, a_};
    };
    p.normal = alongX ? Short3{static_cast<int16_t>(sign), 0, 0} : Short3{0, 0, static_cast<int16_t>(sign)};
    p.corners = {corner(across, yBottom, v0), corner(across, yTop, v0), corner(across, yTop, v1),
      corner(across, yBottom, v1)};
    return p;
  };
  ra.portals.push_back(portal(countU - 1, -1, b, offsetA));
  rb.portals.push_back(portal(1, 1, a, offsetB));
}

void LevelBuilder::stack(std::size_t lower, std::size_t upper)
{
  auto& below = room(lower);
  auto& above = room(upper);
  // The rooms must meet at one height: the upper room's lowest floor equals the lower room's
  // highest ceiling.
  if(above.yBottom != below.yTop)
    throw std::invalid_argument{"the upper room's floor must be the lower room's ceiling"};
  const int bx = sectorOf(below.x);
  const int bz = sectorOf(below.z);
  const int ax = sectorOf(above.x);
  const int az = sectorOf(above.z);
  std::optional<std::array<int, 4>> area; // world sectors x0, z0, x1, z1
  for(int dx = 0; dx < below.sectorsX; ++dx)
  {
    for(int dz = 0; dz < below.sectorsZ; ++dz)
    {
      // The lower sector's world position expressed in the upper room's sector indices; positions
      // outside the upper room are skipped.
      const int ux = bx + dx - ax;
      const int uz = bz + dz - az;
      if(ux < 0 || uz < 0 || ux >= above.sectorsX || uz >= above.sectorsZ)
        continue;
      auto& s = below.sector(dx, dz);
      auto& t = above.sector(ux, uz);
      // Only sectors open in both rooms are linked, while area grows to their bounding rectangle
      // in world sectors, gaps included.
      if(!s.floor.has_value() || !t.floor.has_value())
        continue;
      s.roomAbove = static_cast<uint8_t>(upper);
      s.ceiling = below.yTop;
      t.roomBelow = static_cast<uint8_t>(lower);
      t.floor = above.yBottom;
      const int wx = bx + dx;
      const int wz = bz + dz;
      if(!area.has_value())
        area = std::array<int, 4>{wx, wz, wx, wz};
      else
        *area = {std::min((*area)[0], wx), std::min((*area)[1], wz), std::max((*area)[2], wx), std::max((*area)[3], wz)};
    }
  }
  if(!area.has_value())
    throw std::invalid_argument{"the stacked rooms share no open sectors"};

  // The horizontal portal lies at the shared height, with y normal +1 for the lower room and -1
  // for the upper, each pointing into its own room since larger y is lower.
  const auto portal = [&](const RoomSpec& r, int16_t normalY, std::size_t to)
  {
    const int ox = sectorOf(r.x);
    const int oz = sectorOf(r.z);
    const auto x0 = short16(((*area)[0] - ox) * SectorSize);
    const auto x1 = short16(((*area)[2] + 1 - ox) * SectorSize);
    const auto z0 = short16(((*area)[1] - oz) * SectorSize);
    const auto z1 = short16(((*area)[3] + 1 - oz) * SectorSize);
    const auto y = short16(below.yTop);
    PortalData p;
    p.adjoiningRoom = checked16(to, "room index");
    p.normal = {0, normalY, 0};
    p.corners = {Short3{x0, y, z0}, Short3{x1, y, z0}, Short3{x1, y, z1}, Short3{x0, y, z1}};
    return p;
  };
  below.portals.push_back(portal(below, 1, upper));
  above.portals.push_back(portal(above, -1, lower));
}

void LevelBuilder::setAlternate(std::size_t base, std::size_t alternate, uint8_t group)
{
  // The base index is checked by room(), which throws std::out_of_range as well.
  if(alternate >= m_rooms.size())
    throw std::out_of_range{"no such alternate room"};
  room(base).alternateRoom = static_cast<int16_t>(alternate);
  room(base).alternateGroup = group;
}

std::size_t LevelBuilder::addBox(std::size_t roomIndex, int dx0, int dz0, int dx1, int dz1)
{
  auto& r = room(roomIndex);
  // Box corners are inclusive sector indices within the room, and every covered sector must be
  // open.
  if(dx1 < dx0 || dz1 < dz0)
    throw std::invalid_argument{"a box's last sector comes after its first"};
  const auto index = m_boxes.size();
  for(int dx = dx0; dx <= dx1; ++dx)
  {
    for(int dz = dz0; dz <= dz1; ++dz)
    {
      auto& s = r.sector(dx, dz);
      if(!s.floor.has_value())
        throw std::invalid_argument{"a box covers open sectors only"};
      s.box = static_cast<int16_t>(index);
    }
  }
  BoxSpec box;
  // The stored bounds are world sector indices with exclusive maxima: a room at x 2 * SectorSize
  // with dx0 1 and dx1 2 gives xmin 3 and xmax 5. The box floor comes from its first sector alone.
  box.xmin = sectorOf(r.x) + dx0;
  box.xmax = sectorOf(r.x) + dx1 + 1;
  box.zmin = sectorOf(r.z) + dz0;
  box.zmax = sectorOf(r.z) + dz1 + 1;
  box.floor = short16(*r.sector(dx0, dz0).floor);
  m_boxes.push_back(box);
  return index;
}

BoxSpec& LevelBuilder::box(std::size_t index)
{
  return m_boxes.at(index);
}

void LevelBuilder::overlap(std::size_t a, std::size_t b)
{
  // Each box lists the other, and calling this twice lists each one twice.
  box(a).overlaps.push_back(checked16(b, "box index"));
  box(b).overlaps.push_back(checked16(a, "box index"));
}

std::size_t LevelBuilder::addMesh(MeshData mesh)
{
  m_meshes.push_back(std::move(mesh));
  return m_meshes.size() - 1;
}

std::size_t LevelBuilder::addModel(ModelSpec model)
{
  if(model.bones.empty())
    throw std::invalid_argument{"a model has at least one bone"};
  for(const auto& bone : model.bones)
  {
    // Bones may only name meshes already added, since build turns bone.mesh into a mesh pointer
    // without further checks.
    if(bone.mesh >= m_meshes.size())
      throw std::out_of_range{"a bone names a mesh that was not added"};
  }
  m_models.push_back(std::move(model));
  return m_models.size() - 1;
}

bool LevelBuilder::hasModel(uint32_t type) const
{
  return std::any_of(m_models.begin(), m_models.end(), [type](const ModelSpec& model) { return model.type == type; });
}

std::size_t LevelBuilder::addSimpleModel(
  uint32_t type, std::size_t boneCount, std::vector<AnimationSpec> animations, std::optional<std::size_t> boneMesh)
{
  ModelSpec model;
  model.type = type;
  // Every bone shares one mesh, a new cube unless one is given; bones after the first are offset
  // by -128 in y.
  const auto mesh = boneMesh.has_value() ? *boneMesh : addMesh(cubeMesh());
  for(std::size_t i = 0; i < boneCount; ++i)
    model.bones.push_back({mesh, {0, static_cast<int16_t>(i == 0 ? 0 : -128), 0}, 0});
  // A model given no animations gets a single animation of one rest keyframe.
  if(animations.empty())
  {
    AnimationSpec rest;
    rest.keyframes = {restKeyframe(boneCount)};
    animations.push_back(rest);
  }
  model.animations = std::move(animations);
  return addModel(std::move(model));
}

uint32_t LevelBuilder::addStaticMesh(uint32_t id, std::size_t mesh, std::array<int16_t, 6> box, uint16_t flags)
{
  if(mesh >= m_meshes.size())
    throw std::out_of_range{"a static mesh names a mesh that was not added"};
  StaticMeshData data;
  data.id = id;
  data.mesh = checked16(mesh, "mesh index");
  data.visibilityBox = box;
  // The visibility and collision boxes are both set from the one box.
  data.collisionBox = box;
  data.flags = flags;
  m_staticMeshes.push_back(data);
  return id;
}

std::size_t LevelBuilder::addObjectTexture(uint8_t u, uint8_t v, uint16_t attribute)
{
  // The 64 x 64 texels must fit inside the 256-texel tile, so 192 is the highest corner.
  if(u > 192 || v > 192)
    throw std::invalid_argument{"an object texture's 64 x 64 texels lie inside the tile"};
  m_objectTextures.push_back({u, v, attribute});
  // The index counts from the kit's textures on, matching the order build writes them in.
  return KitObjectTextureCount + m_objectTextures.size() - 1;
}

void LevelBuilder::addAnimatedTextures(const std::vector<uint16_t>& objectTextures)
{
  if(objectTextures.empty())
    throw std::invalid_argument{"an animated-texture sequence has at least one texture"};
  m_animatedTextures.push_back(objectTextures);
}

void LevelBuilder::addSpriteSequence(uint32_t type, uint16_t count)
{
  if(count == 0)
    throw std::invalid_argument{"a sprite sequence has at least one sprite"};
  m_spriteSequences.push_back({type, count});
}

bool LevelBuilder::hasSpriteSequence(uint32_t type) const
{
  // The font sequence exists only when setFontGlyphs gave it a count above zero; it is not kept in
  // m_spriteSequences.
  return (type == FontGraphicsType && m_fontGlyphs > 0) ||
         std::any_of(m_spriteSequences.begin(), m_spriteSequences.end(),
           [type](const SpriteSequence& sequence) { return sequence.type == type; });
}

void LevelBuilder::setFontGlyphs(uint16_t count)
{
  m_fontGlyphs = count;
}

std::size_t LevelBuilder::addItem(uint16_t type, std::size_t roomIndex, int dx, int dz, int16_t rotation, uint16_t flags)
{
  const auto& r = room(roomIndex);
  const auto& s = r.sector(dx, dz);
  ItemData item;
  item.type = type;
  item.room = checked16(roomIndex, "room index");
  // The item stands at the sector's centre in world coordinates, on its floor, or on the room's
  // yBottom for a wall sector.
  item.position = {r.x + dx * SectorSize + SectorSize / 2, s.floor.value_or(r.yBottom), r.z + dz * SectorSize + SectorSize / 2};
  item.rotation = rotation;
  item.shade1 = -1;
  item.shade2 = -1;
  item.flags = flags;
  return addItem(item);
}

std::size_t LevelBuilder::addItem(const ItemData& item)
{
  m_items.push_back(item);
  return m_items.size() - 1;
}

std::size_t LevelBuilder::addCamera(const CameraData& camera)
{
  m_cameras.push_back(camera);
  return m_cameras.size() - 1;
}

std::size_t LevelBuilder::addSample(const std::vector<uint8_t>& wav)
{
  // Sample indices are byte offsets into the concatenated data: WAVs of 100 and 50 bytes get
  // offsets 0 and 100.
  m_sampleIndices.push_back(static_cast<uint32_t>(m_sampleData.size()));
  m_sampleData.insert(m_sampleData.end(), wav.begin(), wav.end());
  return m_sampleIndices.size() - 1;
}

std::size_t LevelBuilder::addSoundSource(const SoundSourceData& source)
{
  m_soundSources.push_back(source);
  return m_soundSources.size() - 1;
}

void LevelBuilder::addSoundEffect(uint16_t soundId, const SoundEffectData& effect)
{
  // The map grows to reach soundId, filling the new slots with -1. A second effect for the same id
  // repoints the slot, and the earlier effect stays in the list.
  if(m_soundMap.size() <= soundId)
    m_soundMap.resize(soundId + 1u, -1);
  m_soundMap[soundId] = static_cast<int16_t>(m_soundEffects.size());
  m_soundEffects.push_back(effect);
}

LevelData LevelBuilder::build(Generation g) const
{
  LevelData level;
  addTextures(level, g);
  // The builder's textures follow the kit's, in the order addObjectTexture numbered them.
  for(const auto& [u, v, attribute] : m_objectTextures)
  {
    level.objectTextures.push_back(objectTexture(0, u, v));
    level.objectTextures.back().attribute = attribute;
  }
  // the sequence count, then per sequence its last index and the textures
  level.animatedTextures = {checked16(m_animatedTextures.size(), "animated-texture sequence count")};
  for(const auto& sequence : m_animatedTextures)
  {
    // Sequences {5, 6} and {7} give the list 2, 1, 5, 6, 0, 7.
    level.animatedTextures.push_back(checked16(sequence.size() - 1, "animated-texture sequence length"));
    level.animatedTextures.insert(level.animatedTextures.end(), sequence.begin(), sequence.end());
  }

  // floor data word 0 is never a sector's: index 0 means none
  level.floorData = {0};
  for(const auto& roomSpec : m_rooms)
  {
    // All rooms share level.floorData; Qx5 rooms are converted to their own record type.
    auto room = toRoomData(roomSpec, g, level.floorData);
    if(g == Generation::Qx5)
      level.qx5Rooms.push_back(toQx5Room(room));
    else
      level.rooms.push_back(std::move(room));
  }

  // boxes: each box's overlap list, the last entry marked; a box without
  // neighbours lists itself
  for(std::size_t i = 0; i < m_boxes.size(); ++i)
  {
    const auto& box = m_boxes[i];
    const auto index = checked16(level.overlaps.size(), "overlap index");
    // The index is limited to 14 bits because toBoxData puts the blocked and blockable flags in
    // bits 14 and 15.
    if(index > 0x3FFF)
      throw std::length_error{"overlap index does not fit 14 bits"};
    // A box without neighbours lists itself, so box 3 stores 3 | EndBit.
    auto list = box.overlaps.empty() ? std::vector<uint16_t>{static_cast<uint16_t>(i)} : box.overlaps;
    list.back() |= EndBit;
    level.overlaps.insert(level.overlaps.end(), list.begin(), list.end());
    level.boxes.push_back(toBoxData(box, index, g));
    for(std::size_t z = 0; z < 3; ++z)
    {
      level.baseZones[z].push_back(box.zones[z]);
      level.alternateZones[z].push_back(box.alternateZones[z]);
    }
  }

  // meshes: one pointer per model bone, then one per static mesh
  level.meshes = m_meshes;
  // Pointers go out in model order, one per bone, and meshBaseIndex is a model's first pointer;
  // boneTrees gets four words for every bone after the first.
  std::vector<uint32_t> pointers;
  for(const auto& model : m_models)
  {
    SkeletalModelTypeData type;
    type.type = model.type;
    type.meshCount = static_cast<int16_t>(model.bones.size());
    type.meshBaseIndex = checked16(pointers.size(), "mesh pointer index");
    type.boneIndex = static_cast<uint32_t>(level.boneTrees.size());
    for(std::size_t i = 0; i < model.bones.size(); ++i)
    {
      const auto& bone = model.bones[i];
      pointers.push_back(static_cast<uint32_t>(bone.mesh));
      if(i > 0)
        level.boneTrees.insert(level.boneTrees.end(), {bone.flags, bone.offset[0], bone.offset[1], bone.offset[2]});
    }
    addAnimations(level, model, type);
    level.models.push_back(type);
  }
  for(auto mesh : m_staticMeshes)
  {
    // The static mesh's mesh field turns from a mesh index into a pointer index: after two models
    // of three bones each, the first static mesh gets pointer 6.
    const auto pointer = checked16(pointers.size(), "mesh pointer index");
    pointers.push_back(mesh.mesh);
    mesh.mesh = pointer;
    level.staticMeshes.push_back(mesh);
  }
  level.meshPointers = std::move(pointers);

  // sprites: the font first
  const auto addSequence = [&level](uint32_t type, uint16_t count, const SpriteTextureData& texture)
  {
    // Sequences store their length negated and the index of their first sprite texture; every
    // sprite of a sequence shares one texture record.
    level.spriteSequences.push_back(
      {type, static_cast<int16_t>(-count), checked16(level.spriteTextures.size(), "sprite texture index")});
    level.spriteTextures.insert(level.spriteTextures.end(), count, texture);
  };
  // The font goes first, so its sprites take texture indices from 0.
  if(m_fontGlyphs > 0)
    addSequence(FontGraphicsType, m_fontGlyphs, spriteTexture(g, FloorColor, GlyphQuad));
  for(const auto& s : m_spriteSequences)
    addSequence(s.type, s.count, spriteTexture(g, SpriteColor, SpriteQuad));

  level.items = m_items;
  level.cameras = m_cameras;
  level.soundEffects = m_soundMap;
  level.soundEffectProperties = m_soundEffects;
  level.soundSources = m_soundSources;
  level.sampleData = m_sampleData;
  level.sampleIndices = m_sampleIndices;
  return level;
}

// ---------------------------------------------------------------------------

std::string levelFileName(Generation g)
{
  // Qx2 and Qx3 share a file name, so only the Level class that loadLevel picks tells them apart.
  switch(g)
  {
  case Generation::Qx1:
    return "TEST.PHD";
  case Generation::Qx2:
  case Generation::Qx3:
    return "TEST.QX2";
  case Generation::Qx4:
    return "TEST.QX4";
  case Generation::Qx5:
    return "TEST.QXC";
  }
  throw std::invalid_argument{"unknown generation"};
}

std::unique_ptr<loader::file::level::Level> loadLevel(const LevelData& level, Generation g)
{
  using namespace loader::file::level;
  using loader::file::io::SDLReader;
  std::unique_ptr<Level> result;
  switch(g)
  {
  case Generation::Qx1:
    // Each generation is written to bytes by its own writer and read back through that
    // generation's loader under the generation's file name.
    result = std::make_unique<QX1Level>(Game::QX1, SDLReader{writeQx1(level)}, levelFileName(g));
    break;
  case Generation::Qx2:
    result = std::make_unique<QX2Level>(Game::QX2, SDLReader{writeQx2(level)}, levelFileName(g));
    break;
  case Generation::Qx3:
    result = std::make_unique<QX3Level>(Game::QX3, SDLReader{writeQx3(level)}, levelFileName(g));
    break;
  case Generation::Qx4:
    result = std::make_unique<QX4Level>(Game::QX4, SDLReader{writeQx4(level)}, levelFileName(g));
    break;
  case Generation::Qx5:
    result = std::make_unique<QX5Level>(Game::QX5, SDLReader{writeQx5(level)}, levelFileName(g));
    break;
  }
  // no sample file beside an in-memory level
  result->m_sfxPath.clear();
  // The sample path is cleared first, so loading reads only the in-memory level.
  result->loadFileData();
  return result;
}

std::unique_ptr<loader::file::level::Level> saveAndLoadLevel(
  const std::filesystem::path& directory, const LevelData& level, Generation g)
{
  using loader::file::level::Game;
  using loader::file::level::Level;
  const auto path = saveLevel(directory, levelFileName(g), level, g);
  // The loader is picked from the saved file itself, since Game::Unknown names no generation; a
  // null result means the file was not recognised.
  auto result = Level::createLoader(path, Game::Unknown);
  if(result == nullptr)
    throw std::runtime_error{"the loader did not recognise " + path.string()};
  result->loadFileData();
  return result;
}

// Linearises each sRGB channel and divides by their sum, so brightness drops out: (255, 0, 0)
// gives (1, 0, 0), and black stays all zeros.
std::array<double, 3> chromaticity(const std::array<uint8_t, 3>& srgb)
{
  std::array<double, 3> linear{};
  double sum = 0;
  for(std::size_t c = 0; c < 3; ++c)
  {
    const double v = srgb[c] / 255.0;
    linear[c] = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    sum += linear[c];
  }
  if(sum > 0)
    for(auto& share : linear)
      share /= sum;
  return linear;
}

bool showsKitColor(const std::array<uint8_t, 3>& srgb, const KitColor& color)
{
  // Pixels whose brightest channel is below 24 are too dark for their chromaticity to mean
  // anything, so they never match.
  if(std::max({srgb[0], srgb[1], srgb[2]}) < 24)
    return false;
  const auto pixel = chromaticity(srgb);
  const auto kit = chromaticity(color.srgb());
  // Every channel's share must lie within 0.12 of the kit colour's, so a darker shade of the same
  // colour still matches.
  for(std::size_t c = 0; c < 3; ++c)
    if(std::abs(pixel[c] - kit[c]) >= 0.12)
      return false;
  return true;
}

} // namespace testsupport::testworld
