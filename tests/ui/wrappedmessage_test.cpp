// A message over the picture: where its lines break, where each one sits and the box behind it.
#include "ui/text.h"
#include "ui/wrappedmessage.h"
#include "uitestsupport.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
// The corners and layer of every quad of a batch, boxes (layer -1) and glyphs alike.
std::vector<std::vector<float>> quadCorners(const ui::Ui& ui)
{
  std::vector<std::vector<float>> result;
  for(const auto& quad : uitest::quads(ui))
    result.push_back({quad.p0.x, quad.p0.y, quad.p1.x, quad.p1.y, quad.layer});
  return result;
}

TEST(WrappedMessage, ParagraphsBreakToTheUiWidthAndEachLineIsCentredOnItsOwnBox)
{
  const uitest::TestFontSource font;
  // 160 pixels less a margin of text and one of box on either side leave 144 for a line
  constexpr int32_t UiWidth = 160;
  const std::string first = "The folder cannot be written because it is full";
  const std::string second = "Lost";
  const ui::WrappedMessage message{{first, second}, UiWidth};

  std::vector<std::string> expectedLines = ui::breakLines(first, 144);
  ASSERT_GT(expectedLines.size(), 1u) << "the first paragraph takes more than one line";
  ASSERT_LT(ui::Text{expectedLines.back() + " " + second}.getWidth(), 144) << "the second would fit after it";
  expectedLines.emplace_back(second);
  EXPECT_EQ(message.getLines(), expectedLines);
  EXPECT_EQ(message.getHeight(), 16 * static_cast<int32_t>(expectedLines.size()));

  auto drawn = uitest::makeUi({UiWidth, 200});
  message.draw(drawn, font.getQxFont(), 30);
  auto expected = uitest::makeUi({UiWidth, 200});
  int32_t y = 30;
  for(const auto& line : expectedLines)
  {
    const ui::Text text{line};
    EXPECT_LE(text.getWidth(), 144) << line;
    const glm::ivec2 anchor{(UiWidth - text.getWidth()) / 2, y};
    text.drawBackground(expected, anchor, 4, ui::rgba(0, 0, 0, 192));
    text.draw(expected, font.getQxFont(), anchor);
    y += 16;
  }
  EXPECT_EQ(quadCorners(drawn), quadCorners(expected));
}

TEST(WrappedMessage, AWordWiderThanTheUiStartsAtTheMargin)
{
  const uitest::TestFontSource font;
  const std::string word = "/home/player/.local/share/queltengine/saves";
  const ui::WrappedMessage message{{"In " + word}, 120};
  EXPECT_EQ(message.getLines(), (std::vector<std::string>{"In", word}));

  auto drawn = uitest::makeUi({120, 200});
  message.draw(drawn, font.getQxFont(), 20);
  auto expected = uitest::makeUi({120, 200});
  const ui::Text in{"In"};
  in.drawBackground(expected, {(120 - in.getWidth()) / 2, 20}, 4, ui::rgba(0, 0, 0, 192));
  in.draw(expected, font.getQxFont(), {(120 - in.getWidth()) / 2, 20});
  const ui::Text text{word};
  ASSERT_GT(text.getWidth(), 120);
  text.drawBackground(expected, {4, 36}, 4, ui::rgba(0, 0, 0, 192));
  text.draw(expected, font.getQxFont(), {4, 36});
  EXPECT_EQ(quadCorners(drawn), quadCorners(expected));
}

TEST(WrappedMessage, OutsideTextShowsWhatTheFontDrawsAsAccentMarksEscaped)
{
  const std::vector<std::pair<std::string, std::string>> cases{
    {"\"Save (1).yaml\" cannot be written: Disk quota exceeded",
      "\"Save \\x281\\x29.yaml\" cannot be written: Disk quota exceeded"},
    {"~/games/$HOME", "\\x7E/games/\\x24HOME"},
    // UTF-8 and the font's own escapes of a glyph are not touched
    {"caf\xc3\xa9 \x1f\x6c", "caf\xc3\xa9 \x1f\x6c"},
    {"", ""},
  };
  for(const auto& [text, shown] : cases)
  {
    SCOPED_TRACE(text);
    EXPECT_EQ(ui::escapeAccentMarks(text), shown);
    const ui::WrappedMessage message{{text}, 1000};
    EXPECT_EQ(message.getLines(), shown.empty() ? std::vector<std::string>{} : std::vector<std::string>{shown});
    // every glyph of a line advances: none is drawn over the next
    for(const auto& line : message.getLines())
    {
      const auto glyphs = ui::Text{line}.getGlyphs();
      for(std::size_t i = 1; i < glyphs.size(); ++i)
        EXPECT_LT(glyphs[i - 1].offset.x, glyphs[i].offset.x) << line << ", glyph " << i;
    }
  }
}
} // namespace
