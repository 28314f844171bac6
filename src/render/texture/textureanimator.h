// Animated level textures: tiles that cycle through fixed sequences, written into the rooms' per-vertex texture
// coordinate buffers.
#pragma once

#include "render/texture/atlastile.h"
#include "zemgl/gl/vertexbuffer.h"

#include <cstddef>
#include <cstdint>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <map>
#include <set>
#include <span>
#include <vector>

namespace render
{
// The texture coordinates of one room vertex: the room mesh's second vertex stream. Tightly packed floats, not
// normalised.
struct AnimatedUV
{
  // "a_texCoord": U and V of the vertex's tile corner, then the tile's atlas layer
  glm::vec3 texCoord{0.0f};
  // "a_quadUv12": U, V of the tile's corner 0, then of corner 1
  glm::vec4 quadUv12{0.0f};
  // "a_quadUv34": U, V of the tile's corner 2, then of corner 3
  glm::vec4 quadUv34{0.0f};

  // The attribute names above with their members, for the room's vertex buffer.
  [[nodiscard]] static gl::VertexAttributeMapping getAttributeMapping();

  [[nodiscard]] bool operator==(const AnimatedUV&) const noexcept = default;
};
static_assert(sizeof(AnimatedUV) == 44);
static_assert(offsetof(AnimatedUV, quadUv12) == 12 && offsetof(AnimatedUV, quadUv34) == 28);

using AnimatedUVBuffer = gl::VertexBuffer<AnimatedUV>;

// Cycles the level's tile sequences of one room. Every vertex whose tile belongs to a sequence is registered
// with its position in the sequence; each step rotates every sequence by one tile and rewrites the registered
// vertices' records, so after k steps a vertex registered at position t shows the tile that the level lists
// at position (t + k) modulo the sequence length. Main thread only.
class TextureAnimator final
{
public:
  struct Sequence
  {
    struct VertexReference
    {
      // position in tileIds of the vertex's own tile when it was registered
      std::size_t tileOffset = 0;
      // index of the vertex's record in the AnimatedUV buffer
      std::size_t bufferIndex = 0;
      // the tile corner the vertex uses, 0 to 3
      int32_t sourceIndex = 0;

      // References are told apart by their buffer index alone.
      [[nodiscard]] bool operator<(const VertexReference& rhs) const noexcept
      {
        return bufferIndex < rhs.bufferIndex;
      }
    };

    // never empty; rotated by every step
    std::vector<uint16_t> tileIds;
    std::set<VertexReference> vertices;

    // Registers the vertex at the first position of tileId, unless its buffer index already is registered.
    void registerVertex(VertexReference vertex, uint16_t tileId);
    // Writes the records of the registered vertices from the tiles now standing at their offsets; every
    // buffer index must lie inside records.
    void updateCoordinates(std::span<AnimatedUV> records, std::span<const engine::world::AtlasTile> tiles) const;
  };

  // From the level's animated-texture words: the sequence count S, then S times a word N followed by N + 1
  // tile ids. Words after the last sequence are ignored. An empty or truncated list fails a contract check;
  // a tile id at or beyond tileCount (the level's tile count) throws std::runtime_error.
  TextureAnimator(std::span<const uint16_t> data, std::size_t tileCount);

  // Registers the vertex whose record is at bufferIndex, using corner sourceIdx (0 to 3) of tileId. A tile
  // that is not animated is ignored. A tile listed in several sequences belongs to the first of them.
  void registerVertex(uint16_t tileId, int32_t sourceIdx, std::size_t bufferIndex);

  // One animation step: rotates every sequence and rewrites the registered vertices' records through one
  // mapping of the buffer. Records of other vertices keep their contents. Without sequences nothing is mapped.
  // Every registered buffer index must lie inside the buffer, and tiles must hold the level's tiles.
  void updateCoordinates(AnimatedUVBuffer& buffer, std::span<const engine::world::AtlasTile> tiles);
  // The same step written into records directly.
  void updateCoordinates(std::span<AnimatedUV> records, std::span<const engine::world::AtlasTile> tiles);

  [[nodiscard]] const std::vector<Sequence>& getSequences() const noexcept
  {
    return m_sequences;
  }

private:
  std::size_t m_tileCount;
  std::vector<Sequence> m_sequences;
  std::map<uint16_t, std::size_t> m_sequenceByTileId;
};
} // namespace render
