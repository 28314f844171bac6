/*
 * Runs the whole launcher in-process through launcher::showLauncher, using hooks from
 * launchertest. onApplicationStart runs once the launcher's QApplication exists; there a test
 * queues its interaction or builds a ModalScript, and each test clears the hook afterwards. Tests
 * check the returned LaunchRequest, the settings restored on the next pass, translations picked
 * from the default locale, the first-run and missing-data paths, the Qt plug-in path, and the
 * boxes that report a failed game run. The language-over-runs check starts this same test program
 * again as a child process with a chosen LANG.
 */
#include "core/i18n.h"
#include "launcher/launcher.h"
#include "launchertest.h"
#include "support/buildpaths.h"
#include "support/childprocess.h"
#include "support/logcapture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QListView>
#include <QLocale>
#include <QPushButton>
#include <cstdlib>
#include <gsl/gsl-lite.hpp>

using launchertest::LauncherEnvironment;
using launchertest::ModalScript;

namespace
{
// Runs one launcher pass whose window is handed to `interact` as soon as the event loop runs.
std::optional<launcher::LaunchRequest> runLauncher(std::function<void(launcher::MainWindow&)> interact)
{
  // The hook only schedules the work. A zero-delay single shot runs from inside the event loop,
  // when the window is expected among the top-level widgets. If no window is found, the test fails
  // and quits the application, so showLauncher returns instead of waiting forever.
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
            // Only the first MainWindow found is driven.
            return;
          }
        }
        ADD_FAILURE() << "no launcher window";
        QApplication::quit();
      });
  };
  // argv must be a writable, null-terminated array, so the name is a local char array rather than
  // a string literal.
  int argc = 1;
  char name[] = "launcher_test";
  char* argv[] = {name, nullptr};
  auto result = launcher::showLauncher(argc, argv);
  // Cleared so a later application start does not run a callback that captured this call's
  // interact.
  launchertest::onApplicationStart() = nullptr;
  return result;
}

// Collects Qt's warnings while alive.
class QtMessages
{
public:
  // Clears the shared list first, so each instance holds only the warnings raised while it is
  // alive. Other message types are dropped, not passed on to the previous handler.
  QtMessages()
  {
    messages().clear();
    // qInstallMessageHandler takes a plain function pointer, so the lambda cannot capture. That is
    // why the list is a function-local static rather than a member.
    m_previous = qInstallMessageHandler(
      [](QtMsgType type, const QMessageLogContext&, const QString& text)
      {
        if(type == QtWarningMsg)
          messages() << text;
      });
  }
  ~QtMessages()
  {
    // Puts back the handler that was installed before this one.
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
    // Stands in for the system locale while the instance lives.
    QLocale::setDefault(locale);
  }
  ~ScopedDefaultLocale()
  {
    // Resets to the system locale, not to whatever default was set before. A nested instance would
    // therefore end the outer one's setting too.
    QLocale::setDefault(QLocale::system());
  }
};
} // namespace

// Closing the window without launching gives no request. QT_PLUGIN_PATH is unset for the test, and
// a plugins folder exists only in the working directory.
TEST(Launcher, ClosingTheWindowReturnsNothing)
{
  const LauncherEnvironment env;
  // The environment makes workDir the working directory, so this plugins folder sits in the
  // working directory.
  std::filesystem::create_directories(env.workDir() / "plugins");
  // nullopt unsets the variable for the duration of the test.
  const testsupport::ScopedEnvironmentVariable pluginPath{"QT_PLUGIN_PATH", std::nullopt};
  const auto result = runLauncher([](launcher::MainWindow& window) { window.close(); });
  EXPECT_FALSE(result.has_value());
  // Without a plug-in folder beside the test program, the working directory's is not used either.
  EXPECT_FALSE(qEnvironmentVariableIsSet("QT_PLUGIN_PATH"));
}

