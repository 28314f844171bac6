/*
 * Tests ensureSoundtrack, which takes a parent window, whether the soundtrack is wanted, a game
 * folder name, and a URL with a ScriptedUi that records the messages shown. When the audio is
 * wanted but missing, it returns a modal progress dialog that downloads the zip, keeps it as
 * "data/tracks.zip" and unpacks it into the game's AUDIO folder. A WebStandIn local HTTP server
 * supplies the zip or a failure, and the tests check messages, error logs and the files left under
 * the user-data folder. The event loop must run for the download and the unpacking to happen.
 */
#include "importfixture.h"
#include "launcher/downloadprogress.h"
#include "scriptedui.h"
#include "support/logcapture.h"

#include <QApplication>
#include <QProgressBar>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>

namespace
{
namespace fs = std::filesystem;
using namespace launchertest;
using testsupport::LogCapture;
using testsupport::readTextFile;
using testsupport::writeTextFile;
using Files = std::map<std::string, std::string>;

const ShownMessage SoundtrackDownloaded =
  information("Soundtrack Downloaded", "The Soundtrack has been downloaded successfully.");

// Content-Length is taken from the body, and "Connection: close" makes the server close after one
// response; each extra header must end with CRLF.
QByteArray httpResponse(const QByteArray& status, const QByteArray& body, const QByteArray& headers = {})
{
  return "HTTP/1.1 " + status +
         "\r\nContent-Type: application/zip\r\nContent-Length: " + QByteArray::number(body.size()) +
         "\r\nConnection: close\r\n" + headers + "\r\n" + body;
}

// A local web server that answers every request with one canned response.
class WebStandIn
{
public:
  // Port 0 lets the system choose a free local port, which url() then reads from the server.
  explicit WebStandIn(QByteArray response) : m_response{std::move(response)}
  {
    EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost, 0));
    // Each incoming connection gets its own readyRead and disconnected handlers.
    QObject::connect(&m_server, &QTcpServer::newConnection, [this] { answer(m_server.nextPendingConnection()); });
  }

  [[nodiscard]] QUrl url() const
  {
    // The file name in the path is what the first test expects to see in the GET line.
    return QUrl{QStringLiteral("http://127.0.0.1:%1/queltengine-audio-qx1.zip").arg(m_server.serverPort())};
  }

  [[nodiscard]] int requests() const noexcept
  {
    return m_requests;
  }
  [[nodiscard]] const QByteArray& lastRequest() const noexcept
  {
    return m_request;
  }

private:
  void answer(QTcpSocket* socket)
  {
    QObject::connect(socket, &QTcpSocket::readyRead, socket,
      [this, socket]
      {
        // The bytes are gathered until the blank line that ends the headers. A GET has no body, so
        // at that point the request is complete and is counted.
        m_request += socket->readAll();
        if(!m_request.contains("\r\n\r\n"))
          return;
        ++m_requests;
        socket->write(m_response);
        // The response is written, then the connection is closed, which ends the download on the
        // client's side.
        socket->disconnectFromHost();
      });
    // Each socket deletes itself once the connection drops.
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
  }

  QTcpServer m_server;
  // The canned response, the same bytes for every request.
  QByteArray m_response;
  // All bytes received on every connection; it is never cleared.
  QByteArray m_request;
  int m_requests = 0;
};

class SoundtrackDownload : public ::testing::Test
{
protected:
  // Builds the zip served in the tests, with two tracks, and keeps its bytes in archive; the
  // game's data folder exists but has no AUDIO folder.
  SoundtrackDownload()
  {
    fs::create_directories(folders.data("qx1"));
    makeZip(folders.root() / "served" / "tracks.zip", {{"002.ogg", "two"}, {"003.ogg", "three"}});
    archive = QByteArray::fromStdString(readTextFile(folders.root() / "served" / "tracks.zip"));
  }

  // Runs the event loop until the dialog has closed (or 10 seconds passed).
  static void waitUntilClosed(const launcher::DownloadProgress& dialog)
  {
    // Waits at most 10000 milliseconds, and fails the test if the dialog is still shown after
    // that.
    EXPECT_TRUE(QTest::qWaitFor([&dialog] { return !dialog.isVisible(); }, 10000));
  }

