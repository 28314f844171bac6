/*
 * Downloads one URL into a target file inside a dialog. start() reuses an existing regular file;
 * otherwise it opens a QSaveFile and sends a GET. Each readyRead writes the received chunk at
 * once. finished() rejects network errors and non-2xx HTTP statuses, writes what remains and
 * commits the file. Success emits downloaded with the path. Failures are logged and shown through
 * an ImportUi, which is the one passed in or one made on demand over this widget. ensureSoundtrack
 * creates the dialog only when the soundtrack is requested and missing, and connects downloaded to
 * extraction.
 */
#include "launcher/downloadprogress.h"

#include "core/logging.h"
#include "launcher/qtimportui.h"
#include "shared/paths.h"
#include "ui_downloadprogress.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QSaveFile>
#include <gsl/gsl-lite.hpp>
#include <limits>
#include <system_error>

namespace launcher
{
namespace
{
constexpr const char* Context = "launcher::DownloadProgress";

UiText text(const char* source, std::vector<std::string> args = {})
{
  return UiText{source, std::move(args), true, Context};
}
} // namespace

// The access manager is a child of this widget and is deleted with it; its finished signal is the
// one that completes the download.
DownloadProgress::DownloadProgress(const QUrl& url, std::filesystem::path target, QWidget* parent, ImportUi* ui)
    : QWidget{parent}, m_ui{std::make_unique<Ui::DownloadProgress>()}, m_url{url},
      m_accessManager{new QNetworkAccessManager{this}}, m_target{std::move(target)}, m_messages{ui}
{
  m_ui->setupUi(this);
  m_ui->url->setText(m_url.toString());
  connect(m_accessManager, &QNetworkAccessManager::finished, this, &DownloadProgress::finished);
  setWindowFlag(Qt::Dialog);
}

DownloadProgress::~DownloadProgress()
{
  // A reply that is still around is released through the event loop instead of being deleted in
  // place.
  if(m_reply != nullptr)
    m_reply->deleteLater();
}

void DownloadProgress::start()
{
  // A second call while a reply exists does nothing, so only one request is ever sent.
  if(m_reply != nullptr)
    return;

  // An existing regular file at the target counts as downloaded; its content is not checked.
  if(std::filesystem::is_regular_file(m_target))
  {
    BOOST_LOG_TRIVIAL(info) << "Using the earlier download " << m_target;
    emit downloaded(m_target);
    close();
    return;
  }

  gsl_Assert(m_accessManager != nullptr);

  std::error_code ec;
  // The error_code form does not throw; the error is reported together with a failed open just
  // below.
  std::filesystem::create_directories(m_target.parent_path(), ec);
  m_file = std::make_unique<QSaveFile>(toQtFileName(m_target));
  // A folder error takes precedence in the message over the file's own error text.
  if(ec || !m_file->open(QIODevice::WriteOnly))
  {
    fail(ec ? QString::fromStdString(ec.message()) : m_file->errorString());
    // Dropping the QSaveFile without commit leaves the target as it was.
    m_file.reset();
    close();
    return;
  }

  BOOST_LOG_TRIVIAL(info) << "Downloading " << m_url.toString().toStdString() << " to " << m_target;
  m_reply = m_accessManager->get(QNetworkRequest{m_url});
  connect(m_reply, &QNetworkReply::downloadProgress, this, &DownloadProgress::downloadProgress);
  connect(m_reply, &QNetworkReply::errorOccurred, this, &DownloadProgress::errorOccurred);
  connect(m_reply, &QNetworkReply::readyRead, this, &DownloadProgress::writeReceived);
}

void DownloadProgress::writeReceived()
{
  // After a write error, later chunks are ignored.
  if(m_file == nullptr || !m_writeError.isEmpty())
    return;
  const auto chunk = m_reply->readAll();
  // A short write records the file's error and aborts the reply, so errorOccurred shows the write
  // error rather than the network one.
  if(m_file->write(chunk) == chunk.size())
    return;
  m_writeError = m_file->errorString();
  m_reply->abort();
}

void DownloadProgress::downloadProgress(qint64 bytesReceived, qint64 bytesTotal)
{
  if(bytesTotal < 0)
  {
    // Size unknown: a busy bar.
    m_ui->progressBar->setRange(0, 0);
    return;
  }
  // The bar counts in int: beyond that, count in KiB steps.
  constexpr qint64 Limit = std::numeric_limits<int>::max();
  // Both values are scaled together so their ratio holds. For example, 5368709120 bytes total
  // becomes 5242880, with the received count divided by 1024 the same way.
  while(bytesTotal > Limit || bytesReceived > Limit)
  {
    bytesTotal /= 1024;
    bytesReceived /= 1024;
  }
  m_ui->progressBar->setMaximum(static_cast<int>(bytesTotal));
  m_ui->progressBar->setValue(static_cast<int>(bytesReceived));
}

void DownloadProgress::errorOccurred(QNetworkReply::NetworkError /*error*/)
{
  gsl_Assert(m_reply != nullptr);
  fail(m_writeError.isEmpty() ? m_reply->errorString() : m_writeError);
}

void DownloadProgress::finished()
{
  gsl_Assert(m_reply != nullptr);
  // On a network error the box was already shown by errorOccurred, so this only logs and discards
  // the partial file.
  if(m_reply->error() != QNetworkReply::NoError)
  {
    BOOST_LOG_TRIVIAL(error) << "download failed: " << m_reply->errorString().toStdString();
    m_file.reset();
    close();
    return;
  }

  // Without an error the server may still have answered something other
  // than the file (a redirect, for one): that is no download.
  const auto status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  // A reply without an HTTP status passes; only a present status outside 200 to 299 fails.
  if(status.isValid() && (status.toInt() < 200 || status.toInt() > 299))
  {
    fail(QStringLiteral("HTTP status %1").arg(status.toInt()),
      QCoreApplication::translate(Context, "the server answered with the HTTP status %1").arg(status.toInt()));
    m_file.reset();
    close();
    return;
  }

  // Bytes that arrived after the last readyRead are written before commit.
  writeReceived();
  // commit() replaces the target only with the complete file; on failure the reset below discards
  // it.
  if(!m_writeError.isEmpty() || !m_file->commit())
  {
    fail(m_writeError.isEmpty() ? m_file->errorString() : m_writeError);
    m_file.reset();
    close();
    return;
  }
  m_file.reset();

  BOOST_LOG_TRIVIAL(info) << "Downloaded " << m_target;
  emit downloaded(m_target);
  close();
}

// The raw reason goes to the log, and the box shows shownReason when one is given.
void DownloadProgress::fail(const QString& reason, const QString& shownReason)
{
  BOOST_LOG_TRIVIAL(error) << "download failed: " << reason.toStdString();
  // the player learns what is missing, that the game plays on without it, and how to get it later
  messages().show(MessageKind::Critical,
    text(QT_TRANSLATE_NOOP("launcher::DownloadProgress", "Soundtrack Not Downloaded")),
    text(QT_TRANSLATE_NOOP("launcher::DownloadProgress",
           "The soundtrack could not be downloaded: %1\n\nThe game plays without its music. To get the soundtrack "
           "later, press \"Import Data\" for this game again while connected to the Internet."),
      {(shownReason.isEmpty() ? reason : shownReason).toStdString()}));
}

ImportUi& DownloadProgress::messages()
{
  // Without an ImportUi from the caller, a QtImportUi on this widget is made once and reused.
  if(m_messages == nullptr)
  {
    m_ownMessages = std::make_unique<QtImportUi>(*this);
    m_messages = m_ownMessages.get();
  }
  return *m_messages;
}

DownloadProgress* ensureSoundtrack(
  QWidget& window, bool requested, const std::string& gameflowId, const SoundtrackSource& source)
{
  const auto userDataDir = findUserDataDir();
  // The user-data folder must exist; this is a precondition, not a returned failure.
  gsl_Expects(userDataDir.has_value());
  // Nothing is created when the soundtrack was not requested or is already present.
  if(!requested || !isSoundtrackMissing(*userDataDir, gameflowId))
    return nullptr;

  auto* dialog = new DownloadProgress{source.url, *userDataDir / "data" / SoundtrackArchiveName, &window, source.ui};
  // The window is the connection's context, so the handler is dropped with the window. Without an
  // ImportUi, extraction reports through a QtImportUi on the window.
  QObject::connect(dialog, &DownloadProgress::downloaded, &window,
    [&window, ui = source.ui](const std::filesystem::path& target)
    {
      if(ui != nullptr)
      {
        extractSoundtrackZip(*ui, target);
        return;
      }
      QtImportUi windowUi{window};
      extractSoundtrackZip(windowUi, target);
    });
  dialog->show();
  // The connection is made and the dialog shown before start(), because start() may emit
  // downloaded and close at once when the archive already exists.
  dialog->start();
  return dialog;
}
} // namespace launcher
