// A scripted stand-in for the import's dialogs: canned answers, and a record of what the player was shown.
#pragma once

#include "launcher/importui.h"

#include <deque>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace launchertest
{
struct ShownMessage
{
  launcher::MessageKind kind;
  std::string title;
  std::string text;

  bool operator==(const ShownMessage&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const ShownMessage& message)
{
  return out << static_cast<int>(message.kind) << " \"" << message.title << "\": \"" << message.text << "\"";
}

inline ShownMessage information(std::string title, std::string text)
{
  return {launcher::MessageKind::Information, std::move(title), std::move(text)};
}

inline ShownMessage critical(std::string title, std::string text)
{
  return {launcher::MessageKind::Critical, std::move(title), std::move(text)};
}

struct AskedQuestion
{
  std::string windowTitle;
  std::string text;
  std::string informativeText;
  std::vector<std::string> buttons;
};

class ScriptedUi final : public launcher::ImportUi
{
public:
  // Answers for the file dialogs, in order; none: cancelled. A dialog
  // without a prepared answer is cancelled.
  std::deque<std::optional<std::filesystem::path>> files;
  // Button indices for the questions, in order; none: the box was closed.
  std::deque<std::optional<std::size_t>> answers;

  std::vector<std::string> fileDialogs;
  std::vector<AskedQuestion> questions;
  std::vector<ShownMessage> messages;

  std::optional<std::filesystem::path> chooseFile(
    const launcher::UiText& title, const launcher::UiText& filter) override
  {
    fileDialogs.emplace_back(title.english() + " | " + filter.english());
    if(files.empty())
      return std::nullopt;
    auto answer = files.front();
    files.pop_front();
    return answer;
  }

  std::optional<std::size_t> ask(const launcher::Question& question) override
  {
    AskedQuestion asked{
      question.windowTitle.english(), question.text.english(), question.informativeText.english(), {}};
    for(const auto& button : question.buttons)
      asked.buttons.emplace_back(button.label.english());
    questions.emplace_back(std::move(asked));
    if(answers.empty())
      return std::nullopt;
    auto answer = answers.front();
    answers.pop_front();
    return answer;
  }

  void show(launcher::MessageKind kind, const launcher::UiText& title, const launcher::UiText& text) override
  {
    messages.push_back({kind, title.english(), text.english()});
  }
};
} // namespace launchertest