  [[nodiscard]] fs::path tracksZip() const
  {
    return folders.userData() / "data" / "tracks.zip";
  }

  ImportFolders folders;
  QByteArray archive;
  int argc = 1;
  // argc, name and argv are declared before app, so they are built before QApplication and
  // destroyed after it, as QApplication requires them to outlive it.
  char name[16] = "launcher_test";
  char* argv[2] = {name, nullptr};
  // A QApplication is created only if none exists yet; otherwise the pointer stays null and the
  // existing one is used.
  std::unique_ptr<QApplication> app{QApplication::instance() == nullptr ? new QApplication{argc, argv} : nullptr};
  // Declared after app, so the widget is created while an application exists.
  QWidget window;
  ScriptedUi ui;
};

TEST_F(SoundtrackDownload, DownloadsKeepsAndUnpacksTheArchive)
{
  WebStandIn server{httpResponse("200 OK", archive)};
  // Passing true and a game with no audio yet makes ensureSoundtrack start a download and return
  // its dialog.
  auto* dialog = launcher::ensureSoundtrack(window, true, "qx1", {server.url(), &ui});
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->windowTitle(), "Download Progress");
  EXPECT_TRUE(dialog->isModal());
  waitUntilClosed(*dialog);

  EXPECT_EQ(server.requests(), 1);
  EXPECT_TRUE(server.lastRequest().startsWith("GET /queltengine-audio-qx1.zip HTTP/1.1\r\n"))
    << server.lastRequest().toStdString();
  EXPECT_EQ(ui.messages, std::vector<ShownMessage>{SoundtrackDownloaded});
  EXPECT_EQ(readTextFile(tracksZip()), archive.toStdString());
  EXPECT_EQ(
    listFiles(folders.userData() / "data"), (Files{{"qx1/", ""}, {"qx1/AUDIO/", ""}, {"qx1/AUDIO/002.ogg", "two"},
                                              {"qx1/AUDIO/003.ogg", "three"}, {"tracks.zip", archive.toStdString()}}));
  const auto* bar = dialog->findChild<QProgressBar*>("progressBar");
  ASSERT_NE(bar, nullptr);
  // The bar's maximum is the archive size, matching the Content-Length, and the bar ends at that
  // value.
  EXPECT_EQ(bar->maximum(), archive.size());
  EXPECT_EQ(bar->value(), archive.size());
}

TEST_F(SoundtrackDownload, ClosingTheDialogDoesNotStopTheDownload)
{
  WebStandIn server{httpResponse("200 OK", archive)};
  auto* dialog = launcher::ensureSoundtrack(window, true, "qx1", {server.url(), &ui});
  ASSERT_NE(dialog, nullptr);
  // After the dialog is closed, the download still ends with the success message and the unpacked
  // tracks.
  dialog->close();
  EXPECT_TRUE(QTest::qWaitFor([this] { return !ui.messages.empty(); }, 10000));

  EXPECT_EQ(ui.messages, std::vector<ShownMessage>{SoundtrackDownloaded});
  EXPECT_EQ(readTextFile(folders.data("qx1") / "AUDIO" / "002.ogg"), "two");
}

