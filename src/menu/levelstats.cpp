/*
 * Builds the two level-end views from a player's record. LevelStats lays out its summary lines
 * once as bitmap-font text and draws them down the centre. DetailedLevelStats fills a three-column
 * grid (name, this level, whole run) inside a titled group box. Each of its draws refits the grid,
 * works out how many rows fit the UI and shows that window of rows from the scroll row. scroll
 * uses the row count that the last draw showed.
 */
#include "levelstats.h"

#include "core/i18n.h"
#include "engine/inventory.h"
#include "engine/player.h"
#include "engine/weapontype.h"
#include "hid/actions.h"
#include "hid/names.h"
#include "ui/text.h"
#include "ui/ui.h"
#include "ui/widgets/gridbox.h"
#include "ui/widgets/groupbox.h"
#include "ui/widgets/label.h"
#include "ui/widgets/screenfit.h"
#include "util/helpers.h"

#include <algorithm>
#include <array>
#include <boost/lexical_cast.hpp>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>

namespace menu
{
using engine::Player;
using engine::WeaponType;

namespace
{
// Game time is counted at 30 ticks per second, so 5400 ticks format as 180 seconds; narrow throws
// if the seconds do not fit in 32 bits.
constexpr int32_t TicksPerSecond = 30;
// Pixels between the rows of the detailed table.
constexpr int32_t TableRowSeparation = 4;

std::string formatTicks(int64_t ticks)
{
  return util::formatPlayTime(gsl_lite::narrow<int32_t>(ticks / TicksPerSecond));
}

std::shared_ptr<ui::widgets::Label> makeLabel(const std::string& text)
{
  return std::make_shared<ui::widgets::Label>(text, ui::widgets::Label::Alignment::Left);
}

struct WeaponRow
{
  const char* name;
  WeaponType weapon;
};

// The weapons that may get a hits and misses pair in the detailed table, in table order; the names
// are only marked for translation here and are translated where used.
constexpr std::array WeaponRows{
  WeaponRow{core::N_("Pistols"), WeaponType::Pistols},
  WeaponRow{core::N_("Shotgun"), WeaponType::Shotgun},
  WeaponRow{core::N_("Magnums"), WeaponType::Magnums},
  WeaponRow{core::N_("Uzis"), WeaponType::Uzis},
};
} // namespace

LevelStats::LevelStats(std::string_view title, std::size_t totalSecrets, const Player& player)
{
  const auto add = [this](std::string text)
  {
    m_lines.emplace_back(std::make_unique<ui::Text>(text));
  };
  // a title may be a file's name ("X (Y).PHD"): what the font draws as accent marks is shown escaped
  add(ui::escapeAccentMarks(title));
  add(core::translateFormat("KILLS %1%", player.kills));
  add(core::translateFormat("PICKUPS %1%", player.pickups));
  add(core::translateFormat("SECRETS %1% of %2%", player.secrets, totalSecrets));
  add(core::translateFormat("TIME TAKEN %1%", formatTicks(player.timeSpent.get())));
  // A null line leaves a blank row between the counters and the hint.
  m_lines.emplace_back(nullptr);
  add(core::translateFormat("Use %1% to show detailed stats.", hid::getName(hid::Action::SecondaryInteraction)));
}

LevelStats::~LevelStats() = default;
LevelStats::LevelStats(LevelStats&&) noexcept = default;
LevelStats& LevelStats::operator=(LevelStats&&) noexcept = default;

void LevelStats::draw(ui::Ui& ui, const ui::QXFont& font) const
{
  const auto centre = ui.getSize() / 2;
  // The first line sits 50 pixels above the centre and every entry, blank or not, moves 30 down,
  // so the seven entries end 130 below it.
  int32_t y = centre.y - 50;
  for(const auto& line : m_lines)
  {
    if(line != nullptr)
      line->draw(ui, font, {centre.x - line->getWidth() / 2, y}, 1.0f, 1.0f);
    y += 30;
  }
}

DetailedLevelStats::DetailedLevelStats(std::string_view title, Player& player)
    : m_grid{std::make_shared<ui::widgets::GridBox>(glm::ivec2{16, TableRowSeparation})},
      m_container{
        std::make_shared<ui::widgets::GroupBox>(util::toUmlautMarkers(ui::escapeAccentMarks(title)), m_grid)}
{
  using boost::lexical_cast;

  // Row 0 holds the column headings and rows 1 to 6 the fixed counters; weapon and cheat rows are
  // added later by widening the grid before they are set.
  m_grid->setExtents(3, 7);
  m_grid->setAlignRight(1);
  m_grid->setAlignRight(2);
  m_grid->set(1, 0, makeLabel(core::pgettext("gamestats", "CURRENT")));
  m_grid->set(2, 0, makeLabel(core::pgettext("gamestats", "TOTAL")));

  const auto setRow = [this](std::size_t row, const std::string& name, const std::string& current, const std::string& total)
  {
    m_grid->set(0, row, makeLabel(name));
    m_grid->set(1, row, makeLabel(current));
    m_grid->set(2, row, makeLabel(total));
  };
  const auto setCounter = [&setRow](std::size_t row, const char* name, std::uint64_t current, std::uint64_t total)
  {
    // The run column shows the stored total plus the current count: 3 kills here and 40 stored
    // show 3 and 43.
    setRow(row, core::gettext(name), lexical_cast<std::string>(current), lexical_cast<std::string>(total + current));
  };
  setCounter(1, core::N_("Pickups"), player.pickups, player.pickupsTotal);
  setCounter(2, core::N_("Secrets"), player.secrets, player.secretsTotal);
  setCounter(3, core::N_("Kills"), player.kills, player.killsTotal);
  setCounter(4, core::N_("Small Medi Packs"), player.smallMedipacks, player.smallMedipacksTotal);
  setCounter(5, core::N_("Large Medi Packs"), player.largeMedipacks, player.largeMedipacksTotal);
  setRow(6,
    core::gettext("Time Taken"),
    formatTicks(player.timeSpent.get()),
    formatTicks(int64_t{player.timeSpentTotal.get()} + player.timeSpent.get()));

  std::size_t row = 7;
  auto& inventory = player.getInventory();
  for(const auto& [nameKey, weapon] : WeaponRows)
  {
    const auto name = core::gettext(nameKey);
    const auto& ammo = inventory.getAmmo(weapon);
    // A weapon is left out when none is held and it has no shots, hits or misses in this level or
    // before, so Uzis never picked up or fired get no rows.
    if(inventory.count(ammo.weaponItemType) == 0 && ammo.shots == 0 && ammo.hits == 0 && ammo.hitsTotal == 0
       && ammo.misses == 0 && ammo.missesTotal == 0)
      continue;

    m_grid->setExtents(3, row + 2);
    setRow(row,
      core::translateFormat("%1% Hits", name),
      lexical_cast<std::string>(ammo.hits),
      lexical_cast<std::string>(std::uint64_t{ammo.hitsTotal} + ammo.hits));
    setRow(row + 1,
      core::translateFormat("%1% Misses", name),
      lexical_cast<std::string>(ammo.misses),
      lexical_cast<std::string>(std::uint64_t{ammo.missesTotal} + ammo.misses));
    row += 2;
  }

  if(player.usedCheats)
  {
    m_grid->setExtents(3, row + 1);
    m_grid->set(0, row, makeLabel(core::gettext("Cheats Used")));
  }

  m_grid->fitToContent();
  m_container->fitToContent();
}

void DetailedLevelStats::draw(ui::Ui& ui, const ui::FontSource& font, bool atBottom) const
{
  // The window is first opened to all rows so that the grid and the frame measure the whole table.
  m_grid->setRowWindow(0, std::numeric_limits<std::size_t>::max());
  m_grid->fitToContent();
  m_container->fitToContent();
  m_grid->update(false);

  const auto size = m_container->getSize();
  const auto uiSize = ui.getSize();
  // the frame's title reaches 15 pixels above its corner, the frame 15 pixels below the table
  const int32_t preferredCorner = atBottom ? uiSize.y - size.y - 90 : (uiSize.y - size.y) / 2;
  const int32_t preferredBottom = preferredCorner + m_grid->getSize().y + 15;
  // The result's top and listHeight give where the frame goes and how much height its rows may
  // fill.
  const auto fit = ui::widgets::fitVertically(uiSize.y, 30, m_grid->getSize().y, uiSize.y - preferredBottom);

  // as many rows as fit, counted from the last so that a table scrolled to its end stays full
  const auto& rows = m_grid->getRowSizes();
  std::size_t shown = 0;
  int32_t height = -TableRowSeparation;
  // Example: rows of 16 pixels, 4 apart, with 60 pixels of room reach 16, 36 and 56; a fourth row
  // would reach 76, so three rows show.
  while(shown < rows.size() && height + TableRowSeparation + rows[rows.size() - 1 - shown] <= fit.listHeight)
    height += TableRowSeparation + rows[rows.size() - 1 - shown++];
  m_shownRows = std::max<std::size_t>(shown, 1);
  // The scroll row is capped so the window never runs past the last row: with 10 rows and 3 shown
  // it starts at row 7 at most.
  m_grid->setRowWindow(std::min(m_scrollRow, rows.size() - std::min(m_shownRows, rows.size())), m_shownRows);
  m_grid->recalculateTotalSize();
  m_container->fitToContent();

  m_container->setPosition({(uiSize.x - m_container->getSize().x) / 2, fit.top + 15});
  m_container->draw(ui, font);
}

void DetailedLevelStats::scroll(int rows)
{
  const auto rowCount = m_grid->getRowSizes().size();
  // Before the first draw m_shownRows is the largest size_t, so last is 0 and scrolling stays at
  // the first row.
  const auto last = static_cast<std::ptrdiff_t>(rowCount - std::min(m_shownRows, rowCount));
  m_scrollRow =
    static_cast<std::size_t>(std::clamp(static_cast<std::ptrdiff_t>(m_scrollRow) + rows, std::ptrdiff_t{0}, last));
}
} // namespace menu
