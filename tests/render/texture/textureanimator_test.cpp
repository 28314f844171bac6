// Texture animation: sequences read from the level's word list, vertex registration, tile cycling and the
// rewritten texture-coordinate records, in memory and through the mapped GL buffer.
#include "render/texture/atlastile.h"
#include "render/texture/textureanimator.h"
#include "support/logcapture.h"
#include "zemgl/gl/glcalls.h"
#include "zemgl/gl/glfixture.h"

#include <cstdint>
#include <functional>
#include <gsl/gsl-lite.hpp>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
using render::AnimatedUV;
using render::TextureAnimator;

// The level's tile count, handed to every animator; tile ids 0 to 15 are valid, and 16 is rejected
// further down.
constexpr std::size_t TileCount = 16;

// Tile i: corner c at (i + c / 10, i + c / 100), atlas layer 100 + i (with flag bits above the layer).
std::vector<engine::world::AtlasTile> makeTiles()
{
  // Tile ids index this vector directly, so the tile at index i is tile i.
  std::vector<engine::world::AtlasTile> tiles(TileCount);
  for(std::size_t i = 0; i < tiles.size(); ++i)
  {
    // The high bit is a flag; the expected records carry only 100 + i as their layer, so the
    // animator must not let this bit reach the layer it writes.
    tiles[i].textureKey.tileAndFlag = static_cast<uint16_t>(0x8000u | (100u + i));
    // Every corner of every tile gets distinct coordinates; tile 3 corner 2, for instance, lies at
    // (3.2, 3.02). A wrong tile or a wrong corner therefore always changes the record.
    for(std::size_t c = 0; c < 4; ++c)
      tiles[i].uv[c] = glm::vec2{
        static_cast<float>(i) + static_cast<float>(c) / 10.0f, static_cast<float>(i) + static_cast<float>(c) / 100.0f};
  }
  return tiles;
}

// The record a vertex using corner `corner` of tile `tile` gets.
AnimatedUV recordOf(uint16_t tile, int corner)
{
  // Builds a fresh tile set on each call, so each expectation is independent of the tiles passed
  // to the animator.
  const auto tiles = makeTiles();
  const auto& t = tiles.at(tile);
  // The first member holds the chosen corner plus the layer; the other two hold all four corners,
  // two per vec4. recordOf(5, 0) gives ((5, 5), 105), (5, 5, 5.1, 5.01) and (5.2, 5.02, 5.3,
  // 5.03).
  return AnimatedUV{glm::vec3{t.uv.at(static_cast<std::size_t>(corner)), 100.0f + tile}, glm::vec4{t.uv[0], t.uv[1]},
    glm::vec4{t.uv[2], t.uv[3]}};
}

// A record no update writes.
const AnimatedUV Untouched{glm::vec3{-1.0f}, glm::vec4{-2.0f}, glm::vec4{-3.0f}};

// Keeps only the tile ids, so whole sequence lists compare with a single EXPECT_EQ.
std::vector<std::vector<uint16_t>> sequencesOf(const TextureAnimator& animator)
{
  std::vector<std::vector<uint16_t>> result;
  for(const auto& sequence : animator.getSequences())
    result.emplace_back(sequence.tileIds);
  return result;
}

TEST(TextureAnimator, ReadsSequencesFromTheWordList)
{
  struct Case
  {
    std::vector<uint16_t> words;
    std::vector<std::vector<uint16_t>> sequences;
  };
  // The first word is the sequence count, and each sequence starts with a word one less than its
  // id count. {2, 0, 7, 1, 7, 8} therefore reads as two sequences: 0 gives one id, 7, and 1 gives
  // two ids, 7 and 8.
  const std::vector<Case> cases{
    {{1, 2, 10, 11, 12}, {{10, 11, 12}}}, {{2, 0, 7, 1, 7, 8}, {{7}, {7, 8}}}, {{0}, {}},
    {{1, 0, 3, 9, 9, 9}, {{3}}}, // words after the last sequence are ignored
  };
  for(const auto& c : cases)
    EXPECT_EQ(sequencesOf(TextureAnimator{c.words, TileCount}), c.sequences) << testing::PrintToString(c.words);
}

