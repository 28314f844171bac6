// The passport's savegame list: the quick save and the 99 numbered slots, ten to a page, for loading or for saving.
// It asks before a save overwrites a slot, sorts the rows by date, and opens a clean-up window whose commands delete,
// re-order and compact the slot files.
#pragma once

#include "listdisplaymenustate.h"
#include "menuworld.h"
#include "ui/widgets/label.h"

#include <bitset>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <locale>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui::widgets
{
class GroupBox;
class ListBox;
class MessageBox;
} // namespace ui::widgets

namespace menu
{
// The locale of the savegame dates: localeName under the first of core::systemLocaleNames(localeName) the system has,
// as the game's texts are; a locale the system has under none of them falls back to the classic locale, with a
// warning unless it is English (the classic locale's dates are).
[[nodiscard]] std::locale makeSavegameDateLocale(const std::string& localeName);
// The save's file time in the locale's conventions, through the translated pattern "%d %B %Y %X" (context
// "SavegameTime").
[[nodiscard]] std::string formatSavegameTime(std::filesystem::file_time_type time, const std::locale& locale);
// The same in makeSavegameDateLocale(localeName).
[[nodiscard]] std::string formatSavegameTime(std::filesystem::file_time_type time, const std::string& localeName);

// The entry of the level titles whose file is the level file ignoring case; the map's end when none is.
[[nodiscard]] std::map<std::filesystem::path, MenuWorld::LevelTitles>::const_iterator findLevelTitles(
  const std::map<std::filesystem::path, MenuWorld::LevelTitles>& levelFilepathsTitles, const std::string& level);

class SavegameListMenuState final : public ListDisplayMenuState
{
public:
  enum class SortMode : std::uint8_t
  {
    BySlot = 0,
    OldestFirst = 1,
    NewestFirst = 2,
  };

  enum class CleanupCommand : std::uint8_t
  {
    ClearSelectedSlot,
    ClearSlotsBefore,
    ClearAllOtherSlots,
    ClearAllOtherLevelSlots,
    ClearHistoricAndCompact,
    Compact,
    OrderByDateAndCompact,
    OrderByLevelThenDateAndCompact,
    Cancel,
  };

  // One row: the quick save (no slot) or a slot, with its save's level title and file time when it holds one.
  class SavegameEntry final : public ui::widgets::Widget
  {
  public:
    SavegameEntry(const std::optional<std::size_t>& slot, const std::string& text, std::string title,
      const std::optional<std::filesystem::file_time_type>& time);

    [[nodiscard]] std::optional<std::size_t> getSlot() const
    {
      return m_slot;
    }
    [[nodiscard]] const std::optional<std::filesystem::file_time_type>& getTime() const noexcept
    {
      return m_time;
    }
    [[nodiscard]] const std::string& getTitle() const noexcept
    {
      return m_title;
    }
    // The row's text as written; its label shows what the font draws as accent marks escaped (a level title may be a
    // file's name), and umlauts in the font's markup.
    [[nodiscard]] const std::string& getText() const noexcept
    {
      return m_text;
    }

    [[nodiscard]] glm::ivec2 getPosition() const override
    {
      return m_label.getPosition();
    }
    [[nodiscard]] glm::ivec2 getSize() const override
    {
      return m_label.getSize();
    }
    void setPosition(const glm::ivec2& position) override
    {
      m_label.setPosition(position);
    }
    void setSize(const glm::ivec2& size) override
    {
      m_label.setSize(size);
    }
    void update(bool hasFocus) override
    {
      m_label.update(hasFocus);
    }
    void fitToContent() override
    {
      m_label.fitToContent();
    }
    void draw(ui::Ui& ui, const ui::FontSource& presenter) const override
    {
      m_label.draw(ui, presenter);
    }

  private:
    std::optional<std::size_t> m_slot;
    std::string m_text;
    ui::widgets::Label m_label;
    std::optional<std::filesystem::file_time_type> m_time;
    std::string m_title;
  };

  // The window of clean-up commands; the four commands about the selected slot only with its save's date. A command
  // whose text would make the window wider than the UI stands on several lines.
  class CleanupWidget final : public ui::widgets::Widget
  {
  public:
    explicit CleanupWidget(const std::optional<std::string>& referenceDate);

    [[nodiscard]] const std::vector<CleanupCommand>& getCommands() const noexcept
    {
      return m_commands;
    }
    [[nodiscard]] ui::widgets::ListBox& getListBox() const noexcept
    {
      return *m_listBox;
    }
    [[nodiscard]] CleanupCommand getSelectedCommand() const;
    [[nodiscard]] const std::optional<std::string>& getReferenceDate() const noexcept
    {
      return m_referenceDate;
    }

