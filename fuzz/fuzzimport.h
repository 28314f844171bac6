// What the fuzz targets of the launcher's data import share: a user-data folder in the scratch folder, which the
// launcher finds as the player's own, a stand-in for the dialogs that picks the input, and the check that an import
// wrote only into the game flows' data folders.
#pragma once

#include "launcher/importui.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <utility>

namespace fuzz
{
// Points LOCALAPPDATA into the scratch folder and makes the user-data folder there (with its "data"). Ends the
// process when the launcher would find another one (the current folder holds a folder "data").
void prepareUserData();

// The user-data folder of prepareUserData.
[[nodiscard]] std::filesystem::path userDataFolder();

// Empties the user-data folder's "data" and makes the data folder of every game flow in it.
void clearUserData(std::span<const char* const> gameflowIds);

// Ends the process, naming the file, when the scratch folder holds a file outside the data folders of the game flows
// and the input folder.
void requireOnlyGameData(std::span<const char* const> gameflowIds, const std::filesystem::path& input);

// The player's side of the import's dialogs: every file dialog picks the input, every question is closed without an
// answer, and messages are only counted.
class PickingUi final : public launcher::ImportUi
{
public:
  explicit PickingUi(std::filesystem::path input) : m_input{std::move(input)}
  {
  }

  [[nodiscard]] std::optional<std::filesystem::path> chooseFile(
    const launcher::UiText& /*title*/, const launcher::UiText& /*filter*/) override
  {
    return m_input;
  }
  [[nodiscard]] std::optional<std::size_t> ask(const launcher::Question& /*question*/) override
  {
    return std::nullopt;
  }
  void show(launcher::MessageKind /*kind*/, const launcher::UiText& /*title*/, const launcher::UiText& text) override
  {
    // the texts are what the player reads: made as the window makes them
    (void)text.english();
    ++m_messages;
  }

  [[nodiscard]] std::size_t messages() const noexcept
  {
    return m_messages;
  }

private:
  std::filesystem::path m_input;
  std::size_t m_messages = 0;
};
} // namespace fuzz
