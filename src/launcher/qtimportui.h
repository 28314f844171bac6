// The launcher window's dialogs for the data import: Qt message boxes and file dialogs; the launcher's message boxes.
#pragma once

#include "launcher/importui.h"

#include <QMessageBox>
#include <QString>

class QWidget;

namespace launcher
{
// The translated text: the source looked up in its context (unless
// untranslated), then the arguments filled in.
[[nodiscard]] QString toQString(const UiText& text);

// The path as the player reads it (displayPath): every path the launcher shows goes through here.
[[nodiscard]] QString pathText(const std::filesystem::path& path);
// The quoted path as the player reads it (displayQuotedPath).
[[nodiscard]] QString quotedPathText(const std::filesystem::path& path);

// A file name that Qt gives (a file dialog's choice) as the path of the bytes Qt opens for it, as QFile encodes file
// names. A name with bytes that are no text in the system's encoding comes from Qt with U+FFFD in their place, which
// names no file.
[[nodiscard]] std::filesystem::path toPath(const QString& fileName);

// A name under which Qt opens the file or folder at path. Qt names files by text: a path whose bytes are no text in
// the system's encoding (a folder named by an older system) has no Qt name of its own. Then the folder that holds it
// (the path itself when it is a folder) is held open until the process ends and named through the process's own
// link to it, "/proc/self/fd/<n>"; where even the last name is no text, or the folder cannot be opened, the name as
// QFile decodes it, which opens nothing. Main thread only.
[[nodiscard]] QString toQtFileName(const std::filesystem::path& path);

// Sets the box's text and informative text (none when empty) shown as they are written: plain text, never read as
// markup or links, every line break kept. A text that holds a name, a system's words or an engine message may look
// like markup ("h<i>x"); Qt would guess it is.
void setPlainTexts(QMessageBox& box, const QString& text, const QString& informativeText = {});

// A modal box with the icon, the title, the text shown as written (setPlainTexts) and the one button OK: what
// QMessageBox::information, warning and critical show. parent may be null.
void showPlainMessage(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text);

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
