/*
 * The launcher's main window: it lists the engine's languages and the game flows found in the
 * engine data folder, makes sure a user-data folder exists, runs a weekly update check, and loads
 * and saves the co-op settings and the Glidos entry of the configuration file. The constructor's
 * order matters: the lists are filled from QSettings first, ensureUserDataDir may then ask the
 * first-run question and throw FirstRunAborted out of the constructor, and only after that is the
 * co-op file read from the user-data folder. Import and migration go to the free functions in
 * import.h with the selected game flow. Launch stores the chosen language and game flow in
 * QSettings, records the launch request, saves the co-op settings and closes the window, which
 * ends showLauncher's event loop.
 */
#include "launcher/mainwindow.h"

#include "core/exceptions.h"
#include "core/filefailure.h"
#include "core/logging.h"
#include "core/quoted.h"
#include "launcher/configfile.h"
#include "launcher/connectionsettings.h"
#include "launcher/detailwords.h"
#include "launcher/qtimportui.h"
#include "network/networkconfig.h"
#include "network/protocol.h"
#include "serialization/settingsfile.h"
#include "shared/gameflowmeta.h"
#include "shared/paths.h"
#include "ui_mainwindow.h"

#include <QColorDialog>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPushButton>
#include <QSettings>
#include <QTextDocument>
#include <array>
#include <cstdlib>
#include <fstream>
#include <gsl/gsl-lite.hpp>
#include <system_error>