// The first pass picks French, the first game flow row and borderless mode, then presses Launch.
// The second pass reads the widgets back and closes, to see what was restored from settings.
TEST(Launcher, LaunchReturnsTheChoicesAndTheNextPassRestoresThem)
{
  const LauncherEnvironment env;
  env.addGameflow("qx1", "Zorvanek", "Team", {});
  env.addGameflow("custom", "Another", "Modder", {});

  const auto first = runLauncher(
    [](launcher::MainWindow& window)
    {
      auto* languages = window.findChild<QComboBox*>("languages");
      // The literal is split in two because a hex escape keeps reading hex digits, and the next
      // letter is one.
      languages->setCurrentIndex(languages->findText(QString::fromUtf8("Fran\xc3\xa7"
                                                                       "ais")));
      auto* list = window.findChild<QListView*>("gameflows");
      // Row 0 holds "custom" even though "qx1" was added first, so the list does not follow the
      // order of adding.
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
      // Reads the ids through the roles the launcher stores them under, because the shown texts
      // are titles and language names.
      restored = launcher::LaunchRequest{
        window.findChild<QCheckBox*>("cbBorderlessFullscreen")->isChecked(),
        window.findChild<QListView*>("gameflows")
          ->currentIndex()
          .data(launcher::GameflowIdRole)
          .toString()
          .toStdString(),
        window.findChild<QComboBox*>("languages")->currentData(launcher::LocaleRole).toString().toStdString(),
      };
      // Closing instead of launching makes this pass return nothing. Its values can only come from
      // what the first pass saved.
      window.close();
    });
  EXPECT_FALSE(second.has_value());
  ASSERT_TRUE(restored.has_value());
  // The borderless choice is not remembered between passes.
  EXPECT_FALSE(restored->borderlessFullscreen);
  EXPECT_EQ(restored->gameflowId, "custom");
  EXPECT_EQ(restored->language, "fr_FR");
}

// Only a German catalogue is installed. The German locale gets German texts; the French one keeps
// the untranslated texts and logs the warning checked below. The third case repeats the German
// lookup with a non-UTF-8 byte in the path of the engine data folder.
TEST(Launcher, TranslationsFollowTheSystemLocale)
{
  struct Case
  {
    QLocale locale;
    QString launch;
    QString import;
    bool warned;
    // the folder that holds the engine data folder
    std::string folderName = "tests";
  };
  const Case cases[] = {
    {QLocale{QLocale::German, QLocale::Germany}, "Starten", "Daten importieren", false},
    {QLocale{QLocale::French, QLocale::France}, "Launch", "Import Data", true},
    // named by an older system, with a byte that is no UTF-8 (Latin-1 "e acute")
    {QLocale{QLocale::German, QLocale::Germany}, "Starten", "Daten importieren", false, "h\xe9"},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.locale.name().toStdString() + " in " + c.folderName);
    // folderName becomes a folder above the working directory, so the engine data path passes
    // through it.
    const LauncherEnvironment env{true, c.folderName};
    env.addGameflow("qx1", "Zorvanek", "Team", {});
    std::filesystem::create_directories(env.engineDataDir() / "i18n");
    std::filesystem::copy_file(
      testsupport::buildPath("QE_TEST_TRANSLATION"), env.engineDataDir() / "i18n" / "queltengine_de.qm");
    const ScopedDefaultLocale locale{c.locale};
    // Both guards are created before the launcher runs, so its translation warnings are collected.
    // Each iteration restores them as it ends.
    const QtMessages warnings;

    QString launch;
    QString import;
    runLauncher(
      [&](launcher::MainWindow& window)
      {
        launch = window.findChild<QPushButton*>("btnLaunch")->text();
        // import stays empty unless a button shows exactly the expected text, so a wrong language
        // shows up as an empty string.
        for(const auto* button : window.findChildren<QPushButton*>())
        {
          if(button->text() == c.import)
            import = button->text();
        }
        window.close();
      });
    EXPECT_EQ(launch, c.launch);
    EXPECT_EQ(import, c.import);
    // The German cases must not produce this warning; the French one must.
    const auto expectedWarning =
      QStringLiteral("failed to load translations for QLocale(French, Latin, France) / \"fr_FR\"");
    EXPECT_EQ(QtMessages::messages().contains(expectedWarning), c.warned)
      << QtMessages::messages().join("\n").toStdString();
  }
}

// Without a user data folder, the launcher asks where to put one. Answering Abort ends it with no
// request, and the user data callback is never called.
TEST(Launcher, FirstRunAbortReturnsNothing)
{
  const LauncherEnvironment env{false};
  std::unique_ptr<ModalScript> script;
  launchertest::onApplicationStart() = [&script]
  {
    // The script is created in the hook so it exists alongside the launcher's running
    // QApplication. It is kept outside the hook so the test can check it after showLauncher
    // returns.
    script = std::make_unique<ModalScript>(std::vector{ModalScript::click("Abort")});
  };
  int argc = 1;
  char name[] = "launcher_test";
  char* argv[] = {name, nullptr};
  int userDataDirReports = 0;
  const auto result = launcher::showLauncher(argc, argv, [&userDataDirReports] { ++userDataDirReports; });
  launchertest::onApplicationStart() = nullptr;
  EXPECT_FALSE(result.has_value());
  EXPECT_EQ(userDataDirReports, 0);
  ASSERT_NE(script, nullptr);
  EXPECT_TRUE(script->done());
  script.reset();
}

