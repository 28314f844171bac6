// The launcher's boxes in German and French: every text they show comes from the launcher's translations, with the
// translations the build ships.
#include "launcher/launcher.h"
#include "launcher/mainwindow.h"
#include "launchertest.h"
#include "shared/userdatalock.h"
#include "support/buildpaths.h"
#include "support/tempdir.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QNetworkProxy>
#include <QPushButton>
#include <QSet>
#include <QTranslator>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using launcher::LaunchFailure;
using launcher::MainWindow;
using launchertest::LauncherEnvironment;
using launchertest::ModalScript;
using launchertest::SeenDialog;

namespace
{
int g_argc = 1;
char g_programName[] = "translations_test";
char* g_argv[] = {g_programName, nullptr};

// The translations the build puts into the engine data folder, which records every text of the launcher's own
// contexts that it has no translation for.
class CheckingTranslator : public QTranslator
{
public:
  explicit CheckingTranslator(const QString& language)
  {
    const auto file = testsupport::buildPath("QE_ENGINE_DATA_BUILD_DIR") / "i18n" /
                      ("queltengine_" + language.toStdString() + ".qm");
    m_loaded = load(QString::fromStdString(file.string()));
  }

  [[nodiscard]] bool isLoaded() const noexcept
  {
    return m_loaded;
  }

  QString translate(const char* context, const char* sourceText, const char* disambiguation, int n) const override
  {
    auto translation = QTranslator::translate(context, sourceText, disambiguation, n);
    const QString ours = QString::fromUtf8(context);
    if(translation.isEmpty() && (ours.startsWith(QStringLiteral("launcher")) || ours == QStringLiteral("MainWindow") ||
                                  ours == QStringLiteral("DownloadProgress")))
      m_missing.insert(ours + QStringLiteral(" | ") + QString::fromUtf8(sourceText));
    return translation;
  }

