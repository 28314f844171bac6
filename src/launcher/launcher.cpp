#include "launcher/launcher.h"

#include "core/i18n.h"
#include "core/logging.h"
#include "core/quoted.h"
#include "core/terminationrequest.h"
#include "launcher/detailwords.h"
#include "launcher/mainwindow.h"
#include "launcher/qtimportui.h"
#include "shared/paths.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QSettings>
#include <QSocketNotifier>
#include <QTranslator>
#include <array>
#include <boost/throw_exception.hpp>
#include <cstdlib>
#include <filesystem>
#include <gsl/gsl-lite.hpp>
#include <limits>
#include <memory>
#include <string>
#include <tuple>

namespace launcher
{
namespace
{
// The most of a failure's reason that the box shows.
constexpr std::size_t MaxShownReasonBytes = 8192;

// Loads "queltengine_<locale>.qm" for the system's locale (the most specific form first) from the engine data
// folder's "i18n"; without one the launcher keeps its English texts.
void loadTranslations(QTranslator& translator, const std::filesystem::path& engineDataDir)
{
  const QLocale locale;
  const auto folder = toQtFileName(engineDataDir / "i18n");
  if(!translator.load(locale, QStringLiteral("queltengine"), QStringLiteral("_"), folder, QStringLiteral(".qm")))
    qWarning() << "failed to load translations for" << locale << "/" << locale.name();
}

// Loads Qt's own translations ("qtbase_<locale>.qm": the file dialog, the standard buttons) for the system's locale
// from where the system's Qt keeps them; without them Qt's own texts stay English.
void loadQtTranslations(QTranslator& translator)
{
  const QLocale locale;
  // Qt's texts are English
  if(locale.language() == QLocale::English || locale.language() == QLocale::C)
    return;
  const auto folder = QLibraryInfo::location(QLibraryInfo::TranslationsPath);
  if(!translator.load(locale, QStringLiteral("qtbase"), QStringLiteral("_"), folder, QStringLiteral(".qm")))
    qWarning() << "failed to load Qt's translations for" << locale << "from" << folder;
}

// The folder of the running executable; empty when the system does not tell.
std::filesystem::path programFolder()
{
  std::error_code ec;
  auto executable = std::filesystem::read_symlink("/proc/self/exe", ec);
  if(ec)
  {
    BOOST_LOG_TRIVIAL(warning) << "Could not determine the program's folder: " << ec.message();
    return {};
  }
  return executable.parent_path();
}

// Ends every event loop of the launcher, the dialogs' too, on a termination request (SIGTERM, SIGHUP, SIGINT): the
// launcher closes as when the player closes its window, without a launch. Lives as long as the Qt application.
class TerminationRequestWatch final
{
public:
  TerminationRequestWatch()
  {
    const int fd = core::terminationRequestFd();
    if(fd < 0)
      return;
    m_notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated,
      []()
      {
        core::drainTerminationRequests();
        if(!core::terminationRequested())
          return;
        BOOST_LOG_TRIVIAL(info) << "The launcher closes on a termination request";
        QCoreApplication::exit(0);
      });
  }

private:
  std::unique_ptr<QSocketNotifier> m_notifier;
};
} // namespace

bool usePluginFolderOf(const std::filesystem::path& programFolder)
{
  if(programFolder.empty())
    return false;
  const auto plugins = programFolder / "plugins";
  std::error_code ec;
  if(!std::filesystem::is_directory(plugins, ec))
    return false;
  BOOST_LOG_TRIVIAL(info) << "Qt plug-in folder: " << plugins;
  const bool set = qputenv("QT_PLUGIN_PATH", QFile::encodeName(toQtFileName(plugins)));
  gsl_Assert(set);
  return true;
}