// Choosing the home directory creates the data folder. The callback must fire exactly once, after
// the folder exists and while no launcher window is visible.
TEST(Launcher, TheUserDataFolderIsReportedOnceItExistsBeforeTheWindowShows)
{
  const LauncherEnvironment env{false};
  std::unique_ptr<ModalScript> script;
  launchertest::onApplicationStart() = [&script]
  {
    script = std::make_unique<ModalScript>(std::vector{ModalScript::click("In my Home Directory")});
  };
  int argc = 1;
  char name[] = "launcher_test";
  char* argv[] = {name, nullptr};
  std::vector<bool> reports; // whether the folder existed and the window was hidden at each report
  const auto result = launcher::showLauncher(argc, argv,
    [&reports, &env]
    {
      bool windowVisible = false;
      for(const auto* widget : QApplication::topLevelWidgets())
        windowVisible = windowVisible || (qobject_cast<const launcher::MainWindow*>(widget) && widget->isVisible());
      // Each report records both conditions at once; the test expects a single true entry.
      reports.push_back(std::filesystem::is_directory(env.appDataDir() / "queltengine" / "data") && !windowVisible);
      // Deferred to the event loop so the window, shown after the report, gets closed and
      // showLauncher returns.
      QTimer::singleShot(0, [] { QApplication::closeAllWindows(); });
    });
  launchertest::onApplicationStart() = nullptr;
  EXPECT_FALSE(result.has_value());
  EXPECT_EQ(reports, std::vector<bool>{true});
  ASSERT_NE(script, nullptr);
  EXPECT_TRUE(script->done());
  script.reset();
}

TEST(Launcher, MissingEngineDataIsReportedAndEndsTheLauncher)
{
  const LauncherEnvironment env;
  // Without this font file the engine data folder counts as not found. The launcher shows one
  // critical box, throws LauncherUnavailable, never reports a user data folder and logs nothing
  // fatal.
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

  bool userDataDirReported = false;
  EXPECT_THROW(
    static_cast<void>(launcher::showLauncher(argc, argv, [&userDataDirReported] { userDataDirReported = true; })),
    launcher::LauncherUnavailable);
  launchertest::onApplicationStart() = nullptr;
  EXPECT_FALSE(userDataDirReported);
  ASSERT_NE(script, nullptr);
  EXPECT_TRUE(script->done());
  ASSERT_EQ(script->seen().size(), 1u);
  EXPECT_EQ(script->seen()[0].icon, QMessageBox::Critical);
  EXPECT_TRUE(script->seen()[0].text.startsWith(QStringLiteral("The engine data folder was not found.")));
  EXPECT_TRUE(log.messages(boost::log::trivial::fatal).empty());
  script.reset();
}

TEST(Launcher, QtPluginsComeOnlyFromTheProgramsOwnPluginFolder)
{
  const testsupport::TemporaryFolder root;
  const testsupport::ScopedEnvironmentVariable pluginPath{"QT_PLUGIN_PATH", "/usr/lib/qt-from-the-user"};
  const auto programFolder = root.path() / "bin";
  std::filesystem::create_directories(programFolder);
  // A "plugins" folder in the working directory is never used.
  std::filesystem::create_directories(root.path() / "plugins");
  const testsupport::ScopedWorkingDirectory cwd{root.path()};

  // With no plugins folder beside the program, or with an empty program path, the call returns
  // false and leaves the user's QT_PLUGIN_PATH as it was. This holds even though the working
  // directory has a plugins folder.
  EXPECT_FALSE(launcher::usePluginFolderOf(programFolder));
  EXPECT_FALSE(launcher::usePluginFolderOf({}));
  EXPECT_EQ(qgetenv("QT_PLUGIN_PATH"), QByteArray{"/usr/lib/qt-from-the-user"});

  std::filesystem::create_directories(programFolder / "plugins");
  // Once the program's own plugins folder exists, the variable is set to exactly that folder.
  EXPECT_TRUE(launcher::usePluginFolderOf(programFolder));
  EXPECT_EQ(qgetenv("QT_PLUGIN_PATH"), QByteArray::fromStdString((programFolder / "plugins").string()));
}