TEST(TextureAnimator, VerticesShowTheTileThatRotatesToTheirPosition)
{
  const auto tiles = makeTiles();
  // Tile 11 sits at position 1 of [10, 11, 12], and the vertex uses corner 2 and writes buffer
  // record 1.
  TextureAnimator animator{std::vector<uint16_t>{1, 2, 10, 11, 12}, TileCount};
  animator.registerVertex(11, 2, 1);
  std::vector<AnimatedUV> records(3, Untouched);

  // Each update first rotates the sequence left by one and then writes whichever tile is now at
  // position 1. That yields [11, 12, 10] showing 12, then [12, 10, 11] showing 10, then back to
  // 11. The cycle length is 3, so step 4 repeats step 1.
  for(const auto& [step, shown] : std::vector<std::pair<int, uint16_t>>{{1, 12}, {2, 10}, {3, 11}, {4, 12}})
  {
    animator.updateCoordinates(records, tiles);
    EXPECT_EQ(records[1], recordOf(shown, 2)) << "step " << step;
    EXPECT_EQ(records[0], Untouched) << "step " << step;
    EXPECT_EQ(records[2], Untouched) << "step " << step;
  }
}

TEST(TextureAnimator, RegistrationRules)
{
  const auto tiles = makeTiles();
  // tile 7 is listed in both sequences and belongs to the first, which never changes
  TextureAnimator animator{std::vector<uint16_t>{2, 0, 7, 1, 7, 8}, TileCount};
  // This is position 0 of a one-tile sequence, so record 0 shows tile 7 at corner 0 after every
  // update.
  animator.registerVertex(7, 0, 0);
  animator.registerVertex(8, 1, 1);
  animator.registerVertex(8, 3, 1); // same buffer index again: the first registration stays
  animator.registerVertex(7, 3, 1); // new in sequence 0: registered there, but sequence 1 writes later
  animator.registerVertex(5, 0, 2); // not animated
  animator.registerVertex(5, 7, 3); // not animated: not even the corner is checked
  std::vector<AnimatedUV> records(4, Untouched);

  // Sequences are written in order. Sequence 1 therefore overwrites record 1 after sequence 0 has
  // put tile 7, corner 3 there. Its [7, 8] rotates to [8, 7], leaving tile 7 at position 1, drawn
  // with the corner 1 its registration gave.
  animator.updateCoordinates(records, tiles);
  EXPECT_EQ(records[0], recordOf(7, 0));
  EXPECT_EQ(records[1], recordOf(7, 1)); // (7, 8) became (8, 7)
  EXPECT_EQ(records[2], Untouched);
  EXPECT_EQ(records[3], Untouched);

  animator.updateCoordinates(records, tiles);
  EXPECT_EQ(records[0], recordOf(7, 0));
  EXPECT_EQ(records[1], recordOf(8, 1));
}

// Contract violations throw gsl_lite::fail_fast and log the failed expression, so each case checks
// both the exception and the logged text.
TEST(TextureAnimator, BrokenInputFails)
{
  const auto tiles = makeTiles();
  struct Case
  {
    std::string name;
    std::function<void()> run;
    std::string expression;
  };
  const std::vector<Case> cases{
    {"empty list",
      [] {
        TextureAnimator{std::vector<uint16_t>{}, TileCount};
      },
      "!data.empty()"},
    {"corner 4",
      []
      {
        TextureAnimator animator{std::vector<uint16_t>{1, 0, 3}, TileCount};
        // Corners are 0 to 3, and the corner is checked only once the tile has been found in a
        // sequence.
        animator.registerVertex(3, 4, 0);
      },
      "sourceIdx >= 0 && sourceIdx < 4"},
    {"corner -1",
      []
      {
        TextureAnimator animator{std::vector<uint16_t>{1, 0, 3}, TileCount};
        animator.registerVertex(3, -1, 0);
      },
      "sourceIdx >= 0 && sourceIdx < 4"},
    {"buffer index beyond the records",
      [&tiles]
      {
        TextureAnimator animator{std::vector<uint16_t>{1, 0, 3}, TileCount};
        // Registration accepts the buffer index; only the update compares it against the size of
        // the record span.
        animator.registerVertex(3, 0, 2);
        std::vector<AnimatedUV> records(2);
        animator.updateCoordinates(records, tiles);
      },
      "vertex.bufferIndex < records.size()"},
    {"fewer tiles than the level has",
      [&tiles]
      {
        // The tile count is checked on every update, even when no vertex is registered.
        TextureAnimator animator{std::vector<uint16_t>{1, 0, 3}, TileCount + 1};
        std::vector<AnimatedUV> records(2);
        animator.updateCoordinates(records, tiles);
      },
      "tiles.size() >= m_tileCount"},
  };
  for(const auto& c : cases)
  {
    // A fresh capture per case stops a message logged by an earlier case from satisfying a later
    // one.
    testsupport::LogCapture log;
    EXPECT_THROW(c.run(), gsl_lite::fail_fast) << c.name;
    EXPECT_TRUE(log.contains("expression " + c.expression)) << c.name;
  }
}

