// The launcher window's dialogs for the data import: Qt message boxes and file dialogs.
#pragma once

#include "launcher/importui.h"

#include <QString>

class QWidget;

namespace launcher
{
// The translated text: the source looked up in its context (unless
// untranslated), then the arguments filled in.
[[nodiscard]] QString toQString(const UiText& text);

// Paths and Qt strings without going through the local 8-bit code page.
[[nodiscard]] std::filesystem::path toPath(const QString& text);
[[nodiscard]] QString toQString(const std::filesystem::path& path);

// Shows every box and dialog with the window as parent, modally. Main thread
// only; requires a Qt application.
class QtImportUi final : public ImportUi
{
public:
  explicit QtImportUi(QWidget& parent) : m_parent{parent}
  {
  }

  [[nodiscard]] std::optional<std::filesystem::path> chooseFile(const UiText& title, const UiText& filter) override;
  [[nodiscard]] std::optional<std::size_t> ask(const Question& question) override;
  void show(MessageKind kind, const UiText& title, const UiText& text) override;

private:
  QWidget& m_parent;
};
} // namespace launcher
