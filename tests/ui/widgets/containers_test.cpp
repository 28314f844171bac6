// Containers: grid sizes, cells and placement; gradient fills; list paging and bars; check lists bound to
// settings; group box frame; tab row.
#include "ui/widgets/checklistbox.h"
#include "ui/widgets/decoration.h"
#include "ui/widgets/gridbox.h"
#include "ui/widgets/groupbox.h"
#include "ui/widgets/listbox.h"
#include "ui/widgets/screenfit.h"
#include "ui/widgets/tabbox.h"
#include "widgettestsupport.h"

#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
using ui::widgets::GridBox;
using ui::widgets::ListBox;
using widgettest::ProbeWidget;

// Each call makes a fresh probe, so a test can compare shared pointers by identity and read back
// the position, size, focus and draw or update counts that the probe records.
std::shared_ptr<ProbeWidget> probe(const glm::ivec2& size)
{
  return std::make_shared<ProbeWidget>(size);
}

// The indices of the probes that were drawn.
std::vector<std::size_t> drawnOf(const std::vector<std::shared_ptr<ProbeWidget>>& probes)
{
  // A probe counts as drawn when its draw counter is above zero. The result keeps ascending index
  // order, so it compares directly with the expected index lists.
  std::vector<std::size_t> drawn;
  for(std::size_t i = 0; i < probes.size(); ++i)
    if(probes[i]->draws > 0)
      drawn.emplace_back(i);
  return drawn;
}

// Returns the what() text of a std::out_of_range thrown by f, or the literal "no exception" when f
// returns normally. Any other exception type passes out of the helper, so the test fails in a
// different way.
template <typename F> std::string outOfRangeMessage(const F& f)
{
  try
  {
    f();
  }
  catch(const std::out_of_range& e)
  {
    return e.what();
  }
  return "no exception";
}

TEST(GridBox, FitsColumnsAndRowsWithSeparation)
{
  GridBox grid{{16, 4}};
  EXPECT_EQ(grid.getSize(), glm::ivec2(0, 0));
  // With every cell empty, the size is just the separators. Two 16-wide gaps between three columns
  // give 32, and one 4-high gap between two rows gives 4.
  grid.setExtents(3, 2);
  EXPECT_EQ(grid.getSize(), glm::ivec2(32, 4));
  grid.set(0, 0, probe({50, 16}));
  grid.set(0, 1, probe({20, 10}));
  grid.set(1, 1, probe({30, 16}));
  grid.set(2, 0, probe({40, 12}));
  // fitToContent takes the widest cell of each column and the tallest cell of each row. The
  // columns 50, 30 and 40 plus 2 · 16 give 152 wide; the rows 16 and 16 plus 4 give 36 high.
  grid.fitToContent();
  EXPECT_EQ(grid.getColumnSizes(), (std::vector<int32_t>{50, 30, 40}));
  EXPECT_EQ(grid.getRowSizes(), (std::vector<int32_t>{16, 16}));
  EXPECT_EQ(grid.getSize(), glm::ivec2(152, 36));

  // A column of empty cells is 0 wide.
  grid.set(1, 1, nullptr);
  grid.fitToContent();
  EXPECT_EQ(grid.getColumnSizes(), (std::vector<int32_t>{50, 0, 40}));
  EXPECT_EQ(grid.getRowSizes(), (std::vector<int32_t>{16, 10}));

  // setColumnSize overrides one column, and the size follows at once without another fit: 50 + 5 +
  // 40 + 32 = 127 wide, and 16 + 10 + 4 = 30 high.
  grid.setColumnSize(1, 5);
  EXPECT_EQ(grid.getSize(), glm::ivec2(127, 30));

  GridBox rowsOnly{{16, 4}};
  // With zero columns there are no column gaps, so the width stays 0 instead of becoming −16.
  rowsOnly.setExtents(0, 2);
  EXPECT_EQ(rowsOnly.getSize(), glm::ivec2(0, 4));
}

