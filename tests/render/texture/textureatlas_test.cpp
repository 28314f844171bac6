/*
 * Exercises BSPTree, a rectangle packer whose inserts fill the first free leaf that fits, and
 * MultiTextureAtlas, which wraps each placement in a 16-pixel border and opens a new square page
 * whenever no existing page has room. collectLeaves flattens a tree into its filled and free
 * leaves, so each case can pin the exact sequence of splits that a run of inserts produces.
 * Further tests cover contract failures, the border pixels copied around an image, and whether
 * layout-only and image modes place the same sizes identically.
 */
#include "render/texture/textureatlas.h"
#include "support/logcapture.h"
#include "zemgl/gl/cimgwrapper.h"

#include <algorithm>
#include <array>
#include <gsl/gsl-lite.hpp>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace
{
using render::BSPTree;
using render::MultiTextureAtlas;

// A comparable plain rectangle, so leaf lists can be checked with a single EXPECT_EQ.
struct Rect
{
  int x, y, w, h;
  bool operator==(const Rect&) const = default;
};

// The filled and the free leaves of a tree, depth first, left before right.
void collectLeaves(const BSPTree& node, std::vector<Rect>& filled, std::vector<Rect>& free)
{
  // An inner node must have both children and a leaf must have neither; a failed ASSERT ends only
  // this recursive call.
  if(node.left != nullptr)
  {
    ASSERT_NE(node.right, nullptr);
    collectLeaves(*node.left, filled, free);
    collectLeaves(*node.right, filled, free);
    return;
  }
  ASSERT_EQ(node.right, nullptr);
  (node.isFilled ? filled : free).push_back({node.x, node.y, node.width, node.height});
}

struct TreeCase
{
  std::string name;
  Rect root;
  std::vector<glm::ivec2> inserts;
  // Runs parallel to inserts; nullopt means that insert found no room.
  std::vector<std::optional<glm::ivec2>> positions;
  std::vector<Rect> filled;
  std::vector<Rect> free;
};

TEST(BSPTree, PlacesFirstFitAndCutsAlongTheSmallerLeftover)
{
  const std::vector<TreeCase> cases = {
    {"exact fit fills the root without a split", {0, 0, 100, 100}, {{100, 100}}, {glm::ivec2{0, 0}}, {{0, 0, 100, 100}},
      {}},
    {"full height cuts vertically, only the left part is filled", {0, 0, 100, 50}, {{40, 50}}, {glm::ivec2{0, 0}},
      {{0, 0, 40, 50}}, {{40, 0, 60, 50}}},
    {"equal leftovers cut horizontally", {0, 0, 100, 100}, {{60, 60}}, {glm::ivec2{0, 0}}, {{0, 0, 60, 60}},
      {{60, 0, 40, 60}, {0, 60, 100, 40}}},
    {"larger leftover in width cuts vertically", {0, 0, 100, 100}, {{30, 90}}, {glm::ivec2{0, 0}}, {{0, 0, 30, 90}},
      {{0, 90, 30, 10}, {30, 0, 70, 100}}},
    {"larger leftover in height cuts horizontally", {0, 0, 100, 100}, {{90, 30}}, {glm::ivec2{0, 0}}, {{0, 0, 90, 30}},
      {{90, 0, 10, 30}, {0, 30, 100, 70}}},
    {"a rectangle larger than the node does not fit", {0, 0, 100, 100}, {{101, 10}, {10, 101}},
      {std::nullopt, std::nullopt}, {}, {{0, 0, 100, 100}}},
    {"second rectangle goes into the free strip beside the first", {0, 0, 100, 50}, {{40, 50}, {60, 20}},
      {glm::ivec2{0, 0}, glm::ivec2{40, 0}}, {{0, 0, 40, 50}, {40, 0, 60, 20}}, {{40, 20, 60, 30}}},
    {"two halves fill the root and collapse it", {0, 0, 100, 50}, {{50, 50}, {50, 50}, {1, 1}},
      {glm::ivec2{0, 0}, glm::ivec2{50, 0}, std::nullopt}, {{0, 0, 100, 50}}, {}},
    {"offset root reports page coordinates", {10, 20, 30, 30}, {{10, 10}, {10, 10}},
      {glm::ivec2{10, 20}, glm::ivec2{20, 20}}, {{10, 20, 10, 10}, {20, 20, 10, 10}},
      {{30, 20, 10, 10}, {10, 30, 30, 20}}},
    {"a rectangle too wide for the left subtree goes into the right one", {0, 0, 100, 100}, {{60, 60}, {50, 40}},
      {glm::ivec2{0, 0}, glm::ivec2{0, 60}}, {{0, 0, 60, 60}, {0, 60, 50, 40}}, {{60, 0, 40, 60}, {50, 60, 50, 40}}},
    {"a rectangle that fits beside the first stays in the left subtree", {0, 0, 100, 100}, {{60, 60}, {40, 50}},
      {glm::ivec2{0, 0}, glm::ivec2{60, 0}}, {{0, 0, 60, 60}, {60, 0, 40, 50}}, {{60, 50, 40, 10}, {0, 60, 100, 40}}},
  };

  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    // Each case starts from a fresh tree, so cases cannot affect each other.
    BSPTree tree{c.root.x, c.root.y, c.root.w, c.root.h};
    ASSERT_EQ(c.inserts.size(), c.positions.size());
    for(std::size_t i = 0; i < c.inserts.size(); ++i)
      EXPECT_EQ(tree.tryInsert(c.inserts[i].x, c.inserts[i].y), c.positions[i]) << "insert #" << i;

    std::vector<Rect> filled;
    std::vector<Rect> free;
    // The leaves are compared after all inserts, which pins down the exact split order. For 60 x
    // 60 in 100 x 100, the equal 40-pixel leftovers give a horizontal cut at y = 60 first, then a
    // vertical cut of the top at x = 60.
    collectLeaves(tree, filled, free);
    EXPECT_EQ(filled, c.filled);
    EXPECT_EQ(free, c.free);
  }
}