  [[nodiscard]] const QSet<QString>& missing() const noexcept
  {
    return m_missing;
  }

private:
  bool m_loaded = false;
  mutable QSet<QString> m_missing;
};

// Clicks the button of a message box that rejects it, whatever its text.
ModalScript::Step clickReject()
{
  return [](QWidget& dialog)
  {
    auto* box = qobject_cast<QMessageBox*>(&dialog);
    ASSERT_NE(box, nullptr);
    for(auto* button : box->buttons())
    {
      if(box->buttonRole(button) == QMessageBox::RejectRole)
      {
        button->click();
        return;
      }
    }
    ADD_FAILURE() << "no button that rejects " << box->windowTitle().toStdString();
    box->reject();
  };
}

// Clicks the button of a message box whose text is not the given one, whatever its text.
ModalScript::Step clickOtherThan(const QString& text)
{
  return [text](QWidget& dialog)
  {
    auto* box = qobject_cast<QMessageBox*>(&dialog);
    ASSERT_NE(box, nullptr);
    for(auto* button : box->buttons())
    {
      if(button->text() != text)
      {
        button->click();
        return;
      }
    }
    ADD_FAILURE() << "no button other than " << text.toStdString();
  };
}

// A way the player meets one or more of the launcher's boxes.
struct Scenario
{
  std::string name;
  bool withUserData = true;
  std::vector<ModalScript::Step> steps;
  std::function<void(const LauncherEnvironment&)> action;
  // the boxes' informative text is the technical detail given, in no language
  bool informativeIsDetail = false;
};

void click(const QWidget& window, const char* button)
{
  window.findChild<QPushButton*>(button)->click();
}

void setField(const QWidget& window, const char* name, const QString& text)
{
  window.findChild<QLineEdit*>(name)->setText(text);
}

// A failure of each kind as the program hands it to the launcher, in the order of the kinds; true: what the box
// shows under its heading is the technical detail given.
std::vector<std::pair<LaunchFailure, bool>> failures()
{
  using Kind = LaunchFailure::Kind;
  const std::string reason = "The level file /data/LEVEL1.PHD cannot be played: it has no model for the player";
  return {
    {LaunchFailure{reason, "/logs", Kind::GameStopped}, false},
    {LaunchFailure{reason, "/logs", Kind::GameNotStarted}, false},
    {LaunchFailure{reason, "/logs", Kind::SettingsNotUsed}, false},
    {LaunchFailure{"No log file can be written in \"/home/p\": Permission denied", {}, Kind::NoLogFile}, true},
    {LaunchFailure{"GL_ARB_bindless_texture is missing", "/logs", Kind::GraphicsDriver}, false},
    {LaunchFailure{
       "Another copy of QueltEngine is running", {}, Kind::FolderHeldByAnother, "/home/p/.local/share/queltengine"},
      false},
    {LaunchFailure{"\"/home/p/config.yaml\", key config.hbao: expected on or off (1 or 0)", {}, Kind::UntoldNotices},
      true},
    {LaunchFailure{"Failed to create OpenAL context.", "/logs", Kind::SoundDevice}, false},
    {LaunchFailure{"\"/home/p/queltengine.lock\" is a folder", {}, Kind::FolderNotLocked,
       "/home/p/.local/share/queltengine"},
      true},
    {LaunchFailure{"The folder \"/home/p/saves/qx1\" cannot be written: Permission denied", "/logs", Kind::FileSystem},
      true},
    {LaunchFailure{"\"/data/game/TITLE.PNG\" cannot be read: Too many levels of symbolic links", "/logs",
       Kind::FileNotRead},
      true},
    {LaunchFailure{"\"/data/game/TITLE.PNG\" cannot be used: Too many levels of symbolic links", "/logs",
       Kind::FileNotUsed},
      true},
  };
}

Scenario failureBox(const LaunchFailure& failure, bool informativeIsDetail)
{
  return Scenario{"the box of a failure of kind " + std::to_string(static_cast<int>(failure.kind)), true,
    {ModalScript::pressOk()}, [failure](const LauncherEnvironment&) { launcher::showLaunchFailure(nullptr, failure); },
    informativeIsDetail};
}

std::vector<Scenario> scenarios()
{
  std::vector<Scenario> all{
    {"Online with co-op settings that cannot log in", true, {ModalScript::pressOk()},
      [](const LauncherEnvironment&)
      {
        MainWindow window{launchertest::offlineUpdateCheck()};
        setField(window, "serverSocket", "coop.example.com:12345");
        setField(window, "username", "Vesk");
        window.findChild<QCheckBox*>("cbOnline")->setChecked(true);
        click(window, "btnLaunch");
      }},
    {"connection settings checked", true, {ModalScript::pressOk(), ModalScript::pressOk()},
      [](const LauncherEnvironment&)
      {
        MainWindow window{launchertest::offlineUpdateCheck()};
        setField(window, "serverSocket", "coop.example.com:12345");
        setField(window, "username", QString(300, 'v'));
        click(window, "validateConnection");
        setField(window, "username", "Vesk");
        setField(window, "authToken", "0123456789abcdef0123456789abcdef");
        setField(window, "sessionId", "fedcba9876543210fedcba9876543210");
        click(window, "validateConnection");
      }},
    {"co-op settings that cannot be read", true, {ModalScript::pressOk(), ModalScript::pressOk()},
      [](const LauncherEnvironment& env)
      {
        // a file whose reading fails
        std::filesystem::create_symlink("/proc/self/mem", env.userDataDir() / "network.yaml");
        MainWindow window{launchertest::offlineUpdateCheck()};
        setField(window, "authToken", "0123456789abcdef0123456789abcdef");
        click(window, "btnLaunch");
      }},
    {"a second copy on the folder", true, {ModalScript::pressOk(), ModalScript::pressOk()},
      [](const LauncherEnvironment& env)
      {
        const shared::UserDataLock first{env.userDataDir()};
        const shared::UserDataLock second{env.userDataDir()};
        MainWindow window{launchertest::offlineUpdateCheck()};
        click(window, "resetConfig");
        click(window, "migrateBtn");
      }},
    {"configuration cleared, and a texture pack without one", true, {ModalScript::pressOk(), ModalScript::pressOk()},
      [](const LauncherEnvironment&)
      {
        MainWindow window{launchertest::offlineUpdateCheck()};
        click(window, "resetConfig");
        click(window, "selectGlidos");
      }},
    {"texture pack type", true, {clickOtherThan(QStringLiteral("equiv.txt")), ModalScript::cancel()},
      [](const LauncherEnvironment& env)
      {
        testsupport::writeTextFile(env.userDataDir() / "config.yaml", "config: {}\n");
        MainWindow window{launchertest::offlineUpdateCheck()};
        click(window, "selectGlidos");
      }},
    {"first run", false, {clickReject()},
      [](const LauncherEnvironment&)
      {
        EXPECT_THROW(MainWindow{launchertest::offlineUpdateCheck()}, launcher::FirstRunAborted);
      }},
  };
  for(const auto& [failure, informativeIsDetail] : failures())
    all.push_back(failureBox(failure, informativeIsDetail));
  return all;
}

class LauncherTranslations : public testing::Test
{
protected:
  LauncherTranslations()
  {
    launcher::setApplicationIdentity();
    m_app = std::make_unique<QApplication>(g_argc, g_argv);
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
  }

