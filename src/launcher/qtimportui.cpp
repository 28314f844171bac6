/*
 * Turns the import's interface-neutral texts, paths and questions into Qt dialogs parented to the
 * launcher window. Every text reaches a box through setPlainTexts, so names and system messages
 * are shown as written rather than read as markup. Paths cross into Qt in two ways. toPath encodes
 * a dialog's choice back to bytes. toQtFileName finds a Qt name even for a path whose bytes are
 * not text, holding folders open in one map that every call shares.
 */
#include "launcher/qtimportui.h"

#include "core/logging.h"
#include "core/quoted.h"
#include "core/regularfile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <vector>

namespace launcher
{
namespace
{
QMessageBox::ButtonRole toQt(ButtonRole role)
{
  switch(role)
  {
  case ButtonRole::Accept:
    return QMessageBox::AcceptRole;
  case ButtonRole::Reject:
    return QMessageBox::RejectRole;
  case ButtonRole::Yes:
    return QMessageBox::YesRole;
  case ButtonRole::No:
    return QMessageBox::NoRole;
  }
  // Reached only for a value outside the four named roles.
  return QMessageBox::InvalidRole;
}
} // namespace

QString toQString(const UiText& text)
{
  // The source is translated first and the arguments filled in afterwards, so argument text such
  // as a path or an error is never looked up as a translation.
  const auto source = text.translated ? QCoreApplication::translate(text.context, text.source.c_str())
                                      : QString::fromStdString(text.source);
  return QString::fromStdString(fillPlaceholders(source.toStdString(), text.args));
}

QString pathText(const std::filesystem::path& path)
{
  return QString::fromStdString(displayPath(path));
}

QString quotedPathText(const std::filesystem::path& path)
{
  return QString::fromStdString(displayQuotedPath(path));
}

std::filesystem::path toPath(const QString& fileName)
{
  return std::filesystem::path{QFile::encodeName(fileName).toStdString()};
}

QString toQtFileName(const std::filesystem::path& path)
{
  const auto bytes = QByteArray::fromStdString(path.native());
  const auto name = QFile::decodeName(bytes);
  // A path whose bytes survive decoding and re-encoding unchanged can be opened by Qt under its
  // own name; only the others need the descriptor link below.
  if(QFile::encodeName(name) == bytes)
    return name;

  std::error_code ec;
  // An error while checking counts as not a folder, so the path is then treated as a file inside
  // its parent.
  const bool isFolder = std::filesystem::is_directory(path, ec);
  const auto folder = isFolder ? path : path.parent_path();
  const auto lastName = isFolder ? QString{} : QFile::decodeName(QByteArray::fromStdString(path.filename().native()));
  // The held folder stands in only for the parent; a last name that is not text cannot be appended
  // to the link, so the plain decoded name is returned.
  if(!isFolder && QFile::encodeName(lastName).toStdString() != path.filename().native())
    return name;

  // one descriptor per folder, for the rest of the process: Qt may open files in it at any time
  static std::map<std::filesystem::path, core::FileDescriptor> heldFolders;
  auto held = heldFolders.find(folder);
  if(held == heldFolders.end())
  {
    // O_PATH opens the folder only as a handle for the link, without read access; the descriptor
    // goes into the map below and is never closed.
    core::FileDescriptor descriptor{::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)};
    if(descriptor.get() < 0)
    {
      BOOST_LOG_TRIVIAL(warning) << "The folder " << core::quoted(folder)
                                 << " has a name that is no text and cannot be opened: " << std::strerror(errno);
      return name;
    }
    held = heldFolders.emplace(folder, std::move(descriptor)).first;
  }
  const auto link = QStringLiteral("/proc/self/fd/%1").arg(held->second.get());
  // For descriptor 7 and the file "config.yaml" this gives "/proc/self/fd/7/config.yaml"; for a
  // folder, just "/proc/self/fd/7".
  return isFolder ? link : link + QLatin1Char('/') + lastName;
}

void setPlainTexts(QMessageBox& box, const QString& text, const QString& informativeText)
{
  box.setTextFormat(Qt::PlainText);
  box.setText(text);
  box.setInformativeText(informativeText);
  // the box has no setting of its own for the informative text's format: its label is made by the call above
  for(auto* label : box.findChildren<QLabel*>())
  {
    // Only the labels that show one of the two texts are changed; the icon's label and empty
    // labels are left as they are.
    if(label->text().isEmpty() || (label->text() != text && label->text() != informativeText))
      continue;
    label->setTextFormat(Qt::PlainText);
    label->setOpenExternalLinks(false);
  }
}

void showPlainMessage(QWidget* parent, const QMessageBox::Icon icon, const QString& title, const QString& text)
{
  // The text starts empty and is set by setPlainTexts, so Qt never guesses its format.
  QMessageBox box{icon, title, QString{}, QMessageBox::Ok, parent};
  setPlainTexts(box, text);
  box.exec();
}

std::optional<std::filesystem::path> QtImportUi::chooseFile(const UiText& title, const UiText& filter)
{
  const auto chosen = QFileDialog::getOpenFileName(&m_parent, toQString(title), QString{}, toQString(filter));
  // An empty name means the dialog was cancelled.
  if(chosen.isEmpty())
    return std::nullopt;
  return toPath(chosen);
}

std::optional<std::size_t> QtImportUi::ask(const Question& question)
{
  QMessageBox box{&m_parent};
  box.setWindowTitle(toQString(question.windowTitle));
  setPlainTexts(box, toQString(question.text), toQString(question.informativeText));
  box.setIcon(QMessageBox::Question);
  std::vector<QAbstractButton*> buttons;
  for(const auto& button : question.buttons)
    buttons.emplace_back(box.addButton(toQString(button.label), toQt(button.role)));
  box.exec();

  // The index follows the order of question.buttons; a box closed without one of these buttons
  // gives none.
  for(std::size_t i = 0; i < buttons.size(); ++i)
    if(box.clickedButton() == buttons[i])
      return i;
  return std::nullopt;
}

void QtImportUi::show(MessageKind kind, const UiText& title, const UiText& text)
{
  const auto qtTitle = toQString(title);
  const auto qtText = toQString(text);
  switch(kind)
  {
  case MessageKind::Information:
    showPlainMessage(&m_parent, QMessageBox::Information, qtTitle, qtText);
    return;
  case MessageKind::Warning:
    showPlainMessage(&m_parent, QMessageBox::Warning, qtTitle, qtText);
    return;
  case MessageKind::Critical:
    showPlainMessage(&m_parent, QMessageBox::Critical, qtTitle, qtText);
    return;
  }
}
} // namespace launcher