// Truncated word lists are reported as std::runtime_error, not as contract failures. Examples: {1,
// 3, 5, 6} announces 4 ids but has 2, {1} lacks a length word, and {2, 0, 3} lacks its second
// sequence.
TEST(TextureAnimator, WordsShorterThanTheirCountsAreBadLevelData)
{
  for(const auto& words : {std::vector<uint16_t>{1, 3, 5, 6}, std::vector<uint16_t>{1}, std::vector<uint16_t>{2, 0, 3}})
  {
    try
    {
      TextureAnimator{words, TileCount};
      FAIL() << words.size() << " words";
    }
    catch(const std::runtime_error& e)
    {
      EXPECT_EQ(std::string{e.what()},
                "Animated texture words end after " + std::to_string(words.size()) +
                  " words, before the sequences they announce");
    }
  }
}

TEST(TextureAnimator, TileIdsBeyondTheLevelsTilesAreRejected)
{
  try
  {
    // Sequences are numbered from 0. Sequence 1 is [4, 16], and 16 equals the tile count, so it is
    // out of range.
    TextureAnimator{std::vector<uint16_t>{2, 0, 3, 1, 4, 16}, TileCount};
    FAIL() << "no error";
  }
  catch(const std::runtime_error& e)
  {
    EXPECT_STREQ(e.what(), "Animated texture sequence 1 lists tile 16, but the level has only 16 tiles");
  }
}

using TextureAnimatorGl = gltest::GlTest;

// Reads back every record in the buffer, byte for byte, through the GL.
std::vector<AnimatedUV> contents(const render::AnimatedUVBuffer& buffer)
{
  std::vector<AnimatedUV> result(buffer.size());
  glGetNamedBufferSubData(
    buffer.getHandle(), 0, static_cast<GLsizeiptr>(result.size() * sizeof(AnimatedUV)), result.data());
  return result;
}

TEST_F(TextureAnimatorGl, StepsAreWrittenThroughOneMappingOfTheBuffer)
{
  const auto tiles = makeTiles();
  const std::vector<AnimatedUV> initial(3, Untouched);
  render::AnimatedUVBuffer buffer{
    AnimatedUV::getAttributeMapping(), "room-uv", gl::api::BufferUsage::StreamDraw, std::span{initial}};
  EXPECT_EQ(buffer.getAttributes().size(), 3u);
  // The offset 28 is the 12-byte vec3 followed by one 16-byte vec4, so the records have no
  // padding; each is 44 bytes, which is where the mapped length of 3 × 44 = 132 comes from.
  EXPECT_EQ(buffer.getAttributes().at("a_quadUv34").getRelativeOffset(), 28u);

  TextureAnimator animator{std::vector<uint16_t>{2, 1, 4, 5, 1, 6, 7}, TileCount};
  animator.registerVertex(4, 0, 0);
  animator.registerVertex(7, 3, 2);
  {
    gltest::GlCallLog log;
    // The whole record range is mapped once, flushed once and unmapped, regardless of how many
    // vertices are written.
    animator.updateCoordinates(buffer, tiles);
    EXPECT_EQ(
      log.calls(), (std::vector<std::string>{gltest::call("glMapNamedBufferRange", buffer.getHandle(), 0, 132, 18),
                     gltest::call("glFlushMappedNamedBufferRange", buffer.getHandle(), 0, 132),
                     gltest::call("glUnmapNamedBuffer", buffer.getHandle())}));
  }
  // Record 1 keeps its initial value because no vertex is registered there. Records 0 and 2 come
  // from [5, 4] and [7, 6] after one rotation.
  EXPECT_EQ(contents(buffer), (std::vector<AnimatedUV>{recordOf(5, 0), Untouched, recordOf(6, 3)}));

  // Nothing registered, no sequences, or an empty buffer: nothing is mapped.
  TextureAnimator unregistered{std::vector<uint16_t>{1, 1, 4, 5}, TileCount};
  TextureAnimator noSequences{std::vector<uint16_t>{0}, TileCount};
  render::AnimatedUVBuffer empty{
    AnimatedUV::getAttributeMapping(), "empty-uv", gl::api::BufferUsage::StreamDraw, std::span<const AnimatedUV>{}};
  // A single log spans all three calls, so any map issued by any of them would show up.
  gltest::GlCallLog log;
  unregistered.updateCoordinates(buffer, tiles);
  noSequences.updateCoordinates(buffer, tiles);
  noSequences.updateCoordinates(empty, tiles);
  EXPECT_TRUE(log.calls().empty()) << testing::PrintToString(log.calls());
  EXPECT_EQ(unregistered.getSequences()[0].tileIds, (std::vector<uint16_t>{5, 4})); // still rotates
}
} // namespace
