/*
 * Reads the level's animated-texture sequences and records which room vertices use an animated
 * tile. On each step it rotates every sequence and rewrites those vertices' texture records.
 * Construction builds the sequences and a map from each tile id to the first sequence that lists
 * it. registerVertex files a vertex under that sequence. updateCoordinates rotates and writes,
 * either through a buffer mapping or into a plain span.
 */
#include "textureanimator.h"

#include <algorithm>
#include <boost/throw_exception.hpp>
#include <gsl/gsl-lite.hpp>
#include <stdexcept>
#include <string>

namespace render
{
gl::VertexAttributeMapping AnimatedUV::getAttributeMapping()
{
  return {
    {"a_texCoord", gl::VertexAttribute{&AnimatedUV::texCoord}},
    {"a_quadUv12", gl::VertexAttribute{&AnimatedUV::quadUv12}},
    {"a_quadUv34", gl::VertexAttribute{&AnimatedUV::quadUv34}},
  };
}

void TextureAnimator::Sequence::registerVertex(VertexReference vertex, uint16_t tileId)
{
  const auto it = std::find(tileIds.begin(), tileIds.end(), tileId);
  gsl_Assert(it != tileIds.end());
  vertex.tileOffset = static_cast<std::size_t>(std::distance(tileIds.begin(), it));
  vertices.insert(vertex);
}

void TextureAnimator::Sequence::updateCoordinates(
  std::span<AnimatedUV> records, std::span<const engine::world::AtlasTile> tiles) const
{
  for(const auto& vertex : vertices)
  {
    gsl_Expects(vertex.bufferIndex < records.size());
    // tileOffset stays fixed while tileIds rotates under it, which is what advances the vertex
    // through its sequence.
    const auto& tile = tiles[tileIds[vertex.tileOffset]];
    const auto& corner = tile.uv[static_cast<std::size_t>(vertex.sourceIndex)];
    auto& record = records[vertex.bufferIndex];
    // The tile's page becomes the third coordinate, the array layer that the vertex samples.
    record.texCoord = glm::vec3{corner, static_cast<float>(tile.textureKey.getPage())};
    // Each vertex also carries all four corners of its current tile.
    record.quadUv12 = glm::vec4{tile.uv[0], tile.uv[1]};
    record.quadUv34 = glm::vec4{tile.uv[2], tile.uv[3]};
  }
}

TextureAnimator::TextureAnimator(std::span<const uint16_t> data, std::size_t tileCount) : m_tileCount{tileCount}
{
  gsl_Expects(!data.empty());
  // The words come from the level file: a list shorter than its own counts
  // is bad data, reported as such rather than read past its end.
  std::size_t position = 0;
  // Each word is consumed once. Running past the end throws with the word count instead of reading
  // outside data.
  const auto read = [&data, &position]()
  {
    if(position >= data.size())
      BOOST_THROW_EXCEPTION(std::runtime_error{"Animated texture words end after " + std::to_string(data.size()) +
                                               " words, before the sequences they announce"});
    return data[position++];
  };

  const auto sequenceCount = read();
  m_sequences.reserve(sequenceCount);
  for(std::size_t s = 0; s < sequenceCount; ++s)
  {
    Sequence sequence;
    // The word is one less than the length: a word of 2 announces three tile ids.
    const std::size_t length = read() + std::size_t{1};
    sequence.tileIds.reserve(length);
    for(std::size_t i = 0; i < length; ++i)
    {
      const auto tileId = read();
      if(tileId >= tileCount)
        BOOST_THROW_EXCEPTION(std::runtime_error{"Animated texture sequence " + std::to_string(s) + " lists tile " +
                                                 std::to_string(tileId) + ", but the level has only " +
                                                 std::to_string(tileCount) + " tiles"});
      sequence.tileIds.emplace_back(tileId);
      // emplace leaves an existing entry alone, so a tile listed again keeps the sequence that
      // listed it first.
      m_sequenceByTileId.emplace(tileId, m_sequences.size());
    }
    m_sequences.emplace_back(std::move(sequence));
  }
}

void TextureAnimator::registerVertex(uint16_t tileId, int32_t sourceIdx, std::size_t bufferIndex)
{
  const auto it = m_sequenceByTileId.find(tileId);
  if(it == m_sequenceByTileId.end())
    return;

  // Reached only for animated tiles; an unanimated tile returns before the corner index is
  // checked.
  gsl_Expects(sourceIdx >= 0 && sourceIdx < 4);
  m_sequences[it->second].registerVertex(Sequence::VertexReference{0, bufferIndex, sourceIdx}, tileId);
}

void TextureAnimator::updateCoordinates(AnimatedUVBuffer& buffer, std::span<const engine::world::AtlasTile> tiles)
{
  // When no sequence has a registered vertex, the step still rotates every sequence but maps no
  // buffer.
  const bool anyRegistered =
    std::any_of(m_sequences.begin(), m_sequences.end(), [](const Sequence& s) { return !s.vertices.empty(); });
  if(!anyRegistered)
  {
    updateCoordinates(std::span<AnimatedUV>{}, tiles);
    return;
  }

  // Written without reading back, flushed as a whole when the mapping ends.
  const auto mapping =
    buffer.map(gl::api::MapBufferAccessMask::MapWriteBit | gl::api::MapBufferAccessMask::MapFlushExplicitBit);
  updateCoordinates(mapping.data(), tiles);
}

void TextureAnimator::updateCoordinates(std::span<AnimatedUV> records, std::span<const engine::world::AtlasTile> tiles)
{
  // The constructor checked every tile id against m_tileCount, so this keeps tiles[tileId] inside
  // the span.
  gsl_Expects(tiles.size() >= m_tileCount);
  for(auto& sequence : m_sequences)
  {
    // Moves the first tile to the end: {5, 7, 9} becomes {7, 9, 5}, so a vertex at offset 0 now
    // shows tile 7.
    std::rotate(sequence.tileIds.begin(), sequence.tileIds.begin() + 1, sequence.tileIds.end());
    sequence.updateCoordinates(records, tiles);
  }
}
} // namespace render
