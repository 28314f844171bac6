// Drives the real program's launcher from inside its process: preloaded (LD_PRELOAD) into the executable, it answers
// each message box with the button named in QE_TEST_ANSWER (or the box's only button), and once the launcher window
// shows, writes the game-flow list and closes the window (unless QE_TEST_KEEP_OPEN is set, for a look at it).
// The first time the launcher shows in the process, it can first play the player's part:
//   QE_TEST_IMPORT=<file>  presses "Import Data" for the selected game flow and picks the file in the file dialog;
//   QE_TEST_GAMEFLOW=<id>  then selects that game flow;
//   QE_TEST_LAUNCH=1       then presses "Launch".
// Everything it sees goes, one line each, to the file named in QE_TEST_REPORT:
//   dialog: <text of a message box>
//   dialog details: <a line of its informative text>   (one each)
//   file dialog: <window title>
//   gameflow: <title> (<id>)
//   launch: <game-flow id>
#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

namespace
{
// How often the program has constructed its Qt application: the launcher's shows.
int shows = 0;
bool imported = false;
// While the import's click runs: its dialogs are answered, the launcher window is left alone.
bool importing = false;

void poll();
void report(const QString& line)
{
  QFile file{qEnvironmentVariable("QE_TEST_REPORT")};
  if(file.open(QIODevice::Append | QIODevice::Text))
    file.write((line + QLatin1Char('\n')).toUtf8());
}

void answer(QMessageBox& box)
{
  report(QStringLiteral("dialog: ") + box.text());
  for(const auto& line : box.informativeText().split(QLatin1Char('\n'), Qt::SkipEmptyParts))
    report(QStringLiteral("dialog details: ") + line);
  const auto buttons = box.buttons();
  const QString wanted = qEnvironmentVariable("QE_TEST_ANSWER");
  for(auto* button : buttons)
  {
    if(button->text() == wanted || buttons.size() == 1)
    {
      button->click();
      return;
    }
  }
  report(QStringLiteral("no button ") + wanted);
  box.reject();
}

void pickFile(QFileDialog& dialog)
{
  report(QStringLiteral("file dialog: ") + dialog.windowTitle());
  // Typed into the file name field, as a player would: the dialog's view of the folders loads in the background.
  auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  if(name == nullptr)
  {
    report(QStringLiteral("no file name field"));
    dialog.reject();
    return;
  }
  name->setText(qEnvironmentVariable("QE_TEST_IMPORT"));
  static_cast<QDialog&>(dialog).accept(); // QFileDialog::accept, which checks the typed file
}

QPushButton* findButton(QWidget& window, const QString& text)
{
  for(auto* button : window.findChildren<QPushButton*>())
    if(button->text() == text && button->isVisible())
      return button;
  report(QStringLiteral("no button ") + text);
  return nullptr;
}

// Plays the player's part in the launcher window, reports its game flows and closes it; false while it is not
// showing yet.
bool driveLauncherWindow()
{
  for(auto* widget : QApplication::topLevelWidgets())
  {
    const auto* list = widget->findChild<QListView*>(QStringLiteral("gameflows"));
    if(!widget->isVisible() || list == nullptr || list->model() == nullptr)
      continue;
    if(shows == 1 && !imported && qEnvironmentVariableIsSet("QE_TEST_IMPORT"))
    {
      // The import runs its dialogs in event loops of their own, inside the click: the polls go on in them.
      imported = true;
      QTimer::singleShot(50, &poll);
      if(auto* button = findButton(*widget, QStringLiteral("Import Data")); button != nullptr)
      {
        importing = true;
        button->click();
        importing = false;
        report(QStringLiteral("imported"));
      }
      return true;
    }
    if(importing)
    {
      QTimer::singleShot(50, &poll);
      return true;
    }
    const auto* model = list->model();
    for(int row = 0; row < model->rowCount(); ++row)
    {
      const auto index = model->index(row, 0);
      report(QStringLiteral("gameflow: %1 (%2)").arg(index.data().toString(), index.data(Qt::UserRole + 1).toString()));
    }
    if(shows == 1 && qEnvironmentVariableIsSet("QE_TEST_LAUNCH"))
    {
      if(const auto wanted = qEnvironmentVariable("QE_TEST_GAMEFLOW"); !wanted.isEmpty())
      {
        auto* view = widget->findChild<QListView*>(QStringLiteral("gameflows"));
        for(int row = 0; row < model->rowCount(); ++row)
          if(model->index(row, 0).data(Qt::UserRole + 1).toString() == wanted)
            view->setCurrentIndex(model->index(row, 0));
      }
      report(QStringLiteral("launch: ") + list->currentIndex().data(Qt::UserRole + 1).toString());
      if(auto* button = widget->findChild<QPushButton*>(QStringLiteral("btnLaunch")); button != nullptr)
        button->click();
      return true;
    }
    if(!qEnvironmentVariableIsSet("QE_TEST_KEEP_OPEN"))
      widget->close();
    return true;
  }
  return false;
}

void poll()
{
  auto* modal = QApplication::activeModalWidget();
  if(auto* box = qobject_cast<QMessageBox*>(modal); box != nullptr && box->isVisible())
    answer(*box);
  else if(auto* dialog = qobject_cast<QFileDialog*>(modal); dialog != nullptr && dialog->isVisible())
    pickFile(*dialog);
  else if(driveLauncherWindow())
    return;
  QTimer::singleShot(50, &poll);
}

void startDriving()
{
  ++shows;
  QTimer::singleShot(50, &poll);
}

// Runs each time the program constructs its Qt application.
const bool registered = []
{
  qAddPreRoutine(&startDriving);
  return true;
}();
} // namespace
