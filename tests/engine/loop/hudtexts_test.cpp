// The level frame's texts: when the ammunition counter shows and where it glides, and where the notices sit.
#include "engine/inventory.h"
#include "engine/loop/hudtexts.h"
#include "ui/text.h"
#include "ui/uitestsupport.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
using engine::WeaponType;
using engine::objects::HandStatus;

// Every expected position below is derived from this 320 by 200 frame; for example, the ammo
// counter's start height is 200 * 30 / 100 = 60 and a one-line message's baseline is 74.
const glm::ivec2 UiSize{320, 200};

// Top-left corners of the glyphs a batch holds (boxes left out).
std::vector<glm::vec2> glyphCorners(const ui::Ui& ui)
{
  std::vector<glm::vec2> result;
  for(const auto& quad : uitest::quads(ui))
    if(quad.layer >= 0)
      result.emplace_back(quad.p0);
  return result;
}

// Draws the text alone into a fresh frame at the anchor. Its glyph corners are the reference a
// draw call must reproduce exactly, so one comparison checks both the glyphs and where they sit.
std::vector<glm::vec2> textAt(const ui::QXFont& font, const std::string& text, const glm::ivec2& anchor)
{
  auto ui = uitest::makeUi(UiSize);
  ui::Text{text}.draw(ui, font, anchor);
  return glyphCorners(ui);
}

TEST(AmmoDisplay, ShowsOnlyWithDrawnMagnumsUzisOrShotgunAndCountsOnlyInCombat)
{
  struct Case
  {
    HandStatus hands;
    WeaponType weapon;
    int counterBefore;
    int counterAfter;
    bool shown;
  };
  // Pistols and None in combat show nothing, yet the counter still moves from 3 to 4. Holster and
  // DrawWeapon show nothing and reset the counter to 0. Uzis in combat show it and count from 0 to
  // 1. Magnums at 35 show it and the counter stays at 35.
  const std::vector<Case> cases{
    {HandStatus::Combat, WeaponType::Pistols, 3, 4, false},
    {HandStatus::Combat, WeaponType::None, 3, 4, false},
    {HandStatus::Holster, WeaponType::Shotgun, 30, 0, false},
    {HandStatus::DrawWeapon, WeaponType::Uzis, 30, 0, false},
    {HandStatus::Combat, WeaponType::Uzis, 0, 1, true},
    {HandStatus::Combat, WeaponType::Magnums, 35, 35, true},
  };
  const uitest::TestFontSource font;
  for(const auto& c : cases)
  {
    engine::Inventory inventory;
    auto ui = uitest::makeUi(UiSize);
    int counter = c.counterBefore;
    engine::drawAmmoDisplay(ui, font.getQxFont(), c.hands, c.weapon, inventory, counter);
    // The weapon is streamed as its integer so a failing case can be told apart.
    EXPECT_EQ(counter, c.counterAfter) << static_cast<int>(c.weapon);
    EXPECT_EQ(!uitest::quads(ui).empty(), c.shown) << static_cast<int>(c.weapon);
  }
}