TEST_F(SoundtrackDownload, AFailedDownloadLeavesNoFile)
{
  struct Case
  {
    const char* name;
    QByteArray response;
    const char* reason;
  };
  // Three kinds of failure: an error status, a 302 redirect, and a body cut short at 100000
  // announced bytes. The last gives no reason text to check.
  const Case cases[] = {
    {"error status", httpResponse("404 Not Found", "<html>not here</html>"), "Not Found"},
    {"success status without the file", httpResponse("302 Found", "<html>moved</html>", "Location: /elsewhere\r\n"),
      "the server answered with the HTTP status 302"},
    {"connection closed midway", "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + archive, nullptr},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    ScriptedUi caseUi;
    WebStandIn server{c.response};
    LogCapture log;
    auto* dialog = launcher::ensureSoundtrack(window, true, "qx1", {server.url(), &caseUi});
    ASSERT_NE(dialog, nullptr);
    waitUntilClosed(*dialog);

    // Each failure shows exactly one Critical message.
    ASSERT_EQ(caseUi.messages.size(), 1U);
    EXPECT_EQ(caseUi.messages[0].kind, launcher::MessageKind::Critical);
    // what is missing, that the game plays on without it, and how to get it later
    EXPECT_EQ(caseUi.messages[0].title, "Soundtrack Not Downloaded");
    EXPECT_TRUE(caseUi.messages[0].text.starts_with("The soundtrack could not be downloaded: ")) << caseUi.messages[0];
    EXPECT_TRUE(caseUi.messages[0].text.ends_with("\n\nThe game plays without its music. To get the soundtrack later, "
                                                  "press \"Import Data\" for this game again while connected to the "
                                                  "Internet."))
      << caseUi.messages[0];
    // Only cases that name a reason check the message for it.
    if(c.reason != nullptr)
    {
      EXPECT_NE(caseUi.messages[0].text.find(c.reason), std::string::npos) << caseUi.messages[0];
    }
    const auto errors = log.messages(boost::log::trivial::error);
    EXPECT_GE(std::count_if(errors.begin(), errors.end(),
                [](const std::string& line) { return line.starts_with("download failed: "); }),
      1);
    // Only the game folder that existed before remains: no zip, no partial file and no AUDIO
    // folder.
    EXPECT_EQ(listFiles(folders.userData() / "data"), (Files{{"qx1/", ""}}));
  }
}

TEST_F(SoundtrackDownload, AnErrorStatusIsLoggedTwiceAndShownOnce)
{
  WebStandIn server{httpResponse("500 Internal Server Error", "oops")};
  LogCapture log;
  auto* dialog = launcher::ensureSoundtrack(window, true, "qx1", {server.url(), &ui});
  ASSERT_NE(dialog, nullptr);
  waitUntilClosed(*dialog);

  EXPECT_EQ(ui.messages.size(), 1U);
  const auto errors = log.messages(boost::log::trivial::error);
  // An error status gives exactly two "download failed: " log lines, though only one message is
  // shown.
  EXPECT_EQ(std::count_if(errors.begin(), errors.end(),
              [](const std::string& line) { return line.starts_with("download failed: "); }),
    2);
}

TEST_F(SoundtrackDownload, AnEarlierDownloadIsUnpackedWithoutARequest)
{
  WebStandIn server{httpResponse("200 OK", archive)};
  // A zip already saved from an earlier download is unpacked as it is.
  writeTextFile(tracksZip(), archive.toStdString());
  auto* dialog = launcher::ensureSoundtrack(window, true, "qx1", {server.url(), &ui});
  ASSERT_NE(dialog, nullptr);
  EXPECT_FALSE(dialog->isVisible());
  // One pass of the event loop is enough for the unpacking and the success message, with no
  // request made to the server.
  QCoreApplication::processEvents();

  EXPECT_EQ(server.requests(), 0);
  EXPECT_EQ(ui.messages, std::vector<ShownMessage>{SoundtrackDownloaded});
  EXPECT_EQ(readTextFile(folders.data("qx1") / "AUDIO" / "003.ogg"), "three");
}

TEST_F(SoundtrackDownload, NothingHappensWhenNotWantedOrPresent)
{
  WebStandIn server{httpResponse("200 OK", archive)};
  // Not wanted: no dialog and no request.
  EXPECT_EQ(launcher::ensureSoundtrack(window, false, "qx1", {server.url(), &ui}), nullptr);
  // With a track already in AUDIO, the soundtrack counts as present, so no dialog is returned.
  writeTextFile(folders.data("qx1") / "AUDIO" / "002.ogg", "two");
  EXPECT_EQ(launcher::ensureSoundtrack(window, true, "qx1", {server.url(), &ui}), nullptr);
  QCoreApplication::processEvents();
  EXPECT_EQ(server.requests(), 0);
  EXPECT_TRUE(ui.messages.empty());
}
} // namespace