  // The boxes of the scenario in the language ("" for English, the launcher's own texts), and the texts of the
  // launcher's contexts that had no translation.
  static std::vector<SeenDialog> meet(const Scenario& scenario, const QString& language, QSet<QString>& missing)
  {
    const LauncherEnvironment env{scenario.withUserData};
    CheckingTranslator translator{language.isEmpty() ? QStringLiteral("en") : language};
    if(!language.isEmpty())
    {
      EXPECT_TRUE(translator.isLoaded()) << language.toStdString();
      QCoreApplication::installTranslator(&translator);
    }
    std::vector<SeenDialog> seen;
    {
      ModalScript script{scenario.steps};
      scenario.action(env);
      EXPECT_TRUE(script.done());
      seen = script.seen();
    }
    QCoreApplication::removeTranslator(&translator);
    missing = translator.missing();
    return seen;
  }

private:
  std::unique_ptr<QApplication> m_app;
};

// Texts that read the same in the launcher's languages ("Portable" is French, too).
bool isTheSameInEveryLanguage(const QString& text)
{
  static const QStringList same{QString{}, QStringLiteral("QueltEngine"), QStringLiteral("OK"), QStringLiteral("&OK"),
    QStringLiteral("equiv.txt"), QStringLiteral("Portable")};
  return same.contains(text);
}

void expectTranslated(const QString& english, const QString& shown, const char* what)
{
  if(isTheSameInEveryLanguage(english))
    return;
  EXPECT_TRUE(shown != english) << what << " still in English: " << english.toStdString();
}
} // namespace

TEST_F(LauncherTranslations, EveryBoxReadsInTheLauncherLanguage)
{
  for(const auto& scenario : scenarios())
  {
    SCOPED_TRACE(scenario.name);
    QSet<QString> missing;
    const auto english = meet(scenario, {}, missing);
    ASSERT_FALSE(english.empty());
    for(const auto& language : {QStringLiteral("de"), QStringLiteral("fr")})
    {
      SCOPED_TRACE(language.toStdString());
      const auto shown = meet(scenario, language, missing);
      EXPECT_TRUE(missing.isEmpty()) << "not translated: " << QStringList{missing.values()}.join("\n").toStdString();
      ASSERT_EQ(shown.size(), english.size());
      for(std::size_t i = 0; i < shown.size(); ++i)
      {
        expectTranslated(english[i].title, shown[i].title, "title");
        if(english[i].type != QStringLiteral("QMessageBox"))
          continue;
        expectTranslated(english[i].text, shown[i].text, "text");
        if(!scenario.informativeIsDetail)
          expectTranslated(english[i].informativeText, shown[i].informativeText, "informative text");
        ASSERT_EQ(shown[i].buttons.size(), english[i].buttons.size());
        for(int b = 0; b < english[i].buttons.size(); ++b)
          expectTranslated(english[i].buttons[b], shown[i].buttons[b], "button");
      }
    }
  }
}

TEST_F(LauncherTranslations, EachKindOfFailureHasAHeadingOfItsOwn)
{
  QStringList headings;
  std::vector<SeenDialog> boxes;
  for(const auto& [failure, informativeIsDetail] : failures())
  {
    QSet<QString> missing;
    const auto seen = meet(failureBox(failure, informativeIsDetail), {}, missing);
    ASSERT_EQ(seen.size(), 1u);
    boxes.push_back(seen[0]);
    headings << seen[0].text;
  }
  EXPECT_EQ(QSet<QString>(headings.begin(), headings.end()).size(), headings.size())
    << headings.join("\n").toStdString();
  using Kind = LaunchFailure::Kind;
  const auto& held = boxes.at(static_cast<std::size_t>(Kind::FolderHeldByAnother));
  EXPECT_EQ(held.text, "Another copy of QueltEngine is running on the same user-data folder.");
  EXPECT_EQ(held.informativeText,
    "This copy leaves the settings files in \"/home/p/.local/share/queltengine\" as they are: it mends, backs up and "
    "writes none of them, so settings changed here are not kept. Close the other copy and start this one again to keep "
    "them.");
  const auto& untold = boxes.at(static_cast<std::size_t>(Kind::UntoldNotices));
  EXPECT_EQ(untold.text, "The last run ended before it could tell you the following.");
  EXPECT_EQ(untold.informativeText, "\"/home/p/config.yaml\", key config.hbao: expected on or off (1 or 0)");
}