TEST(GridBox, ExtentsKeepOverlappingCellsAndBadCellsAreRejected)
{
  GridBox grid{{2, 2}};
  grid.setExtents(3, 3);
  const auto kept = probe({1, 1});
  grid.set(1, 1, kept);
  grid.set(0, 2, probe({1, 1}));
  // Shrinking to two rows drops row 2 and the probe at (0, 2). Growing to four columns adds an
  // empty column. The cell at (1, 1) lies inside both extents and keeps the same pointer.
  grid.setExtents(4, 2);
  EXPECT_EQ(grid.getExtents(), (GridBox::Cell{4, 2}));
  EXPECT_EQ(grid.get(1, 1), kept);
  EXPECT_EQ(grid.get(3, 1), nullptr);
  EXPECT_EQ(grid.getColumnSizes().size(), 4u);
  EXPECT_EQ(grid.getRowSizes().size(), 2u);

  // set rejects bad coordinates with its own message. The last two texts are the standard
  // library's checked-access messages for a bool vector and a plain vector, which is how a bad
  // column index surfaces there.
  const std::vector<std::pair<std::string, std::function<void()>>> cases{
    {"cell coordinates out of range",
      [&]
      {
        grid.set(4, 0, nullptr);
      }},
    {"cell coordinates out of range",
      [&]
      {
        grid.set(0, 2, nullptr);
      }},
    {"invalid vector<bool> subscript",
      [&]
      {
        grid.setAlignRight(4);
      }},
    {"invalid vector subscript",
      [&]
      {
        grid.setColumnSize(4, 10);
      }},
  };
  for(const auto& [message, f] : cases)
    EXPECT_EQ(outOfRangeMessage(f), message);
  // get reports a bad cell through a gsl_lite contract failure instead of out_of_range. setExtents
  // refuses a count that does not narrow to its internal type.
  EXPECT_THROW(std::ignore = grid.get(0, 2), gsl_lite::fail_fast);
  EXPECT_THROW(grid.setExtents(std::numeric_limits<std::size_t>::max(), 1), gsl_lite::narrowing_error);
}

TEST(GridBox, DrawsCellsColumnByColumnAtTheirPlaces)
{
  GridBox grid{{16, 4}};
  grid.setExtents(2, 2);
  const auto a = probe({50, 16});
  const auto b = probe({20, 10});
  const auto c = probe({30, 16});
  grid.set(0, 0, a);
  grid.set(0, 1, b);
  grid.set(1, 1, c);
  // Column 0 is right-aligned, so b, 20 wide in a 50-wide column, lands at 100 + 50 − 20 = 130. c
  // starts after that column and its 16-pixel gap, at 166. Row 1 begins at 200 + 16 + 4 = 220.
  grid.setAlignRight(0);
  grid.fitToContent();
  grid.setPosition({100, 200});

  auto ui = uitest::makeUi();
  grid.draw(ui, uitest::TestFontSource{});
  EXPECT_EQ(a->position, glm::ivec2(100, 200));
  EXPECT_EQ(b->position, glm::ivec2(130, 220));
  EXPECT_EQ(c->position, glm::ivec2(166, 220));
  // Cells keep their own size instead of being stretched to the cell, and the three probes give
  // three quads.
  EXPECT_EQ(b->size, glm::ivec2(20, 10));
  EXPECT_EQ(uitest::quads(ui).size(), 3u);

  // Only the selected cell, column 0 row 1, gets focus on update(true). update(false) takes that
  // focus away again.
  grid.setSelected({0, 1});
  grid.update(true);
  EXPECT_EQ(std::tuple(a->focus, b->focus, c->focus), std::tuple(false, true, false));
  EXPECT_EQ(grid.getSelectedWidget(), b);
  grid.update(false);
  EXPECT_FALSE(b->focus);
}

