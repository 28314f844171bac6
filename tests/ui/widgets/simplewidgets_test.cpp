// Leaf widgets: label sizes, alignment and the fading highlight; check box placement and mark; progress
// fill; sprite size and highlight.
#include "ui/text.h"
#include "ui/widgets/checkbox.h"
#include "ui/widgets/label.h"
#include "ui/widgets/progressbar.h"
#include "ui/widgets/sprite.h"
#include "widgettestsupport.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace
{
using ui::widgets::Checkbox;
using ui::widgets::Label;
using ui::widgets::ProgressBar;
using widgettest::boxQuads;
using widgettest::stored;

// The selection alpha a label shows, read back from the outline drawn over its highlight (0 when none).
int shownSelectionAlpha(const Label& label)
{
  // A fresh batch per call keeps earlier draws out of the result. Nine box quads are expected
  // whenever a highlight shows, and the stored alpha is scaled back to 0–255 and rounded.
  auto ui = uitest::makeUi();
  const uitest::TestFontSource fonts;
  label.draw(ui, fonts);
  const auto boxes = boxQuads(ui);
  if(boxes.empty())
    return 0;
  EXPECT_EQ(boxes.size(), 9u);
  return static_cast<int>(std::lround(boxes[1].topLeft.a * 255));
}

TEST(Label, FitsToTextWidthAndLineHeight)
{
  // An empty label still takes one line's height of 16. The width is the text's own, and "AB" is
  // 26.
  EXPECT_EQ(Label{""}.getSize(), glm::ivec2(0, 16));
  EXPECT_EQ(Label{"AB"}.getSize(), glm::ivec2(26, 16));

  Label label{"A"};
  // setText does not resize. The label keeps the 14 of "A" until fitToContent measures "AB".
  label.setText("AB");
  EXPECT_EQ(label.getSize(), glm::ivec2(14, 16));
  label.fitToContent();
  EXPECT_EQ(label.getSize(), glm::ivec2(26, 16));
  // An escaped glyph that this font cannot give throws out_of_range when the label is built.
  EXPECT_THROW(Label{"\x1f\x6e"}, std::out_of_range);
}

TEST(Label, HighlightFadesInWithFocusAndOutWithout)
{
  Label label{"A"};
  // The highlight alpha climbs 30 per focused update and is capped at 255. Without focus it falls
  // 30 per update from there: 255 − 30 = 225, down to 15 and then 0.
  const std::vector<int> fadeIn{30, 60, 90, 120, 150, 180, 210, 240, 255, 255};
  for(const int expected : fadeIn)
  {
    label.update(true);
    EXPECT_EQ(shownSelectionAlpha(label), expected);
  }
  const std::vector<int> fadeOut{225, 195, 165, 135, 105, 75, 45, 15, 0, 0};
  for(const int expected : fadeOut)
  {
    label.update(false);
    EXPECT_EQ(shownSelectionAlpha(label), expected);
  }
}

TEST(Label, HighlightBoxSitsBehindTheLine)
{
  struct Case
  {
    int ticks;
    uint8_t boxAlpha;
  };
  // Nine updates reach a box alpha of 240, and one gives 28. The box spans 2 pixels either side of
  // the empty label at x 50, and from 15 above its y to 1 below: (48, 25) to (52, 41).
  for(const auto& c : {Case{9, 240}, Case{1, 28}})
  {
    Label label{""};
    label.setPosition({50, 40});
    for(int i = 0; i < c.ticks; ++i)
      label.update(true);
    auto ui = uitest::makeUi();
    label.draw(ui, uitest::TestFontSource{});
    const auto boxes = boxQuads(ui);
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes[0].p0, glm::vec2(48, 25));
    EXPECT_EQ(boxes[0].p1, glm::vec2(52, 41));
    EXPECT_EQ(boxes[0].topLeft, stored(ui::rgba(0, 0, 0, c.boxAlpha)));
  }
}

TEST(Label, AlignmentOffsetsTheTextWithinTheWidth)
{
  struct Case
  {
    Label::Alignment alignment;
    int32_t width;
    int32_t offset;
  };
  // "AB" is 26 pixels wide.
  for(const auto& c :
    {Case{Label::Alignment::Left, 40, 0}, Case{Label::Alignment::Center, 40, 7}, Case{Label::Alignment::Center, 23, -1},
      Case{Label::Alignment::Right, 40, 14}, Case{Label::Alignment::Right, 20, -6}})
  {
    // The offset is the spare width, halved for centring with truncation toward zero: (40 − 26) /
    // 2 = 7 and (23 − 26) / 2 = −1. Right alignment uses the whole spare width, 20 − 26 = −6, so
    // the text can start left of the label.
    Label label{"AB", c.alignment};
    label.setPosition({100, 50});
    label.setSize({c.width, 16});
    auto ui = uitest::makeUi();
    label.draw(ui, uitest::TestFontSource{});
    EXPECT_TRUE(boxQuads(ui).empty());
    EXPECT_EQ(widgettest::firstGlyphAnchor(ui), glm::ivec2(100 + c.offset, 50)) << c.width;
  }
}

