// Dialogs: the yes/no box's size, line and answer placement and its fading answer; the selection box's
// grid and choice; the text box's wrapping, size and placement.
#include "ui/widgets/messagebox.h"
#include "ui/widgets/selectionbox.h"
#include "ui/widgets/textbox.h"
#include "widgettestsupport.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
using ui::widgets::MessageBox;
using ui::widgets::SelectionBox;
using ui::widgets::TextBox;
using widgettest::boxQuads;
using widgettest::texturedQuads;

// Anchor of the glyph quad at index i of the batch's glyphs (the test font's glyphs start 12 rows above it).
glm::ivec2 glyphAnchor(const ui::Ui& ui, std::size_t i)
{
  const auto glyphs = texturedQuads(ui);
  return {static_cast<int>(glyphs.at(i).p0.x), static_cast<int>(glyphs.at(i).p0.y) + 12};
}

TEST(MessageBox, SizesToItsLinesAndCentresTheAnswers)
{
  // "AB" is 26 wide; untranslated, "Yes" is 32 and "No" 23 wide.
  MessageBox box{"AB"};
  EXPECT_EQ(box.getSize(), glm::ivec2(58, 64));
  box.setSize({500, 500});
  box.fitToContent();
  EXPECT_EQ(box.getSize(), glm::ivec2(58, 64));
  EXPECT_FALSE(box.isConfirmed());

  box.setPosition({10, 20});
  auto ui = uitest::makeUi();
  box.draw(ui, uitest::TestFontSource{});
  const auto boxes = boxQuads(ui);
  ASSERT_EQ(boxes.size(), 9u);
  EXPECT_EQ(boxes[0].p0, glm::vec2(10, 20));
  EXPECT_EQ(boxes[0].p1, glm::vec2(68, 84));
  EXPECT_EQ(boxes[0].topLeft, widgettest::stored(ui::rgba(0, 0, 0, 240)));
  ASSERT_EQ(texturedQuads(ui).size(), 7u);
  EXPECT_EQ(glyphAnchor(ui, 0), glm::ivec2(26, 44));
  // cx = 39: "Yes" at 39 - (32 + 23 + 16) / 2 - 8, "No" 16 pixels after its end.
  EXPECT_EQ(glyphAnchor(ui, 2), glm::ivec2(-4, 76));
  EXPECT_EQ(glyphAnchor(ui, 5), glm::ivec2(44, 76));
}

TEST(MessageBox, KeepsEmptyLinesBetweenNewlines)
{
  struct Case
  {
    MessageBox box;
    int32_t height;
  };
  for(auto& [box, height] : std::vector<Case>{{MessageBox{"A\n\nB"}, 96}, {MessageBox{"A\n"}, 80}, {MessageBox{""}, 64},
        {MessageBox{std::vector<std::string>{"A", "", "B"}}, 96}})
  {
    EXPECT_EQ(box.getSize().y, height);
  }

  MessageBox box{"A\n\nB"};
  auto ui = uitest::makeUi();
  box.draw(ui, uitest::TestFontSource{});
  EXPECT_EQ(glyphAnchor(ui, 0).y, 24);
  EXPECT_EQ(glyphAnchor(ui, 1).y, 56);
}

TEST(MessageBox, TranslatedUtf8TextIsDrawnWithTheFontsLetters)
{
  // "Ü" is drawn as the accent over "U", like the font's own "~U"; the unknown "€" is left out
  MessageBox box{"\xc3\x9c" "A\n\xe2\x82\xac"};
  MessageBox coded{"~UA\n"};
  EXPECT_EQ(box.getSize(), coded.getSize());
  auto ui = uitest::makeUi();
  auto codedUi = uitest::makeUi();
  EXPECT_NO_THROW(box.draw(ui, uitest::TestFontSource{}));
  coded.draw(codedUi, uitest::TestFontSource{});
  ASSERT_EQ(texturedQuads(ui).size(), texturedQuads(codedUi).size());
  EXPECT_EQ(glyphAnchor(ui, 0), glyphAnchor(ui, 1)) << "the accent sits over its letter";
}

TEST(MessageBox, ChosenAnswerFadesItsHighlightIn)
{
  struct Case
  {
    bool confirmed;
    bool focus;
    std::size_t highlightedAnswer; // glyph index of the highlighted answer, 0 for none
  };
  for(const auto& c : {Case{false, true, 5}, Case{true, true, 2}, Case{true, false, 0}})
  {
    MessageBox box{"AB"};
    box.setConfirmed(c.confirmed);
    EXPECT_EQ(box.isConfirmed(), c.confirmed);
    box.update(c.focus);
    auto ui = uitest::makeUi();
    box.draw(ui, uitest::TestFontSource{});
    const auto boxes = boxQuads(ui);
    if(c.highlightedAnswer == 0)
    {
      EXPECT_EQ(boxes.size(), 9u);
      continue;
    }
    ASSERT_EQ(boxes.size(), 18u);
    const auto anchor = glyphAnchor(ui, c.highlightedAnswer);
    EXPECT_EQ(boxes[9].p0, glm::vec2(anchor.x - 2, anchor.y - 15)) << c.confirmed;
    EXPECT_EQ(boxes[9].topLeft, widgettest::stored(ui::rgba(0, 0, 0, 28)));
  }
}