namespace
{
// What the launcher's box showed for a run's failure: answered first, then the window is closed.
struct ShownFailure
{
  // What showLauncher returned after the box was answered and the window closed.
  std::optional<launcher::LaunchRequest> result;
  QString text;
  QString details;
  // True when every non-empty label in the box is plain text with external links off.
  bool plainText = false;
  // Whether the box's parent widget is the launcher window.
  bool overTheWindow = false;
  // a text of Qt's own file dialog as the launcher's Qt tells it while the box shows
  QString qtText;
};

// prepare (may be empty) is given the test's folders before the launcher starts.
ShownFailure showFailure(
  const launcher::LaunchFailure& failure, const std::function<void(const LauncherEnvironment&)>& prepare = {})
{
  // Each call gets a fresh environment. prepare runs before the launcher starts, so the files it
  // adds are there from the beginning.
  const LauncherEnvironment env;
  if(prepare)
    prepare(env);
  ShownFailure shown;
  launchertest::onApplicationStart() = [&shown]
  {
    // A repeating 20 ms timer, parented to the application, polls for the box. While a message box
    // is modal, it records the box and accepts it. After that, it closes any visible launcher
    // window so showLauncher returns.
    auto* timer = new QTimer{QCoreApplication::instance()};
    QObject::connect(timer, &QTimer::timeout,
      [&shown]
      {
        if(auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); box != nullptr)
        {
          shown.text = box->text();
          shown.details = box->informativeText();
          shown.plainText = launchertest::showsTextsAsWritten(*box);
          shown.overTheWindow = qobject_cast<launcher::MainWindow*>(box->parentWidget()) != nullptr;
          // Read while the box is showing, so it reflects the Qt translations loaded at that
          // moment.
          shown.qtText = QCoreApplication::translate("QFileDialog", "Look in:");
          box->accept();
          return;
        }
        // Until the box has been recorded, the window is left open.
        if(shown.text.isEmpty())
          return;
        for(auto* widget : QApplication::topLevelWidgets())
          if(auto* window = qobject_cast<launcher::MainWindow*>(widget); window != nullptr && window->isVisible())
            window->close();
      });
    timer->start(20);
  };
  int argc = 1;
  char name[] = "launcher_test";
  char* argv[] = {name, nullptr};
  // The empty callback means no user data report is wanted. The failure is handed in so the
  // launcher opens by reporting it.
  shown.result = launcher::showLauncher(argc, argv, {}, failure);
  launchertest::onApplicationStart() = nullptr;
  return shown;
}
} // namespace

TEST(Launcher, AFailedRunIsToldOverTheWindowWithTheReasonAndTheLogFolder)
{
  // The heading is generic; the details carry the reason and the log folder.
  const auto shown = showFailure(launcher::LaunchFailure{
    "The level file /data/game/LEVEL1.PHD cannot be played: the level has no model for the player character",
    "/home/player/.local/share/QueltEngine"});

  EXPECT_FALSE(shown.result.has_value());
  EXPECT_TRUE(shown.overTheWindow);
  EXPECT_EQ(shown.text, QStringLiteral("The game stopped because of its data or configuration."));
  const auto details = shown.details.toStdString();
  EXPECT_TRUE(shown.details.contains(QStringLiteral("the level has no model for the player"))) << details;
  EXPECT_TRUE(shown.details.contains(QStringLiteral("LEVEL1.PHD"))) << details;
  EXPECT_TRUE(shown.details.contains(QStringLiteral("/home/player/.local/share/QueltEngine"))) << details;
}

// Names that look like markup, in the reason and in the log folder: the box shows them as they are written, and the
// reason's lines as lines.
TEST(Launcher, AFailureShowsNamesThatLookLikeMarkupAsWritten)
{
  const std::string reason = "The level file /home/h<i>x/data/LEVEL1.PHD cannot be played: the level has no model for "
                             "the player character\nsecond line of /home/<a href=\"https://example.com\">y</a>";
  const auto shown = showFailure(launcher::LaunchFailure{reason, "/home/<a href=x>h<i>x"});

  EXPECT_TRUE(shown.plainText);
  // The details are the reason unchanged, a blank line, then the log folder line, also unchanged.
  EXPECT_EQ(shown.details.toStdString(), reason + "\n\nThe log files (queltengine.*.log) are in /home/<a href=x>h<i>x");
}