TEST(BSPTree, RejectsInvalidRectanglesAndSplits)
{
  const testsupport::LogCapture log;
  // Origins must be non-negative and sizes positive.
  EXPECT_THROW((BSPTree{-1, 0, 1, 1}), gsl_lite::fail_fast);
  EXPECT_THROW((BSPTree{0, -1, 1, 1}), gsl_lite::fail_fast);
  EXPECT_THROW((BSPTree{0, 0, 0, 1}), gsl_lite::fail_fast);
  EXPECT_THROW((BSPTree{0, 0, 1, 0}), gsl_lite::fail_fast);

  BSPTree tree{0, 0, 10, 10};
  EXPECT_THROW((void)tree.tryInsert(0, 5), gsl_lite::fail_fast);
  EXPECT_THROW((void)tree.tryInsert(5, -1), gsl_lite::fail_fast);
  EXPECT_THROW((void)tree.canFit(0, 1), gsl_lite::fail_fast);
  // A split location must lie strictly between 0 and the node's extent, so 0 and 10 both fail on a
  // width of 10; the failed splits leave the node a leaf.
  EXPECT_THROW(tree.splitX(10), gsl_lite::fail_fast);
  EXPECT_THROW(tree.splitX(0), gsl_lite::fail_fast);
  EXPECT_THROW(tree.splitY(10), gsl_lite::fail_fast);
  EXPECT_EQ(tree.left, nullptr);

  tree.splitX(4);
  // After one split the node is no longer a leaf, and any further split breaks the leaf
  // precondition that the log checks below.
  EXPECT_THROW(tree.splitX(2), gsl_lite::fail_fast);
  EXPECT_THROW(tree.splitY(2), gsl_lite::fail_fast);
  EXPECT_TRUE(log.contains("splitLocation < width"));
  EXPECT_TRUE(log.contains("left == nullptr && right == nullptr"));
}

