// ETC2 RGBA8 (RGB ETC2 with an 8-bit EAC alpha block) compression and decoding of 4 x 4 texel blocks.
//
// A block is 16 bytes: 8 bytes of alpha, then 8 bytes of colour, each a big-endian 64-bit word in the layout of
// the published ETC2/EAC format. The decoder reads every mode (individual, differential, T, H and planar); the
// encoder picks among all five modes for each block, trying the costly ones only where the cheap ones leave enough
// error. Pure functions without shared state: any number of threads may encode or decode different blocks at once,
// and the whole-image functions spread their blocks over threads themselves.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

namespace render::etc2
{
inline constexpr std::size_t BlockBytes = 16;
inline constexpr int BlockSize = 4;

using Block = std::array<std::uint8_t, BlockBytes>;
// One straight-alpha texel: r, g, b, a.
using Texel = std::array<std::uint8_t, 4>;
// The 16 texels of a block, row by row (index y * 4 + x).
using BlockTexels = std::array<Texel, 16>;

[[nodiscard]] Block encodeBlock(const BlockTexels& texels) noexcept;
[[nodiscard]] BlockTexels decodeBlock(std::span<const std::uint8_t, BlockBytes> block) noexcept;

// Encodes the block rows [firstBlockRow, firstBlockRow + blockRowCount) of an RGBA8 image (width x height texels,
// row by row, 4 bytes a texel; width and height multiples of 4) into out, which holds exactly the blocks of those
// rows (width / 4 per row), left to right, row after row.
void encodeBlockRows(std::span<const std::uint8_t> rgba, int width, int height, int firstBlockRow, int blockRowCount,
  std::span<std::uint8_t> out);

// Blocks a thread of encodeImage or decodeImage takes at a time: small enough that threads finishing cheap blocks
// take over the rest.
inline constexpr std::size_t PieceBlocks = 256;

// Encodes a whole RGBA8 image (as encodeBlockRows with all rows) on `threads` threads (at least 1, the calling one
// among them), which take pieces of PieceBlocks blocks (row after row) in turn so that cheap and costly parts of the
// image even out.
void encodeImage(
  std::span<const std::uint8_t> rgba, int width, int height, std::span<std::uint8_t> out, unsigned threads);

// Decodes (width / 4) x (height / 4) blocks, row after row, into RGBA8 texels (width x height, row by row) on
// `threads` threads (at least 1); width and height multiples of 4, out holding width * height * 4 bytes.
void decodeImage(std::span<const std::uint8_t> blocks, int width, int height, std::span<std::uint8_t> out,
  unsigned threads = 1);

// Block rows per strip of decodeStrips.
inline constexpr int StripBlockRows = 4;

// Receives the strips of decodeStrips: texel rows [firstRow, firstRow + texels.size() / (width * 4)), RGBA8 row
// by row. The texels are valid until it returns.
using StripConsumer = std::function<void(int firstRow, std::span<const std::uint8_t> texels)>;

// Decodes an image as decodeImage does, but a strip of StripBlockRows block rows (fewer for the last one) at a time
// into a few reused strip buffers instead of a whole image: `threads` threads (at least 1, the calling one among
// them) decode strips ahead while the calling thread hands them to consume in order, top to bottom. What consume
// throws is thrown once the strips being decoded are done.
void decodeStrips(std::span<const std::uint8_t> blocks, int width, int height, unsigned threads,
  const StripConsumer& consume);
} // namespace render::etc2