// A folder named by an older system, with a byte that is no UTF-8 (Latin-1 "e acute"): the box names it with the byte
// escaped, in the log folder line and quoted.
TEST(Launcher, AFailureInAFolderNamedWithAByteThatIsNoUtf8NamesTheByteEscaped)
{
  // With FolderHeldByAnother, the held folder appears quoted in the settings notice and unquoted
  // in the log folder line. In both places the byte is written as \x followed by two upper-case
  // hex digits.
  const auto shown = showFailure(launcher::LaunchFailure{"The game went on.", "/home/h\xe9/.local/share/queltengine",
    launcher::LaunchFailure::Kind::FolderHeldByAnother, "/home/h\xe9/.local/share/queltengine"});

  const auto details = shown.details.toStdString();
  EXPECT_NE(details.find(R"(settings files in "/home/h\xE9/.local/share/queltengine" as they are)"), std::string::npos)
    << details;
  EXPECT_NE(
    details.find(R"(The log files (queltengine.*.log) are in /home/h\xE9/.local/share/queltengine)"), std::string::npos)
    << details;
}

// On a full disk every run has failures of its own: the log's notice is told under them, whatever words the kind's box
// has.
TEST(Launcher, AFullDisksLogNoticeIsToldWithTheRunsFailures)
{
  using Kind = launcher::LaunchFailure::Kind;
  // The noLogFile text is appended after the kind's own details, which end in a blank line.
  const QString logNotice = QStringLiteral("The log file cannot be written; the program goes on and logs to the "
                                           "terminal only.\nNo log file can be written in \"/home/p\": No space left "
                                           "on device");
  struct Case
  {
    launcher::LaunchFailure failure;
    QString details;
  };
  // SettingsNotUsed keeps the reason as its details. FolderHeldByAnother replaces the reason with
  // its notice about the held folder.
  const Case cases[] = {
    {{"The game was not saved. \"/home/p/saves/qx1/save_2.yaml\" cannot be written: No space left on device", {},
       Kind::SettingsNotUsed},
      QStringLiteral("The game was not saved. \"/home/p/saves/qx1/save_2.yaml\" cannot be written: No space left on "
                     "device\n\n")},
    {{"Another copy of QueltEngine is running", {}, Kind::FolderHeldByAnother, "/home/p"},
      QStringLiteral("This copy leaves the settings files in \"/home/p\" as they are: it mends, backs up and writes "
                     "none of them, so settings changed here are not kept. Close the other copy and start this one "
                     "again to keep them.\n\n")},
  };
  for(const auto& c : cases)
  {
    // The kind is traced by its enumerator's number.
    SCOPED_TRACE(static_cast<int>(c.failure.kind));
    auto failure = c.failure;
    // The same no-log-file text is given to every case.
    failure.noLogFile = "No log file can be written in \"/home/p\": No space left on device";
    const auto shown = showFailure(failure);
    EXPECT_EQ(shown.details, c.details + logNotice);
  }
}

TEST(Launcher, AGameThatNeverStartedIsToldSo)
{
  // what an engine run on a game flow without its game data returns
  const std::string reason = "The game flow \"Zorvanek\" cannot start: No level files \"*.PHD\" found in "
                             "/home/player/.local/share/QueltEngine/data/qx1; import the game data in the launcher "
                             "first";
  // GameNotStarted has its own heading, and its details start with the engine's reason.
  const auto shown = showFailure(launcher::LaunchFailure{
    reason, "/home/player/.local/share/QueltEngine", launcher::LaunchFailure::Kind::GameNotStarted});

  EXPECT_FALSE(shown.result.has_value());
  EXPECT_EQ(shown.text, QStringLiteral("The game could not start."));
  EXPECT_TRUE(shown.details.startsWith(QString::fromStdString(reason))) << shown.details.toStdString();
}

