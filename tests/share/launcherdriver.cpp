// Drives the real program's launcher from inside its process: preloaded (LD_PRELOAD) into the executable, it answers
// each message box with the button named in QE_TEST_ANSWER (or the box's only button), and once the launcher window
// shows, writes the game-flow list and closes the window (unless QE_TEST_KEEP_OPEN is set, for a look at it).
// Everything it sees goes, one line each, to the file named in QE_TEST_REPORT:
//   dialog: <text of a message box>
//   gameflow: <title> (<id>)
#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QApplication>
#include <QFile>
#include <QListView>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

namespace
{
void report(const QString& line)
{
  QFile file{qEnvironmentVariable("QE_TEST_REPORT")};
  if(file.open(QIODevice::Append | QIODevice::Text))
    file.write((line + QLatin1Char('\n')).toUtf8());
}

void answer(QMessageBox& box)
{
  report(QStringLiteral("dialog: ") + box.text());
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

// Reports the launcher window's game flows and closes it; false while it is not showing yet.
bool reportLauncherWindow()
{
  for(auto* widget : QApplication::topLevelWidgets())
  {
    const auto* list = widget->findChild<QListView*>(QStringLiteral("gameflows"));
    if(!widget->isVisible() || list == nullptr || list->model() == nullptr)
      continue;
    const auto* model = list->model();
    for(int row = 0; row < model->rowCount(); ++row)
    {
      const auto index = model->index(row, 0);
      report(QStringLiteral("gameflow: %1 (%2)").arg(index.data().toString(), index.data(Qt::UserRole + 1).toString()));
    }
    if(!qEnvironmentVariableIsSet("QE_TEST_KEEP_OPEN"))
      widget->close();
    return true;
  }
  return false;
}

void poll()
{
  if(auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); box != nullptr && box->isVisible())
    answer(*box);
  else if(reportLauncherWindow())
    return;
  QTimer::singleShot(50, &poll);
}

void startDriving()
{
  QTimer::singleShot(50, &poll);
}

// Runs each time the program constructs its Qt application.
const bool registered = []
{
  qAddPreRoutine(&startDriving);
  return true;
}();
} // namespace
