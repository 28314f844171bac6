// What the player sees of a finished level: the short summary in the bitmap font and the detailed table of the
// level's and the whole run's counters, also shown on the ring menu's statistics page.
#pragma once

#include <cstddef>
#include <gsl/gsl-lite.hpp>
#include <limits>
#include <memory>
#include <string_view>
#include <vector>

namespace ui
{
class FontSource;
class QXFont;
class Text;
class Ui;
} // namespace ui

namespace ui::widgets
{
class GridBox;
class GroupBox;
} // namespace ui::widgets

namespace engine
{
class Player;
}

namespace menu
{
// The summary, centred on the UI: the title (as written, with what the font draws as accent marks escaped), kills,
// pickups, secrets found of totalSecrets, the time taken, and the key that shows the detailed table, 30 pixels apart.
// The lines are laid out once from the record and drawn unchanged every frame.
class LevelStats final
{
public:
  LevelStats(std::string_view title, std::size_t totalSecrets, const engine::Player& player);
  ~LevelStats();
  LevelStats(LevelStats&&) noexcept;
  LevelStats& operator=(LevelStats&&) noexcept;

  void draw(ui::Ui& ui, const ui::QXFont& font) const;

private:
  // Empty entries keep their row free.
  std::vector<std::unique_ptr<ui::Text>> m_lines;
};

// The table of the current level's and the run's counters, titled with the level title: pickups, secrets, kills,
// medi packs and time, the hits and misses of every weapon held or ever fired, and a "Cheats Used" row when a cheat
// was used. Built once from the record (which it does not keep) and drawn unchanged every frame.
class DetailedLevelStats final
{
public:
  DetailedLevelStats(std::string_view title, engine::Player& player);

  // Fits and draws the table centred on the UI, or 90 pixels above its bottom edge when atBottom. Where the UI is
  // too low for that, the table moves towards its bottom, and when it is still too tall it shows the rows that fit
  // from the scrolled-to row on, with bars that mark the rows above and below them.
  void draw(ui::Ui& ui, const ui::FontSource& font, bool atBottom) const;
  // Moves the rows shown by a table too tall for the UI by rows (negative: up), stopping at the first and the last
  // row.
  void scroll(int rows);

  [[nodiscard]] const ui::widgets::GridBox& getGrid() const noexcept
  {
    return *m_grid;
  }

private:
  gsl_lite::not_null<std::shared_ptr<ui::widgets::GridBox>> m_grid;
  gsl_lite::not_null<std::shared_ptr<ui::widgets::GroupBox>> m_container;
  // The first row shown, and how many rows the last draw showed.
  std::size_t m_scrollRow = 0;
  mutable std::size_t m_shownRows = std::numeric_limits<std::size_t>::max();
};
} // namespace menu