    [[nodiscard]] glm::ivec2 getPosition() const override;
    [[nodiscard]] glm::ivec2 getSize() const override;
    void setPosition(const glm::ivec2& position) override;
    void setSize(const glm::ivec2& size) override;
    void update(bool hasFocus) override;
    void fitToContent() override;
    void draw(ui::Ui& ui, const ui::FontSource& presenter) const override;
    // Fits the window and centres it above the bottom of a UI of the viewport's size; where the UI is too low for
    // every command, the commands scroll to keep the selected one on screen.
    void place(const glm::ivec2& viewport);

  private:
    class CommandLabel;

    std::shared_ptr<ui::widgets::GroupBox> m_groupBox;
    std::shared_ptr<ui::widgets::ListBox> m_listBox;
    std::vector<std::shared_ptr<CommandLabel>> m_labels;
    // The width the command texts are broken to; none while they stand on one line each.
    std::optional<int32_t> m_wrapWidth;
    std::vector<CleanupCommand> m_commands;
    std::optional<std::string> m_referenceDate;
  };

  // previous: the passport, handed back when the list is left; heading: the translated list title.
  SavegameListMenuState(std::shared_ptr<MenuRingTransform> ringTransform, std::unique_ptr<MenuState> previous,
    const std::string& heading, MenuWorld& world, bool loading);
  ~SavegameListMenuState() override;

  std::unique_ptr<MenuState> tick(MenuWorld& world, MenuDisplay& display) override;
  void constructUi(ui::Ui& ui, MenuWorld& world, MenuDisplay& display) override;

  // Reads the savegames again and rebuilds the rows in slot order, the quick save first; and asks again whether
  // saves can be kept (MenuWorld::getSavegameFolderProblem).
  void refresh(MenuWorld& world);
  // Over the list while no savegame can be kept: "Saves cannot be kept:" and why; empty otherwise.
  [[nodiscard]] const std::vector<std::string>& getFolderNotice() const noexcept
  {
    return m_folderNotice;
  }

  [[nodiscard]] const std::vector<std::shared_ptr<SavegameEntry>>& getEntries() const noexcept
  {
    return m_entries;
  }
  [[nodiscard]] SortMode getSortMode() const noexcept
  {
    return m_sortMode;
  }
  [[nodiscard]] const std::shared_ptr<ui::widgets::MessageBox>& getOverwriteConfirmation() const noexcept
  {
    return m_overwriteConfirmation;
  }
  [[nodiscard]] const std::shared_ptr<CleanupWidget>& getCleanupWidget() const noexcept
  {
    return m_cleanupWidget;
  }
  [[nodiscard]] const std::shared_ptr<ui::widgets::MessageBox>& getCleanupConfirmation() const noexcept
  {
    return m_cleanupConfirmation;
  }

private:
  [[nodiscard]] std::unique_ptr<MenuState> onSelected(
    std::size_t index, MenuWorld& world, MenuDisplay& display) override;
  [[nodiscard]] std::unique_ptr<MenuState> onAborted() override;

  [[nodiscard]] std::shared_ptr<SavegameEntry> makeEntry(const std::optional<std::size_t>& slot,
    const engine::SavegameInfo& info, const std::map<std::filesystem::path, MenuWorld::LevelTitles>& titles,
    const std::string& locale, const std::locale& dateLocale) const;
  void sort();
  [[nodiscard]] std::unique_ptr<MenuState> saveSequence(MenuWorld& world, MenuDisplay& display, std::size_t slot);
  [[nodiscard]] std::unique_ptr<MenuState> tickOverwriteConfirmation(MenuWorld& world, MenuDisplay& display);
  void tickCleanup(MenuWorld& world);
  void askCleanup();
  void runCleanup(MenuWorld& world, CleanupCommand command);
  [[nodiscard]] const SavegameEntry& selectedEntry() const;

  std::unique_ptr<MenuState> m_previous;
  bool m_hasQuicksave = false;
  std::vector<std::string> m_folderNotice;
  std::bitset<engine::SavegameSlotCount> m_slotUsed;
  std::vector<std::shared_ptr<SavegameEntry>> m_entries;
  bool m_loading;
  std::shared_ptr<ui::widgets::MessageBox> m_overwriteConfirmation;
  std::shared_ptr<ui::widgets::MessageBox> m_cleanupConfirmation;
  SortMode m_sortMode = SortMode::BySlot;
  std::chrono::steady_clock::time_point m_confirmationStart;
  std::shared_ptr<CleanupWidget> m_cleanupWidget;
  std::map<std::size_t, engine::SavegameInfo> m_savedGames;
};

// Whether row a comes before row b in the sort mode: by date, rows with a time first (oldest or newest first), and
// otherwise the quick save first, then by slot.
[[nodiscard]] bool compareSavegameEntries(SavegameListMenuState::SortMode mode,
  const SavegameListMenuState::SavegameEntry& a, const SavegameListMenuState::SavegameEntry& b);
} // namespace menu