// In a process of its own, whose system language is English, German or French (LANG): the launcher's boxes before
// and after runs that each set a language of their own, as the engine does at its start, with Qt's own texts (its
// file dialog's) in the launcher's language too. Qt reads the system's language once per process, so only a fresh
// process shows which language the launcher takes it from.
TEST(LauncherChild, DISABLED_KeepsItsLanguageOverRuns)
{
  // Runs only when the parent test below starts it with --gtest_also_run_disabled_tests. Its
  // expectations come from environment variables the parent sets, so run on its own it fails at
  // once.
  const char* expectedHeading = std::getenv("QE_TEST_EXPECTED_HEADING");
  ASSERT_NE(expectedHeading, nullptr);
  const char* expectedQtText = std::getenv("QE_TEST_EXPECTED_QT_TEXT");
  ASSERT_NE(expectedQtText, nullptr);
  // Installs both the German and the French catalogue from the build, so whichever language the
  // launcher settles on can be shown.
  const auto withTranslations = [](const LauncherEnvironment& env)
  {
    const auto built = testsupport::buildPath("QE_ENGINE_DATA_BUILD_DIR") / "i18n";
    std::filesystem::create_directories(env.engineDataDir() / "i18n");
    for(const char* file : {"queltengine_de.qm", "queltengine_fr.qm"})
      std::filesystem::copy_file(built / file, env.engineDataDir() / "i18n" / file);
  };
  // A NoLogFile failure. Its heading is the text each language case expects.
  const launcher::LaunchFailure failure{
    "No log file can be written in \"/home/p\": Permission denied", {}, launcher::LaunchFailure::Kind::NoLogFile};
  const auto systemLanguage = qgetenv("LANGUAGE");
  const auto systemLang = qgetenv("LANG");

  // An empty entry sets no language before the box. The others alternate languages, so a run's
  // language would show if it carried over to the next box.
  for(const char* runLanguage : {"", "fr_FR", "de_DE", "fr_FR", "en_GB"})
  {
    SCOPED_TRACE(runLanguage);
    if(*runLanguage != '\0')
    {
      const testsupport::TemporaryFolder catalogs;
      // setLocale is given an empty catalogue folder that goes away at the end of this block; only
      // its effect on the process matters.
      core::setLocale(catalogs.path(), runLanguage);
    }
    const auto shown = showFailure(failure, withTranslations);
    EXPECT_EQ(shown.text.toStdString(), expectedHeading);
    EXPECT_EQ(shown.qtText.toStdString(), expectedQtText);
    // The environment the process started with must be unchanged after each run.
    EXPECT_EQ(qgetenv("LANGUAGE"), systemLanguage);
    EXPECT_EQ(qgetenv("LANG"), systemLang);
  }
}

TEST(Launcher, ARunsLanguageNeverBecomesTheLaunchers)
{
  struct Case
  {
    const char* lang;
    const char* heading;
    // the label of the folder list in Qt's file dialog
    const char* qtText;
  };
  // The headings are the NoLogFile box heading in each language; C.UTF-8 gives the untranslated
  // text. The literals are split where a hex escape would otherwise swallow the next letter.
  const Case cases[] = {
    {"C.UTF-8", "The log file cannot be written; the program goes on and logs to the terminal only.", "Look in:"},
    {"de_DE.UTF-8",
      "Die Protokolldatei kann nicht geschrieben werden; das Programm l\xc3\xa4uft weiter und protokolliert nur ins "
      "Terminal.",
      "Suchen in:"},
    {"fr_FR.UTF-8",
      "Le fichier journal ne peut pas \xc3\xaatre \xc3\xa9"
      "crit ; le programme continue et \xc3\xa9"
      "crit son "
      "journal dans le terminal uniquement.",
      "Voir dans :"},
  };
  const testsupport::TemporaryFolder folder;
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.lang);
    // /proc/self/exe starts this same test program again. LANGUAGE, LC_ALL and LC_MESSAGES are
    // unset so LANG alone gives the system language, and the child's output is kept for the
    // failure message.
    const auto result = testsupport::runChild({"/proc/self/exe",
      {"--gtest_filter=LauncherChild.DISABLED_KeepsItsLanguageOverRuns", "--gtest_also_run_disabled_tests"},
      folder.path(),
      {{"LANG", c.lang}, {"LANGUAGE", std::nullopt}, {"LC_ALL", std::nullopt}, {"LC_MESSAGES", std::nullopt},
        {"QE_TEST_EXPECTED_HEADING", c.heading}, {"QE_TEST_EXPECTED_QT_TEXT", c.qtText}},
      folder.path() / "output.txt"});
    // A child that timed out has no exit code worth checking.
    ASSERT_FALSE(result.timedOut);
    EXPECT_TRUE(result.exited && result.exitCode == 0) << result.output;
  }
}
