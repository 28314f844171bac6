/*
 * Lists the quicksave and every savegame slot as rows of a paged list, for loading or for saving
 * depending on how it was built. Each tick goes to whichever overlay is open: the overwrite
 * question first, then the clean-up window with its own question, else the sort keys and the list
 * itself. Rows live both in m_entries and in the list box, always in the same order, so a selected
 * row index also indexes m_entries. refresh rebuilds both from the world's saves, and sort
 * reorders both. Leaving requests a load, saves and closes the ring, or hands back the previous
 * state it owns.
 */
#include "savegamelistmenustate.h"

#include "closepassportmenustate.h"
#include "core/i18n.h"
#include "core/logging.h"
#include "deflateringmenustate.h"
#include "donemenustate.h"
#include "engine/engineconfig.h"
#include "engine/gameplayrules.h"
#include "engine/inventory.h"
#include "engine/noticewords.h"
#include "hid/actions.h"
#include "hid/inputhandler.h"
#include "menudisplay.h"
#include "requestloadmenustate.h"
#include "savegameslots.h"
#include "ui/text.h"
#include "ui/ui.h"
#include "ui/widgets/groupbox.h"
#include "ui/widgets/listbox.h"
#include "ui/widgets/messagebox.h"
#include "ui/widgets/screenfit.h"
#include "ui/wrappedmessage.h"
#include "util/helpers.h"
#include "worldfont.h"

#include <algorithm>
#include <array>
#include <boost/format.hpp>
#include <cstdint>
#include <ctime>
#include <iomanip>
#include <limits>
#include <locale>
#include <sstream>