TEST(SelectionBox, StacksMessageAndChoicesInOneCentredColumn)
{
  SelectionBox box{"AB\nA", {"A", "ABA", "B"}};
  box.fitToContent();
  // "ABA" is 41 wide; five rows of 16, 2 pixels apart.
  EXPECT_EQ(box.getSize(), glm::ivec2(41, 88));
  box.setPosition({100, 50});
  EXPECT_EQ(box.getPosition(), glm::ivec2(100, 50));

  auto ui = uitest::makeUi();
  box.draw(ui, uitest::TestFontSource{});
  const auto boxes = boxQuads(ui);
  ASSERT_EQ(boxes.size(), 9u);
  EXPECT_EQ(boxes[0].p0, glm::vec2(84, 18));
  EXPECT_EQ(boxes[0].p1, glm::vec2(157, 138));
  // "AB" centred in 41: (41 - 26) / 2 = 7; "A" on row 1: (41 - 14) / 2 = 13; "ABA" on row 3 at the column start.
  EXPECT_EQ(glyphAnchor(ui, 0), glm::ivec2(107, 50));
  EXPECT_EQ(glyphAnchor(ui, 2), glm::ivec2(113, 68));
  EXPECT_EQ(glyphAnchor(ui, 4), glm::ivec2(100, 104));
}

TEST(SelectionBox, SelectionStaysWithinTheChoicesAndHighlightsOne)
{
  SelectionBox box{std::vector<std::string>{"A"}, {"A", "B"}};
  box.fitToContent();
  box.prevEntry();
  EXPECT_EQ(box.getSelected(), 0u);
  box.nextEntry();
  box.nextEntry();
  EXPECT_EQ(box.getSelected(), 1u);

  box.update(true);
  auto ui = uitest::makeUi();
  box.draw(ui, uitest::TestFontSource{});
  const auto boxes = boxQuads(ui);
  ASSERT_EQ(boxes.size(), 18u);
  // The highlight of choice 1 (row 2, 36 rows below the first line) spans the column.
  EXPECT_EQ(boxes[9].p0, glm::vec2(-2, 21));
  EXPECT_EQ(boxes[9].p1, glm::vec2(16, 37));
}

TEST(TextBox, WrapsToTheWidthLessPaddingAndFitsToItsLines)
{
  // "abc def" is 65 wide: it fits a box 81 wide but not one 80 wide.
  struct Case
  {
    int32_t width;
    std::size_t lines;
    glm::ivec2 fitted;
  };
  for(const auto& c : {Case{81, 1, {81, 32}}, Case{80, 2, {45, 48}}})
  {
    TextBox box{"abc def", c.width};
    EXPECT_EQ(box.getSize(), glm::ivec2(c.width, 16));
    EXPECT_EQ(box.getLineCount(), c.lines);
    box.fitToContent();
    EXPECT_EQ(box.getSize(), c.fitted);
  }

  TextBox box{"abc def", 81};
  box.setSize({60, 16});
  EXPECT_EQ(box.getLineCount(), 2u);
  box.setText("abc");
  EXPECT_EQ(box.getLineCount(), 1u);
  EXPECT_THROW(box.setText("abc def \x1f\x6e"), std::out_of_range);
  EXPECT_EQ(box.getText(), "abc");
  EXPECT_EQ(box.getLineCount(), 1u);

  TextBox empty{"", 500};
  EXPECT_EQ(empty.getLineCount(), 0u);
  EXPECT_EQ(empty.getSize(), glm::ivec2(500, 16));
}

TEST(TextBox, DrawsLinesInsideItsFrame)
{
  TextBox box{"abc def", 60};
  box.fitToContent();
  box.setPosition({30, 40});
  auto ui = uitest::makeUi();
  box.draw(ui, uitest::TestFontSource{});
  const auto boxes = boxQuads(ui);
  ASSERT_EQ(boxes.size(), 9u);
  EXPECT_EQ(boxes[0].p0, glm::vec2(28, 25));
  EXPECT_EQ(boxes[0].p1, glm::vec2(77, 73));
  EXPECT_EQ(glyphAnchor(ui, 0), glm::ivec2(38, 48));
  EXPECT_EQ(glyphAnchor(ui, 3), glm::ivec2(38, 64));
}
} // namespace