TEST(GridBox, ARowWindowDrawsItsRowsWithBarsAndKeepsTheColumns)
{
  struct Case
  {
    std::size_t first;
    std::size_t count;
    std::vector<std::size_t> drawn;
    bool upperBar;
    bool lowerBar;
  };
  // A window that runs past the end is cut to the last rows, so first 3 with count 10 shows rows 3
  // and 4. A bar appears above when rows before the window are hidden, and below when rows after
  // it are hidden.
  for(const auto& c : {Case{1, 2, {1, 2}, true, true}, Case{3, 10, {3, 4}, true, false}, Case{0, 1, {0}, false, true},
        Case{0, 5, {0, 1, 2, 3, 4}, false, false}})
  {
    GridBox grid{{16, 4}};
    grid.setExtents(1, 5);
    std::vector<std::shared_ptr<ProbeWidget>> rows;
    for(std::size_t row = 0; row < 5; ++row)
    {
      // Row 0 is the widest. In windows that hide it, the width of 80 shows that the column still
      // measures every row, not only the shown ones.
      rows.emplace_back(probe({row == 0 ? 80 : 40, 16}));
      grid.set(0, row, rows.back());
    }
    grid.setRowWindow(c.first, c.count);
    grid.fitToContent();
    const auto shown = static_cast<int32_t>(c.drawn.size());
    // Only the shown rows count toward the height. Two rows give 16 · 2 + 4 = 36.
    EXPECT_EQ(grid.getSize(), glm::ivec2(80, 16 * shown + 4 * (shown - 1))) << c.first << " " << c.count;
    grid.setPosition({100, 200});

    auto ui = uitest::makeUi();
    grid.draw(ui, uitest::TestFontSource{});
    EXPECT_EQ(drawnOf(rows), c.drawn) << c.first << " " << c.count;
    // The first shown row takes the grid's own top position, and the hidden rows take no space.
    EXPECT_EQ(rows[c.drawn.front()]->position, glm::ivec2(100, 200)) << c.first << " " << c.count;
    // Each bar adds four quads on top of the one quad per drawn row.
    const auto bars = (c.upperBar ? 4u : 0u) + (c.lowerBar ? 4u : 0u);
    EXPECT_EQ(uitest::quads(ui).size(), bars + c.drawn.size()) << c.first << " " << c.count;
  }
}

TEST(GradientFill, SplitsIntoFourBoxesAtTheMidpoint)
{
  auto ui = uitest::makeUi();
  // The midpoint uses integer halves. 21 / 2 = 10 splits x at 110, and 9 / 2 = 4 splits y at 54,
  // so the odd extra pixel goes to the right column and the lower row.
  ui::widgets::detail::drawGradient(ui, {100, 50}, {21, 9}, ui::widgets::detail::MoreAboveBar);
  const auto quads = uitest::quads(ui);
  ASSERT_EQ(quads.size(), 4u);
  // The order is upper left, upper right, lower left, lower right.
  const std::vector<std::pair<glm::vec2, glm::vec2>> expected{
    {{100, 50}, {110, 54}}, {{110, 50}, {121, 54}}, {{100, 54}, {110, 59}}, {{110, 54}, {121, 59}}};
  for(std::size_t i = 0; i < expected.size(); ++i)
  {
    EXPECT_EQ(quads[i].p0, expected[i].first) << i;
    EXPECT_EQ(quads[i].p1, expected[i].second) << i;
  }
  // Upper left takes O, W at the top and T, R below; lower right T, R at the top and T, T below.
  const auto o = widgettest::stored(ui::rgba(128, 64, 0, 240));
  const auto w = widgettest::stored(ui::rgba(255, 255, 255, 255));
  const auto r = widgettest::stored(ui::rgba(128, 64, 64, 240));
  const glm::vec4 t{0.0f};
  EXPECT_EQ(
    std::tuple(quads[0].topLeft, quads[0].topRight, quads[0].bottomRight, quads[0].bottomLeft), std::tuple(o, w, r, t));
  EXPECT_EQ(
    std::tuple(quads[3].topLeft, quads[3].topRight, quads[3].bottomRight, quads[3].bottomLeft), std::tuple(r, t, t, t));
}

