// The soundtrack download: a small modal dialog with the address and a progress bar.
#pragma once

#include "launcher/importui.h"
#include "launcher/soundtrack.h"

#include <QNetworkReply>
#include <QUrl>
#include <QWidget>
#include <filesystem>
#include <memory>
#include <string>

class QNetworkAccessManager;
class QSaveFile;

namespace Ui
{
class DownloadProgress;
}

namespace launcher
{
// Downloads the soundtrack from one address to a target file, showing its progress. The body is
// written to a temporary file beside the target, which takes the target's
// name only when the whole body has arrived with a success status; a failed
// download leaves no file. Closing the dialog only hides it: the download
// goes on. Main thread only.
class DownloadProgress : public QWidget
{
  Q_OBJECT

public:
  // ui shows the dialog's error box; null: a message box over the dialog.
  // A given ui must outlive the dialog.
  DownloadProgress(const QUrl& url, std::filesystem::path target, QWidget* parent, ImportUi* ui = nullptr);
  ~DownloadProgress() override;

  // Sends the request, once per dialog. When the target is already a file,
  // announces it through downloaded() at once and sends nothing.
  void start();

signals:
  // The target is complete; emitted at most once.
  void downloaded(const std::filesystem::path& target);

private slots:
  void finished();
  void downloadProgress(qint64 bytesReceived, qint64 bytesTotal);
  void errorOccurred(QNetworkReply::NetworkError error);

private:
  void writeReceived();
  // Tells the player that the soundtrack could not be downloaded; reason is logged, shownReason (when given: the
  // reason in the launcher's language) is shown in its place.
  void fail(const QString& reason, const QString& shownReason = {});
  ImportUi& messages();

  std::unique_ptr<Ui::DownloadProgress> m_ui;
  QUrl m_url;
  QNetworkAccessManager* m_accessManager = nullptr;
  QNetworkReply* m_reply = nullptr;
  std::filesystem::path m_target;
  // The body as it arrives; discarded unless committed.
  std::unique_ptr<QSaveFile> m_file;
  // Why the body could not be written, when that is why the download failed.
  QString m_writeError;
  ImportUi* m_messages = nullptr;
  std::unique_ptr<ImportUi> m_ownMessages;
};

// Where the soundtrack comes from and who reports on it.
struct SoundtrackSource
{
  QUrl url{QString::fromLatin1(SoundtrackArchiveUrl)};
  // Message boxes of the download and extraction; null: boxes over the window
  // and the dialog. A given ui must outlive the window.
  ImportUi* ui = nullptr;
};

// When requested (the game flow's metadata asks for the soundtrack) and the
// game flow's soundtrack is missing: opens a DownloadProgress over window for
// user-data folder/"data"/"tracks.zip" and starts it; its result is unpacked
// by extractSoundtrackZip. Returns the dialog, or null when nothing was
// missing. Requires a user-data folder.
DownloadProgress* ensureSoundtrack(
  QWidget& window, bool requested, const std::string& gameflowId, const SoundtrackSource& source = {});
} // namespace launcher
