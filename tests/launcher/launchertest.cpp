/*
 * Test support for the launcher. LauncherEnvironment builds a temporary tree and makes its work
 * folder the working directory; engine data sits under work/share, beside a local app data folder
 * and a settings folder, and QSettings and LOCALAPPDATA are pointed at it. LauncherTest adds a
 * QApplication on top of that environment. ModalScript polls for modal dialogs, records each new
 * one and answers it with the next of its Steps. ReleasesStandIn serves one fixed HTTP reply per
 * connection on a local port, and onApplicationStart is a single process-wide callback slot that
 * tests set and clear.
 */
#include "launchertest.h"

#include "launcher/launcher.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkProxy>
#include <QPushButton>
#include <QSettings>
#include <QTcpSocket>
#include <QTest>

namespace launchertest
{
namespace
{
// QApplication needs argc and argv to stay valid for its whole life, so they are file-scope rather
// than constructor locals.
int g_argc = 1;
char g_programName[] = "launcher_test";
char* g_argv[] = {g_programName, nullptr};

// Set on a dialog once it has been handled, so later polls skip a dialog that is still open.
constexpr const char* HandledProperty = "launchertest-handled";

// A YAML double-quoted scalar.
std::string quoted(const std::string& text)
{
  // Escapes only the double quote and the backslash: a"b becomes "a\"b". All other characters,
  // including control characters, pass through unchanged.
  std::string result = "\"";
  for(const char c : text)
  {
    if(c == '"' || c == '\\')
      result += '\\';
    result += c;
  }
  return result + "\"";
}
} // namespace

std::function<void()>& onApplicationStart()
{
  // A function-local static, so every caller reads and writes the same callback.
  static std::function<void()> hook;
  return hook;
}

QDate fakeToday()
{
  return QDate{2031, 5, 17};
}

LauncherEnvironment::LauncherEnvironment(bool withUserData, const std::string& folderName)
    : m_folderName{folderName}, m_workDir{m_root.path() / folderName / "work"},
      m_localAppData{"LOCALAPPDATA", appDataDir().string()}
{
  std::filesystem::create_directories(m_workDir / "share" / "gameflows");
  // An empty file is enough; the missing-engine-data test removes it to make the folder count as
  // not found.
  testsupport::writeTextFile(m_workDir / "share" / "SteinAntik-Bold.ttf", "");
  std::filesystem::create_directories(appDataDir());
  if(withUserData)
    std::filesystem::create_directories(m_workDir / "data");
  // The working directory changes only after the folders exist. The destructor restores it.
  m_cwd.emplace(m_workDir);

  const auto settingsDir = QString::fromStdString((m_root.path() / "settings").string());
  // Both formats point into the test's settings folder, so the launcher's settings never come from
  // the user's real store.
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir);
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir);
  // Seeds the update-check setting with the same date offlineUpdateCheck reports as today.
  setSetting(QStringLiteral("launcher-updatecheck"), fakeToday());
}

LauncherEnvironment::~LauncherEnvironment()
{
  m_cwd.reset();
}

void LauncherEnvironment::addGameflow(const std::string& id, const std::string& metaYaml) const
{
  testsupport::writeTextFile(engineDataDir() / "gameflows" / id / "meta.yml", metaYaml);
}

void LauncherEnvironment::addGameflow(const std::string& id, const std::string& title, const std::string& author,
  const std::vector<std::string>& urls, bool downloadSoundtrack) const
{
  // For title Custom, author Me and no urls this gives: meta, title "Custom", author "Me", urls []
  // and downloadSoundtrack false, each on its own indented line.
  std::string yaml = "meta:\n  title: " + quoted(title) + "\n  author: " + quoted(author) + "\n  urls:";
  if(urls.empty())
    yaml += " []";
  for(const auto& url : urls)
    yaml += "\n    - " + quoted(url);
  yaml += "\n  downloadSoundtrack: " + std::string{downloadSoundtrack ? "true" : "false"} + "\n";
  addGameflow(id, yaml);
}