TEST(ListBox, DrawsTheSelectedPageWithItsBars)
{
  struct Case
  {
    std::size_t selected;
    std::vector<std::size_t> drawn;
    bool upperBar;
    bool lowerBar;
  };
  for(const auto& c : {Case{4, {3, 4, 5}, true, true}, Case{6, {6}, true, false}, Case{0, {0, 1, 2}, false, true}})
  {
    // A page size of 3 makes the fitted height one full page: 3 · 16 plus two 2-pixel gaps is 52.
    // The width is that of the widest of all seven entries, 46.
    ListBox list{3};
    std::vector<std::shared_ptr<ProbeWidget>> entries;
    for(int i = 0; i < 7; ++i)
    {
      entries.emplace_back(probe({40 + i, 16}));
      EXPECT_EQ(list.addEntry(entries.back()), static_cast<std::size_t>(i));
    }
    list.fitToContent();
    EXPECT_EQ(list.getSize(), glm::ivec2(46, 52));
    list.setPosition({10, 100});
    // The page follows the selection. Selected 4 gives page 4 / 3 = 1, entries 3 to 5. Selected 6
    // gives the last page, with only entry 6 and no lower bar.
    list.setSelected(c.selected);
    EXPECT_EQ(list.getTotalPages(), 3u);
    EXPECT_EQ(list.getCurrentPage(), c.selected / 3);

    auto ui = uitest::makeUi();
    list.draw(ui, uitest::TestFontSource{});
    EXPECT_EQ(drawnOf(entries), c.drawn) << c.selected;
    EXPECT_EQ(entries[c.drawn.front()]->position, glm::ivec2(10, 100));
    EXPECT_EQ(entries[c.drawn.back()]->position, glm::ivec2(10, 100 + 18 * static_cast<int>(c.drawn.size() - 1)));
    // Entries are stretched to the list's width but keep their own height, and each one sits 18
    // below the one before.
    EXPECT_EQ(entries[c.drawn.front()]->size, glm::ivec2(46, 16));

    const auto quads = uitest::quads(ui);
    const auto bars = (c.upperBar ? 4u : 0u) + (c.lowerBar ? 4u : 0u);
    ASSERT_EQ(quads.size(), bars + c.drawn.size()) << c.selected;
    if(c.upperBar)
    {
      // The upper bar begins 16 pixels above the list's top, at 100 − 16 = 84.
      EXPECT_EQ(quads[0].p0, glm::vec2(10, 84));
    }
    if(c.lowerBar)
    {
      EXPECT_EQ(quads[c.upperBar ? 4 : 0].p0, glm::vec2(10, 132));
    }
  }
}

TEST(ListBox, UnpagedListSelectionFocusAndFit)
{
  ListBox list{0};
  const auto a = probe({30, 16});
  const auto b = probe({50, 20});
  list.addEntry(a);
  list.addEntry(b);
  // With page size 0 all entries form one page: 16 + 20 + one 2-pixel gap = 38 high, and 50 wide.
  list.fitToContent();
  EXPECT_EQ(list.getSize(), glm::ivec2(50, 38));

  // nextEntry and prevEntry report whether the selection moved. At either end they return false
  // and leave the selection in place.
  EXPECT_TRUE(list.nextEntry());
  EXPECT_FALSE(list.nextEntry());
  EXPECT_EQ(list.getSelected(), 1u);
  list.update(true);
  EXPECT_EQ(std::pair(a->focus, b->focus), std::pair(false, true));
  EXPECT_TRUE(list.prevEntry());
  EXPECT_FALSE(list.prevEntry());

  auto ui = uitest::makeUi();
  list.draw(ui, uitest::TestFontSource{});
  EXPECT_EQ(uitest::quads(ui).size(), 2u);
  // b sits below a's own 16-pixel height plus the 2-pixel gap, at y 18.
  EXPECT_EQ(b->position, glm::ivec2(0, 18));

  // These three calls all fail a gsl_lite contract check: an index past the last entry, a page
  // query on an unpaged list, and drawing a list after clear.
  EXPECT_THROW(list.setSelected(2), gsl_lite::fail_fast);
  EXPECT_THROW(std::ignore = list.getCurrentPage(), gsl_lite::fail_fast);
  list.clear();
  EXPECT_THROW(list.draw(ui, uitest::TestFontSource{}), gsl_lite::fail_fast);

  // With two of three entries per page, the fitted height is one page, 2 · 16 + 2 = 34, not the
  // whole list.
  ListBox paged{2};
  for(int i = 0; i < 3; ++i)
    paged.addEntry(probe({10, 16}));
  paged.fitToContent();
  EXPECT_EQ(paged.getSize(), glm::ivec2(10, 34));
}

