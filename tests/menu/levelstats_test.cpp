// The level statistics: the summary's lines and places, and the detailed table's rows and placement.
#include "engine/items_qx1.h"
#include "engine/player.h"
#include "hid/actions.h"
#include "hid/names.h"
#include "menu/levelstats.h"
#include "ui/text.h"
#include "ui/uitestsupport.h"
#include "ui/widgets/gridbox.h"
#include "ui/widgets/label.h"

#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace
{
using engine::QX1ItemId;
using engine::WeaponType;

// The glyphs that drawing each text at its anchor appends.
std::vector<uitest::Quad> expectedGlyphs(
  const ui::QXFont& font, const std::vector<std::pair<std::string, glm::ivec2>>& lines, const glm::ivec2& uiSize)
{
  // Draws each text at its anchor into a fresh UI of the same size, giving the reference glyph
  // quads.
  auto ui = uitest::makeUi(uiSize);
  for(const auto& [text, anchor] : lines)
    ui::Text{text}.draw(ui, font, anchor);
  return uitest::quads(ui);
}

void expectSameQuads(const std::vector<uitest::Quad>& actual, const std::vector<uitest::Quad>& expected)
{
  // On a size mismatch the assert ends the check before any indexing past the shorter list.
  ASSERT_EQ(actual.size(), expected.size());
  for(std::size_t i = 0; i < actual.size(); ++i)
  {
    EXPECT_EQ(actual[i].p0, expected[i].p0) << i;
    EXPECT_EQ(actual[i].p1, expected[i].p1) << i;
    EXPECT_EQ(actual[i].layer, expected[i].layer) << i;
  }
}

// A label's text as its glyph indices and offsets, to compare with a fresh layout of the expected text.
std::string glyphsOf(const ui::Text& text)
{
  std::string result;
  // Records each glyph's index and horizontal offset, so two layouts compare as strings without
  // drawing them.
  for(const auto& glyph : text.getGlyphs())
    result += std::to_string(glyph.index) + "@" + std::to_string(glyph.offset.x) + " ";
  return result;
}

std::string cellText(const ui::widgets::GridBox& grid, std::size_t x, std::size_t y)
{
  const auto& widget = grid.get(x, y);
  // Placeholders instead of glyphs make an empty cell or a cell holding another kind of widget
  // show up in a failed comparison.
  if(widget == nullptr)
    return "<empty>";
  const auto* label = dynamic_cast<const ui::widgets::Label*>(widget.get());
  if(label == nullptr)
    return "<not a label>";
  return glyphsOf(label->getText());
}

std::string layoutOf(const std::string& text)
{
  return glyphsOf(ui::Text{text});
}

std::vector<std::string> row(const ui::widgets::GridBox& grid, std::size_t y)
{
  // Only the first three columns are read, which is every column of the tables in these tests.
  return {cellText(grid, 0, y), cellText(grid, 1, y), cellText(grid, 2, y)};
}

std::vector<std::string> expectedRow(const std::string& a, const std::string& b, const std::string& c)
{
  return {layoutOf(a), layoutOf(b), layoutOf(c)};
}

TEST(LevelStats, SummaryLinesAreCentredThirtyPixelsApartWithTheSixthRowLeftFree)
{
  engine::Player player;
  player.kills = 3;
  player.pickups = 10;
  player.secrets = 2;
  // At 30 frames a second, 3661 frames are 122 seconds, shown as "02:02".
  player.timeSpent = core::Frame{3661};
  const uitest::TestFontSource font;
  const glm::ivec2 size{1280, 800};

  const menu::LevelStats stats{"Vault", 5, player};
  auto ui = uitest::makeUi(size);
  stats.draw(ui, font.getQxFont());

  std::vector<std::pair<std::string, glm::ivec2>> lines;
  const auto add = [&lines](const std::string& text, int y)
  {
    // Each line is centred on x = 640, half the 1280-pixel width, by starting half its text width
    // to the left.
    lines.emplace_back(text, glm::ivec2{640 - ui::Text{text}.getWidth() / 2, y});
  };
  add("Vault", 350);
  add("KILLS 3", 380);
  add("PICKUPS 10", 410);
  add("SECRETS 2 of 5", 440);
  add("TIME TAKEN 02:02", 470);
  // The lines before go from 350 to 470 in steps of 30; 530 skips 500, the sixth row.
  add("Use " + hid::getName(hid::Action::SecondaryInteraction) + " to show detailed stats.", 530);
  expectSameQuads(uitest::quads(ui), expectedGlyphs(font.getQxFont(), lines, size));
}

TEST(DetailedLevelStats, PistolsOnlyGiveNineRowsWithTotalsIncludingTheLevel)
{
  engine::Player player;
  player.pickups = 2;
  player.pickupsTotal = 5;
  player.secrets = 1;
  player.secretsTotal = 3;
  player.kills = 4;
  player.killsTotal = 6;
  player.smallMedipacks = 1;
  player.largeMedipacksTotal = 2;
  player.timeSpent = core::Frame{30 * 61};
  player.timeSpentTotal = core::Frame{30 * 3600};
  auto& pistols = player.getInventory().getAmmo(WeaponType::Pistols);
  pistols.hits = 7;
  pistols.hitsTotal = 10;
  pistols.misses = 2;

  const menu::DetailedLevelStats stats{"Vault", player};
  const auto& grid = stats.getGrid();
  ASSERT_EQ(grid.getExtents(), (ui::widgets::GridBox::Cell{3, 9}));
  EXPECT_EQ(row(grid, 0), (std::vector<std::string>{"<empty>", layoutOf("CURRENT"), layoutOf("TOTAL")}));
  // The total column adds the current level to the earlier total: pickups 2 + 5 = 7, secrets 1 + 3
  // = 4, kills 4 + 6 = 10.
  EXPECT_EQ(row(grid, 1), expectedRow("Pickups", "2", "7"));
  EXPECT_EQ(row(grid, 2), expectedRow("Secrets", "1", "4"));
  EXPECT_EQ(row(grid, 3), expectedRow("Kills", "4", "10"));
  EXPECT_EQ(row(grid, 4), expectedRow("Small Medi Packs", "1", "1"));
  EXPECT_EQ(row(grid, 5), expectedRow("Large Medi Packs", "0", "2"));
  // 30 × 61 frames are 61 seconds, "01:01"; the total adds 3600 + 61 = 3661 seconds, "1:01:01".
  EXPECT_EQ(row(grid, 6), expectedRow("Time Taken", "01:01", "1:01:01"));
  // Pistol hits are 7 + 10 = 17, and misses 2 + 0 = 2.
  EXPECT_EQ(row(grid, 7), expectedRow("Pistols Hits", "7", "17"));
  EXPECT_EQ(row(grid, 8), expectedRow("Pistols Misses", "2", "2"));
}

TEST(DetailedLevelStats, WeaponRowsFollowHoldingOrFiringInTheirOrderAndCheatsCloseTheTable)
{
  engine::Player player;
  // A default player already gets the nine rows: header, six counts and the two pistol rows.
  EXPECT_EQ(menu::DetailedLevelStats("Vault", player).getGrid().getExtents().second, 9u);

  // a weapon fired in an earlier level shows even when no longer held; the shotgun comes before the magnums
  player.getInventory().getAmmo(WeaponType::Magnums).missesTotal = 4;
  // Adding the shotgun must succeed, or its rows could not be expected.
  ASSERT_GT(player.getInventory().put(QX1ItemId::Shotgun, nullptr), 0u);
  player.getInventory().getAmmo(WeaponType::Shotgun).shots = 0; // held, but out of shots: still shown
  player.usedCheats = true;

  const menu::DetailedLevelStats stats{"Vault", player};
  const auto& grid = stats.getGrid();
  // 9 + 2 shotgun rows + 2 magnum rows + 1 cheats row = 14.
  ASSERT_EQ(grid.getExtents(), (ui::widgets::GridBox::Cell{3, 14}));
  EXPECT_EQ(row(grid, 9), expectedRow("Shotgun Hits", "0", "0"));
  EXPECT_EQ(row(grid, 10), expectedRow("Shotgun Misses", "0", "0"));
  EXPECT_EQ(row(grid, 11), expectedRow("Magnums Hits", "0", "0"));
  EXPECT_EQ(row(grid, 12), expectedRow("Magnums Misses", "0", "4"));
  // The cheats row has only its label and leaves both number cells empty.
  EXPECT_EQ(row(grid, 13), (std::vector<std::string>{layoutOf("Cheats Used"), "<empty>", "<empty>"}));
}

TEST(DetailedLevelStats, TableIsCentredOrNinetyPixelsAboveTheBottom)
{
  engine::Player player;
  const menu::DetailedLevelStats stats{"Vault", player};
  const uitest::TestFontSource font;

  for(const bool atBottom : {false, true})
  {
    auto ui = uitest::makeUi({1280, 800});
    stats.draw(ui, font, atBottom);
    EXPECT_FALSE(uitest::quads(ui).empty());
    // the group box is the grid with its frame and title; the grid sits 10 right of and 20 below its corner
    const auto& grid = stats.getGrid();
    // The box adds 20 across and 34 down to the grid, which sits 10 in from the left and 20 down
    // from the top.
    const glm::ivec2 box = grid.getSize() + glm::ivec2{20, 34};
    // Centred across in both placements; down, either centred or with its bottom edge 90 pixels
    // above the bottom.
    const glm::ivec2 corner{(1280 - box.x) / 2, atBottom ? 800 - box.y - 90 : (800 - box.y) / 2};
    EXPECT_EQ(grid.getPosition(), (corner + glm::ivec2{10, 20})) << atBottom;
  }
}

// A title made from a file's name ("X (Y).PHD"): the summary and the table draw what the font takes for accent marks
// as the same title written escaped draws.
TEST(LevelStats, ATitleMadeFromAFileNameShowsTheFontsAccentMarksEscaped)
{
  engine::Player player;
  const uitest::TestFontSource font;
  const auto drawn = [&player, &font](const std::string& title)
  {
    auto summary = uitest::makeUi({1280, 800});
    menu::LevelStats{title, 0, player}.draw(summary, font.getQxFont());
    auto table = uitest::makeUi({1280, 800});
    menu::DetailedLevelStats{title, player}.draw(table, font, false);
    return std::pair{uitest::quads(summary), uitest::quads(table)};
  };
  // The same drawing code runs for the plain and the escaped title, so equal quads show both draw
  // alike in the summary and the table.
  const auto [summary, table] = drawn("X (Y) $1 ~a");
  const auto [escapedSummary, escapedTable] = drawn("X \\x28Y\\x29 \\x241 \\x7Ea");
  expectSameQuads(summary, escapedSummary);
  expectSameQuads(table, escapedTable);
}
} // namespace