void LauncherEnvironment::setSetting(const QString& key, const QVariant& value)
{
  // Called first so that QSettings{} opens the same store the launcher uses.
  launcher::setApplicationIdentity();
  QSettings settings;
  settings.setValue(key, value);
}

QVariant LauncherEnvironment::setting(const QString& key)
{
  launcher::setApplicationIdentity();
  return QSettings{}.value(key);
}

launcher::UpdateCheckOptions offlineUpdateCheck()
{
  launcher::UpdateCheckOptions options;
  // Points the release check at a local address, with today fixed to the same fake date.
  options.releasesUrl = QUrl{QStringLiteral("http://127.0.0.1:9/releases")};
  options.today = []
  {
    return fakeToday();
  };
  return options;
}

LauncherTest::LauncherTest(bool withUserData, const std::string& folderName) : env{withUserData, folderName}
{
  launcher::setApplicationIdentity();
  app = std::make_unique<QApplication>(g_argc, g_argv);
  // No proxy, so requests to a local ReleasesStandIn are not sent through one from the system.
  QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
}

LauncherTest::~LauncherTest()
{
  // Destroys the application in the body, before the env member goes and restores the working
  // directory.
  app.reset();
}

bool showsTextsAsWritten(const QMessageBox& box)
{
  // Returns false for a box with no non-empty label.
  int texts = 0;
  for(const auto* label : box.findChildren<QLabel*>())
  {
    if(label->text().isEmpty())
      continue;
    ++texts;
    if(label->textFormat() != Qt::PlainText || label->openExternalLinks())
      return false;
  }
  return texts > 0;
}

ModalScript::ModalScript(std::vector<Step> steps) : m_steps{std::move(steps)}
{
  QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
  // Polls every 5 ms. Polling goes on inside nested modal event loops, which is how a dialog
  // opened during a click gets answered.
  m_timer.start(5);
}

ModalScript::~ModalScript()
{
  m_timer.stop();
}

void ModalScript::poll()
{
  QWidget* dialog = QApplication::activeModalWidget();
  // Skips when there is no modal dialog, when it is hidden, or when it was already handled.
  if(dialog == nullptr || !dialog->isVisible() || dialog->property(HandledProperty).toBool())
    return;
  dialog->setProperty(HandledProperty, true);

  SeenDialog seen;
  seen.type = QString::fromLatin1(dialog->metaObject()->className());
  seen.title = dialog->windowTitle();
  seen.hasParent = dialog->parentWidget() != nullptr;
  if(const auto* box = qobject_cast<QMessageBox*>(dialog))
  {
    seen.text = box->text();
    seen.informativeText = box->informativeText();
    seen.icon = box->icon();
    for(const auto* button : box->buttons())
      seen.buttons << button->text();
    seen.plainText = showsTextsAsWritten(*box);
    EXPECT_TRUE(seen.plainText) << "the box \"" << seen.title.toStdString() << "\" may read its texts as markup";
  }
  else if(const auto* files = qobject_cast<QFileDialog*>(dialog))
  {
    seen.text = files->nameFilters().join(QStringLiteral(";;"));
    // Records whether the dialog asks for folders or files.
    const bool folders = files->fileMode() == QFileDialog::Directory || files->testOption(QFileDialog::ShowDirsOnly);
    seen.informativeText = folders ? QStringLiteral("folders") : QStringLiteral("files");
  }
  m_seen.push_back(seen);

  // Steps are used in order, one per new dialog. A dialog beyond the list fails the test and is
  // rejected or closed, so the code under test can go on.
  if(m_next < m_steps.size())
  {
    // The index moves on before the step runs, because the step may open the next dialog and block
    // in it while polls continue.
    m_steps[m_next++](*dialog);
    return;
  }
  ADD_FAILURE() << "Unexpected dialog \"" << seen.title.toStdString() << "\": " << seen.text.toStdString();
  if(auto* box = qobject_cast<QDialog*>(dialog))
    box->reject();
  else
    dialog->close();
}