TEST(ListBox, AHeightLimitScrollsAsLittleAsTheSelectionNeeds)
{
  struct Step
  {
    std::size_t selected;
    std::vector<std::size_t> drawn;
    bool upperBar;
    bool lowerBar;
  };
  struct Case
  {
    const char* name;
    std::size_t pageSize;
    int32_t maxHeight;
    int32_t fittedHeight;
    std::vector<Step> steps;
  };
  for(const auto& c : {
        // A limit of 60 holds three rows (52) but not four (70). The window moves only when the
        // selection leaves it. Selecting 5 after 6 keeps rows 4 to 6, and selecting 3 from there
        // moves the top up to 3, not back to 0.
        Case{"three of seven", 0, 60, 52,
          {{0, {0, 1, 2}, false, true}, {2, {0, 1, 2}, false, true}, {3, {1, 2, 3}, true, true},
            {6, {4, 5, 6}, true, false}, {5, {4, 5, 6}, true, false}, {3, {3, 4, 5}, true, true},
            {0, {0, 1, 2}, false, true}}},
        Case{"two within pages of five", 5, 34, 34,
          {{0, {0, 1}, false, true}, {4, {3, 4}, true, true}, {5, {5, 6}, true, false}, {4, {3, 4}, true, true}}},
        Case{"the selected entry alone when the limit holds none", 0, 10, 16,
          {{0, {0}, false, true}, {3, {3}, true, true}, {6, {6}, true, false}}},
      })
  {
    ListBox list{c.pageSize};
    std::vector<std::shared_ptr<ProbeWidget>> entries;
    for(int i = 0; i < 7; ++i)
    {
      entries.emplace_back(probe({40, 16}));
      list.addEntry(entries.back());
    }
    // A limit of 34 fits 2 · 16 + 2 exactly. With pages of five the window stays inside the
    // selected page, so selecting 5 jumps to the second page's rows 5 and 6. A limit of 10 fits no
    // row, and the list is sized to the selected entry's 16 alone.
    list.setMaxHeight(c.maxHeight);
    list.fitToContent();
    EXPECT_EQ(list.getSize(), glm::ivec2(40, c.fittedHeight)) << c.name;
    list.setPosition({10, 100});
    for(const auto& step : c.steps)
    {
      list.setSelected(step.selected);
      // The probes are reused across steps, so their draw counts are reset first; drawnOf then
      // sees only this step's drawing.
      for(const auto& entry : entries)
        entry->draws = 0;
      auto ui = uitest::makeUi();
      list.draw(ui, uitest::TestFontSource{});
      EXPECT_EQ(drawnOf(entries), step.drawn) << c.name << ", selected " << step.selected;
      // The first drawn entry takes the list's top wherever the window has scrolled to.
      EXPECT_EQ(entries[step.drawn.front()]->position, glm::ivec2(10, 100)) << c.name << ", selected " << step.selected;
      // the bars are four quads each, before the entries
      const auto bars = (step.upperBar ? 4u : 0u) + (step.lowerBar ? 4u : 0u);
      EXPECT_EQ(uitest::quads(ui).size(), bars + step.drawn.size()) << c.name << ", selected " << step.selected;
      if(step.upperBar)
      {
        EXPECT_EQ(uitest::quads(ui).at(0).p0, glm::vec2(10, 84)) << c.name << ", selected " << step.selected;
      }
    }
  }
}