// A width x height picture whose pixel (x, y) is (x, y, x + y, 200 - x).
gl::CImgWrapper makeGradient(int width, int height)
{
  // Every pixel gets distinct channel values, so copying the wrong source pixel into the border
  // shows up; 200 - x stays within a byte for widths up to 201.
  gl::CImgWrapper image{width, height};
  for(int y = 0; y < height; ++y)
    for(int x = 0; x < width; ++x)
      image.pixel(x, y).channels = {
        static_cast<uint8_t>(x), static_cast<uint8_t>(y), static_cast<uint8_t>(x + y), static_cast<uint8_t>(200 - x)};
  return image;
}

std::array<uint8_t, 4> channelsAt(const gl::CImgWrapper& image, int x, int y)
{
  // Reads the four channels one by one, so pixels compare as arrays.
  return {image(x, y, 0), image(x, y, 1), image(x, y, 2), image(x, y, 3)};
}

TEST(MultiTextureAtlas, FirstImageLandsInsideItsBorderAtTheTopLeft)
{
  // A page of 3072 in layout-only mode: positions are computed but no page image is made.
  MultiTextureAtlas atlas{3072, true};
  const auto [page, position] = atlas.put(glm::ivec2{100, 50});
  EXPECT_EQ(page, 0u);
  EXPECT_EQ(position, (glm::ivec2{16, 16}));
  ASSERT_EQ(atlas.getAtlases().size(), 1u);
  EXPECT_EQ(atlas.getAtlases()[0].getImage(), nullptr);

  std::vector<Rect> filled;
  std::vector<Rect> free;
  collectLeaves(atlas.getAtlases()[0].getRoot(), filled, free);
  // The filled leaf is the 100 x 50 image plus 16 pixels on each side, i.e. 132 x 82. The
  // leftovers are 2940 wide and 2990 tall, so the larger height is cut first at y = 82.
  EXPECT_EQ(filled, (std::vector<Rect>{{0, 0, 132, 82}}));
  EXPECT_EQ(free, (std::vector<Rect>{{132, 0, 2940, 82}, {0, 82, 3072, 2990}}));
}

TEST(MultiTextureAtlas, CopiesImageWithRepeatedEdgePixelsIntoThePage)
{
  // Image mode, so the page owns a 64 x 64 picture that the source is copied into.
  MultiTextureAtlas atlas{64, false};
  const auto source = makeGradient(3, 2);
  const auto [page, position] = atlas.put(source);
  ASSERT_EQ(page, 0u);
  ASSERT_EQ(position, (glm::ivec2{16, 16}));
  const auto& image = atlas.getAtlases()[0].getImage();
  ASSERT_NE(image, nullptr);
  ASSERT_EQ(image->width(), 64);
  ASSERT_EQ(image->height(), 64);

  // The bordered copy covers 35 x 34 pixels at (0, 0); each of its pixels repeats the nearest source pixel.
  for(int y = 0; y < 64; ++y)
  {
    for(int x = 0; x < 64; ++x)
    {
      std::array<uint8_t, 4> expected{0, 0, 0, 0};
      // The bordered copy spans 0 to 34 in x and 0 to 33 in y. Clamping x - 16 and y - 16 into the
      // source picks the nearest edge pixel, and the rest of the page stays zero.
      if(x < 35 && y < 34)
        expected = channelsAt(source, std::clamp(x - 16, 0, 2), std::clamp(y - 16, 0, 1));
      ASSERT_EQ(channelsAt(*image, x, y), expected) << "at " << x << ", " << y;
    }
  }
}