TEST(AmmoDisplay, StaysInTheMiddleForTwentyTicksThenGlidesToTheTopRight)
{
  const uitest::TestFontSource font;
  engine::Inventory inventory;
  inventory.getAmmo(WeaponType::Shotgun).shots = 12;
  const auto text = ui::makeAmmoString(inventory.getAmmo(WeaponType::Shotgun).getDisplayString());
  const auto w = ui::Text{text}.getWidth();
  // The start is centred across the width, at (320 - w) / 2, and sits 30 percent down the height,
  // at y 60.
  const glm::ivec2 start{(UiSize.x - w) / 2, UiSize.y * 30 / 100};
  // The end leaves 8 + 17 = 25 pixels between the text's right edge and the frame's right edge, at
  // y 40.
  const glm::ivec2 end{UiSize.x - w - 8 - 17, 40};

  struct Case
  {
    int counterBefore;
    glm::ivec2 anchor;
  };
  // The counter is the value before the call: 0 and 19 still place the text at the start, while 34
  // and 35 place it at the end.
  for(const auto& c : {Case{0, start}, Case{19, start}, Case{34, end}, Case{35, end}})
  {
    auto ui = uitest::makeUi(UiSize);
    int counter = c.counterBefore;
    engine::drawAmmoDisplay(ui, font.getQxFont(), HandStatus::Combat, WeaponType::Shotgun, inventory, counter);
    EXPECT_EQ(glyphCorners(ui), textAt(font.getQxFont(), text, c.anchor)) << c.counterBefore;
  }

  // half way the text lies between both ends
  auto ui = uitest::makeUi(UiSize);
  // 27 lies between 19 and 34, so the first glyph must be strictly right of the start and left of
  // the end, and strictly between y 60 and y 40.
  int counter = 27;
  engine::drawAmmoDisplay(ui, font.getQxFont(), HandStatus::Combat, WeaponType::Shotgun, inventory, counter);
  const auto corners = glyphCorners(ui);
  // Keeps the front() calls below from reading an empty vector.
  ASSERT_FALSE(corners.empty());
  const auto first = textAt(font.getQxFont(), text, start).front();
  const auto last = textAt(font.getQxFont(), text, end).front();
  EXPECT_GT(corners.front().x, first.x);
  EXPECT_LT(corners.front().x, last.x);
  EXPECT_LT(corners.front().y, first.y);
  EXPECT_GT(corners.front().y, last.y);
}

TEST(LevelNotices, BugReportSitsAboveTheMiddleAndTheSaveReminderAtTheTop)
{
  const uitest::TestFontSource font;
  {
    auto ui = uitest::makeUi(UiSize);
    engine::drawBugReportSavedNotice(ui, font.getQxFont());
    const auto w = ui::Text{"Bug Report Saved"}.getWidth();
    // The bug report notice is centred across the width at y 84.
    EXPECT_EQ(glyphCorners(ui), textAt(font.getQxFont(), "Bug Report Saved", {(UiSize.x - w) / 2, 84}));
  }
  {
    auto ui = uitest::makeUi(UiSize);
    engine::drawSaveGameReminder(ui, font.getQxFont());
    const auto w = ui::Text{"Save Game"}.getWidth();
    // The save reminder is centred across the width at y 16.
    EXPECT_EQ(glyphCorners(ui), textAt(font.getQxFont(), "Save Game", {(UiSize.x - w) / 2, 16}));
  }
}

TEST(LevelNotices, AMessageSitsCentredInTheUpperThird)
{
  const uitest::TestFontSource font;
  // one line: its baseline a line below a third of the height less half the line, 200 / 3 - 8 + 16
  const std::string message = "The ghost is not kept";
  auto ui = uitest::makeUi(UiSize);
  engine::drawMessage(ui, font.getQxFont(), message);
  const auto w = ui::Text{message}.getWidth();
  // With integer division, 200 / 3 is 66, so the baseline is 66 - 8 + 16 = 74.
  EXPECT_EQ(glyphCorners(ui), textAt(font.getQxFont(), message, {(UiSize.x - w) / 2, 74}));

  // three lines: the middle one where a single line would sit
  auto wrapped = uitest::makeUi(UiSize);
  // The three lines are 16 apart, with baselines at 58, 74 and 90. Only y is compared: the
  // reference 'g' gives the first line's glyph top and 't' the last line's, since those are the
  // first and last glyphs drawn.
  engine::drawMessage(wrapped, font.getQxFont(), "ghost\nnot\nkept");
  const auto corners = glyphCorners(wrapped);
  ASSERT_FALSE(corners.empty());
  EXPECT_EQ(corners.front().y, textAt(font.getQxFont(), "g", {0, 58}).front().y);
  EXPECT_EQ(corners.back().y, textAt(font.getQxFont(), "t", {0, 90}).front().y);
}
} // namespace
