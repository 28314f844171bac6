// Test fixtures of the launcher: a private set of folders and settings, a Qt application per test, scripted answers
// to modal dialogs, and a local stand-in for the releases web API.
#pragma once

#include "launcher/mainwindow.h"
#include "shared/scopedenvironment.h"

#include <QApplication>
#include <QByteArray>
#include <QColor>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace launchertest
{
// Called right after every Qt application is constructed (also the ones launcher::showLauncher makes itself).
std::function<void()>& onApplicationStart();

// A day far from the real calendar, used as "today" by the windows the tests build.
QDate fakeToday();

// The folders of one test: a working directory with an engine data folder ("share" with the marker font) and, unless
// asked otherwise, a "data" folder; a separate per-user folder (LOCALAPPDATA) and a separate settings folder. The
// update check is marked as done today, so windows send no request unless a test clears that. The working directory
// and the per-user folder lie in a folder named folderName (any bytes).
class LauncherEnvironment
{
public:
  explicit LauncherEnvironment(bool withUserData = true, const std::string& folderName = "tests");
  ~LauncherEnvironment();

  [[nodiscard]] const std::filesystem::path& workDir() const noexcept
  {
    return m_workDir;
  }
  [[nodiscard]] std::filesystem::path engineDataDir() const
  {
    return m_workDir / "share";
  }
  [[nodiscard]] std::filesystem::path appDataDir() const
  {
    return m_root.path() / m_folderName / "appdata";
  }
  // The user-data folder when "data" is created in the working directory.
  [[nodiscard]] std::filesystem::path userDataDir() const
  {
    return m_workDir;
  }

  // Adds engine data / "gameflows" / id / "meta.yml".
  void addGameflow(const std::string& id, const std::string& metaYaml) const;
  void addGameflow(const std::string& id, const std::string& title, const std::string& author,
    const std::vector<std::string>& urls, bool downloadSoundtrack = false) const;

  // The launcher's Qt settings (organisation and application set as the launcher sets them).
  static void setSetting(const QString& key, const QVariant& value);
  [[nodiscard]] static QVariant setting(const QString& key);

private:
  testsupport::TemporaryFolder m_root;
  std::string m_folderName;
  std::filesystem::path m_workDir;
  std::optional<testsupport::ScopedWorkingDirectory> m_cwd;
  testsupport::ScopedEnvironmentVariable m_localAppData;
};

// Options for windows under test: a fixed day and an address where nothing listens.
launcher::UpdateCheckOptions offlineUpdateCheck();

// A Qt application for each test, and the test's folders.
class LauncherTest : public ::testing::Test
{
protected:
  explicit LauncherTest(bool withUserData = true, const std::string& folderName = "tests");
  ~LauncherTest() override;

  template <typename T> [[nodiscard]] static T* child(const QWidget& parent, const char* name)
  {
    auto* found = parent.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
  }

  LauncherEnvironment env;
  std::unique_ptr<QApplication> app;
};

// What a modal dialog showed when it came up.
struct SeenDialog
{
  QString type; // "QMessageBox", "QFileDialog", "QColorDialog" or the class name
  QString title;
  QString text;
  QString informativeText;
  QStringList buttons; // message boxes: the button texts in the order they were added
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  bool hasParent = false;
  // message boxes: showsTextsAsWritten
  bool plainText = false;
};

// Whether every text of the box is shown as it is written: plain text, never read as markup or opening links.
[[nodiscard]] bool showsTextsAsWritten(const QMessageBox& box);

// Answers the modal dialogs that come up while it lives, one scripted step per dialog in order, and records each
// dialog. A dialog beyond the script fails the test and is rejected, and so does a message box that would read its
// texts as markup.
class ModalScript
{
public:
  using Step = std::function<void(QWidget& dialog)>;

  explicit ModalScript(std::vector<Step> steps = {});
  ~ModalScript();
  ModalScript(const ModalScript&) = delete;
  ModalScript& operator=(const ModalScript&) = delete;

  [[nodiscard]] const std::vector<SeenDialog>& seen() const noexcept
  {
    return m_seen;
  }
  // Whether every step was used.
  [[nodiscard]] bool done() const noexcept
  {
    return m_next == m_steps.size();
  }

  // Steps.
  static Step click(const QString& buttonText);
  static Step pressOk();
  // The Enter key pressed on the dialog, as a player presses it: to the widget of the dialog that has the focus.
  static Step pressEnter();
  static Step chooseFile(const std::filesystem::path& path);
  static Step chooseColor(const QColor& color);
  static Step cancel();

private:
  void poll();

  std::vector<Step> m_steps;
  std::size_t m_next = 0;
  std::vector<SeenDialog> m_seen;
  QTimer m_timer;
};

// A local HTTP server that answers every request with one canned reply and keeps the requests it received.
class ReleasesStandIn
{
public:
  explicit ReleasesStandIn(QByteArray body, int status = 200);

  [[nodiscard]] QUrl url() const;
  [[nodiscard]] const std::vector<QByteArray>& requests() const noexcept
  {
    return m_requests;
  }

private:
  QByteArray m_body;
  int m_status;
  QTcpServer m_server;
  std::vector<QByteArray> m_requests;
};
} // namespace launchertest