namespace launcher
{
namespace
{
// Launcher settings keys.
constexpr const char* LanguageKey = "launcher-language";
constexpr const char* GameflowKey = "launcher-gameflow";
// UpdateCheckKey holds the date of the last check started; UpdateVersionKey holds the newest
// release tag seen that differs from the running version.
constexpr const char* UpdateCheckKey = "launcher-updatecheck";
constexpr const char* UpdateVersionKey = "launcher-updateversion";

// Used when no language is stored; fillLanguages matches it against the locale column of
// Languages.
constexpr const char* DefaultLanguage = "en_GB";
// Preselected only when a game flow folder of this name exists and its row is enabled; otherwise
// no row starts current.
constexpr const char* DefaultGameflow = "qx1";

// Lives in the user-data folder: resetConfig deletes it, checkConfigured requires it, and
// setGlidosPack edits it.
constexpr const char* ConfigFileName = "config.yaml";
// The most of one notice line that a box shows.
constexpr std::size_t MaxNoticeBytes = 1024;
// Shown to the player as the example in the invalid-address message.
constexpr const char* ExampleServerAddress = "coop.example.com:12345";
// Passed to QNetworkRequest::setTransferTimeout, so the update request is aborted once 30 seconds
// pass without any bytes transferred.
constexpr int UpdateCheckTimeoutMs = 30'000;

// The name is what the list shows; the locale goes into LocaleRole, and from there into the
// settings and the launch request.
struct Language
{
  const char* name; // UTF-8
  const char* locale;
};

// The engine's languages, in the order they are inserted before sorting.
constexpr std::array<Language, 3> Languages{{
  {"English", "en_GB"},
  {"Deutsch", "de_DE"},
  {"Fran\xc3\xa7"
   "ais",
    "fr_FR"},
}};

// QString::fromStdString decodes the bytes as UTF-8.
QString toQString(const std::string& utf8)
{
  return QString::fromStdString(utf8);
}

// Whether a file can be created in the working directory. A file of the probe's name that was there before is left
// alone.
bool isWorkingDirectoryWritable()
{
  // Probes the current directory, the folder the "Portable" choice would use.
  const auto probe = std::filesystem::current_path() / "deleteme.txt";
  std::error_code ec;
  // symlink_status makes a symlink of the probe's name count as existing even when it dangles, so
  // it is never removed below.
  const bool existed = std::filesystem::exists(std::filesystem::symlink_status(probe, ec));
  // Append mode so that an existing file of this name keeps its contents.
  std::ofstream file{probe, std::ios::app};
  const bool writable = file.is_open();
  file.close();
  // Only a file this call created is removed; the error code is ignored, so a file left behind
  // does not change the answer.
  if(writable && !existed)
    std::filesystem::remove(probe, ec);
  return writable;
}

// What is wrong with the co-op connection fields, for the player; empty when nothing is.
QString describeConnectionProblem(const ConnectionSettingsFinding finding)
{
  // Every enumerator returns here; the return after the switch covers a value outside the enum.
  switch(finding)
  {
  case ConnectionSettingsFinding::Valid:
    return {};
  case ConnectionSettingsFinding::InvalidAddress:
    return MainWindow::tr("Ensure you enter your server address only containing the domain name and the port, for "
                          "example like '%1'.")
      .arg(QString::fromLatin1(ExampleServerAddress));
  case ConnectionSettingsFinding::MissingUsername:
    return MainWindow::tr("Please fill in your username.");
  case ConnectionSettingsFinding::UsernameTooLong:
    // The limit is the network protocol's string size, the same bound the connection check
    // applies.
    return MainWindow::tr("Your username is too long: at most %1 bytes fit.").arg(network::MaxStringSize);
  case ConnectionSettingsFinding::InvalidAuthToken:
    return MainWindow::tr("Invalid auth token, make sure you copied it from the website. This is NOT your password.");
  case ConnectionSettingsFinding::InvalidSessionId:
    return MainWindow::tr("Invalid session ID, make sure you copied it from the website.");
  }
  return {};
}

// At Launch with "Online" ticked: co-op settings that cannot log in (what the engine checks before it goes online)
// leave the game offline, which the player learns here, told what is wrong, never the values (the token is a
// secret). Launch goes on either way.
void tellWhenCoopStaysOffline(QWidget* parent, const Ui::MainWindow& ui)
{
  // With "Online" unticked the co-op fields do not matter, so nothing is checked.
  if(!ui.cbOnline->isChecked())
    return;
  // Builds the same configuration the engine checks; when it passes, the game can go online and
  // there is nothing to tell.
  network::NetworkConfig config;
  config.socket = ui.serverSocket->text().toStdString();
  config.username = ui.username->text().toStdString();
  config.authToken = ui.authToken->text().toStdString();
  config.sessionId = ui.sessionId->text().toStdString();
  if(config.isValid())
    return;

  // The fields' check is run only to name which field is wrong.
  auto finding =
    checkConnectionSettings(ui.serverSocket->text(), ui.username->text(), ui.authToken->text(), ui.sessionId->text());
  // the fields' check takes some addresses the engine does not (more than one ':')
  if(finding == ConnectionSettingsFinding::Valid)
    finding = ConnectionSettingsFinding::InvalidAddress;
  // The log line names no field values, as the token is among them.
  BOOST_LOG_TRIVIAL(warning) << "Online is ticked, but the co-op settings cannot be used; the game plays offline";
  showPlainMessage(parent, QMessageBox::Warning, MainWindow::tr("Playing Offline"),
    MainWindow::tr("\"Online\" is ticked, but the co-op settings cannot be used: %1\n\nThe game starts offline. "
                   "Correct the co-op settings and launch again to play online.")
      .arg(describeConnectionProblem(finding)));
}
} // namespace

// The update label is filled from a tag stored in an earlier run before any network request is
// made.
MainWindow::MainWindow(UpdateCheckOptions updateCheck)
    : QMainWindow{nullptr}, ui{std::make_unique<Ui::MainWindow>()}, updateCheckOptions{std::move(updateCheck)}
{
  ui->setupUi(this);

  updateVersionLabel();
  connect(ui->validateConnection, &QPushButton::clicked, this, &MainWindow::onTestConnectionClicked);

  QSettings settings;
  fillLanguages(settings.value(LanguageKey, DefaultLanguage).toString());

  const auto engineDataDir = findEngineDataDir();
  // showLauncher throws before constructing the window when the engine data folder is missing, so
  // here it is expected to be found.
  gsl_Expects(engineDataDir.has_value());

  connect(ui->gameflows, &QListView::clicked, this, &MainWindow::onGameflowSelected);
  fillGameflows(*engineDataDir, settings.value(GameflowKey, DefaultGameflow).toString());

  // The reply is handled later in the event loop by downloadedReleasesJson, so the window does not
  // wait for it.
  startUpdateCheck();

  connect(ui->btnLaunch, &QPushButton::clicked, this, &MainWindow::onLaunchClicked);

  // May throw FirstRunAborted out of the constructor when the player declines or the folder cannot
  // be created; showLauncher catches it and returns no request.
  ensureUserDataDir();

  const auto userDataDir = findUserDataDir();
  ui->engineVersion->setText(engineVersion());
  // Empty text when the user-data folder still cannot be found.
  ui->dataLocation->setText(userDataDir.has_value() ? pathText(*userDataDir) : QString{});
  ui->engineDataLocation->setText(pathText(*engineDataDir));

  connect(ui->openDataLocation, &QPushButton::clicked, this, &MainWindow::onOpenDataLocationClicked);
  connect(ui->migrateBtn, &QPushButton::clicked, this, &MainWindow::onMigrateClicked);
  connect(ui->resetConfig, &QPushButton::clicked, this, &MainWindow::resetConfig);
  connect(ui->selectGlidos, &QPushButton::clicked, this, &MainWindow::onSelectGlidosClicked);
  connect(ui->disableGlidos, &QPushButton::clicked, this, &MainWindow::onDisableGlidosClicked);
  connect(ui->btnChooseColor, &QPushButton::clicked, this, &MainWindow::onChooseColorClicked);

  // Last, because the co-op file sits in the user-data folder that ensureUserDataDir may just have
  // created.
  loadCoopSettings();
}

MainWindow::~MainWindow() = default;

void MainWindow::fillLanguages(const QString& storedLanguage)
{
  // The model is a member, so it outlives the combo box's use of it.
  ui->languages->setModel(&languagesModel);
  int current = -1;
  for(const auto& language : Languages)
  {
    auto* item = new QStandardItem{QString::fromUtf8(language.name)};
    item->setData(QString::fromLatin1(language.locale), LocaleRole);
    // The row count before appending is the row this item takes; sorting afterwards moves the
    // current index with the item.
    if(storedLanguage == QLatin1String(language.locale))
      current = languagesModel.rowCount();
    languagesModel.appendRow(item);
  }
  if(current >= 0)
    ui->languages->setCurrentIndex(current);
  // The current row follows its item.
  languagesModel.sort(0, Qt::AscendingOrder);
}

// A game flow is any subfolder of "gameflows" holding a metadata file; without the folder or any
// such subfolder the list stays empty.
void MainWindow::fillGameflows(const std::filesystem::path& engineDataDir, const QString& storedGameflow)
{
  ui->gameflows->setModel(&gameflowsModel);

  const auto folder = engineDataDir / "gameflows";
  std::error_code ec;
  // A listing error stops the loop at once and is logged after it; the entries read before it stay
  // listed.
  for(std::filesystem::directory_iterator it{folder, ec}, end; !ec && it != end; it.increment(ec))
  {
    const auto metaFile = it->path() / GameflowMetaFileName;
    std::error_code statusError;
    // The status error is ignored: an entry whose status cannot be read counts as having no
    // metadata and is skipped without a word.
    if(!std::filesystem::is_regular_file(metaFile, statusError))
      continue;

    GameflowMeta meta;
    try
    {
      // A game flow with unreadable metadata is logged and skipped; the others are still listed.
      meta = readGameflowMeta(metaFile);
    }
    catch(const std::exception& e)
    {
      BOOST_LOG_TRIVIAL(error) << "Skipping the game flow " << it->path().filename() << ": " << e.what();
      continue;
    }

    QStringList urls;
    for(const auto& url : meta.urls)
      urls << toQString(url);

    auto* item = new QStandardItem{toQString(meta.title)};
    // The id is the folder name as display text; the check below compares it with the name's raw
    // bytes.
    const auto id = pathText(it->path().filename());
    item->setData(id, GameflowIdRole);
    item->setData(toQString(meta.author), AuthorRole);
    // Read back by getSelectedGameflow when the import is started.
    item->setData(meta.downloadSoundtrack, DownloadSoundtrackRole);
    item->setEditable(false);
    item->setData(urls, UrlsRole);
    // The engine takes a game flow by its folder's name as text; a name that shows escaped (bytes that are no UTF-8,
    // characters that do not print) has no such text, and the escaped one names no folder. The game flow is listed,
    // but cannot be chosen.
    if(id.toStdString() != it->path().filename().native())
    {
      BOOST_LOG_TRIVIAL(error) << "The game flow " << core::quoted(it->path())
                               << " cannot be launched: its folder name is not printable UTF-8 text";
      // A disabled row is never preselected and onGameflowSelected ignores clicks on it.
      item->setEnabled(false);
      // a tool tip has no plain-text form of its own: the text goes as markup that shows it as written
      item->setToolTip(
        Qt::convertFromPlainText(tr("This game flow cannot be launched: its folder name %1 holds bytes that are no "
                                    "UTF-8 text or characters that do not print. Rename the folder to play it.")
                                   .arg(quotedPathText(it->path().filename())),
          Qt::WhiteSpaceNormal));
    }
    gameflowsModel.appendRow(item);
  }
  if(ec)
    BOOST_LOG_TRIVIAL(error) << "Could not list the game flows in " << folder << ": " << ec.message();

  // Sorts by the title in column 0, the text each item was created with.
  gameflowsModel.sort(0, Qt::AscendingOrder);

  // The stored id is looked up after sorting, so the row found is the one the player sees.
  for(int row = 0; row < gameflowsModel.rowCount(); ++row)
  {
    const auto index = gameflowsModel.index(row, 0);
    if(index.flags().testFlag(Qt::ItemIsEnabled) && index.data(GameflowIdRole).toString() == storedGameflow)
    {
      ui->gameflows->setCurrentIndex(index);
      // setCurrentIndex emits no clicked signal, so the metadata panel is filled explicitly.
      onGameflowSelected(index);
      break;
    }
  }
}

void MainWindow::ensureUserDataDir()
{
  // An existing folder, portable or per-user, ends the first-run handling here.
  if(findUserDataDir().has_value())
    return;

  try
  {
    // The portable choice is offered only when the working directory takes files; otherwise the
    // per-user folder is created without asking.
    if(isWorkingDirectoryWritable())
    {
      QMessageBox box;
      box.setWindowTitle(tr("Initial Setup"));
      setPlainTexts(box, tr("Data Folder Not Found"),
        tr("It seems you're running QueltEngine for the first time. Please select where you want to store your game "
           "data."));
      box.setIcon(QMessageBox::Question);
      // Both choices share AcceptRole, so they are told apart by the clicked button's pointer, not
      // by the result of exec.
      const auto* portable = box.addButton(tr("Portable"), QMessageBox::AcceptRole);
      auto* home = box.addButton(tr("In my Home Directory"), QMessageBox::AcceptRole);
      box.addButton(tr("Abort"), QMessageBox::RejectRole);
      // Enter keeps the data in the per-user folder: the working directory may be a build folder that a clean build
      // deletes
      box.setDefaultButton(home);
      box.exec();

      // Any outcome other than the two folder buttons, the Abort button or closing the box, ends
      // the launcher.
      if(box.clickedButton() == portable)
        core::makeFolders(std::filesystem::current_path() / "data");
      else if(box.clickedButton() == home)
        core::makeFolders(getAppDataUserDir() / "data");
      else
      {
        BOOST_LOG_TRIVIAL(info) << "No data folder was chosen; the launcher ends";
        // Thrown inside the try, so the handler below must pass it on unchanged.
        throw FirstRunAborted{"no data folder was chosen"};
      }
    }
    else
    {
      core::makeFolders(getAppDataUserDir() / "data");
      showPlainMessage(this, QMessageBox::Information, tr("Data Folder Created"),
        tr("A game data folder was created in your home directory."));
    }
  }
  catch(const FirstRunAborted&)
  {
    // Rethrown as it is, so the generic handler below does not show an error box for a deliberate
    // abort.
    throw;
  }
  catch(const std::exception& e)
  {
    BOOST_LOG_TRIVIAL(error) << "Could not create the game data folder: " << core::describe(e);
    // in the player's words: the folder and the reason, not the library's
    const auto* fileError = dynamic_cast<const std::filesystem::filesystem_error*>(&e);
    // For a file-system error the reason names the operation and the folder; other exceptions give
    // their own text.
    const auto reason = fileError != nullptr ? core::describeFileSystemError(*fileError, core::operationOf(*fileError))
                                             : std::string{e.what()};
    showPlainMessage(this, QMessageBox::Critical, tr("Data Folder Not Created"),
      tr("The game data folder could not be created: %1").arg(translateDetailLine(QString::fromStdString(reason))));
    // The launcher cannot run without the folder, so a failed creation ends it the same way as
    // declining.
    throw FirstRunAborted{e.what()};
  }
}

void MainWindow::onGameflowSelected(const QModelIndex& index)
{
  // the list reports clicks on rows that cannot be chosen too: the panel stays the current game flow's
  if(!index.flags().testFlag(Qt::ItemIsEnabled))
    return;
  // takeAt(0) until the layout is empty deletes every widget and layout item, the previous import
  // button among them, so importButton always points at the new one.
  while(QLayoutItem* item = ui->gameflowMeta->takeAt(0))
  {
    delete item->widget();
    delete item;
  }

  // Parented to the window so it is owned before the layout takes it.
  importButton = new QPushButton{tr("Import Data"), this};
  connect(importButton, &QPushButton::clicked, this, &MainWindow::onImportClicked);

  // Game-flow metadata is shown as it is written, never as markup.
  auto* author = new QLabel{tr("By %1").arg(index.data(AuthorRole).toString())};
  author->setTextFormat(Qt::PlainText);
  ui->gameflowMeta->addWidget(author);
  ui->gameflowMeta->setStretch(0, 0);

  // Each URL becomes one clickable label in the metadata panel.
  for(const auto& url : index.data(UrlsRole).toStringList())
  {
    const QString escaped = url.toHtmlEscaped();
    // QString::arg fills every "%1" with the one argument, so the escaped URL is both the link
    // target and its text; a URL holding a quote cannot end the attribute because toHtmlEscaped
    // turned it into an entity.
    auto* link = new QLabel{QStringLiteral("<a href=\"%1\">%1</a>").arg(escaped)};
    link->setTextFormat(Qt::RichText);
    link->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // A click opens the URL with the system's handler instead of emitting linkActivated.
    link->setOpenExternalLinks(true);
    ui->gameflowMeta->addWidget(link, 0);
  }

  // The stretch keeps the author and links at the top and the import button at the bottom.
  ui->gameflowMeta->addStretch(1);
  ui->gameflowMeta->addWidget(importButton);
}

void MainWindow::onOpenDataLocationClicked()
{
  const auto userDataDir = findUserDataDir();
  // The constructor's ensureUserDataDir created the folder or ended the launcher, so the button
  // never finds it missing.
  gsl_Expects(userDataDir.has_value());
  // the folder's bytes percent-encoded as they are: a name that is no UTF-8 still names the folder
  QDesktopServices::openUrl(
    QUrl::fromEncoded("file://" + QByteArray::fromStdString(userDataDir->native()).toPercentEncoding("/")));
}

void MainWindow::onLaunchClicked()
{
  QSettings settings;
  // The locale is read from the model row the combo box shows, since the visible order is the
  // sorted one.
  const QString language = languagesModel.index(ui->languages->currentIndex(), 0).data(LocaleRole).toString();
  settings.setValue(LanguageKey, language);
  // Without a current row the id is empty, and an empty game flow is stored and requested.
  const QString gameflow = ui->gameflows->currentIndex().data(GameflowIdRole).toString();
  settings.setValue(GameflowKey, gameflow);
  // sync writes the settings now instead of when the QSettings object is destroyed.
  settings.sync();

  // Any state other than Unchecked, a partial check included, asks for borderless full screen.
  launchRequest = LaunchRequest{
    ui->cbBorderlessFullscreen->checkState() != Qt::Unchecked,
    gameflow.toStdString(),
    language.toStdString(),
  };

  // The warning only informs; the co-op settings are saved and the window closes either way.
  tellWhenCoopStaysOffline(this, *ui);
  saveCoopSettings();
  // Closing ends showLauncher's event loop, after which it reads the request recorded above.
  close();
}

SelectedGameflow MainWindow::getSelectedGameflow() const
{
  // With no current row the index is invalid, giving an empty id and false; onImportClicked in
  // import.cpp then logs and does nothing.
  const auto current = ui->gameflows->currentIndex();
  return SelectedGameflow{
    current.data(GameflowIdRole).toString().toStdString(),
    current.data(DownloadSoundtrackRole).toBool(),
  };
}

void MainWindow::onImportClicked()
{
  launcher::onImportClicked(*this, getSelectedGameflow());
}

void MainWindow::onMigrateClicked()
{
  launcher::onMigrateClicked(*this);
}

// update check

void MainWindow::startUpdateCheck()
{
  QSettings settings;
  // The date can be supplied through the options; otherwise the system's current date is used.
  const QDate today = updateCheckOptions.today ? updateCheckOptions.today() : QDate::currentDate();
  if(!isUpdateCheckDue(settings.value(UpdateCheckKey), today))
  {
    BOOST_LOG_TRIVIAL(info) << "Not checking for updates, last check was less than a week ago";
    return;
  }

  BOOST_LOG_TRIVIAL(debug) << "Checking for updates...";
  // Stored before anything is sent, so a failed request counts as the week's check.
  settings.setValue(UpdateCheckKey, today);
  settings.sync();

  // Connected once per check; the constructor starts at most one check.
  connect(&networkManager, &QNetworkAccessManager::finished, this, &MainWindow::downloadedReleasesJson);
  QNetworkRequest request{updateCheckOptions.releasesUrl};
  request.setRawHeader("Accept", "application/vnd.github+json");
  request.setRawHeader("X-GitHub-Api-Version", "2022-11-28");
  request.setTransferTimeout(UpdateCheckTimeoutMs);
  QNetworkReply* reply = networkManager.get(request);

  // Aborting a running reply makes it finish with a cancellation error, which
  // downloadedReleasesJson logs as a failed download.
  const qint64 limit = updateCheckOptions.maxReplyBytes;
  connect(reply, &QNetworkReply::downloadProgress, reply,
    [reply, limit](qint64 received, qint64 total)
    {
      // total is -1 while the size is unknown and then never trips the bound; isRunning keeps the
      // abort from being repeated for later progress signals.
      if((received > limit || total > limit) && reply->isRunning())
      {
        BOOST_LOG_TRIVIAL(error) << "The releases reply is larger than " << limit << " bytes; it is discarded";
        reply->abort();
      }
    });
}

void MainWindow::downloadedReleasesJson(QNetworkReply* reply)
{
  if(reply == nullptr)
  {
    BOOST_LOG_TRIVIAL(error) << "Failed to download releases json (nullptr)";
    return;
  }
  // deleteLater frees the reply once control returns to the event loop, so every return below is
  // covered.
  reply->deleteLater();
  if(reply->error() != QNetworkReply::NoError)
  {
    BOOST_LOG_TRIVIAL(error) << "Failed to download releases json: " << reply->errorString().toStdString();
    return;
  }

  const QByteArray body = reply->readAll();
  // Bounds the body actually read as well as the reported progress.
  if(body.size() > updateCheckOptions.maxReplyBytes)
  {
    BOOST_LOG_TRIVIAL(error) << "The releases reply is larger than " << updateCheckOptions.maxReplyBytes
                             << " bytes; it is discarded";
    return;
  }

  // A body without a tag leaves the stored tag and the label as they are.
  const auto tag = findReleaseTag(body.toStdString());
  if(!tag.has_value())
    return;
  // Any tag other than the running version's is stored and shown, whether it is newer or not.
  if(const QString tagText = toQString(*tag); tagText != engineVersionTag())
  {
    QSettings{}.setValue(UpdateVersionKey, tagText);
    updateVersionLabel();
  }
}

void MainWindow::updateVersionLabel()
{
  // Called at construction with the tag from an earlier run and again after each fetch that stores
  // one.
  const QString stored = QSettings{}.value(UpdateVersionKey).toString();
  // With no tag stored, or the stored one equal to the running version, the label is hidden.
  if(stored.isEmpty() || stored == engineVersionTag())
  {
    ui->lblUpdateNotification->hide();
    BOOST_LOG_TRIVIAL(info) << "No update check done yet, or no update available";
    return;
  }

  // The tag comes from the network: it is shown as text and travels in the link only percent-encoded.
  ui->lblUpdateNotification->setText(
    tr("New version available: <a href=\"%3\">%1</a> (you are running version <a href=\"%4\">v%2</a>)")
      .arg(stored.toHtmlEscaped(), engineVersion().toHtmlEscaped(),
        releasePageUrl(stored).toString(QUrl::FullyEncoded).toHtmlEscaped(),
        releasePageUrl(engineVersionTag()).toString(QUrl::FullyEncoded).toHtmlEscaped()));
  ui->lblUpdateNotification->show();
}

// co-op settings

void MainWindow::loadCoopSettings()
{
  std::optional<network::NetworkConfig> config;
  if(const auto userDataDir = findUserDataDir(); userDataDir.has_value())
  {
    // The file holds the access token: other users of the machine never see it, not even while it is written.
    coopFile.emplace(*userDataDir / network::NetworkConfigFileName, "config", serialization::FileAccess::OwnerOnly);
    network::EditedNetworkConfig read;
    // every finding is logged once; each line names the file (and the damaged key), never a value
    const auto notices = coopFile->read(read);
    if(!notices.empty())
    {
      QString text;
      for(const auto& notice : notices)
        text +=
          QStringLiteral("\n") + translateDetailLine(QString::fromStdString(core::printable(notice, MaxNoticeBytes)));
      showPlainMessage(this, QMessageBox::Warning, tr("Invalid Co-op Settings"),
        tr("The co-op settings could not all be read:%1").arg(text));
    }
    // A read equal to the default means nothing was read, and the fields keep what the form had.
    if(read != network::EditedNetworkConfig{})
      config = read.config;
  }

  // a colour chosen here is stored at Launch
  bool colourMended = false;
  if(config.has_value())
  {
    ui->serverSocket->setText(toQString(config->socket));
    ui->username->setText(toQString(config->username));
    ui->authToken->setText(toQString(config->authToken));
    ui->sessionId->setText(toQString(config->sessionId));
    ui->cbOnline->setChecked(config->online);
    // Only the first three values are used; fewer than three leaves ghostColor invalid so a random
    // one is chosen below.
    if(config->color.size() >= 3)
      ghostColor = QColor{config->color[0], config->color[1], config->color[2]};
    else
      BOOST_LOG_TRIVIAL(warning) << "The co-op settings hold " << config->color.size()
                                 << " colour values instead of three; a random ghost colour is chosen";
  }

  // Still invalid when no settings were read or the stored colour was short; each component is
  // drawn from 0 to 255.
  if(!ghostColor.isValid())
  {
    const int blue = std::rand() % 256;
    const int green = std::rand() % 256;
    const int red = std::rand() % 256;
    ghostColor = QColor{red, green, blue};
    colourMended = true;
  }
  paintGhostColor();

  std::error_code ec;
  const bool fileExists = coopFile.has_value() && std::filesystem::symlink_status(coopFile->path(), ec).type() !=
                                                    std::filesystem::file_type::not_found;
  // Example: an existing file and a read colour make stored equal to shown, so an unchanged Launch
  // writes nothing. A random colour with a replaceable file, or with no file, records the shown
  // values as untouched, so a Launch writes them but a failure stays quiet. A random colour with a
  // file that may not be replaced counts as stored, so it is never written.
  if(fileExists && !(colourMended && coopFile->mayReplace()))
    storedCoopSettings = shownCoopSettings();
  else if(colourMended)
    untouchedCoopSettings = shownCoopSettings();
}

network::NetworkConfig MainWindow::shownCoopSettings() const
{
  network::NetworkConfig config;
  config.socket = ui->serverSocket->text().toStdString();
  config.username = ui->username->text().toStdString();
  config.authToken = ui->authToken->text().toStdString();
  config.sessionId = ui->sessionId->text().toStdString();
  // QColor components range from 0 to 255, so the narrowing always fits.
  config.color = {
    gsl_lite::narrow<std::uint8_t>(ghostColor.red()),
    gsl_lite::narrow<std::uint8_t>(ghostColor.green()),
    gsl_lite::narrow<std::uint8_t>(ghostColor.blue()),
  };
  config.online = ui->cbOnline->isChecked();
  return config;
}

void MainWindow::saveCoopSettings()
{
  const auto config = shownCoopSettings();
  // the file is left alone when nothing in it changed: a folder that takes no files then costs no warning
  if(config == storedCoopSettings)
    return;

  // No file was opened at load when the user-data folder was missing then; the default co-op
  // settings path is used now.
  if(!coopFile.has_value())
    coopFile.emplace(network::getNetworkConfigPath(), "config", serialization::FileAccess::OwnerOnly);
  // only a colour chosen at random is at stake: it goes unkept without a word
  const bool untouched = config == untouchedCoopSettings;
  try
  {
    // write returns false when it leaves the file as it is; the switch asks the settings layer
    // why.
    if(!coopFile->write(network::EditedNetworkConfig{config}))
    {
      if(untouched)
      {
        BOOST_LOG_TRIVIAL(info) << "The random ghost colour is not kept: " << core::quoted(coopFile->path())
                                << " is left as it is";
        return;
      }
      const auto folder = quotedPathText(coopFile->path().parent_path());
      // The two lock cases get their own messages; any other case falls through to the general one
      // below.
      switch(serialization::whySettingsFilesLeftAsTheyAre())
      {
      case serialization::SettingsFilesLeft::HeldByAnotherCopy:
        BOOST_LOG_TRIVIAL(warning) << "The co-op settings are not saved: another copy of the program holds "
                                   << core::quoted(coopFile->path().parent_path());
        showPlainMessage(this, QMessageBox::Warning, tr("Co-op Settings Not Saved"),
          tr("The co-op settings are not saved: another copy of QueltEngine is running on the user-data folder %1, "
             "and this copy leaves its settings files as they are. Close the other copy first.")
            .arg(folder));
        return;
      case serialization::SettingsFilesLeft::LockNotTaken:
        BOOST_LOG_TRIVIAL(warning) << "The co-op settings are not saved: the lock of "
                                   << core::quoted(coopFile->path().parent_path()) << " cannot be taken";
        showPlainMessage(this, QMessageBox::Warning, tr("Co-op Settings Not Saved"),
          tr("The co-op settings are not saved: this copy of QueltEngine cannot lock the user-data folder %1, so it "
             "cannot tell whether another copy is running there, and leaves its settings files as they are.")
            .arg(folder));
        return;
      case serialization::SettingsFilesLeft::No:
        break;
      }
      // the reason was told when the settings were read
      BOOST_LOG_TRIVIAL(warning) << "The co-op settings are not saved: " << core::quoted(coopFile->path())
                                 << " could not be read or replaced safely and is left as it is";
      showPlainMessage(this, QMessageBox::Warning, tr("Co-op Settings Not Saved"),
        tr("The co-op settings are not saved: %1 could not be read or replaced safely and is left as it is.")
          .arg(quotedPathText(coopFile->path())));
    }
  }
  catch(const std::exception& e)
  {
    // A failure that would only lose a random colour is logged at info level and not shown.
    if(untouched)
    {
      BOOST_LOG_TRIVIAL(info) << "The random ghost colour is not kept: " << core::describe(e);
      return;
    }
    BOOST_LOG_TRIVIAL(error) << "Could not save the co-op settings: " << core::describe(e);
    showPlainMessage(this, QMessageBox::Warning, tr("Co-op Settings Not Saved"),
      tr("The co-op settings could not be saved: %1").arg(describeFailure(e)));
  }
}

void MainWindow::paintGhostColor()
{
  QPalette palette = ui->lblColor->palette();
  palette.setColor(QPalette::Window, ghostColor);
  ui->lblColor->setPalette(palette);
  // Without auto-fill the label does not paint its Window role, and the colour would not show.
  ui->lblColor->setAutoFillBackground(true);
}

void MainWindow::onChooseColorClicked()
{
  // A cancelled dialog returns an invalid colour, so the previous colour stays; the choice is
  // stored only at Launch.
  const QColor chosen = QColorDialog::getColor(ghostColor, this, tr("Choose Your Ghost Color"));
  if(chosen.isValid())
    ghostColor = chosen;
  paintGhostColor();
}

void MainWindow::onTestConnectionClicked()
{
  // Only the fields' check runs here, so "valid" does not promise that Launch goes online;
  // tellWhenCoopStaysOffline applies the engine's check.
  const auto finding = checkConnectionSettings(
    ui->serverSocket->text(), ui->username->text(), ui->authToken->text(), ui->sessionId->text());

  if(finding == ConnectionSettingsFinding::Valid)
  {
    showPlainMessage(this, QMessageBox::Information, tr("Valid Connection Settings"),
      tr("Your configuration seems valid. However, no attempt was made to check against the server that it will "
         "actually work."));
    return;
  }
  showPlainMessage(this, QMessageBox::Warning, tr("Invalid Connection Settings"), describeConnectionProblem(finding));
}

// configuration file

void MainWindow::resetConfig()
{
  const auto userDataDir = findUserDataDir();
  // another copy of the program holds the user-data folder: its configuration is its to write
  if(userDataDir.has_value() && serialization::settingsFilesLeftAsTheyAre())
  {
    const auto folder = quotedPathText(*userDataDir);
    // Any other reason for leaving the files counts as another copy holding the folder.
    if(serialization::whySettingsFilesLeftAsTheyAre() == serialization::SettingsFilesLeft::LockNotTaken)
    {
      BOOST_LOG_TRIVIAL(warning) << "The configuration is not cleared: the lock of " << core::quoted(*userDataDir)
                                 << " cannot be taken";
      showPlainMessage(this, QMessageBox::Warning, tr("Clear Config"),
        tr("This copy of QueltEngine cannot lock the user-data folder %1, so it cannot tell whether another copy is "
           "running there, and leaves its settings files as they are: the configuration is not cleared.")
          .arg(folder));
      return;
    }
    BOOST_LOG_TRIVIAL(warning) << "The configuration is not cleared: another copy of the program holds "
                               << core::quoted(*userDataDir);
    showPlainMessage(this, QMessageBox::Warning, tr("Clear Config"),
      tr("Another copy of QueltEngine is running on the user-data folder %1. This copy leaves its settings files as "
         "they are, so the configuration is not cleared. Close the other copy first.")
        .arg(folder));
    return;
  }

  std::error_code ec;
  // Removing a missing file, or having no user-data folder, sets no error, so both end in the
  // "cleared" message.
  if(userDataDir.has_value())
    std::filesystem::remove(*userDataDir / ConfigFileName, ec);
  if(ec)
  {
    BOOST_LOG_TRIVIAL(error) << "Could not delete the configuration: " << ec.message();
    showPlainMessage(this, QMessageBox::Critical, tr("Clear Config"),
      tr("The configuration could not be deleted: %1").arg(QString::fromLocal8Bit(ec.message().c_str())));
    return;
  }

  showPlainMessage(this, QMessageBox::Information, tr("Clear Config"),
    tr("The configuration is cleared. If you still have problems, make sure you have imported the game data and that "
       "you're not running on an Intel GPU."));
}

bool MainWindow::checkConfigured()
{
  std::error_code ec;
  // The check's error code is ignored: an unreadable status counts as not configured.
  if(const auto userDataDir = findUserDataDir();
     userDataDir.has_value() && std::filesystem::is_regular_file(*userDataDir / ConfigFileName, ec))
    return true;

  showPlainMessage(this, QMessageBox::Warning, tr("Not Configured"),
    tr("To be able to configure a texture pack, you need to start the engine once."));
  return false;
}

void MainWindow::onSelectGlidosClicked()
{
  if(!checkConfigured())
    return;

  QMessageBox box;
  box.setWindowTitle(tr("Texture Pack Type"));
  setPlainTexts(box, tr("Please select Texture Pack Type"),
    tr("Please select what type of texture pack you want to activate. If your texture pack contains a equiv.txt file, "
       "use the first option. If your texture pack contains a series of folders which are made of 32 numbers and "
       "letters, use the second one."));
  box.setIcon(QMessageBox::Question);
  const auto* equivFile = box.addButton(QStringLiteral("equiv.txt"), QMessageBox::AcceptRole);
  box.addButton(tr("Folders"), QMessageBox::AcceptRole);
  box.exec();

  // Every outcome other than the equiv.txt button, closing the box included, leads to the folder
  // choice.
  if(box.clickedButton() == equivFile)
  {
    showPlainMessage(this, QMessageBox::Information, tr("Texture Pack Main File"),
      tr("In the following dialog, select a file from the top-most directory of the texture pack."));
    const QString file = QFileDialog::getOpenFileName(
      this, tr("Select Glidos Texture Pack Main File"), QString{}, tr("Texture Pack Main File (equiv.txt)"));
    if(file.isEmpty())
      return;
    // The folder holding the chosen file is stored, not the file.
    setGlidosPack(toPath(QFileInfo{file}.absolutePath()).string());
  }
  else
  {
    const QString folder = QFileDialog::getExistingDirectory(
      this, tr("Select Glidos Texture Pack Main File"), QString{}, QFileDialog::ShowDirsOnly);
    if(folder.isEmpty())
      return;
    setGlidosPack(toPath(QDir{folder}.absolutePath()).string());
  }
}

void MainWindow::onDisableGlidosClicked()
{
  if(!checkConfigured())
    return;
  // No pack is passed, which setGlidosPackEntry receives as the request to disable it.
  setGlidosPack(std::nullopt);
}

void MainWindow::setGlidosPack(const std::optional<std::string>& pack)
{
  const auto userDataPath = findUserDataDir();
  // Both callers pass checkConfigured first, which found the configuration file inside the
  // user-data folder.
  gsl_Expects(userDataPath.has_value());
  const auto file = *userDataPath / ConfigFileName;

  try
  {
    // Any result other than Written is told as an invalid configuration; thrown failures are
    // reported separately below.
    if(setGlidosPackEntry(file, pack) != ConfigEdit::Written)
      showPlainMessage(this, QMessageBox::Critical, tr("Invalid Config"),
        tr("Your configuration file is invalid. Reset your configuration."));
  }
  catch(const std::exception& e)
  {
    BOOST_LOG_TRIVIAL(error) << "Could not write the configuration: " << core::describe(e);
    showPlainMessage(this, QMessageBox::Critical, tr("Configuration Not Saved"),
      tr("The configuration could not be written: %1").arg(describeFailure(e)));
  }
}
} // namespace launcher