TEST(ScreenFit, BlocksKeepTheirPlaceMoveDownOrShrinkTheirList)
{
  struct Case
  {
    const char* name;
    int32_t viewportHeight;
    int32_t fixedHeight;
    int32_t listHeight;
    int32_t top;
    int32_t fittedList;
  };
  for(const auto& c : {
        Case{"room enough", 800, 100, 200, 800 - 63 - 300, 200},
        Case{"moved down to the top margin", 266, 100, 100, 4, 100},
        Case{"the list shrinks", 266, 100, 250, 4, 266 - 8 - 100},
        Case{"no room for the list", 50, 100, 40, -54, 0},
      })
  {
    // When there is room, the block's bottom sits 63 above the viewport's bottom: 800 − 63 − 300 =
    // 437. When that would put the top above 4, the top is held at 4. The list then shrinks to
    // what is left after margins of 4 above and below, 266 − 8 − 100 = 158. When even the fixed
    // part does not fit, the list gets 0 and the top goes to 50 − 4 − 100 = −54, which leaves the
    // bottom 4 above the viewport's edge.
    const auto fit = ui::widgets::fitVertically(c.viewportHeight, c.fixedHeight, c.listHeight, 63);
    EXPECT_EQ(fit.top, c.top) << c.name;
    EXPECT_EQ(fit.listHeight, c.fittedList) << c.name;
  }
  // A width that fits is kept. A wider one is cut to the viewport less 8: 426 − 8 = 418.
  EXPECT_EQ(ui::widgets::fitWidth(1280, 500), 500);
  EXPECT_EQ(ui::widgets::fitWidth(426, 500), 418);
}

TEST(CheckListBox, ShowsAndTogglesBoundSettings)
{
  bool first = true;
  bool second = false;
  ui::widgets::CheckListBox list;
  // Each entry's box starts in the state its getter reports and is sized right away. "A" is 14
  // wide, plus 20 for the box, giving 34 by 16.
  const auto firstBox = list.addEntry(
    "A", [&] { return first; }, [&] { first = !first; });
  const auto secondBox = list.addEntry(
    "B", [&] { return second; }, [&] { second = !second; });
  EXPECT_TRUE(firstBox->isChecked());
  EXPECT_FALSE(secondBox->isChecked());
  EXPECT_EQ(firstBox->getSize(), glm::ivec2(34, 16));
  EXPECT_EQ(list.getEntryCount(), 2u);

  EXPECT_TRUE(list.nextEntry());
  const auto& entry = list.getSelectedEntry();
  // toggle only flips the bound setting. The box is brought in line by reading the getter back
  // into setChecked.
  entry.toggle();
  entry.checkbox->setChecked(entry.getter());
  EXPECT_TRUE(second);
  EXPECT_TRUE(secondBox->isChecked());

  list.fitToContent();
  // Two rows of 16 and a 2-pixel gap give 34. The second box is drawn 18 below the list's top of
  // 50.
  EXPECT_EQ(list.getSize(), glm::ivec2(34, 34));
  list.setPosition({0, 50});
  auto ui = uitest::makeUi();
  list.draw(ui, uitest::TestFontSource{});
  EXPECT_EQ(secondBox->getPosition(), glm::ivec2(0, 68));

  ui::widgets::CheckListBox empty;
  // With no entries there is no selected one, and the lookup fails with the vector's
  // checked-access message.
  EXPECT_EQ(outOfRangeMessage([&] { std::ignore = empty.getSelectedEntry(); }), "invalid vector subscript");
}