ModalScript::Step ModalScript::click(const QString& buttonText)
{
  return [buttonText](QWidget& dialog)
  {
    auto* box = qobject_cast<QMessageBox*>(&dialog);
    ASSERT_NE(box, nullptr) << "not a message box: " << dialog.windowTitle().toStdString();
    for(auto* button : box->buttons())
    {
      if(button->text() == buttonText)
      {
        button->click();
        return;
      }
    }
    // The box is rejected so it does not stay open when the button is missing.
    ADD_FAILURE() << "no button " << buttonText.toStdString() << " in " << box->windowTitle().toStdString();
    box->reject();
  };
}

ModalScript::Step ModalScript::pressOk()
{
  return [](QWidget& dialog)
  {
    auto* box = qobject_cast<QMessageBox*>(&dialog);
    ASSERT_NE(box, nullptr) << "not a message box: " << dialog.windowTitle().toStdString();
    auto* ok = box->button(QMessageBox::Ok);
    ASSERT_NE(ok, nullptr) << "no OK button in " << box->windowTitle().toStdString();
    ok->click();
  };
}

ModalScript::Step ModalScript::pressEnter()
{
  return [](QWidget& dialog)
  {
    QWidget* focus = dialog.focusWidget();
    // Return goes to the focused widget, or to the dialog when nothing has focus.
    QTest::keyClick(focus != nullptr ? focus : &dialog, Qt::Key_Return);
  };
}

ModalScript::Step ModalScript::chooseFile(const std::filesystem::path& path)
{
  return [path](QWidget& dialog)
  {
    auto* files = qobject_cast<QFileDialog*>(&dialog);
    ASSERT_NE(files, nullptr) << "not a file dialog: " << dialog.windowTitle().toStdString();
    const auto text = QString::fromStdString(path.string());
    // The name is put both in the selection and in the name field, which the dialog reads on
    // accept.
    files->selectFile(text);
    // The dialog takes the name from its line edit.
    if(auto* edit = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
      edit->setText(text);
    QMetaObject::invokeMethod(files, "accept");
  };
}

ModalScript::Step ModalScript::chooseColor(const QColor& color)
{
  return [color](QWidget& dialog)
  {
    auto* colors = qobject_cast<QColorDialog*>(&dialog);
    ASSERT_NE(colors, nullptr) << "not a colour dialog: " << dialog.windowTitle().toStdString();
    colors->setCurrentColor(color);
    colors->accept();
  };
}

ModalScript::Step ModalScript::cancel()
{
  return [](QWidget& dialog)
  {
    auto* modal = qobject_cast<QDialog*>(&dialog);
    ASSERT_NE(modal, nullptr);
    modal->reject();
  };
}

ReleasesStandIn::ReleasesStandIn(QByteArray body, int status) : m_body{std::move(body)}, m_status{status}
{
  QObject::connect(&m_server, &QTcpServer::newConnection,
    [this]
    {
      while(QTcpSocket* socket = m_server.nextPendingConnection())
      {
        // The request buffer is shared by the readyRead calls for this socket. The reply waits
        // only for the blank line that ends the headers, not for a body.
        auto request = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::readyRead, socket,
          [this, socket, request]
          {
            request->append(socket->readAll());
            if(!request->contains("\r\n\r\n"))
              return;
            m_requests.push_back(*request);
            const QByteArray reason = m_status == 200 ? "OK" : "Error";
            // One reply per connection: Content-Length is the body size, and the socket is
            // disconnected right after writing.
            socket->write("HTTP/1.1 " + QByteArray::number(m_status) + " " + reason +
                          "\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(m_body.size()) +
                          "\r\nConnection: close\r\n\r\n" + m_body);
            socket->disconnectFromHost();
          });
        // Each socket deletes itself once it disconnects.
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      }
    });
  // The system picks the port; url() reads it back.
  EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost));
}

QUrl ReleasesStandIn::url() const
{
  return QUrl{QStringLiteral("http://127.0.0.1:%1/repos/queltengine/queltengine/releases").arg(m_server.serverPort())};
}
} // namespace launchertest
