/*
 * Appends each level-file record to a Writer in the byte form one generation uses, choosing per
 * generation which fields go out and how wide they are. Records of generations one to four are
 * written straight into the caller's Writer, and the room's geometry word count is patched into a
 * placeholder once the block is done. The fifth-generation room is assembled first in separate
 * Writers, one per data area, so that their sizes give the header's offsets before the header and
 * the areas are written. Every 16-bit list count passes through count16, so an oversized list
 * throws std::length_error instead of wrapping.
 */
#include "records.h"

#include <stdexcept>

namespace testsupport::levelfile
{
namespace
{
void writeShort3(Writer& w, const Short3& v)
{
  w.i16(v[0]).i16(v[1]).i16(v[2]);
}

void writeInt3(Writer& w, const std::array<int32_t, 3>& v)
{
  w.i32(v[0]).i32(v[1]).i32(v[2]);
}

// Throws for lists longer than a 16-bit count can hold: 65536 entries would otherwise be written
// as a count of 0.
uint16_t count16(std::size_t n)
{
  if(n > 0xFFFF)
    throw std::length_error{"list too long for a 16-bit count"};
  return static_cast<uint16_t>(n);
}
} // namespace

void writeRoomVertex(Writer& w, const RoomVertexData& v, Generation g)
{
  writeShort3(w, v.position);
  w.i16(v.shade1);
  // The first generation stores only shade1, so its vertex takes 8 bytes against 12 in later
  // generations.
  if(g != Generation::Qx1)
    w.u16(v.attributes).i16(v.shade2);
}

// The long form adds the attributes word: a quad takes 10 bytes short and 12 long, a triangle 8
// and 10.
void writeQuad(Writer& w, const QuadData& q, bool longForm)
{
  for(const auto i : q.vertices)
    w.u16(i);
  w.u16(q.texture);
  if(longForm)
    w.u16(q.attributes);
}

void writeTriangle(Writer& w, const TriangleData& t, bool longForm)
{
  for(const auto i : t.vertices)
    w.u16(i);
  w.u16(t.texture);
  if(longForm)
    w.u16(t.attributes);
}

void writePortal(Writer& w, const PortalData& p)
{
  w.u16(p.adjoiningRoom);
  writeShort3(w, p.normal);
  for(const auto& c : p.corners)
    writeShort3(w, c);
}

void writeSector(Writer& w, const SectorData& s)
{
  w.u16(s.floorDataIndex).i16(s.boxIndex).u8(s.roomBelow).i8(s.floor).u8(s.roomAbove).i8(s.ceiling);
}

void writeLight(Writer& w, const LightData& l, Generation g)
{
  writeInt3(w, l.position);
  switch(g)
  {
  // Every generation up to the fourth returns from its case; the fifth breaks out to the throw
  // below, because its lights go through writeQx5Light.
  case Generation::Qx1:
    w.i16(l.intensity1).i32(l.fade1);
    return;
  case Generation::Qx2:
    w.i16(l.intensity1).i16(l.intensity2).i32(l.fade1).i32(l.fade2);
    return;
  case Generation::Qx3:
    w.u8(l.color[0]).u8(l.color[1]).u8(l.color[2]).u8(l.color[3]).i32(l.fade1).i32(l.fade2);
    return;
  case Generation::Qx4:
    w.u8(l.color[0]).u8(l.color[1]).u8(l.color[2]).u8(l.type).u8(l.extra).u8(l.intensity);
    w.f32(l.inner).f32(l.outer).f32(l.length).f32(l.cutoff);
    w.f32(l.direction[0]).f32(l.direction[1]).f32(l.direction[2]);
    return;
  case Generation::Qx5:
    break;
  }
  throw std::invalid_argument{"no light form for this generation"};
}

void writeRoomStaticMesh(Writer& w, const RoomStaticMeshData& m, Generation g)
{
  writeInt3(w, m.position);
  w.i16(m.rotation).i16(m.shade1);
  // The fifth generation also takes this branch, so its static mesh records carry shade2 (20
  // bytes).
  if(g != Generation::Qx1)
    w.i16(m.shade2);
  w.u16(m.meshId);
}

void writeRoom(Writer& w, const RoomData& r, Generation g)
{
  if(g == Generation::Qx5)
    throw std::invalid_argument{"the fifth generation has its own room container"};
  w.i32(r.x).i32(r.z).i32(r.yBottom).i32(r.yTop);
  // Reserves the geometry word count, which is patched below with the length in 16-bit words of
  // everything from the vertex count through the padding. Example in the second generation: one
  // 12-byte vertex plus the four 2-byte counts is 20 bytes, so 10 is written. Every item in the
  // block is 16-bit, so the division is exact.
  const auto wordCountAt = w.placeholderU32();
  const auto blockStart = w.size();
  w.u16(count16(r.vertices.size()));
  for(const auto& v : r.vertices)
    writeRoomVertex(w, v, g);
  w.u16(count16(r.rectangles.size()));
  for(const auto& q : r.rectangles)
    writeQuad(w, q, false);
  w.u16(count16(r.triangles.size()));
  for(const auto& t : r.triangles)
    writeTriangle(w, t, false);
  w.u16(count16(r.sprites.size()));
  for(const auto& s : r.sprites)
    w.u16(s.vertex).u16(s.texture);
  // Padding words are filled with 0xEE bytes and are included in the word count.
  w.fill(std::size_t{2} * r.blockPadding, 0xEE);
  w.patchU32(wordCountAt, static_cast<uint32_t>((w.size() - blockStart) / 2));

  w.u16(count16(r.portals.size()));
  for(const auto& p : r.portals)
    writePortal(w, p);
  w.u16(r.sectorCountZ).u16(r.sectorCountX);
  // The sectors are written as they are, whatever sectorCountZ and sectorCountX say.
  for(const auto& s : r.sectors)
    writeSector(w, s);

  switch(g)
  {
  case Generation::Qx1:
    w.i16(r.ambient1);
    break;
  case Generation::Qx2:
    w.i16(r.ambient1).i16(r.ambient2).i16(r.lightMode);
    break;
  // Covers the third and fourth generations; the fifth was rejected at the top.
  default:
    w.i16(r.ambient1).i16(r.ambient2);
    break;
  }
  w.u16(count16(r.lights.size()));
  for(const auto& l : r.lights)
    writeLight(w, l, g);
  w.u16(count16(r.staticMeshes.size()));
  for(const auto& m : r.staticMeshes)
    writeRoomStaticMesh(w, m, g);
  w.i16(r.alternateRoom).u16(r.flags);
  // The first two generations end the room at the flags word.
  if(g == Generation::Qx3 || g == Generation::Qx4)
    w.u8(r.waterScheme).u8(r.reverb).u8(r.alternateGroup);
}

void writeQx5Vertex(Writer& w, const Qx5VertexData& v)
{
  for(const auto c : v.position)
    w.f32(c);
  for(const auto c : v.normal)
    w.f32(c);
  for(const auto c : v.color)
    w.u8(c);
}

// A light takes 88 bytes: 12 position, 16 colour, 8 inner and outer, 12 skipped, 12 direction, 12
// and 12 integer triples, 1 type and 3 separators.
void writeQx5Light(Writer& w, const Qx5LightData& l)
{
  for(const auto c : l.position)
    w.f32(c);
  for(const auto c : l.color)
    w.f32(c);
  w.f32(l.inner).f32(l.outer).fill(12, 0xEE);
  for(const auto c : l.direction)
    w.f32(c);
  writeInt3(w, l.position2);
  writeInt3(w, l.direction2);
  w.u8(l.type);
  for(const auto b : l.separators)
    w.u8(b);
}

void writeLayer(Writer& w, const LayerData& l)
{
  w.u16(count16(l.vertices.size())).u16(l.word2).u16(l.word3);
  w.u16(count16(l.rectangles.size())).u16(count16(l.triangles.size())).u16(l.word6).u16(l.word7);
  w.u16(l.filler2);
  for(const auto b : l.bounds)
    w.f32(b);
  w.u32(l.filler3);
  for(const auto v : l.shorts)
    w.i16(v);
}

void writeQx5Room(Writer& w, const Qx5RoomData& r)
{
  constexpr uint32_t Separator = 0xCDCDCDCD;
  constexpr std::size_t HeaderBytes = 208;

  // Each area is built on its own first, so its size is known before any header offset is written.
  Writer lights;
  for(const auto& l : r.lights)
    writeQx5Light(lights, l);
  Writer staticMeshes;
  for(const auto& m : r.staticMeshes)
    writeRoomStaticMesh(staticMeshes, m, Generation::Qx5);
  Writer vertices;
  Writer layers;
  Writer faces;
  uint32_t triangleCount = 0;
  uint32_t rectangleCount = 0;
  for(const auto& layer : r.layers)
  {
    for(const auto& v : layer.vertices)
      writeQx5Vertex(vertices, v);
    writeLayer(layers, layer);
    for(const auto& q : layer.rectangles)
      writeQuad(faces, q, true);
    for(const auto& t : layer.triangles)
      writeTriangle(faces, t, true);
    triangleCount += static_cast<uint32_t>(layer.triangles.size());
    rectangleCount += static_cast<uint32_t>(layer.rectangles.size());
  }
  Writer sectors;
  for(const auto& s : r.sectors)
    writeSector(sectors, s);
  sectors.u16(count16(r.portals.size()));
  for(const auto& p : r.portals)
    writePortal(sectors, p);

  const auto offset = [](std::size_t bytes)
  {
    return static_cast<uint32_t>(bytes);
  };
  // Offsets count from the first data area after the 208-byte header, so lights sit at 0. With one
  // 88-byte light and one 20-byte static mesh, staticMeshOffset is 88 and vertexOffset 108.
  const auto staticMeshOffset = offset(lights.size());
  const auto vertexOffset = staticMeshOffset + offset(staticMeshes.size());
  const auto layerOffset = vertexOffset + offset(vertices.size());
  const auto sectorOffset = layerOffset + offset(layers.size());
  const auto polygonOffset = sectorOffset + offset(sectors.size());
  // The container size covers the header, all areas and the trailing bytes; it is measured from
  // just after the size word, the same point the offsets and header patches start from.
  const auto containerSize = polygonOffset + offset(faces.size() + r.trailingBytes) + offset(HeaderBytes);

  for(const char c : r.marker)
    w.u8(static_cast<uint8_t>(c));
  w.u32(containerSize);
  // The qx5room header offsets count from here; Separator1 at 0 and Separator2 at 12 match the
  // words written next.
  const auto start = w.size();
  w.u32(Separator).fill(4, 0xEE).u32(sectorOffset).u32(Separator).u32(staticMeshOffset);
  writeInt3(w, r.position);
  w.i32(r.yBottom).i32(r.yTop).u16(r.sectorCountZ).u16(r.sectorCountX);
  for(const auto c : r.color)
    w.u8(c);
  w.u16(count16(r.lights.size())).u16(count16(r.staticMeshes.size()));
  w.u8(r.reverb).u8(r.alternateGroup).u16(r.waterScheme);
  w.u32(0x7FFF).u32(0x7FFF).u32(Separator).u32(Separator).u32(0xFFFFFFFF);
  w.i16(r.alternateRoom).u16(r.flags);
  w.u32(r.values[0]).u32(r.values[1]).u32(r.values[2]).u32(Separator);
  w.u16(r.shorts[0]).u16(r.shorts[1]).f32(r.floats[0]).u32(r.values[3]).f32(r.floats[1]);
  w.u32(Separator).u32(Separator).u32(Separator).u32(Separator).u32(Separator).u32(Separator);
  // Set overrides win over the totals summed from the layers, so a test can write counts that
  // disagree with the data.
  w.u32(r.triangleCount.value_or(triangleCount)).u32(r.rectangleCount.value_or(rectangleCount));
  // The light count appears a second time here (qx5room::LightCount2), as a 32-bit word.
  w.u32(0).fill(4, 0xEE).u32(static_cast<uint32_t>(r.lights.size())).u32(r.values[4]);
  w.f32(r.floats[3]).f32(r.floats[2]);
  w.u32(static_cast<uint32_t>(r.layers.size())).u32(layerOffset).u32(vertexOffset);
  // The polygon offset is written twice in a row; the second copy is qx5room::PolygonOffset2.
  w.u32(polygonOffset).u32(polygonOffset).u32(r.vertexDataSize.value_or(offset(vertices.size())));
  w.u32(Separator).u32(Separator).u32(Separator).u32(Separator);
  // Adding or dropping a header field would shift every qx5room offset, so a header that is not
  // exactly 208 bytes throws.
  if(w.size() - start != HeaderBytes)
    throw std::logic_error{"the fifth-generation room header has 208 bytes"};
  // Patches are applied only after the size check, overwriting words already in place.
  for(const auto& [at, value] : r.headerPatches)
    w.patchU32(start + at, value);

  // The append order must match the running sums that produced the offsets above.
  w.append(lights).append(staticMeshes).append(vertices).append(layers).append(sectors).append(faces);
  w.fill(r.trailingBytes, 0xEE);
}

void writeMesh(Writer& w, const MeshData& m, Generation g)
{
  // Relies on the enum's numeric order: generations one to three use the early form.
  const bool early = g <= Generation::Qx3;
  writeShort3(w, m.center);
  if(early)
    w.i16(static_cast<int16_t>(m.collisionSize)).u16(m.flags);
  else
    w.i32(m.collisionSize);
  w.u16(count16(m.vertices.size()));
  for(const auto& v : m.vertices)
    writeShort3(w, v);
  if(m.lights.empty())
  {
    w.i16(m.normalCount.value_or(static_cast<int16_t>(m.normals.size())));
    for(const auto& n : m.normals)
      writeShort3(w, n);
  }
  else
  {
    // A non-empty lights list is signalled by a negative count, for example -3 for three light
    // values, unless normalCount overrides it.
    w.i16(m.normalCount.value_or(static_cast<int16_t>(-static_cast<int>(m.lights.size()))));
    w.values(m.lights);
  }
  w.u16(count16(m.texturedRectangles.size()));
  for(const auto& q : m.texturedRectangles)
    writeQuad(w, q, !early);
  w.u16(count16(m.texturedTriangles.size()));
  for(const auto& t : m.texturedTriangles)
    writeTriangle(w, t, !early);
  // Coloured faces exist only in the early form; later meshes end after the textured triangles.
  if(!early)
    return;
  w.u16(count16(m.coloredRectangles.size()));
  for(const auto& q : m.coloredRectangles)
    writeQuad(w, q, false);
  w.u16(count16(m.coloredTriangles.size()));
  for(const auto& t : m.coloredTriangles)
    writeTriangle(w, t, false);
}

void writeAnimation(Writer& w, const AnimationData& a, Generation g)
{
  w.u32(a.poseDataOffset).u8(a.segmentLength).u8(a.poseDataSize).u16(a.stateId).i32(a.speed).i32(a.acceleration);
  // Only the fourth and fifth generations store lateral speed and acceleration, eight more bytes
  // per animation.
  if(g >= Generation::Qx4)
    w.i32(a.lateralSpeed).i32(a.lateralAcceleration);
  w.u16(a.firstFrame).u16(a.lastFrame).u16(a.nextAnimation).u16(a.nextFrame);
  w.u16(a.transitionsCount).u16(a.transitionsIndex).u16(a.commandCount).u16(a.commandIndex);
}

void writeTransition(Writer& w, const TransitionData& t)
{
  w.u16(t.stateId).u16(t.caseCount).u16(t.firstCase);
}

void writeTransitionCase(Writer& w, const TransitionCaseData& c)
{
  w.u16(c.firstFrame).u16(c.lastFrame).u16(c.targetAnimation).u16(c.targetFrame);
}

void writeSkeletalModelType(Writer& w, const SkeletalModelTypeData& m, Generation g)
{
  w.u32(m.type).i16(m.meshCount).u16(m.meshBaseIndex).u32(m.boneIndex).u32(m.poseDataOffset).u16(m.animationIndex);
  // Only the fifth generation appends the filler word, which defaults to 0xFFEF.
  if(g == Generation::Qx5)
    w.u16(m.filler);
}

void writeStaticMesh(Writer& w, const StaticMeshData& m)
{
  w.u32(m.id).u16(m.mesh);
  for(const auto v : m.visibilityBox)
    w.i16(v);
  for(const auto v : m.collisionBox)
    w.i16(v);
  w.u16(m.flags);
}

void writeSpriteSequence(Writer& w, const SpriteSequenceData& s)
{
  w.u32(s.type).i16(s.length).u16(s.offset);
}

void writeSoundEffect(Writer& w, const SoundEffectData& s, Generation g)
{
  // Both forms take 8 bytes. The later one narrows volume and chance to their low bytes, so a
  // volume of 300 is written as 44, and adds range and pitch.
  if(g <= Generation::Qx2)
    w.u16(s.sample).u16(s.volume).u16(s.chance).u8(s.characteristics).u8(s.flags);
  else
    w.u16(s.sample)
      .u8(static_cast<uint8_t>(s.volume))
      .u8(s.range)
      .u8(static_cast<uint8_t>(s.chance))
      .i8(s.pitch)
      .u8(s.characteristics)
      .u8(s.flags);
}

void writeItem(Writer& w, const ItemData& i, Generation g)
{
  w.u16(i.type).u16(i.room);
  writeInt3(w, i.position);
  w.i16(i.rotation).i16(i.shade1);
  // The first generation writes no third 16-bit word, so its item takes 22 bytes against 24 in the
  // others.
  if(g == Generation::Qx2 || g == Generation::Qx3)
    w.i16(i.shade2);
  else if(g >= Generation::Qx4)
    w.i16(i.parameter);
  w.u16(i.flags);
}

void writeCamera(Writer& w, const CameraData& c)
{
  writeInt3(w, c.position);
  w.u16(c.room).u16(c.flags);
}

void writeSoundSource(Writer& w, const SoundSourceData& s)
{
  writeInt3(w, s.position);
  w.u16(s.soundEffectId).u16(s.flags);
}

void writeFlybyCamera(Writer& w, const FlybyCameraData& c)
{
  writeInt3(w, c.position);
  writeInt3(w, c.target);
  w.i8(c.sequence).i8(c.index).u16(c.fov).u16(c.roll).u16(c.timer).u16(c.speed).u16(c.flags).u32(c.roomId);
}

void writeAIObject(Writer& w, const AIObjectData& o)
{
  w.u16(o.type).u16(o.room);
  writeInt3(w, o.position);
  w.u16(o.parameter).u16(o.flags).i32(o.angle);
}

void writeCinematicFrame(Writer& w, const CinematicFrameData& f)
{
  writeShort3(w, f.lookAt);
  writeShort3(w, f.position);
  w.i16(f.fov).i16(f.roll);
}

void writeBox(Writer& w, const BoxData& b, Generation g)
{
  // Only the first generation writes bounds as 32-bit world units; later ones keep the low byte,
  // so 300 becomes 44.
  if(g == Generation::Qx1)
    w.i32(b.zmin).i32(b.zmax).i32(b.xmin).i32(b.xmax);
  else
    w.i8(static_cast<int8_t>(b.zmin))
      .i8(static_cast<int8_t>(b.zmax))
      .i8(static_cast<int8_t>(b.xmin))
      .i8(static_cast<int8_t>(b.xmax));
  w.i16(b.floor).u16(b.overlap);
}

void writeObjectTexture(Writer& w, const ObjectTextureData& t, Generation g)
{
  w.u16(t.attribute).u16(t.tileAndFlag);
  // Records take 20 bytes up to the third generation, 38 in the fourth (the flags word and four
  // extra words), and 40 in the fifth with its trailing word.
  if(g >= Generation::Qx4)
    w.u16(t.flags);
  for(const auto& uv : t.uv)
    w.u16(uv.x).u16(uv.y);
  if(g < Generation::Qx4)
    return;
  for(const auto word : t.extraWords)
    w.u32(word);
  if(g == Generation::Qx5)
    w.u16(t.trailing);
}

void writeSpriteTexture(Writer& w, const SpriteTextureData& t)
{
  w.u16(t.atlasId).u8(t.x).u8(t.y).u16(t.width).u16(t.height);
  for(const auto v : t.tail)
    w.i16(v);
}

// Writes 256 colours as 768 bytes, or 1024 with the alpha byte.
void writePalette(Writer& w, const std::array<std::array<uint8_t, 4>, 256>& colors, bool withAlpha)
{
  for(const auto& c : colors)
  {
    w.u8(c[0]).u8(c[1]).u8(c[2]);
    if(withAlpha)
      w.u8(c[3]);
  }
}
} // namespace testsupport::levelfile