TEST(GroupBox, FramesTheChildBelowItsTitle)
{
  const auto child = probe({100, 50});
  ui::widgets::GroupBox group{"AB", child};
  // The child is offset by (10, 20) inside the group already on construction, before any fit.
  EXPECT_EQ(child->position, glm::ivec2(10, 20));
  group.fitToContent();
  // Fitting adds 20 to the child's width of 100 and 34 to its height of 50, giving 120 by 84.
  EXPECT_EQ(group.getSize(), glm::ivec2(120, 84));

  group.setPosition({30, 40});
  auto ui = uitest::makeUi();
  group.draw(ui, uitest::TestFontSource{});
  // Drawing moves the child to the group position plus the same offset, (40, 60), without resizing
  // it.
  EXPECT_EQ(child->position, glm::ivec2(40, 60));
  EXPECT_EQ(child->size, glm::ivec2(100, 50));

  const auto quads = uitest::quads(ui);
  // Background (4), child (1), outline (8), title box (1) and outline (8), glyphs (2).
  ASSERT_EQ(quads.size(), 24u);
  // The background's four quads reach from (28, 33) to (152, 105), beyond the group's own corners.
  // Quad 13, after the background, child and outline, is the title box: 30 by 16 around "AB", with
  // its first glyph at (40, 40).
  EXPECT_EQ(quads[0].p0, glm::vec2(28, 33));
  EXPECT_EQ(quads[3].p1, glm::vec2(152, 105));
  EXPECT_EQ(quads[13].p0, glm::vec2(38, 25));
  EXPECT_EQ(quads[13].p1, glm::vec2(68, 41));
  EXPECT_EQ(widgettest::firstGlyphAnchor(ui), glm::ivec2(40, 40));

  // Focus on the group passes straight through to its child.
  group.update(true);
  EXPECT_TRUE(child->focus);
}

TEST(TabBox, PlacesTabsInARowAndShowsTheActiveContent)
{
  using ui::widgets::Tab;
  ui::widgets::TabBox tabs;
  EXPECT_EQ(tabs.getSize(), glm::ivec2(0, 0));
  tabs.fitToContent();
  // An empty tab box fits to nothing, 0 by 0.
  EXPECT_EQ(tabs.getSize(), glm::ivec2(0, 0));

  // Titles 40, 60 and 50 wide: escaped glyph 77 advances 17, escaped glyph 69 advances 7, "a" advances 10.
  const std::string wide{"\x1f\x4d"};
  const std::vector<std::string> titles{wide + wide + "\x1f\x45", wide + wide + wide + "a", wide + wide + wide};
  std::vector<std::shared_ptr<Tab>> tabList;
  std::vector<std::shared_ptr<ProbeWidget>> contents;
  for(std::size_t i = 0; i < titles.size(); ++i)
  {
    tabList.emplace_back(std::make_shared<Tab>(titles[i]));
    contents.emplace_back(
      std::make_shared<ProbeWidget>(glm::ivec2{0, 0}, glm::ivec2{100 + 10 * int(i), 60 - 10 * int(i)}));
    tabs.addTab(tabList.back(), contents.back());
  }
  tabs.fitToContent();
  // The fitted width is that of the widest content, 120, not the 150 of the three titles together.
  EXPECT_EQ(tabs.getSize(), glm::ivec2(120, 76));

  // Tab switching stops at either end. prevTab on the first tab and a third nextTab on the last
  // change nothing.
  tabs.prevTab();
  EXPECT_EQ(tabs.getActiveTab(), 0u);
  tabs.nextTab();
  tabs.nextTab();
  tabs.nextTab();
  EXPECT_EQ(tabs.getActiveTab(), 2u);
  tabs.prevTab();
  // update(false) marks only tab 1 as active, and it does not update that tab's content.
  tabs.update(false);
  EXPECT_EQ(
    std::tuple(tabList[0]->isActive(), tabList[1]->isActive(), tabList[2]->isActive()), std::tuple(false, true, false));
  EXPECT_EQ(contents[1]->updates, 0);

  tabs.setPosition({10, 20});
  auto ui = uitest::makeUi();
  tabs.draw(ui, uitest::TestFontSource{});
  // Each tab starts 26 after the end of the previous title: 10 + 40 + 26 = 76, and 76 + 60 + 26 =
  // 162.
  EXPECT_EQ(tabList[0]->getPosition(), glm::ivec2(10, 20));
  EXPECT_EQ(tabList[1]->getPosition(), glm::ivec2(76, 20));
  EXPECT_EQ(tabList[2]->getPosition(), glm::ivec2(162, 20));
  EXPECT_EQ(contents[1]->position, glm::ivec2(10, 54));
  // Only the active tab's content is drawn, once, 34 below the tab box's top.
  EXPECT_EQ(contents[0]->draws + contents[2]->draws, 0);
  EXPECT_EQ(contents[1]->draws, 1);
}
} // namespace
