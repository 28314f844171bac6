// File forms of level-file records, for writing fixtures in tests.
//
// Each struct holds the values as the file stores them (before any of the
// loader's conversions); each write function appends one record in the form
// of the given generation. Members a form does not store are ignored.
#pragma once

#include "writer.h"

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace testsupport::levelfile
{
enum class Generation : uint8_t
{
  Qx1 = 1,
  Qx2 = 2,
  Qx3 = 3,
  Qx4 = 4,
  Qx5 = 5,
};

using Short3 = std::array<int16_t, 3>;

// room geometry
struct RoomVertexData
{
  Short3 position{};
  // the first generation's only light value
  int16_t shade1 = 0;
  uint16_t attributes = 0;
  int16_t shade2 = 0;
};

struct QuadData
{
  std::array<uint16_t, 4> vertices{};
  uint16_t texture = 0;
  // long form only
  uint16_t attributes = 0;
};

struct TriangleData
{
  std::array<uint16_t, 3> vertices{};
  uint16_t texture = 0;
  // long form only
  uint16_t attributes = 0;
};

struct SpriteInstanceData
{
  uint16_t vertex = 0;
  uint16_t texture = 0;
};

struct PortalData
{
  uint16_t adjoiningRoom = 0;
  Short3 normal{};
  // relative to the room
  std::array<Short3, 4> corners{};
};

struct SectorData
{
  uint16_t floorDataIndex = 0;
  int16_t boxIndex = -1;
  uint8_t roomBelow = 255;
  // quarter sectors
  int8_t floor = -127;
  uint8_t roomAbove = 255;
  int8_t ceiling = -127;
};

// Fields of all light forms up to the fourth generation.
struct LightData
{
  std::array<int32_t, 3> position{};
  // first and second generation
  int16_t intensity1 = 0;
  int16_t intensity2 = 0;
  int32_t fade1 = 0;
  int32_t fade2 = 0;
  // third generation: r, g, b, a; fourth: r, g, b (6-bit)
  std::array<uint8_t, 4> color{};
  // fourth generation
  uint8_t type = 0;
  uint8_t extra = 0;
  uint8_t intensity = 0;
  float inner = 0;
  float outer = 0;
  float length = 0;
  float cutoff = 0;
  std::array<float, 3> direction{};
};

struct RoomStaticMeshData
{
  std::array<int32_t, 3> position{};
  int16_t rotation = 0;
  // the first generation's only light value
  int16_t shade1 = 0;
  int16_t shade2 = 0;
  uint16_t meshId = 0;
};

struct RoomData
{
  int32_t x = 0;
  int32_t z = 0;
  int32_t yBottom = 0;
  int32_t yTop = 0;
  std::vector<RoomVertexData> vertices;
  std::vector<QuadData> rectangles;
  std::vector<TriangleData> triangles;
  std::vector<SpriteInstanceData> sprites;
  // unused words at the end of the geometry block
  uint16_t blockPadding = 0;
  std::vector<PortalData> portals;
  uint16_t sectorCountZ = 0;
  uint16_t sectorCountX = 0;
  std::vector<SectorData> sectors;
  // first generation: ambient1 only; second: all three; later: two
  int16_t ambient1 = 0;
  int16_t ambient2 = 0;
  int16_t lightMode = 0;
  std::vector<LightData> lights;
  std::vector<RoomStaticMeshData> staticMeshes;
  int16_t alternateRoom = -1;
  uint16_t flags = 0;
  // third and fourth generation
  uint8_t waterScheme = 0;
  uint8_t reverb = 0;
  // fourth generation; the third writes it as its unused byte
  uint8_t alternateGroup = 0;
};

void writeRoomVertex(Writer& w, const RoomVertexData& v, Generation g);
void writeQuad(Writer& w, const QuadData& q, bool longForm);
void writeTriangle(Writer& w, const TriangleData& t, bool longForm);
void writePortal(Writer& w, const PortalData& p);
void writeSector(Writer& w, const SectorData& s);
void writeLight(Writer& w, const LightData& l, Generation g);
void writeRoomStaticMesh(Writer& w, const RoomStaticMeshData& m, Generation g);
// Generations one to four; dataWordCount covers the lists and the padding.
void writeRoom(Writer& w, const RoomData& r, Generation g);

// The fifth generation's room container and its sub-records.
struct Qx5VertexData
{
  std::array<float, 3> position{};
  std::array<float, 3> normal{};
  // b, g, r, a
  std::array<uint8_t, 4> color{};
};

struct Qx5LightData
{
  std::array<float, 3> position{};
  // r, g, b, a, each a whole number of 255ths
  std::array<float, 4> color{};
  float inner = 0;
  float outer = 0;
  std::array<float, 3> direction{};
  std::array<int32_t, 3> position2{};
  std::array<int32_t, 3> direction2{};
  uint8_t type = 0;
  std::array<uint8_t, 3> separators{0xCD, 0xCD, 0xCD};
};

// A layer with its own vertices and faces; face indices count from the
// layer's first vertex.
struct LayerData
{
  uint16_t word2 = 0;
  uint16_t word3 = 0;
  uint16_t word6 = 0;
  uint16_t word7 = 0;
  uint16_t filler2 = 0;
  // as stored
  std::array<float, 6> bounds{};
  uint32_t filler3 = 0;
  std::array<int16_t, 6> shorts{};
  std::vector<Qx5VertexData> vertices;
  // long forms
  std::vector<QuadData> rectangles;
  std::vector<TriangleData> triangles;
};

struct Qx5RoomData
{
  std::array<char, 4> marker{'K', 'V', 'E', 'P'};
  std::array<int32_t, 3> position{};
  int32_t yBottom = 0;
  int32_t yTop = 0;
  uint16_t sectorCountZ = 0;
  uint16_t sectorCountX = 0;
  std::vector<SectorData> sectors;
  std::vector<PortalData> portals;
  // b, g, r, a
  std::array<uint8_t, 4> color{};
  std::vector<Qx5LightData> lights;
  std::vector<RoomStaticMeshData> staticMeshes;
  uint8_t reverb = 0;
  uint8_t alternateGroup = 0;
  uint16_t waterScheme = 0;
  int16_t alternateRoom = -1;
  uint16_t flags = 0;
  // the five 32-bit values, the two 16-bit values and the four floats, as
  // stored
  std::array<uint32_t, 5> values{};
  std::array<uint16_t, 2> shorts{};
  std::array<float, 4> floats{};
  std::vector<LayerData> layers;
  // Written in place of the layers' totals when set.
  std::optional<uint32_t> triangleCount;
  std::optional<uint32_t> rectangleCount;
  std::optional<uint32_t> vertexDataSize;
  // u32 words written over the finished header: (offset from the header's
  // start, value), for separators, fillers and the repeated counts
  std::vector<std::pair<std::size_t, uint32_t>> headerPatches;
  // bytes inside the container after all data areas
  std::size_t trailingBytes = 0;
};

// Header offsets of the words a test may want to break.
namespace qx5room
{
inline constexpr std::size_t Separator1 = 0;
inline constexpr std::size_t Separator2 = 12;
inline constexpr std::size_t Filler1 = 56;
inline constexpr std::size_t Filler2 = 60;
inline constexpr std::size_t Separator4 = 64;
inline constexpr std::size_t Separator6 = 72;
inline constexpr std::size_t Separator7 = 92;
inline constexpr std::size_t Separator8 = 112;
inline constexpr std::size_t Separator12 = 128;
inline constexpr std::size_t Separator13 = 132;
inline constexpr std::size_t Separator14 = 144;
inline constexpr std::size_t LightCount2 = 152;
inline constexpr std::size_t PolygonOffset2 = 184;
inline constexpr std::size_t Separator15 = 192;
inline constexpr std::size_t Separator18 = 204;
} // namespace qx5room

void writeQx5Vertex(Writer& w, const Qx5VertexData& v);
void writeQx5Light(Writer& w, const Qx5LightData& l);
void writeLayer(Writer& w, const LayerData& l);
// The data areas go in another order than the reader visits them, so that
// only the header's offsets lead to them: lights, static meshes, vertices,
// layers, sectors and portals, faces.
void writeQx5Room(Writer& w, const Qx5RoomData& r);

// meshes
struct MeshData
{
  Short3 center{};
  int32_t collisionSize = 0;
  // generations one to three
  uint16_t flags = 0;
  std::vector<Short3> vertices;
  // Written as a positive count when lights is empty, else the lights with
  // a negative count. normalCount overrides the count written.
  std::vector<Short3> normals;
  std::vector<int16_t> lights;
  std::optional<int16_t> normalCount;
  std::vector<QuadData> texturedRectangles;
  std::vector<TriangleData> texturedTriangles;
  // generations one to three
  std::vector<QuadData> coloredRectangles;
  std::vector<TriangleData> coloredTriangles;
};

// The first-generation form up to the third generation, the fourth's after.
void writeMesh(Writer& w, const MeshData& m, Generation g);

// animation
struct AnimationData
{
  uint32_t poseDataOffset = 0;
  uint8_t segmentLength = 1;
  uint8_t poseDataSize = 0;
  uint16_t stateId = 0;
  int32_t speed = 0;
  int32_t acceleration = 0;
  // fourth generation on
  int32_t lateralSpeed = 0;
  int32_t lateralAcceleration = 0;
  uint16_t firstFrame = 0;
  uint16_t lastFrame = 0;
  uint16_t nextAnimation = 0;
  uint16_t nextFrame = 0;
  uint16_t transitionsCount = 0;
  uint16_t transitionsIndex = 0;
  uint16_t commandCount = 0;
  uint16_t commandIndex = 0;
};

struct TransitionData
{
  uint16_t stateId = 0;
  uint16_t caseCount = 0;
  uint16_t firstCase = 0;
};

struct TransitionCaseData
{
  uint16_t firstFrame = 0;
  uint16_t lastFrame = 0;
  uint16_t targetAnimation = 0;
  uint16_t targetFrame = 0;
};

struct SkeletalModelTypeData
{
  uint32_t type = 0;
  int16_t meshCount = 0;
  uint16_t meshBaseIndex = 0;
  uint32_t boneIndex = 0;
  uint32_t poseDataOffset = 0;
  uint16_t animationIndex = 0;
  // fifth generation only
  uint16_t filler = 0xFFEF;
};

void writeAnimation(Writer& w, const AnimationData& a, Generation g);
void writeTransition(Writer& w, const TransitionData& t);
void writeTransitionCase(Writer& w, const TransitionCaseData& c);
void writeSkeletalModelType(Writer& w, const SkeletalModelTypeData& m, Generation g);

// definitions
struct StaticMeshData
{
  uint32_t id = 0;
  uint16_t mesh = 0;
  std::array<int16_t, 6> visibilityBox{};
  std::array<int16_t, 6> collisionBox{};
  uint16_t flags = 0;
};

struct SpriteSequenceData
{
  uint32_t type = 0;
  // minus the number of sprites
  int16_t length = 0;
  uint16_t offset = 0;
};

// Fields of both forms: the first form writes sample, volume, chance,
// characteristics and flags as 16-bit sample, volume and chance.
struct SoundEffectData
{
  uint16_t sample = 0;
  uint16_t volume = 0;
  uint8_t range = 0;
  uint16_t chance = 0;
  int8_t pitch = 0;
  uint8_t characteristics = 0;
  uint8_t flags = 0;
};

void writeStaticMesh(Writer& w, const StaticMeshData& m);
void writeSpriteSequence(Writer& w, const SpriteSequenceData& s);
// The first form in generations one and two, the third's after.
void writeSoundEffect(Writer& w, const SoundEffectData& s, Generation g);

// placements
struct ItemData
{
  uint16_t type = 0;
  uint16_t room = 0;
  std::array<int32_t, 3> position{};
  int16_t rotation = 0;
  int16_t shade1 = 0;
  // second and third generation
  int16_t shade2 = 0;
  // fourth generation on
  int16_t parameter = 0;
  uint16_t flags = 0;
};

struct CameraData
{
  std::array<int32_t, 3> position{};
  uint16_t room = 0;
  uint16_t flags = 0;
};

struct SoundSourceData
{
  std::array<int32_t, 3> position{};
  uint16_t soundEffectId = 0;
  uint16_t flags = 0;
};

struct FlybyCameraData
{
  std::array<int32_t, 3> position{};
  std::array<int32_t, 3> target{};
  int8_t sequence = 0;
  int8_t index = 0;
  uint16_t fov = 0;
  uint16_t roll = 0;
  uint16_t timer = 0;
  uint16_t speed = 0;
  uint16_t flags = 0;
  uint32_t roomId = 0;
};

struct AIObjectData
{
  uint16_t type = 0;
  uint16_t room = 0;
  std::array<int32_t, 3> position{};
  uint16_t parameter = 0;
  uint16_t flags = 0;
  int32_t angle = 0;
};

struct CinematicFrameData
{
  Short3 lookAt{};
  Short3 position{};
  int16_t fov = 0;
  int16_t roll = 0;
};

void writeItem(Writer& w, const ItemData& i, Generation g);
void writeCamera(Writer& w, const CameraData& c);
void writeSoundSource(Writer& w, const SoundSourceData& s);
void writeFlybyCamera(Writer& w, const FlybyCameraData& c);
void writeAIObject(Writer& w, const AIObjectData& o);
void writeCinematicFrame(Writer& w, const CinematicFrameData& f);

// boxes
struct BoxData
{
  // first generation: world units; later: whole sectors (low byte written)
  int32_t zmin = 0;
  int32_t zmax = 0;
  int32_t xmin = 0;
  int32_t xmax = 0;
  int16_t floor = 0;
  uint16_t overlap = 0;
};

void writeBox(Writer& w, const BoxData& b, Generation g);

// textures
struct UVData
{
  uint16_t x = 0;
  uint16_t y = 0;
};

struct ObjectTextureData
{
  uint16_t attribute = 0;
  uint16_t tileAndFlag = 0;
  // fourth generation on
  uint16_t flags = 0;
  std::array<UVData, 4> uv{};
  std::array<uint32_t, 4> extraWords{};
  // fifth generation's trailing word
  uint16_t trailing = 0;
};

// Fields of both sprite texture forms.
struct SpriteTextureData
{
  uint16_t atlasId = 0;
  uint8_t x = 0;
  uint8_t y = 0;
  uint16_t width = 0;
  uint16_t height = 0;
  // first form: the quad; fourth form: uv0.x, uv0.y, uv1.x, uv1.y
  std::array<int16_t, 4> tail{};
};

void writeObjectTexture(Writer& w, const ObjectTextureData& t, Generation g);
// Both forms have the same size and order.
void writeSpriteTexture(Writer& w, const SpriteTextureData& t);
// 256 colours of 6-bit r, g, b (and a): 768 or 1024 bytes.
void writePalette(Writer& w, const std::array<std::array<uint8_t, 4>, 256>& colors, bool withAlpha);
} // namespace testsupport::levelfile
