// A generated atlas page of varied real-texture-like content for codec tests and benchmarks: photographic stone,
// bricks, foliage, smooth gradients, text and sharp edges, and alpha cut-outs, each kind in cells of its own. Unlike
// makeMixedPage it holds no free space and no runs of equal blocks, which codecs pass over cheaply.
#pragma once

#include "support/mixedpage.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace testsupport
{
enum class ContentKind
{
  Stone,
  Bricks,
  Foliage,
  Gradients,
  Text,
  CutOuts,
};

inline constexpr std::array<ContentKind, 6> ContentKinds{ContentKind::Stone, ContentKind::Bricks, ContentKind::Foliage,
  ContentKind::Gradients, ContentKind::Text, ContentKind::CutOuts};

// "stone", "bricks", "foliage", "gradients", "text", "cutouts".
[[nodiscard]] std::string_view nameOf(ContentKind kind) noexcept;

struct VariedPage
{
  int size = 0;
  int cell = 0;
  std::vector<std::uint8_t> texels; // size x size premultiplied RGBA8, row by row

  // The kind of the cell holding texel (x, y): the kinds take turns cell by cell, shifted by one every cell row.
  [[nodiscard]] ContentKind kindAt(int x, int y) const noexcept;
};

// size x size texels in square cells of `cell` texels (size a multiple of cell, cell a multiple of 4), every cell
// drawn with its own seed. The text is set in a DejaVu font of the system (fonts-dejavu-core); throws
// std::runtime_error when it cannot be loaded.
[[nodiscard]] VariedPage makeVariedPage(int size, int cell);

// PSNR of a decoded copy over the texels of each kind, in the order of ContentKinds.
[[nodiscard]] std::array<Psnr, ContentKinds.size()> psnrByKind(
  const VariedPage& page, const std::vector<std::uint8_t>& copy);

// The share of 4 x 4 blocks (row after row) equal to the block before them.
[[nodiscard]] double repeatedBlockShare(const std::vector<std::uint8_t>& texels, int width, int height);
} // namespace testsupport