namespace menu
{
namespace
{
using Entry = SavegameListMenuState::SavegameEntry;
using CleanupCommand = SavegameListMenuState::CleanupCommand;
using SortMode = SavegameListMenuState::SortMode;

// Rows per page of the list.
constexpr std::size_t PageSize = 10;

// A row of the clean-up window. Rows that need a reference date act on the selected slot's save
// and are left out when that slot is empty.
struct CleanupEntry
{
  CleanupCommand command;
  const char* label;
  bool needsReferenceDate;
};

constexpr std::array CleanupEntries{
  CleanupEntry{CleanupCommand::ClearSelectedSlot, core::N_("Clear Selected Slot"), true},
  CleanupEntry{CleanupCommand::ClearSlotsBefore, core::N_("Clear Slots Before %1%"), true},
  CleanupEntry{CleanupCommand::ClearAllOtherSlots, core::N_("Clear All Other Slots"), true},
  CleanupEntry{CleanupCommand::ClearAllOtherLevelSlots, core::N_("Clear All Other Level Slots"), true},
  CleanupEntry{CleanupCommand::ClearHistoricAndCompact,
    core::N_("Clear All Slots, Keep Most Recent Level Slots, and Compact"), false},
  CleanupEntry{CleanupCommand::Compact, core::N_("Compact"), false},
  CleanupEntry{CleanupCommand::OrderByDateAndCompact, core::N_("Order by Date and Compact"), false},
  CleanupEntry{
    CleanupCommand::OrderByLevelThenDateAndCompact, core::N_("Group by Level, Order by Date, and Compact"), false},
  CleanupEntry{CleanupCommand::Cancel, core::N_("Cancel"), false},
};
// A command added before Cancel without a row here changes Cancel's value and fails this check.
static_assert(CleanupEntries.size() == static_cast<std::size_t>(CleanupCommand::Cancel) + 1);

[[nodiscard]] std::string languageOf(const std::string& locale)
{
  // Drops an encoding suffix, e.g. "de_DE.UTF-8" gives "de_DE". A name without a dot comes back
  // whole, since find returns npos.
  return locale.substr(0, locale.find('.'));
}

[[nodiscard]] std::time_t toTimeT(std::filesystem::file_time_type time)
{
  // File times go through the system clock and are cut to whole seconds to get a time_t.
  const auto system = std::chrono::file_clock::to_sys(time);
  return std::chrono::system_clock::to_time_t(std::chrono::time_point_cast<std::chrono::seconds>(system));
}
} // namespace

std::locale makeSavegameDateLocale(const std::string& name)
{
  // Each candidate name is tried in turn. std::locale throws runtime_error for a name the system
  // lacks, and the first name that builds wins.
  const auto names = core::systemLocaleNames(name);
  for(const auto& candidate : names)
  {
    try
    {
      return std::locale{candidate};
    }
    catch(const std::runtime_error&)
    {
      // not under this name
    }
  }
  // the classic locale's dates are English
  if(!core::isEnglish(name))
    BOOST_LOG_TRIVIAL(warning) << "Savegame dates use the classic locale: the system has no locale "
                               << core::listLocaleNames(names);
  return std::locale::classic();
}

std::string formatSavegameTime(std::filesystem::file_time_type time, const std::locale& locale)
{
  const auto seconds = toTimeT(time);
  // Converted to the local time zone before formatting.
  std::tm local{};
  ::localtime_r(&seconds, &local);
  std::ostringstream text;
  text.imbue(locale);
  // The pattern is translatable with its own context, so a language can reorder day, month and
  // year; month names come from the imbued locale.
  text << std::put_time(&local, core::pgettext("SavegameTime", "%d %B %Y %X").c_str());
  return text.str();
}

std::string formatSavegameTime(std::filesystem::file_time_type time, const std::string& localeName)
{
  // Builds a locale on every call; refresh makes one and passes it to every row instead.
  return formatSavegameTime(time, makeSavegameDateLocale(localeName));
}

std::map<std::filesystem::path, MenuWorld::LevelTitles>::const_iterator findLevelTitles(
  const std::map<std::filesystem::path, MenuWorld::LevelTitles>& levelFilepathsTitles, const std::string& level)
{
  const std::filesystem::path levelPath{level};
  // A linear search, because the map orders paths case-sensitively while level names must match
  // regardless of case. Returns end() when no level matches.
  return std::find_if(levelFilepathsTitles.begin(), levelFilepathsTitles.end(),
    [&levelPath](const auto& entry) { return engine::pathsEqualIgnoringCase(entry.first, levelPath); });
}

bool compareSavegameEntries(SortMode mode, const Entry& a, const Entry& b)
{
  // In the date modes, rows with a time come before rows without, then rows are ordered by time in
  // the mode's direction. Equal times and the slot mode fall through to slot order.
  if(mode == SortMode::OldestFirst || mode == SortMode::NewestFirst)
  {
    const auto& ta = a.getTime();
    const auto& tb = b.getTime();
    if(ta.has_value() != tb.has_value())
      return ta.has_value();
    if(ta.has_value() && *ta != *tb)
      return mode == SortMode::OldestFirst ? *ta < *tb : *ta > *tb;
  }
  const auto sa = a.getSlot();
  const auto sb = b.getSlot();
  if(sa.has_value() && sb.has_value())
    return *sa < *sb;
  // A row without a slot (the quicksave row) sorts before every slot row. Example in NewestFirst:
  // saved rows newest first, then an unsaved quicksave row, then empty slots in ascending order.
  return !sa.has_value() && sb.has_value();
}

// The shown label escapes accent marks and then turns umlauts into markers, while m_text keeps the
// raw text.
SavegameListMenuState::SavegameEntry::SavegameEntry(const std::optional<std::size_t>& slot, const std::string& text,
  std::string title, const std::optional<std::filesystem::file_time_type>& time)
    : m_slot{slot}, m_text{text},
      m_label{util::toUmlautMarkers(ui::escapeAccentMarks(text)), ui::widgets::Label::Alignment::Left},
      m_time{time}, m_title{std::move(title)}
{
}

// A command's text, broken into lines of at most a width; the lines are highlighted together.
class SavegameListMenuState::CleanupWidget::CommandLabel final : public ui::widgets::RectWidget
{
public:
  explicit CommandLabel(std::string text) : m_text{std::move(text)}
  {
    // Measured once unwrapped, so place can tell whether the text fits regardless of the wrap it
    // has now.
    wrapTo(std::nullopt);
    m_oneLineWidth = m_size.x;
  }

  [[nodiscard]] int32_t getOneLineWidth() const noexcept
  {
    return m_oneLineWidth;
  }

  // One line without a width.
  void wrapTo(const std::optional<int32_t>& width)
  {
    m_lines.clear();
    // With a width the text is broken into lines of at most that width; without one it stays a
    // single line.
    for(const auto& line : width.has_value() ? ui::breakLines(m_text, *width) : std::vector<std::string>{m_text})
      m_lines.emplace_back(std::make_shared<ui::widgets::Label>(line, ui::widgets::Label::Alignment::Left));
    fitToContent();
  }

