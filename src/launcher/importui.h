// What the data import asks of the window: file choices, questions and message boxes.
//
// The import and migration logic talks to the player only through ImportUi,
// so it runs the same under the launcher window (QtImportUi) and under a
// scripted stand-in in tests.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace launcher
{
// A text shown to the player: its English source text, looked up in the
// translation context unless `translated` is false, with %1, %2, ... then
// replaced by args in order.
struct UiText
{
  std::string source;
  std::vector<std::string> args{};
  bool translated = true;
  const char* context = "launcher::MainWindow";

  // The English text with its arguments filled in.
  [[nodiscard]] std::string english() const;
};

enum class MessageKind
{
  Information,
  Warning,
  Critical,
};

enum class ButtonRole
{
  Accept,
  Reject,
  Yes,
  No,
};

struct QuestionButton
{
  UiText label;
  ButtonRole role;
};

// A question box with a question icon.
struct Question
{
  UiText windowTitle;
  UiText text;
  UiText informativeText;
  std::vector<QuestionButton> buttons;
};

// text with %1 .. %9 replaced by args in one pass; placeholders without an
// argument stay as they are.
[[nodiscard]] std::string fillPlaceholders(const std::string& text, const std::vector<std::string>& args);

// A path as the player reads it, as UTF-8 text for a UiText argument: its bytes as they are where they are UTF-8
// that prints, every other byte and every character that does not print escaped as the engine's notices escape them
// ("\xE9", see core::printable). Never throws, whatever bytes the path holds.
[[nodiscard]] std::string displayPath(const std::filesystem::path& path);

// The path between double quotes as core::quoted writes it, escaped as displayPath escapes.
[[nodiscard]] std::string displayQuotedPath(const std::filesystem::path& path);

class ImportUi
{
public:
  virtual ~ImportUi() = default;

  // An open-file dialog without start folder; none when cancelled.
  [[nodiscard]] virtual std::optional<std::filesystem::path> chooseFile(const UiText& title, const UiText& filter) = 0;
  // The index of the clicked button of question.buttons; none when the box
  // was closed without one.
  [[nodiscard]] virtual std::optional<std::size_t> ask(const Question& question) = 0;
  // A message box with the single button Ok.
  virtual void show(MessageKind kind, const UiText& title, const UiText& text) = 0;
};
} // namespace launcher