namespace
{
// Names to Qt the folder where it keeps the launcher's settings (the per-user configuration folder, as Qt finds it)
// when that folder's name is no text: Qt would decode such a name into another folder's, and neither find the
// settings nor keep them. Once per process.
void nameSettingsFolder()
{
  static const bool named = []
  {
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    std::filesystem::path folder;
    if(configHome != nullptr && *configHome != '\0')
      folder = configHome;
    else if(home != nullptr && *home != '\0')
      folder = std::filesystem::path{home} / ".config";
    else
      return false;
    const auto bytes = QByteArray::fromStdString(folder.native());
    if(QFile::encodeName(QFile::decodeName(bytes)) == bytes)
      return false;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    const auto name = toQtFileName(folder);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, name);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, name);
    BOOST_LOG_TRIVIAL(info) << "The launcher's settings folder " << core::quoted(folder) << " is named to Qt as "
                            << name.toStdString();
    return true;
  }();
  std::ignore = named;
}
} // namespace

void setApplicationIdentity()
{
  QCoreApplication::setOrganizationName(QStringLiteral("QueltEngine"));
  QCoreApplication::setOrganizationDomain(QStringLiteral("queltengine.org"));
  QCoreApplication::setApplicationName(QStringLiteral("QueltEngine"));
}

void showLaunchFailure(QWidget* parent, const LaunchFailure& failure)
{
  struct Telling
  {
    QMessageBox::Icon icon;
    const char* logIntro;
    const char* heading;
    // the kind's own words under the heading, "%1" the failure's folder; none: the reason
    const char* text;
    // what the player can do, after the reason; nullptr for none
    const char* advice = nullptr;
  };
  static constexpr std::array<Telling, 12> Tellings{{
    {QMessageBox::Critical, "Telling the player why the game stopped: ",
      QT_TRANSLATE_NOOP("launcher", "The game stopped because of its data or configuration."), nullptr},
    {QMessageBox::Critical, "Telling the player why the game could not start: ",
      QT_TRANSLATE_NOOP("launcher", "The game could not start."), nullptr},
    {QMessageBox::Warning, "Telling the player what the run went on without: ",
      QT_TRANSLATE_NOOP("launcher", "The game went on without some settings or files it could not read, use or keep."),
      nullptr},
    {QMessageBox::Warning, "Telling the player that there is no log file: ",
      QT_TRANSLATE_NOOP(
        "launcher", "The log file cannot be written; the program goes on and logs to the terminal only."),
      nullptr},
    {QMessageBox::Critical, "Telling the player that the graphics driver cannot run the game: ",
      QT_TRANSLATE_NOOP("launcher", "The game cannot start: the graphics driver lacks a feature the game needs."),
      nullptr},
    {QMessageBox::Warning, "Telling the player that another copy holds the user-data folder: ",
      QT_TRANSLATE_NOOP("launcher", "Another copy of QueltEngine is running on the same user-data folder."),
      QT_TRANSLATE_NOOP("launcher",
        "This copy leaves the settings files in %1 as they are: it mends, backs up and writes none of them, so "
        "settings changed here are not kept. Close the other copy and start this one again to keep them.")},
    {QMessageBox::Warning, "Telling the player what the last run could not tell: ",
      QT_TRANSLATE_NOOP("launcher", "The last run ended before it could tell you the following."), nullptr},
    {QMessageBox::Critical, "Telling the player that no sound device could be opened: ",
      QT_TRANSLATE_NOOP("launcher", "The game cannot start: no sound device could be opened."), nullptr,
      QT_TRANSLATE_NOOP("launcher",
        "Connect or switch on a sound device (or start the system's sound server) and press Launch again. To play "
        "without sound, start the game with the environment variable ALSOFT_DRIVERS=null set, as scripts/run.sh "
        "does on a machine without a sound device.")},
    {QMessageBox::Warning, "Telling the player that the user-data folder cannot be locked: ",
      QT_TRANSLATE_NOOP("launcher",
        "The user-data folder cannot be locked, so another copy of QueltEngine may be using it."),
      nullptr},
    {QMessageBox::Critical, "Telling the player that a file or folder could not be written: ",
      QT_TRANSLATE_NOOP("launcher", "The game stopped: a file or folder it keeps could not be written."), nullptr},
    {QMessageBox::Critical, "Telling the player that a file or folder could not be read: ",
      QT_TRANSLATE_NOOP("launcher", "The game stopped: a file or folder it reads could not be read."), nullptr},
    {QMessageBox::Critical, "Telling the player that a file or folder could not be used: ",
      QT_TRANSLATE_NOOP("launcher", "The game stopped: a file or folder it needs could not be used."), nullptr},
  }};
  static_assert(Tellings.size() == static_cast<std::size_t>(LaunchFailure::Kind::FileNotUsed) + 1);
  const auto& telling = Tellings.at(static_cast<std::size_t>(failure.kind));

  // the reason may quote outside data at any length; the box lays out a bounded text
  const auto reason = core::bounded(failure.reason, MaxShownReasonBytes);
  BOOST_LOG_TRIVIAL(info) << telling.logIntro << reason;
  QMessageBox box{telling.icon, QStringLiteral("QueltEngine"), QString{}, QMessageBox::Ok, parent};
  auto details =
    telling.text != nullptr
      ? QCoreApplication::translate("launcher", telling.text).arg(quotedPathText(failure.folder))
      // bounded already: no line of it is cut again
      : translateDetails(core::printableLines(reason, std::numeric_limits<std::size_t>::max()));
  if(telling.advice != nullptr)
    details += QStringLiteral("\n\n") + QCoreApplication::translate("launcher", telling.advice);
  if(!failure.noLogFile.empty())
  {
    const auto noLogFile = core::bounded(failure.noLogFile, MaxShownReasonBytes);
    BOOST_LOG_TRIVIAL(info) << Tellings.at(static_cast<std::size_t>(LaunchFailure::Kind::NoLogFile)).logIntro
                            << noLogFile;
    details += QStringLiteral("\n\n") +
               QCoreApplication::translate(
                 "launcher", Tellings.at(static_cast<std::size_t>(LaunchFailure::Kind::NoLogFile)).heading) +
               QStringLiteral("\n") +
               translateDetails(core::printableLines(noLogFile, std::numeric_limits<std::size_t>::max()));
  }
  if(!failure.logFolder.empty())
    details += QStringLiteral("\n\n")
               + QCoreApplication::translate("launcher", "The log files (queltengine.*.log) are in %1")
                   .arg(pathText(failure.logFolder));
  setPlainTexts(box, QCoreApplication::translate("launcher", telling.heading), details);
  box.exec();
}

