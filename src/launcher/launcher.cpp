#include "launcher/launcher.h"

#include "core/logging.h"
#include "launcher/mainwindow.h"
#include "shared/paths.h"

#include <QApplication>
#include <QDebug>
#include <QLocale>
#include <QMessageBox>
#include <QTranslator>
#include <filesystem>
#include <gsl/gsl-lite.hpp>

namespace launcher
{
namespace
{
// Loads "queltengine_<locale>.qm" for the system's locale (the most specific form first) from the engine data
// folder's "i18n"; without one the launcher keeps its English texts.
void loadTranslations(QTranslator& translator, const std::filesystem::path& engineDataDir)
{
  const QLocale locale;
  const auto folder = QString::fromStdU16String((engineDataDir / "i18n").u16string());
  if(!translator.load(locale, QStringLiteral("queltengine"), QStringLiteral("_"), folder, QStringLiteral(".qm")))
    qWarning() << "failed to load translations for" << locale << "/" << locale.name();
}
} // namespace

void setApplicationIdentity()
{
  QCoreApplication::setOrganizationName(QStringLiteral("QueltEngine"));
  QCoreApplication::setOrganizationDomain(QStringLiteral("queltengine.org"));
  QCoreApplication::setApplicationName(QStringLiteral("QueltEngine"));
}

std::optional<LaunchRequest> showLauncher(int& argc, char** argv)
{
  // Qt's plug-ins may ship in "plugins" beside the working directory.
  const auto pluginPath = std::filesystem::current_path().string() + "/plugins";
  const bool pluginPathSet = qputenv("QT_PLUGIN_PATH", QByteArray::fromStdString(pluginPath));
  gsl_Assert(pluginPathSet);

  setApplicationIdentity();
  QApplication application{argc, argv};

  const auto engineDataDir = findEngineDataDir();
  if(!engineDataDir.has_value())
  {
    BOOST_LOG_TRIVIAL(error) << "The engine data folder was not found";
    QMessageBox::critical(nullptr, QStringLiteral("QueltEngine"),
      QStringLiteral("The engine data folder was not found. Please reinstall QueltEngine, or start it from the "
                     "folder that holds its \"share\" folder."));
  }
  gsl_Expects(engineDataDir.has_value());

  QTranslator translator;
  loadTranslations(translator, *engineDataDir);
  QCoreApplication::installTranslator(&translator);

  std::optional<LaunchRequest> result;
  try
  {
    MainWindow window;
    window.show();
    QApplication::exec();
    result = window.getLaunchRequest();
  }
  catch(const FirstRunAborted& e)
  {
    BOOST_LOG_TRIVIAL(info) << "The launcher ends: " << e.what();
  }
  return result;
}
} // namespace launcher