  void update(bool hasFocus) override
  {
    for(const auto& line : m_lines)
      line->update(hasFocus);
  }
  void fitToContent() override
  {
    // Height is one LineHeight per line, and width is that of the widest line.
    m_size = {0, ui::LineHeight * gsl_lite::narrow<int32_t>(m_lines.size())};
    for(const auto& line : m_lines)
      m_size.x = std::max(m_size.x, line->getSize().x);
  }
  void draw(ui::Ui& ui, const ui::FontSource& presenter) const override
  {
    auto position = m_position;
    for(const auto& line : m_lines)
    {
      // Each line gets the label's full width, so the highlights of all its lines join into one
      // block.
      line->setPosition(position);
      line->setSize({m_size.x, ui::LineHeight});
      line->draw(ui, presenter);
      position.y += ui::LineHeight;
    }
  }

private:
  std::string m_text;
  std::vector<std::shared_ptr<ui::widgets::Label>> m_lines;
  int32_t m_oneLineWidth = 0;
};

SavegameListMenuState::CleanupWidget::CleanupWidget(const std::optional<std::string>& referenceDate)
    : m_listBox{std::make_shared<ui::widgets::ListBox>(0)}, m_referenceDate{referenceDate}
{
  m_groupBox = std::make_shared<ui::widgets::GroupBox>(core::gettext("Clean Up Saves"), m_listBox);
  for(const auto& entry : CleanupEntries)
  {
    // Skipped rows keep m_commands parallel to the list rows, so getSelectedCommand maps a row
    // index straight to its command.
    if(entry.needsReferenceDate && !referenceDate.has_value())
      continue;
    // Only ClearSlotsBefore puts the date into its text. It needs a reference date, so the date is
    // present whenever this branch runs.
    const auto text = entry.command == CleanupCommand::ClearSlotsBefore
                        ? core::translateFormat(entry.label, *referenceDate)
                        : core::gettext(entry.label);
    auto label = std::make_shared<CommandLabel>(text);
    m_listBox->addEntry(label);
    m_labels.emplace_back(std::move(label));
    m_commands.emplace_back(entry.command);
  }
  m_listBox->fitToContent();
  m_groupBox->fitToContent();
}

SavegameListMenuState::CleanupCommand SavegameListMenuState::CleanupWidget::getSelectedCommand() const
{
  // at() throws if the list's selection lies outside the rows.
  return m_commands.at(m_listBox->getSelected());
}

glm::ivec2 SavegameListMenuState::CleanupWidget::getPosition() const
{
  return m_groupBox->getPosition();
}

glm::ivec2 SavegameListMenuState::CleanupWidget::getSize() const
{
  return m_groupBox->getSize();
}

void SavegameListMenuState::CleanupWidget::setPosition(const glm::ivec2& position)
{
  m_groupBox->setPosition(position);
}

void SavegameListMenuState::CleanupWidget::setSize(const glm::ivec2& size)
{
  m_groupBox->setSize(size);
}

void SavegameListMenuState::CleanupWidget::update(bool hasFocus)
{
  m_groupBox->update(hasFocus);
}

void SavegameListMenuState::CleanupWidget::fitToContent()
{
  m_groupBox->fitToContent();
}

void SavegameListMenuState::CleanupWidget::place(const glm::ivec2& viewport)
{
  // the frame reaches 2 pixels left of the list and 22 right of it
  const auto widest = ui::widgets::fitWidth(viewport.x, std::numeric_limits<int32_t>::max()) - 24;
  // If any command's unwrapped text is wider than the room, every label wraps to that width;
  // otherwise none wraps. Labels are rebuilt only when that choice changes, not on every call.
  std::optional<int32_t> wrapWidth;
  for(const auto& label : m_labels)
    if(label->getOneLineWidth() > widest)
      wrapWidth = widest;
  if(wrapWidth != m_wrapWidth)
  {
    for(const auto& label : m_labels)
      label->wrapTo(wrapWidth);
    m_wrapWidth = wrapWidth;
  }
  // Placed again on every call so the frame follows the viewport's size.
  ui::widgets::placeListFrame(*m_groupBox, *m_listBox, viewport, 0);
}

void SavegameListMenuState::CleanupWidget::draw(ui::Ui& ui, const ui::FontSource& presenter) const
{
  m_groupBox->draw(ui, presenter);
}

SavegameListMenuState::SavegameListMenuState(std::shared_ptr<MenuRingTransform> ringTransform,
  std::unique_ptr<MenuState> previous, const std::string& heading, MenuWorld& world, bool loading)
    : ListDisplayMenuState{std::move(ringTransform), heading, PageSize}, m_previous{std::move(previous)}, m_loading{
                                                                                                            loading}
{
  // onAborted hands this state back, so it must exist.
  gsl_Expects(m_previous != nullptr);
  refresh(world);

  // the first free slot or else the oldest save, or the newest save; equal times go to the lowest slot
  const auto findSave = [this](bool oldest)
  {
    std::optional<std::size_t> found;
    for(const auto& [slot, info] : m_savedGames)
    {
      // The strict comparison keeps the first slot found on a tie, and the map yields slots in
      // ascending order.
      if(!found.has_value() ||
         (oldest ? info.saveTime < m_savedGames.at(*found).saveTime : info.saveTime > m_savedGames.at(*found).saveTime))
        found = slot;
    }
    return found;
  };
  std::optional<std::size_t> slot;
  // The config picks either the first slot without a save, or the oldest save when every slot is
  // used; otherwise the newest save is picked.
  if(world.getEngineConfig().selectFirstFreeOrOldestSlot)
  {
    for(std::size_t i = 0; i < engine::SavegameSlotCount && !slot.has_value(); ++i)
      if(!m_slotUsed.test(i))
        slot = i;
    if(!slot.has_value())
      slot = findSave(true);
  }
  else
  {
    slot = findSave(false);
  }
  // Row 0 is the quicksave, so slot n sits on row n + 1. When there is no save to choose, row 1
  // (slot 0) is selected.
  setSelectedEntry(slot.value_or(0) + 1);
}

SavegameListMenuState::~SavegameListMenuState() = default;

std::shared_ptr<SavegameListMenuState::SavegameEntry> SavegameListMenuState::makeEntry(
  const std::optional<std::size_t>& slot, const engine::SavegameInfo& info,
  const std::map<std::filesystem::path, MenuWorld::LevelTitles>& titles, const std::string& locale,
  const std::locale& dateLocale) const
{
  const auto date = formatSavegameTime(info.saveTime, dateLocale);
  std::string title;
  // Slot rows get a level title, while the quicksave row always shows a fixed title.
  if(slot.has_value())
  {
    // a level the game flow does not know, or without a title in the language or in English, shows its file name
    title = std::filesystem::path{info.meta.filename}.filename().string();
    if(const auto it = findLevelTitles(titles, info.meta.filename); it != titles.end())
    {
      // The title is looked up by the locale's language part, then by en_GB.
      auto found = it->second.find(languageOf(locale));
      if(found == it->second.end())
        found = it->second.find("en_GB");
      if(found != it->second.end())
        title = found->second;
    }
  }
  else
  {
    title = core::pgettext("SavegameTitle", "Quicksave");
  }
  // Row text is date, dash and title; the pattern is translatable so a language can reorder it.
  const auto text = (boost::format(core::pgettext("SavegameTitle", "%1% - %2%")) % date % title).str();
  // The title is kept separately for the level-clearing question.
  return std::make_shared<SavegameEntry>(slot, text, title, info.saveTime);
}

void SavegameListMenuState::refresh(MenuWorld& world)
{
  // The notice is cleared first, so it goes away once the folder problem does.
  m_folderNotice.clear();
  if(const auto problem = world.getSavegameFolderProblem(); problem.has_value())
  {
    BOOST_LOG_TRIVIAL(info) << "The savegame list tells that saves cannot be kept: " << *problem;
    m_folderNotice = {core::gettext("Saves cannot be kept:"), engine::translateNotice(*problem)};
  }
  auto [slots, quicksave] = world.getSavedGames();
  m_savedGames = std::move(slots);
  m_hasQuicksave = quicksave.has_value();
  // Rows, list entries and used-slot bits are rebuilt from scratch. Rows come in slot order
  // whatever m_sortMode holds, with the quicksave row first.
  m_entries.clear();
  clearEntries();
  m_slotUsed.reset();

  const auto titles = world.getLevelTitles();
  const auto locale = world.getLocale();
  // made once for every row's date
  const auto dateLocale = makeSavegameDateLocale(locale);
  // The quicksave row is always present, saved or not, so slot rows start at index 1.
  if(quicksave.has_value())
    m_entries.emplace_back(makeEntry(std::nullopt, *quicksave, titles, locale, dateLocale));
  else
    m_entries.emplace_back(std::make_shared<SavegameEntry>(
      std::nullopt, core::pgettext("SavegameTitle", "- NO QUICKSAVE"), std::string{}, std::nullopt));

  for(std::size_t slot = 0; slot < engine::SavegameSlotCount; ++slot)
  {
    if(const auto it = m_savedGames.find(slot); it != m_savedGames.end())
    {
      m_entries.emplace_back(makeEntry(slot, it->second, titles, locale, dateLocale));
      m_slotUsed.set(slot);
    }
    else
    {
      // Empty slots are numbered from 1 for display. They carry no title and no time, so the date
      // sorts put them last.
      m_entries.emplace_back(std::make_shared<SavegameEntry>(slot,
        (boost::format(core::pgettext("SavegameTitle", "- EMPTY SLOT %1%")) % (slot + 1)).str(), std::string{},
        std::nullopt));
    }
  }
  for(const auto& entry : m_entries)
    addEntry(entry);
}

void SavegameListMenuState::sort()
{
  // List entries are taken out, m_entries is reordered, and the entries are put back in the new
  // order so both stay aligned.
  clearEntries();
  std::sort(m_entries.begin(), m_entries.end(),
    [mode = m_sortMode](const auto& a, const auto& b) { return compareSavegameEntries(mode, *a, *b); });
  for(const auto& entry : m_entries)
    addEntry(entry);
}

const SavegameListMenuState::SavegameEntry& SavegameListMenuState::selectedEntry() const
{
  return *m_entries.at(getListBox().getSelected());
}

std::unique_ptr<MenuState> SavegameListMenuState::tick(MenuWorld& world, MenuDisplay& display)
{
  // An open question takes all input, then the clean-up window does; the list only sees ticks with
  // neither open.
  if(m_overwriteConfirmation != nullptr)
    return tickOverwriteConfirmation(world, display);
  if(m_cleanupWidget != nullptr)
  {
    tickCleanup(world);
    return nullptr;
  }

  const auto& input = world.getInputHandler();
  if(input.hasDebouncedAction(hid::Action::PrevScreen))
  {
    // PrevScreen cycles slot, newest first, oldest first, then slot again; NextScreen goes the
    // other way.
    switch(m_sortMode)
    {
    case SortMode::BySlot:
      m_sortMode = SortMode::NewestFirst;
      break;
    case SortMode::OldestFirst:
      m_sortMode = SortMode::BySlot;
      break;
    case SortMode::NewestFirst:
      m_sortMode = SortMode::OldestFirst;
      break;
    }
    sort();
  }
  else if(input.hasDebouncedAction(hid::Action::NextScreen))
  {
    switch(m_sortMode)
    {
    case SortMode::BySlot:
      m_sortMode = SortMode::OldestFirst;
      break;
    case SortMode::OldestFirst:
      m_sortMode = SortMode::NewestFirst;
      break;
    case SortMode::NewestFirst:
      m_sortMode = SortMode::BySlot;
      break;
    }
    sort();
  }
  else if(input.hasDebouncedAction(hid::Action::SecondaryInteraction))
  {
    // the clean-up window opens on a slot's row only
    if(const auto slot = selectedEntry().getSlot(); slot.has_value())
    {
      std::optional<std::string> referenceDate;
      // Only a used slot has a date, which is what lets the date-bound commands appear.
      if(const auto it = m_savedGames.find(*slot); it != m_savedGames.end())
        referenceDate = formatSavegameTime(it->second.saveTime, world.getLocale());
      m_cleanupWidget = std::make_shared<CleanupWidget>(referenceDate);
    }
    // The key is used up here, so the list does not tick this frame.
    return nullptr;
  }

  return ListDisplayMenuState::tick(world, display);
}

std::unique_ptr<MenuState> SavegameListMenuState::saveSequence(MenuWorld& world, MenuDisplay& display, std::size_t slot)
{
  // The file is written first. Then the passport closes, the ring deflates and the menu ends as
  // closed.
  world.save(slot);
  return std::make_unique<ClosePassportMenuState>(ringTransform(), display.getCurrentRing().getCurrentObject(),
    std::make_unique<DeflateRingMenuState>(ringTransform(), DeflateRingMenuState::Direction::Close,
      std::make_unique<DoneMenuState>(ringTransform(), MenuResult::Closed)));
}

std::unique_ptr<MenuState> SavegameListMenuState::onSelected(std::size_t index, MenuWorld& world, MenuDisplay& display)
{
  const auto& entry = *m_entries.at(index);
  const auto slot = entry.getSlot();
  if(m_loading)
  {
    // When the gameplay rules switch loads off, the row is refused with a sound and the list stays
    // open.
    if(world.getGameplayRules().noLoads)
    {
      // without a player character (the title menu) the refusal is heard without an emitter
      if(auto* vesk = world.findVesk(); vesk != nullptr)
        vesk->playSoundEffect(engine::QX1SoundEffect::VeskNo);
      else
        world.playSoundEffect(engine::QX1SoundEffect::VeskNo);
      return nullptr;
    }
    // An empty slot or a missing quicksave leads back to the previous state instead of loading.
    if(slot.has_value() ? !m_slotUsed.test(*slot) : !m_hasQuicksave)
      return std::move(m_previous);
    // The load is only requested once the passport has closed and the ring deflated; a quicksave
    // request carries no slot.
    return std::make_unique<ClosePassportMenuState>(ringTransform(), display.getCurrentRing().getCurrentObject(),
      std::make_unique<DeflateRingMenuState>(ringTransform(), DeflateRingMenuState::Direction::Close,
        std::make_unique<RequestLoadMenuState>(ringTransform(), slot)));
  }

  // The quicksave row cannot be saved to from this list.
  if(!slot.has_value())
    return nullptr;
  if(!m_slotUsed.test(*slot))
    return saveSequence(world, display, *slot);
  // A used slot asks first. The start time begins the hold timer used when saving is delayed.
  m_overwriteConfirmation =
    std::make_shared<ui::widgets::MessageBox>(core::translateFormat("Overwrite slot %1%?", *slot + 1));
  m_confirmationStart = world.now();
  return nullptr;
}

std::unique_ptr<MenuState> SavegameListMenuState::onAborted()
{
  return std::move(m_previous);
}

std::unique_ptr<MenuState> SavegameListMenuState::tickOverwriteConfirmation(MenuWorld& world, MenuDisplay& display)
{
  auto& box = *m_overwriteConfirmation;
  const auto& input = world.getInputHandler();
  // Left or right flips the answer.
  if(input.hasDebouncedAction(hid::Action::MenuLeft) || input.hasDebouncedAction(hid::Action::MenuRight))
  {
    box.setConfirmed(!box.isConfirmed());
    box.update(true);
    return nullptr;
  }

  // While the key is not held the start time follows the clock, so a delayed save counts only from
  // when the key goes down and stays down.
  if(!input.hasAction(hid::Action::PrimaryInteraction))
  {
    m_confirmationStart = world.now();
    box.update(true);
    return nullptr;
  }

  const bool pressed = input.hasDebouncedAction(hid::Action::PrimaryInteraction);
  // A fresh press on no closes the question without saving.
  if(pressed && !box.isConfirmed())
  {
    m_overwriteConfirmation.reset();
    return nullptr;
  }
  // Without the delay, a fresh press on yes saves. With it, yes must be held: with
  // delaySaveDurationSeconds at 2, the save happens on the first tick at least 2 seconds after the
  // last tick the key was up.
  bool ready = pressed;
  if(const auto& config = world.getEngineConfig(); config.delaySaveEnabled)
    ready =
      box.isConfirmed() && world.now() - std::chrono::seconds{config.delaySaveDurationSeconds} >= m_confirmationStart;
  if(ready)
  {
    // The slot is read again from the selected row. It must be a slot row, since the quicksave row
    // never opens this question.
    const auto slot = selectedEntry().getSlot();
    gsl_Expects(slot.has_value());
    m_overwriteConfirmation.reset();
    return saveSequence(world, display, *slot);
  }
  box.update(true);
  return nullptr;
}

void SavegameListMenuState::tickCleanup(MenuWorld& world)
{
  const auto& input = world.getInputHandler();
  // With no question open, the keys drive the command list, and Return shuts the whole window.
  if(m_cleanupConfirmation == nullptr)
  {
    auto& list = m_cleanupWidget->getListBox();
    if(input.hasDebouncedAction(hid::Action::Return))
    {
      m_cleanupWidget.reset();
      return;
    }
    if(input.hasDebouncedAction(hid::Action::MenuUp))
      std::ignore = list.prevEntry();
    else if(input.hasDebouncedAction(hid::Action::MenuDown))
      std::ignore = list.nextEntry();
    else if(input.hasDebouncedAction(hid::Action::PrimaryInteraction))
    {
      // askCleanup either opens a question or, for Cancel, closes the window.
      askCleanup();
      return;
    }
    m_cleanupWidget->update(true);
    return;
  }

  auto& box = *m_cleanupConfirmation;
  box.update(true);
  // Return here drops only the question and leaves the command list open.
  if(input.hasDebouncedAction(hid::Action::Return))
  {
    m_cleanupConfirmation.reset();
    return;
  }
  if(input.hasDebouncedAction(hid::Action::MenuLeft) || input.hasDebouncedAction(hid::Action::MenuRight))
  {
    box.setConfirmed(!box.isConfirmed());
    return;
  }
  if(input.hasDebouncedAction(hid::Action::PrimaryInteraction))
  {
    const bool confirmed = box.isConfirmed();
    // The question goes away whatever the answer. On no, the window stays open; on yes, runCleanup
    // closes it.
    m_cleanupConfirmation.reset();
    if(confirmed)
      runCleanup(world, m_cleanupWidget->getSelectedCommand());
  }
}

void SavegameListMenuState::askCleanup()
{
  const auto& entry = selectedEntry();
  // Slots are shown numbered from 1. Every slot-bound command can only be reached from a slot row,
  // as the window opens nowhere else.
  const auto slotNumber = [&entry]()
  {
    const auto slot = entry.getSlot();
    gsl_Expects(slot.has_value());
    return *slot + 1;
  };

  std::string text;
  switch(m_cleanupWidget->getSelectedCommand())
  {
  case CleanupCommand::ClearSelectedSlot:
    text = core::translateFormat("Clear slot %1%?", slotNumber());
    break;
  case CleanupCommand::ClearSlotsBefore:
  {
    const auto& referenceDate = m_cleanupWidget->getReferenceDate();
    gsl_Expects(referenceDate.has_value());
    text = core::translateFormat("Clear Slots Before %1%?", *referenceDate);
    break;
  }
  case CleanupCommand::ClearAllOtherSlots:
    text = core::translateFormat(
      "Clear All Other Slots?\n\nThis will erase all of your data, except for Slot %1%.", slotNumber());
    break;
  case CleanupCommand::ClearAllOtherLevelSlots:
    // This command's row exists only for a used slot, whose row has a level title.
    gsl_Expects(!entry.getTitle().empty());
    text = core::translateFormat(
      "Clear All Other Level Slots?\n\nThis will erase all of your level data for %1%, except for Slot %2%.",
      ui::escapeAccentMarks(entry.getTitle()), slotNumber());
    break;
  case CleanupCommand::ClearHistoricAndCompact:
    text = core::gettext("Clear Historic Slots?\n\nThis will erase all of your saves for each level, except for the "
                         "most recent ones, and move all slots to the start of the list.");
    break;
  case CleanupCommand::Compact:
    text = core::gettext("Compact All Slots?\n\nThis will move all slots to the start of the list.");
    break;
  case CleanupCommand::OrderByDateAndCompact:
    text = core::gettext("Order by Date and Compact All Slots?\n\nThis will order your saves by date and move all "
                         "slots to the start of the list.");
    break;
  case CleanupCommand::OrderByLevelThenDateAndCompact:
    text = core::gettext("Order by Level and Date and Compact All Slots?\n\nThis will order your saves by level, then "
                         "by date, and move all slots to the start of the list.");
    break;
  case CleanupCommand::Cancel:
    // Cancel needs no question: the window just closes.
    m_cleanupWidget.reset();
    return;
  }
  m_cleanupConfirmation = std::make_shared<ui::widgets::MessageBox>(text);
}

void SavegameListMenuState::runCleanup(MenuWorld& world, CleanupCommand command)
{
  // a folder that keeps no saves (one that cannot be written, or another copy's) is left as it is
  if(const auto problem = world.getSavegameFolderProblem(); problem.has_value())
  {
    BOOST_LOG_TRIVIAL(warning) << "The saves are not cleaned up: " << *problem;
    m_cleanupWidget.reset();
    return;
  }
  // The selected slot is read before any files change.
  const auto slot = selectedEntry().getSlot();
  const SavegameSlotPath path = [&world](std::size_t s)
  {
    return world.getSavegamePath(s);
  };
  const auto requireSlot = [&slot]()
  {
    gsl_Expects(slot.has_value());
    return *slot;
  };
  const auto compact = [&]()
  {
    // compactSlots returns the row to select once the list has been rebuilt from the moved files.
    const auto index = compactSlots(path, m_savedGames, slot);
    refresh(world);
    setSelectedEntry(index);
  };

  // Every command that changes files is followed by refresh, so m_savedGames and the rows match
  // the folder again. The compound commands refresh between steps so compacting sees the result of
  // the deletion or reordering.
  switch(command)
  {
  case CleanupCommand::ClearSelectedSlot:
    deleteSlot(path, requireSlot());
    refresh(world);
    break;
  case CleanupCommand::ClearSlotsBefore:
    deleteSlotsBefore(path, m_savedGames, m_savedGames.at(requireSlot()));
    refresh(world);
    break;
  case CleanupCommand::ClearAllOtherSlots:
    deleteOtherSlots(path, m_savedGames, requireSlot());
    refresh(world);
    break;
  case CleanupCommand::ClearAllOtherLevelSlots:
    deleteOtherLevelSlots(path, m_savedGames, requireSlot());
    refresh(world);
    break;
  case CleanupCommand::ClearHistoricAndCompact:
    deleteHistoricSlots(path, m_savedGames);
    refresh(world);
    compact();
    break;
  case CleanupCommand::Compact:
    compact();
    break;
  case CleanupCommand::OrderByDateAndCompact:
    orderByDate(path, m_savedGames);
    refresh(world);
    compact();
    break;
  case CleanupCommand::OrderByLevelThenDateAndCompact:
    orderByLevelThenDate(path, m_savedGames);
    refresh(world);
    compact();
    break;
  case CleanupCommand::Cancel:
    break;
  }
  // The window closes after every command, Cancel included.
  m_cleanupWidget.reset();
}

void SavegameListMenuState::constructUi(ui::Ui& ui, MenuWorld& world, MenuDisplay& display)
{
  ListDisplayMenuState::constructUi(ui, world, display);
  const WorldFont font{world.getQxFont()};
  // a question box 90 pixels above the bottom, or lower where the UI is too low for that
  const auto place = [&ui](ui::widgets::MessageBox& question)
  {
    const auto size = question.getSize();
    // fitVertically gives the top edge, and the box is centred horizontally.
    const auto fit = ui::widgets::fitVertically(ui.getSize().y, size.y, 0, 90);
    question.setPosition({(ui.getSize().x - size.x) / 2, fit.top});
  };
  if(!m_folderNotice.empty())
  {
    // at the top, below the ring's title (and room for the strokes of its letters that reach below the baseline)
    ui::WrappedMessage{m_folderNotice, ui.getSize().x}.draw(ui, font.getQxFont(),
      ui::WrappedMessage::baselineBelow(MenuDisplay::RingTitleBaseline + ui::WrappedMessage::Margin));
  }
  // Overlays are drawn after the list so they lie on top of it, and the clean-up question is drawn
  // over its window.
  if(m_overwriteConfirmation != nullptr)
  {
    place(*m_overwriteConfirmation);
    m_overwriteConfirmation->draw(ui, font);
  }
  if(m_cleanupWidget != nullptr)
  {
    // Placed every frame so its wrapping and frame follow the UI size.
    m_cleanupWidget->place(ui.getSize());
    m_cleanupWidget->draw(ui, font);
    if(m_cleanupConfirmation != nullptr)
    {
      place(*m_cleanupConfirmation);
      m_cleanupConfirmation->update(true);
      m_cleanupConfirmation->draw(ui, font);
    }
  }
}
} // namespace menu