TEST(Checkbox, PlacesItsBoxLeftOfTheLabelAndMarksWhenChecked)
{
  Checkbox checkbox{"AB"};
  EXPECT_EQ(checkbox.getSize(), glm::ivec2(0, 0));
  checkbox.fitToContent();
  // Fitting adds 20 for the box to the 26 of "AB". The label is placed 20 to the right of the
  // check box's position, at (30, 30).
  EXPECT_EQ(checkbox.getSize(), glm::ivec2(46, 16));
  checkbox.setPosition({10, 30});
  EXPECT_EQ(checkbox.getPosition(), glm::ivec2(10, 30));
  EXPECT_EQ(checkbox.getContent()->getPosition(), glm::ivec2(30, 30));

  for(const bool checked : {false, true})
  {
    checkbox.setChecked(checked);
    EXPECT_EQ(checkbox.isChecked(), checked);
    auto ui = uitest::makeUi();
    checkbox.draw(ui, uitest::TestFontSource{});
    EXPECT_EQ(widgettest::firstGlyphAnchor(ui), glm::ivec2(30, 30));
    const auto boxes = boxQuads(ui);
    // The outline is eight quads. A checked box adds a ninth, the mark, 7 by 7 from (15, 20), in
    // palette colour 15.
    ASSERT_EQ(boxes.size(), checked ? 9u : 8u);
    // Stroke 1 of the outline starts one row above (L.x - 18, L.y - 13).
    EXPECT_EQ(boxes[0].p0, glm::vec2(12, 16));
    EXPECT_EQ(boxes[0].p1, glm::vec2(25, 17));
    if(checked)
    {
      EXPECT_EQ(boxes[8].p0, glm::vec2(15, 20));
      EXPECT_EQ(boxes[8].p1, glm::vec2(22, 27));
      EXPECT_EQ(boxes[8].topLeft, stored(ui.getPalette()[15]));
    }
  }

  // Widening the check box gives its label the width less the 20 for the box, 80 of 100, on the
  // next draw.
  checkbox.setSize({100, 16});
  auto ui = uitest::makeUi();
  checkbox.draw(ui, uitest::TestFontSource{});
  EXPECT_EQ(checkbox.getContent()->getSize(), glm::ivec2(80, 16));
}

TEST(Checkbox, FocusGoesToTheLabelHighlight)
{
  auto label = gsl_lite::make_shared<Label>("A");
  Checkbox checkbox{label};
  // Focus on the check box reaches its label, which shows the first fade step of 30.
  checkbox.update(true);
  EXPECT_EQ(shownSelectionAlpha(*label), 30);
}

TEST(ProgressBar, FillGrowsWithTheClampedValue)
{
  struct Case
  {
    float value;
    float fillWidth;
  };
  // The value is clamped to 0–1, and NaN counts as 0. The fill starts 3 in from the bar's left and
  // is 1 + 100 · value wide, so 0.5 gives 51.
  for(const auto& c : {Case{0.0f, 1}, Case{0.5f, 51}, Case{1.0f, 101}, Case{3.0f, 101}, Case{-0.5f, 1},
        Case{std::numeric_limits<float>::quiet_NaN(), 1}})
  {
    ProgressBar bar;
    bar.setPosition({10, 50});
    bar.setSize({106, 12});
    bar.setValue(c.value);
    auto ui = uitest::makeUi();
    bar.draw(ui, uitest::TestFontSource{});
    const auto boxes = boxQuads(ui);
    ASSERT_EQ(boxes.size(), 9u);
    EXPECT_EQ(boxes[0].p0, glm::vec2(10, 34)) << c.value;
    EXPECT_EQ(boxes[8].p0, glm::vec2(13, 38)) << c.value;
    EXPECT_EQ(boxes[8].p1, glm::vec2(13 + c.fillWidth, 45)) << c.value;
    EXPECT_EQ(boxes[8].topLeft, stored(ui.getPalette()[15]));
  }
}

TEST(Sprite, FitsToRenderCornersAndHighlightsAroundThem)
{
  ui::widgets::Sprite sprite{engine::world::Sprite{3, {0, 0}, {1, 1}, {-8, -20}, {8, 0}}};
  EXPECT_EQ(sprite.getSize(), glm::ivec2(0, 0));
  sprite.fitToContent();
  EXPECT_EQ(sprite.getSize(), glm::ivec2(8, 16));

  // The quad starts at the position plus the first render corner, (40 − 8, 60 − 20) = (32, 40), on
  // texture layer 3 as given.
  sprite.setPosition({40, 60});
  auto plain = uitest::makeUi();
  sprite.draw(plain, uitest::TestFontSource{});
  ASSERT_EQ(uitest::quads(plain).size(), 1u);
  EXPECT_EQ(uitest::quads(plain)[0].p0, glm::vec2(32, 40));
  EXPECT_EQ(uitest::quads(plain)[0].layer, 3.0f);

  // With focus, a highlight of nine box quads frames the sprite, and the sprite's quad is still
  // the only textured one.
  sprite.update(true);
  auto highlighted = uitest::makeUi();
  sprite.draw(highlighted, uitest::TestFontSource{});
  const auto boxes = boxQuads(highlighted);
  ASSERT_EQ(boxes.size(), 9u);
  EXPECT_EQ(boxes[0].p0, glm::vec2(37, 44));
  EXPECT_EQ(boxes[0].p1, glm::vec2(49, 60));
  EXPECT_EQ(widgettest::texturedQuads(highlighted).size(), 1u);
}
} // namespace
