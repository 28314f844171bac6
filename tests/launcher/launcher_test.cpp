#include "launcher/launcher.h"
#include "launchertest.h"
#include "support/logcapture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QListView>
#include <QLocale>
#include <QPushButton>
#include <gsl/gsl-lite.hpp>

using launchertest::LauncherEnvironment;
using launchertest::ModalScript;

namespace
{
// Runs one launcher pass whose window is handed to `interact` as soon as the event loop runs.
std::optional<launcher::LaunchRequest> runLauncher(std::function<void(launcher::MainWindow&)> interact)
{
  launchertest::onApplicationStart() = [interact]
  {
    QTimer::singleShot(0,
      [interact]
      {
        for(auto* widget : QApplication::topLevelWidgets())
        {
          if(auto* window = qobject_cast<launcher::MainWindow*>(widget))
          {
            interact(*window);
            return;
          }
        }
        ADD_FAILURE() << "no launcher window";
        QApplication::quit();
      });
  };
  int argc = 1;
  char name[] = "launcher_test";
  char* argv[] = {name, nullptr};
  auto result = launcher::showLauncher(argc, argv);
  launchertest::onApplicationStart() = nullptr;
  return result;
}

// Collects Qt's warnings while alive.
class QtMessages
{
public:
  QtMessages()
  {
    messages().clear();
    m_previous = qInstallMessageHandler(
      [](QtMsgType type, const QMessageLogContext&, const QString& text)
      {
        if(type == QtWarningMsg)
          messages() << text;
      });
  }
  ~QtMessages()
  {
    qInstallMessageHandler(m_previous);
  }
  static QStringList& messages()
  {
    static QStringList list;
    return list;
  }

private:
  QtMessageHandler m_previous = nullptr;
};

// Sets the locale that counts as the system's for the launcher's translations.
class ScopedDefaultLocale
{
public:
  explicit ScopedDefaultLocale(const QLocale& locale)
  {
    QLocale::setDefault(locale);
  }
  ~ScopedDefaultLocale()
  {
    QLocale::setDefault(QLocale::system());
  }
};
} // namespace

TEST(Launcher, ClosingTheWindowReturnsNothing)
{
  const LauncherEnvironment env;
  const auto result = runLauncher([](launcher::MainWindow& window) { window.close(); });
  EXPECT_FALSE(result.has_value());
  EXPECT_EQ(qgetenv("QT_PLUGIN_PATH").toStdString(), env.workDir().string() + "/plugins");
}

TEST(Launcher, LaunchReturnsTheChoicesAndTheNextPassRestoresThem)
{
  const LauncherEnvironment env;
  env.addGameflow("qx1", "Zorvanek", "Team", {});
  env.addGameflow("custom", "Another", "Modder", {});

  const auto first = runLauncher(
    [](launcher::MainWindow& window)
    {
      auto* languages = window.findChild<QComboBox*>("languages");
      languages->setCurrentIndex(languages->findText(QString::fromUtf8("Fran\xc3\xa7"
                                                                       "ais")));
      auto* list = window.findChild<QListView*>("gameflows");
      list->setCurrentIndex(list->model()->index(0, 0));
      window.findChild<QCheckBox*>("cbBorderlessFullscreen")->setChecked(true);
      window.findChild<QPushButton*>("btnLaunch")->click();
    });
  ASSERT_TRUE(first.has_value());
  EXPECT_TRUE(first->borderlessFullscreen);
  EXPECT_EQ(first->gameflowId, "custom");
  EXPECT_EQ(first->language, "fr_FR");

  std::optional<launcher::LaunchRequest> restored;
  const auto second = runLauncher(
    [&restored](launcher::MainWindow& window)
    {
      restored = launcher::LaunchRequest{
        window.findChild<QCheckBox*>("cbBorderlessFullscreen")->isChecked(),
        window.findChild<QListView*>("gameflows")
          ->currentIndex()
          .data(launcher::GameflowIdRole)
          .toString()
          .toStdString(),
        window.findChild<QComboBox*>("languages")->currentData(launcher::LocaleRole).toString().toStdString(),
      };
      window.close();
    });
  EXPECT_FALSE(second.has_value());
  ASSERT_TRUE(restored.has_value());
  // The borderless choice is not remembered between passes.
  EXPECT_FALSE(restored->borderlessFullscreen);
  EXPECT_EQ(restored->gameflowId, "custom");
  EXPECT_EQ(restored->language, "fr_FR");
}

TEST(Launcher, TranslationsFollowTheSystemLocale)
{
  struct Case
  {
    QLocale locale;
    QString launch;
    QString import;
    bool warned;
  };
  const Case cases[] = {
    {QLocale{QLocale::German, QLocale::Germany}, "Starten", "Daten importieren", false},
    {QLocale{QLocale::French, QLocale::France}, "Launch", "Import Data", true},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.locale.name().toStdString());
    const LauncherEnvironment env;
    env.addGameflow("qx1", "Zorvanek", "Team", {});
    std::filesystem::create_directories(env.engineDataDir() / "i18n");
    std::filesystem::copy_file(QE_TEST_TRANSLATION, env.engineDataDir() / "i18n" / "queltengine_de.qm");
    const ScopedDefaultLocale locale{c.locale};
    const QtMessages warnings;

    QString launch;
    QString import;
    runLauncher(
      [&](launcher::MainWindow& window)
      {
        launch = window.findChild<QPushButton*>("btnLaunch")->text();
        for(const auto* button : window.findChildren<QPushButton*>())
        {
          if(button->text() == c.import)
            import = button->text();
        }
        window.close();
      });
    EXPECT_EQ(launch, c.launch);
    EXPECT_EQ(import, c.import);
    const auto expectedWarning =
      QStringLiteral("failed to load translations for QLocale(French, Latin, France) / \"fr_FR\"");
    EXPECT_EQ(QtMessages::messages().contains(expectedWarning), c.warned)
      << QtMessages::messages().join("\n").toStdString();
  }
}

TEST(Launcher, FirstRunAbortReturnsNothing)
{
  const LauncherEnvironment env{false};
  std::unique_ptr<ModalScript> script;
  launchertest::onApplicationStart() = [&script]
  {
    script = std::make_unique<ModalScript>(std::vector{ModalScript::click("Abort")});
  };
  int argc = 1;
  char name[] = "launcher_test";
  char* argv[] = {name, nullptr};
  const auto result = launcher::showLauncher(argc, argv);
  launchertest::onApplicationStart() = nullptr;
  EXPECT_FALSE(result.has_value());
  ASSERT_NE(script, nullptr);
  EXPECT_TRUE(script->done());
  script.reset();
}

TEST(Launcher, MissingEngineDataIsReportedAndFailsTheContract)
{
  const LauncherEnvironment env;
  std::filesystem::remove(env.engineDataDir() / "SteinAntik-Bold.ttf");
  std::unique_ptr<ModalScript> script;
  launchertest::onApplicationStart() = [&script]
  {
    script = std::make_unique<ModalScript>(std::vector{ModalScript::pressOk()});
  };
  testsupport::LogCapture log;
  int argc = 1;
  char name[] = "launcher_test";
  char* argv[] = {name, nullptr};

  EXPECT_THROW(static_cast<void>(launcher::showLauncher(argc, argv)), gsl_lite::fail_fast);
  launchertest::onApplicationStart() = nullptr;
  ASSERT_NE(script, nullptr);
  EXPECT_TRUE(script->done());
  EXPECT_TRUE(log.contains("engineDataDir.has_value()"));
  script.reset();
}