TEST(MultiTextureAtlas, OpensNewPagesAndKeepsFreeSpaceOfEarlierOnes)
{
  // Bordered sizes are 92 x 92, then 96 x 96, which does not fit the 36-pixel strips left on page
  // 0, then 34 x 34, which does fit the right strip at x = 92.
  MultiTextureAtlas atlas{128, true};
  using Result = std::pair<std::size_t, glm::ivec2>;
  // 92 x 92 with its border, then 96 x 96 (no room left on page 0), then 34 x 34 (fits page 0's right strip).
  EXPECT_EQ(atlas.put(glm::ivec2{60, 60}), (Result{0, {16, 16}}));
  EXPECT_EQ(atlas.put(glm::ivec2{64, 64}), (Result{1, {16, 16}}));
  EXPECT_EQ(atlas.put(glm::ivec2{2, 2}), (Result{0, {92 + 16, 16}}));
  // A page-sized bordered image fills a fresh page without a split.
  EXPECT_EQ(atlas.put(glm::ivec2{96, 96}), (Result{2, {16, 16}}));
  ASSERT_EQ(atlas.getAtlases().size(), 3u);
  EXPECT_TRUE(atlas.getAtlases()[2].getRoot().isFilled);
  EXPECT_EQ(atlas.getAtlases()[2].getRoot().left, nullptr);
}

TEST(MultiTextureAtlas, LayoutOnlyAndImageModesPlaceAlike)
{
  const std::vector<glm::ivec2> sizes = {{100, 20}, {7, 90}, {150, 150}, {30, 30}, {200, 10}, {1, 1}, {60, 120},
    {224, 224}, {90, 45}, {12, 200}, {45, 90}, {5, 5}, {100, 100}, {33, 17}};
  // Both atlases get the same sequence of sizes; enough to spill onto more than two pages, so page
  // selection is compared as well as positions.
  MultiTextureAtlas layoutAtlas{256, true};
  MultiTextureAtlas imageAtlas{256, false};
  for(const auto& size : sizes)
  {
    SCOPED_TRACE(testing::Message() << size.x << " x " << size.y);
    const auto expected = layoutAtlas.put(size);
    EXPECT_EQ(imageAtlas.put(gl::CImgWrapper{size.x, size.y}), expected);
  }
  EXPECT_GT(layoutAtlas.getAtlases().size(), 2u);
  EXPECT_EQ(imageAtlas.getAtlases().size(), layoutAtlas.getAtlases().size());
}

TEST(MultiTextureAtlas, ContractFailures)
{
  const testsupport::LogCapture log;
  // A page size of 0 is a contract failure.
  EXPECT_THROW((MultiTextureAtlas{0, true}), gsl_lite::fail_fast);

  MultiTextureAtlas layoutAtlas{64, true};
  // Layout-only atlases refuse images, and zero-sized rectangles are refused too.
  EXPECT_THROW((void)layoutAtlas.put(gl::CImgWrapper{1, 1}), gsl_lite::fail_fast);
  EXPECT_TRUE(log.contains("!m_onlyLayout"));
  EXPECT_THROW((void)layoutAtlas.put(glm::ivec2{0, 5}), gsl_lite::fail_fast);
  // One pixel more than a page holds with the border; the atlas stays without pages.
  EXPECT_THROW((void)layoutAtlas.put(glm::ivec2{33, 32}), gsl_lite::fail_fast);
  EXPECT_TRUE(log.contains("position.has_value()"));
  EXPECT_TRUE(layoutAtlas.getAtlases().empty());

  MultiTextureAtlas imageAtlas{64, false};
  // Image atlases refuse size-only puts; 32 x 33 borders to 64 x 65 and is rejected, while 32 x 32
  // borders to exactly 64 x 64 and fits.
  EXPECT_THROW((void)imageAtlas.put(glm::ivec2{1, 1}), gsl_lite::fail_fast);
  EXPECT_THROW((void)imageAtlas.put(gl::CImgWrapper{32, 33}), gsl_lite::fail_fast);
  EXPECT_TRUE(imageAtlas.getAtlases().empty());
  EXPECT_EQ(imageAtlas.put(gl::CImgWrapper{32, 32}).first, 0u);
}
} // namespace
