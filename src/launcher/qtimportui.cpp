#include "launcher/qtimportui.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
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
  return QMessageBox::InvalidRole;
}
} // namespace

QString toQString(const UiText& text)
{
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
  return QFile::decodeName(QByteArray::fromStdString(path.native()));
}

std::optional<std::filesystem::path> QtImportUi::chooseFile(const UiText& title, const UiText& filter)
{
  const auto chosen = QFileDialog::getOpenFileName(&m_parent, toQString(title), QString{}, toQString(filter));
  if(chosen.isEmpty())
    return std::nullopt;
  return toPath(chosen);
}

std::optional<std::size_t> QtImportUi::ask(const Question& question)
{
  QMessageBox box{&m_parent};
  box.setWindowTitle(toQString(question.windowTitle));
  box.setText(toQString(question.text));
  box.setInformativeText(toQString(question.informativeText));
  box.setIcon(QMessageBox::Question);
  std::vector<QAbstractButton*> buttons;
  for(const auto& button : question.buttons)
    buttons.emplace_back(box.addButton(toQString(button.label), toQt(button.role)));
  box.exec();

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
    QMessageBox::information(&m_parent, qtTitle, qtText, QMessageBox::Ok);
    return;
  case MessageKind::Warning:
    QMessageBox::warning(&m_parent, qtTitle, qtText, QMessageBox::Ok);
    return;
  case MessageKind::Critical:
    QMessageBox::critical(&m_parent, qtTitle, qtText, QMessageBox::Ok);
    return;
  }
}
} // namespace launcher
