// The launcher's window: game flows and languages, the first-run data folder, the configuration actions, the co-op
// settings and the update notice.
#pragma once

#include "launcher/import.h"
#include "launcher/updatecheck.h"
#include "network/networkconfig.h"
#include "serialization/settingsfile.h"
#include "shared/launchrequest.h"

#include <QColor>
#include <QMainWindow>
#include <QNetworkAccessManager>
#include <QStandardItemModel>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

class QModelIndex;
class QNetworkReply;
class QPushButton;

namespace Ui
{
class MainWindow;
}

namespace launcher
{
// Item data of the language and game-flow models beyond the display text.
enum ItemRole : int
{
  LocaleRole = Qt::UserRole + 1,     // languages: the locale name, such as "de_DE"
  GameflowIdRole = Qt::UserRole + 1, // game flows: the folder name under "gameflows"
  AuthorRole = Qt::UserRole + 2,
  UrlsRole = Qt::UserRole + 3,              // QStringList
  DownloadSoundtrackRole = Qt::UserRole + 4 // bool
};

// Thrown by the constructor when the player declines to create a data folder on the first run, or the folder cannot
// be created: the launcher ends without a launch request.
class FirstRunAborted : public std::runtime_error
{
public:
  using std::runtime_error::runtime_error;
};

// The window of one launcher pass. It lists the game flows of the engine data folder and the engine languages,
// restores the last choices from the Qt settings, creates a user-data folder on the first run, and on "Launch" stores
// the choices and the co-op settings (when they differ from the file's), keeps the launch request and closes; with
// "Online" ticked but co-op settings that cannot log in, it first tells the player what is wrong and that the game
// starts offline. Requires a Qt application and an engine data folder (contract check). Main thread only.
class MainWindow : public QMainWindow
{
  Q_OBJECT

public:
  explicit MainWindow(UpdateCheckOptions updateCheck = {});
  ~MainWindow() override;

  // The choices of "Launch"; empty until it was pressed.
  [[nodiscard]] const std::optional<LaunchRequest>& getLaunchRequest() const noexcept
  {
    return launchRequest;
  }

  // The game flow current in the list, which "Import Data" works on; an empty id when no row is current.
  [[nodiscard]] SelectedGameflow getSelectedGameflow() const;

private slots:
  void onTestConnectionClicked();
  void onGameflowSelected(const QModelIndex& index);
  void downloadedReleasesJson(QNetworkReply* reply);
  void onLaunchClicked();
  void onOpenDataLocationClicked();
  void onMigrateClicked();
  void resetConfig();
  void onSelectGlidosClicked();
  void onDisableGlidosClicked();
  void onChooseColorClicked();
  void onImportClicked();

private:
  void fillLanguages(const QString& storedLanguage);
  void fillGameflows(const std::filesystem::path& engineDataDir, const QString& storedGameflow);
  void startUpdateCheck();
  void updateVersionLabel();
  void ensureUserDataDir();
  void loadCoopSettings();
  // The co-op settings as the tab shows them.
  [[nodiscard]] network::NetworkConfig shownCoopSettings() const;
  // Writes "network.yaml" when the tab shows other settings than the file holds.
  void saveCoopSettings();
  void paintGhostColor();
  // Whether "config.yaml" exists; shows "Not Configured" when it does not.
  [[nodiscard]] bool checkConfigured();
  void setGlidosPack(const std::optional<std::string>& pack);

  std::unique_ptr<Ui::MainWindow> ui;
  QStandardItemModel languagesModel;
  QStandardItemModel gameflowsModel;
  std::optional<LaunchRequest> launchRequest;
  QPushButton* importButton = nullptr; // owned by the game-flow panel's layout
  QColor ghostColor;
  // "network.yaml", once the user-data folder is known
  std::optional<serialization::SettingsFile> coopFile;
  // what the tab showed as read from "network.yaml"; empty when Launch is to write the file (there is none yet, or
  // its ghost colour was mended)
  std::optional<network::NetworkConfig> storedCoopSettings;
  // what the tab showed when Launch is to write the file only to keep a ghost colour chosen at random: a write of
  // these settings that fails is no news to the player, who never touched them
  std::optional<network::NetworkConfig> untouchedCoopSettings;
  QNetworkAccessManager networkManager;
  UpdateCheckOptions updateCheckOptions;
};
} // namespace launcher