std::optional<LaunchRequest> showLauncher(int& argc, char** argv, const std::function<void()>& userDataDirReady,
  const std::optional<LaunchFailure>& lastFailure)
{
  // Qt's plug-ins may ship beside the executable; elsewhere the system's Qt finds its own.
  usePluginFolderOf(programFolder());

  // an engine run in this process may have set a language of its own; the launcher's is the system's
  core::restoreSystemLanguage();

  setApplicationIdentity();
  nameSettingsFolder();
  QApplication application{argc, argv};
  const TerminationRequestWatch terminationRequestWatch;

  std::optional<std::filesystem::path> engineDataDir;
  std::string problem = "The engine data folder was not found";
  try
  {
    engineDataDir = findEngineDataDir();
  }
  catch(const std::filesystem::filesystem_error& e)
  {
    problem += std::string{": "} + e.what();
  }
  if(!engineDataDir.has_value())
  {
    // the launcher's translations are in the engine data folder: this one text stays in English
    showPlainMessage(nullptr, QMessageBox::Critical, QStringLiteral("QueltEngine"),
      QStringLiteral("The engine data folder was not found. Please reinstall QueltEngine, or start it from the "
                     "folder that holds its \"share\" folder."));
    BOOST_THROW_EXCEPTION(LauncherUnavailable{problem});
  }

  QTranslator qtTranslator;
  loadQtTranslations(qtTranslator);
  QCoreApplication::installTranslator(&qtTranslator);
  QTranslator translator;
  loadTranslations(translator, *engineDataDir);
  QCoreApplication::installTranslator(&translator);

  std::optional<LaunchRequest> result;
  try
  {
    MainWindow window;
    if(userDataDirReady)
      userDataDirReady();
    window.show();
    if(lastFailure.has_value())
      showLaunchFailure(&window, *lastFailure);
    // a request that came before the main loop has ended only the loops before it
    if(!core::terminationRequested())
      QApplication::exec();
    if(!core::terminationRequested())
      result = window.getLaunchRequest();
  }
  catch(const FirstRunAborted& e)
  {
    BOOST_LOG_TRIVIAL(info) << "The launcher ends: " << e.what();
  }
  return result;
}
} // namespace launcher
