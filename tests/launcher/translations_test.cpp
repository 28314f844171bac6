// The launcher's boxes in German and French: every text they show comes from the launcher's translations, with the
// translations the build ships.
#include "audio/device.h"
#include "core/i18n.h"
#include "core/quoted.h"
#include "core/sharedphrasings.h"
#include "engine/engine.h"
#include "engine/loop/levelloop.h"
#include "engine/savegame.h"
#include "engine/script/gameflowdriver.h"
#include "engine/script/level.h"
#include "engine/script/scriptengine.h"
#include "importfixture.h"
#include "launcher/detailwords.h"
#include "launcher/downloadprogress.h"
#include "launcher/import.h"
#include "launcher/launcher.h"
#include "launcher/mainwindow.h"
#include "launchertest.h"
#include "loader/file/level/level.h"
#include "shared/pendingnotices.h"
#include "shared/scopedenvironment.h"
#include "shared/userdatalock.h"
#include "support/buildpaths.h"
#include "support/namedpipe.h"
#include "support/scopedlanguage.h"
#include "support/tempdir.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QNetworkProxy>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTranslator>
#include <boost/throw_exception.hpp>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <system_error>
#include <tuple>
#include <vector>

using launcher::LaunchFailure;
using launcher::MainWindow;
using launchertest::LauncherEnvironment;
using launchertest::ModalScript;
using launchertest::SeenDialog;

namespace
{
// QApplication keeps references to argc and argv, so both live as globals for the whole run.
int g_argc = 1;
char g_programName[] = "translations_test";
char* g_argv[] = {g_programName, nullptr};

// The translations the build puts into the engine data folder, which records every text of the launcher's own
// contexts that it has no translation for.
class CheckingTranslator : public QTranslator
{
public:
  // Loads queltengine_<language>.qm from the build's engine data i18n folder. A failed load is
  // only recorded in m_loaded, which meet checks for German and French.
  explicit CheckingTranslator(const QString& language)
  {
    const auto file =
      testsupport::buildPath("QE_ENGINE_DATA_BUILD_DIR") / "i18n" / ("queltengine_" + language.toStdString() + ".qm");
    m_loaded = load(QString::fromStdString(file.string()));
  }

  [[nodiscard]] bool isLoaded() const noexcept
  {
    return m_loaded;
  }

  // An empty result from the base translator means no translation exists. Such texts are recorded
  // as "context | source" for the launcher's contexts only, so texts of other contexts are never
  // reported.
  QString translate(const char* context, const char* sourceText, const char* disambiguation, int n) const override
  {
    auto translation = QTranslator::translate(context, sourceText, disambiguation, n);
    const QString ours = QString::fromUtf8(context);
    // the detail words of the launcher are looked up for every line and every part of one, the unknown ones too
    if(translation.isEmpty() && ours != QStringLiteral("launcher::details") &&
       (ours.startsWith(QStringLiteral("launcher")) || ours == QStringLiteral("MainWindow") ||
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
  // Mutable because translate is const in QTranslator but has to record.
  mutable QSet<QString> m_missing;
};

// Clicks the button of a message box that rejects it, whatever its text.
ModalScript::Step clickReject()
{
  // Clicks the first button with RejectRole. If there is none, it records a failure and rejects
  // the box anyway, so the modal loop ends and the scenario goes on.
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
  // Compares the shown labels. "equiv.txt" stays the same in every language, so the same step
  // works in English, German and French.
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
  // false gives a LauncherEnvironment without user data, as on a first run.
  bool withUserData = true;
  // Each step answers the next modal dialog, in order. meet expects every step to be used.
  std::vector<ModalScript::Step> steps;
  // Runs once per language, so anything it writes is made anew each time.
  std::function<void(const LauncherEnvironment&)> action;
};

// The widgets are looked up by their object names.
void click(const QWidget& window, const char* button)
{
  window.findChild<QPushButton*>(button)->click();
}

void setField(const QWidget& window, const char* name, const QString& text)
{
  window.findChild<QLineEdit*>(name)->setText(text);
}

// The settings notices of a run, as the engine's configuration file reader writes them.
const std::string SettingsNotices =
  "\"/home/p/config.yaml\", key config.renderSettings.dof: expected on or off (1 or 0); the default is used\n"
  "\"/home/p/config.yaml\", key config.renderSettings.waterDetail: 12 is not in the range 2 to 8; the default is used\n"
  "The file as it was is kept as \"/home/p/config.yaml.bak\"\n"
  "\"/home/p/config.yaml\", line 4, column 3: quoted value without its closing quote; the file could not be read, so "
  "every setting has taken its default\n"
  "Could not write the configuration: Cannot replace \"/home/p/config.yaml\": No space left on device; the settings "
  "changed in this run are not kept";

// A failure of each kind as the program hands it to the launcher, in the order of the kinds, each with the reasons
// the program gives for it.
std::vector<LaunchFailure> failures()
{
  using Kind = LaunchFailure::Kind;
  // The entries follow the order of the Kind values. Tests pick an entry with
  // static_cast<std::size_t>(Kind), so reordering either breaks those lookups.
  return {
    {"The engine data folder or the user-data folder has gone\n\n" + SettingsNotices, "/logs", Kind::GameStopped},
    {"Missing required game file(s)\nThe game file \"/home/p/data/game/fmv/core.rpl\" is a folder, not a file.\nThe "
     "game file \"/home/p/data/game/data/level3.phd\" (a link to \"/dev/null\") is a device, not a file.",
      "/logs", Kind::GameNotStarted},
    {SettingsNotices +
        "\nThe texture cache cannot be kept: The folder \"/home/p/cache\" cannot be written: Permission "
        "denied; the levels are played all the same, each building its textures anew\nThe bug report "
        "was saved without its screenshot. \"/home/p/bugreports/2024-06-01 12-00-00/screenshot.png\" "
        "cannot be written: No space left on device\nThe bug report was not saved. "
        "\"/home/p/bugreports/2024-06-01 12-00-00/save.yaml\" cannot be written.\nThe game was "
        "not saved. \"/home/p/saves/qx1/quicksave.meta.yaml\" is a folder; savegames are never written "
        "over one, so it is left as it is\nThe game was not saved: an internal error occurred; see the "
        "log.\nThe game was not saved. \"/home/p/saves/qx1/save_2.yaml\" cannot be replaced: Permission "
        "denied\nThe game was not saved. \"/home/p/saves/qx1/quicksave.yaml\" holds the save that "
        "failed; the file it held before is kept as \"/home/p/saves/qx1/quicksave.yaml.earlier\", as it could "
        "not be put back: Permission denied\nThe game was not saved. \"/home/p/saves/qx1/save_4.yaml\" holds "
        "the save that failed and could not be removed: Permission denied",
      "/logs", Kind::SettingsNotUsed},
    {"No log file can be written in \"/home/p\": Permission denied", {}, Kind::NoLogFile},
    {"The graphics driver \"llvmpipe (LLVM 15.0.6, 256 bits)\" (OpenGL version \"4.5 (Core Profile) Mesa 22.3.6\") "
     "lacks GL_ARB_bindless_texture, which the game's renderer needs.\n\nA newer driver for the graphics card may "
     "have it. On a machine without such a graphics card, Mesa's zink driver running on lavapipe (Vulkan on the "
     "processor) provides it: start the game with the environment variables LIBGL_ALWAYS_SOFTWARE=1 "
     "GALLIUM_DRIVER=zink. On Debian 12 these drivers come from Debian's bookworm-backports suite: enable it, then "
     "install them as root with \"apt-get install -t bookworm-backports libgl1-mesa-dri libglx-mesa0 libegl-mesa0 "
     "mesa-libgallium mesa-vulkan-drivers\".",
      "/logs", Kind::GraphicsDriver},
    {"Another copy of QueltEngine is running", {}, Kind::FolderHeldByAnother, "/home/p/.local/share/queltengine"},
    {"\"/home/p/config.yaml\", key config.hbao: expected on or off (1 or 0); the default is used\n... and 3 more "
     "notices not shown",
      {}, Kind::UntoldNotices},
    {"No sound device could be opened: OpenAL Soft found none to play through (Failed to create OpenAL context.)",
      "/logs", Kind::SoundDevice},
    {"This copy of QueltEngine cannot tell whether another copy is running on the user-data folder "
     "\"/home/p/.local/share/queltengine\": \"/home/p/.local/share/queltengine/queltengine.lock\" is a folder. This "
     "copy leaves its settings files as they are: it mends, backs up and writes none of them, so settings changed "
     "here are not kept.",
      {}, Kind::FolderNotLocked, "/home/p/.local/share/queltengine"},
    {"The folder \"/home/p/saves/qx1\" cannot be written: Permission denied", "/logs", Kind::FileSystem},
    {"\"/data/game/TITLE.PNG\" cannot be read: Too many levels of symbolic links", "/logs", Kind::FileNotRead},
    {"\"/data/game/TITLE.PNG\" cannot be used: Too many levels of symbolic links", "/logs", Kind::FileNotUsed},
  };
}

// A failure as the engine's own code makes it from files laid out below a folder, and the lines its reason tells.
struct MadeFailure
{
  // Scenario name used in SCOPED_TRACE.
  std::string name;
  // Lays out files below the given temporary folder and returns the failure the engine code
  // caught. nullopt fails the test.
  std::function<std::optional<LaunchFailure>(const std::filesystem::path& folder)> make;
  // Lines that must each appear verbatim in the failure's reason.
  std::function<std::vector<std::string>(const std::filesystem::path& folder)> told;
};

// A folder whose name holds line breaks around a word of the launcher's own ("nothing").
std::filesystem::path oddFolder(const std::filesystem::path& folder)
{
  // A path shows up in a reason only inside double quotes. wordsOf strips quoted names, so
  // "nothing" would count as an English word left over only if the path were not quoted as a
  // whole.
  return folder / "a\nnothing\nb";
}

// The engine's run on the game flow of the folder engineData / "gameflows" / id; the scripts see the working
// directory workDir.
std::optional<LaunchFailure> runGameflow(const std::filesystem::path& userDataDir,
  const std::filesystem::path& engineDataDir, const std::string& id, const std::filesystem::path& workDir)
{
  // Restores the previous working directory when runGameflow returns.
  const testsupport::ScopedWorkingDirectory cwd{workDir};
  // The last callback fails the test if the engine ever starts; each case must fail while the game
  // flow is being prepared.
  return engine::script::runEngine(
    userDataDir, engineDataDir, "en_GB", id, false,
    [](const std::filesystem::path& gameflowDir)
    { return std::make_unique<engine::script::ScriptEngine>(gameflowDir); },
    [](engine::Engine&) { ADD_FAILURE() << "the engine started"; });
}

// A game flow that names its one level file twice: as its title's and as its first level's.
constexpr const char* TwiceNamedLevelScript = R"(import qe.engine as e
gameflow = e.Gameflow(object_infos={}, tracks={},
                      level_sequence=[e.Level(name="LEVEL1.PHD", titles={"en_GB": "One"},
                                              default_weapon=e.WeaponType.None_)],
                      title_menu=e.TitleMenu(name="LEVEL1.PHD", titles={"en_GB": "One"}),
                      title_menu_backdrop="TITLE.PNG",
                      vesk_home=[], early_boot=[], cheats={}, asset_root="game")
)";

// The failure of loading the level file "LEVEL1.PHD" that holds bytes, in the odd folder, of a generation to probe.
std::optional<LaunchFailure> loadOddLevel(const std::filesystem::path& folder, const std::string& bytes)
{
  const auto level = oddFolder(folder) / "LEVEL1.PHD";
  std::filesystem::create_directories(level.parent_path());
  testsupport::writeTextFile(level, bytes);
  // Catches the data error of loading the level and turns it into a LaunchFailure; the loaded
  // level itself is discarded.
  return engine::script::catchDataErrors(
    {}, [&level]() { std::ignore = engine::script::loadLevelFile(level, loader::file::level::Game::Unknown); });
}

std::vector<MadeFailure> engineFailures()
{
  namespace fs = std::filesystem;
  using engine::script::catchDataErrors;
  // A lambda object rather than core::quoted itself, so each told lambda can capture it by value.
  const auto quoted = [](const fs::path& path)
  {
    return core::quoted(path);
  };
  return {
    {"a level file cut short",
      [](const fs::path& folder)
      {
        // the version of a first-generation level, and nothing after it
        return loadOddLevel(folder, std::string{"\x20\0\0\0", 4});
      },
      [quoted](const fs::path& folder)
      {
        return std::vector<std::string>{"The level file " + quoted(oddFolder(folder) / "LEVEL1.PHD") +
                                        " cannot be played: it is damaged or cut short (EOF unexpectedly reached)"};
      }},
    {"a level file of no kind the engine knows",
      [](const fs::path& folder)
      {
        // a first-generation name with the first bytes of the second generation
        return loadOddLevel(folder, std::string{"\x2d\0\0\0", 4});
      },
      [quoted](const fs::path& folder)
      {
        return std::vector<std::string>{"The level file " + quoted(oddFolder(folder) / "LEVEL1.PHD") +
                                        " cannot be played: its extension and its first bytes match no kind of level "
                                        "file that the engine reads"};
      }},
    {"a level file too short to tell its kind",
      [](const fs::path& folder)
      {
        // One byte fewer than the four-byte cases.
        return loadOddLevel(folder, std::string{"\x20\0\0", 3});
      },
      [quoted](const fs::path& folder)
      {
        return std::vector<std::string>{
          "The level file " + quoted(oddFolder(folder) / "LEVEL1.PHD") + " cannot be played: EOF unexpectedly reached"};
      }},
    {"a level file the system refuses to read",
      [](const fs::path& folder)
      {
        const auto level = oddFolder(folder) / "LEVEL1.PHD";
        fs::create_directories(level.parent_path());
        // its reading fails, for the administrator too
        fs::create_symlink("/proc/self/mem", level);
        return catchDataErrors(
          {}, [&level]() { std::ignore = engine::script::loadLevelFile(level, loader::file::level::Game::Unknown); });
      },
      [quoted](const fs::path& folder)
      {
        // The system's own text for EIO. wordsOf strips it, so it counts as kept rather than as
        // English left over.
        return std::vector<std::string>{
          quoted(oddFolder(folder) / "LEVEL1.PHD") + " cannot be read: " + std::generic_category().message(EIO)};
      }},
    {"a level file that is a named pipe, named by the game flow as its title's and its first",
      [](const fs::path& folder)
      {
        // The game flow names LEVEL1.PHD twice. The failure must still tell the pipe once, which
        // expectNoLineTwice checks on the informative text.
        testsupport::writeTextFile(folder / "engine" / "gameflows" / "twice" / "__init__.py", TwiceNamedLevelScript);
        fs::create_directories(oddFolder(folder) / "data" / "game");
        testsupport::makeNamedPipe(oddFolder(folder) / "data" / "game" / "LEVEL1.PHD");
        testsupport::writeTextFile(oddFolder(folder) / "data" / "game" / "TITLE.PNG", "");
        return runGameflow(oddFolder(folder), folder / "engine", "twice", folder);
      },
      [quoted](const fs::path& folder)
      {
        return std::vector<std::string>{"The game file " + quoted(oddFolder(folder) / "data" / "game" / "LEVEL1.PHD") +
                                        " is a named pipe, not a file."};
      }},
    {"a built-in game flow before the game data is imported",
      [](const fs::path& folder)
      {
        // the scripts take the working directory for the user-data folder when it holds "data"
        fs::create_directories(oddFolder(folder) / "data");
        // The build's real qx1 game flow, with user data and working directory both set to the odd
        // folder. Its "data" folder holds no qx1 level files.
        return runGameflow(
          oddFolder(folder), testsupport::buildPath("QE_ENGINE_DATA_BUILD_DIR"), "qx1", oddFolder(folder));
      },
      [quoted](const fs::path& folder)
      {
        return std::vector<std::string>{"The game flow \"Zorvanek\" cannot start: No level files \"*.PHD\" found in " +
                                        quoted(oddFolder(folder) / "data" / "qx1") +
                                        "; import the game data in the launcher first"};
      }},
    {"a game flow whose script the system refuses to read",
      [](const fs::path& folder)
      {
        const auto gameflow = oddFolder(folder);
        fs::create_directories(gameflow);
        fs::create_symlink("/proc/self/mem", gameflow / "__init__.py");
        // Constructing the script engine is enough to read the game flow's __init__.py.
        return catchDataErrors({}, [&gameflow]() { const engine::script::ScriptEngine scripts{gameflow}; });
      },
      [quoted](const fs::path& folder)
      {
        return std::vector<std::string>{"The game flow " + quoted(oddFolder(folder).filename()) +
                                        " cannot start: its script " + quoted(oddFolder(folder) / "__init__.py") +
                                        " cannot be read: " + std::generic_category().message(EIO)};
      }},
    {"saves the engine refuses: a folder under the sidecar's name, a file in place of the saves folder",
      [](const fs::path& folder)
      {
        // each refusal as the level loop tells it over the game, and the launcher lists it after the run
        const auto refusal = [](const fs::path& savegame)
        {
          // Writes a savegame and its sidecar. The refusal's text comes from describeRefusedSave.
          // A save that succeeds fails the test and gives an empty line.
          try
          {
            engine::writeSavegameFiles(savegame, "savegame", "sidecar");
          }
          catch(const std::exception& e)
          {
            return engine::describeRefusedSave(e);
          }
          ADD_FAILURE() << "saved " << savegame;
          return std::string{};
        };
        const auto saves = oddFolder(folder) / "saves";
        // A folder under the sidecar's name of quicksave.yaml.
        fs::create_directories(saves / "quicksave.meta.yaml");
        // A regular file where a folder is needed, so writing save_1.yaml below it fails with
        // ENOTDIR.
        testsupport::writeTextFile(oddFolder(folder) / "file", "");
        // Both refusals, joined by a line break, as the reason of one SettingsNotUsed failure, the
        // kind that lists such notices after a run.
        return std::optional<LaunchFailure>{
          LaunchFailure{refusal(saves / "quicksave.yaml") + "\n" + refusal(oddFolder(folder) / "file" / "save_1.yaml"),
            {}, LaunchFailure::Kind::SettingsNotUsed}};
      },
      [quoted](const fs::path& folder)
      {
        return std::vector<std::string>{"The game was not saved. " +
                                          quoted(oddFolder(folder) / "saves" / "quicksave.meta.yaml") +
                                          " is a folder; savegames are never written over one, so it is left as it is",
          "The game was not saved. " + quoted(oddFolder(folder) / "file" / "save_1.yaml") +
            " cannot be written: " + std::generic_category().message(ENOTDIR)};
      }},
    {"a sound device whose name holds quotes",
      [](const fs::path&)
      {
        // The device name holds double quotes. The reason must escape them as \" inside the quoted
        // name, which the quotedName pattern's \\. branch keeps as one name.
        return catchDataErrors({}, []()
          { BOOST_THROW_EXCEPTION(audio::NoSoundDevice{audio::describeDeviceWithoutContext("Speakers \"Front\"")}); });
      },
      [](const fs::path&)
      {
        return std::vector<std::string>{R"(The sound device "Speakers \"Front\"" cannot play: OpenAL Soft made no )"
                                        R"(context on it (Failed to create OpenAL context.))"};
      }},
  };
}

Scenario failureBox(const LaunchFailure& failure)
{
  // The name includes the kind's number so each failure's trace is distinct. The box is answered
  // with one OK and shown without a parent.
  return Scenario{"the box of a failure of kind " + std::to_string(static_cast<int>(failure.kind)), true,
    {ModalScript::pressOk()},
    [failure](const LauncherEnvironment&)
    {
      launcher::showLaunchFailure(nullptr, failure);
    }};
}

// "Import Data" with archives whose entries are skipped: some and many of them, with and without files imported.
Scenario skippingArchiveImports()
{
  // Shared ownership keeps the temporary folder alive as long as any copy of the action, which
  // runs once per language.
  const auto archives = std::make_shared<testsupport::TemporaryFolder>();
  const std::vector<std::filesystem::path> zips{archives->path() / "some-skipped.zip",
    archives->path() / "many-skipped.zip", archives->path() / "some-and-nothing-imported.zip",
    archives->path() / "many-and-nothing-imported.zip"};
  // Each import meets a file dialog answered with the next archive, then one box acknowledged with
  // OK.
  std::vector<ModalScript::Step> steps;
  for(const auto& zip : zips)
  {
    steps.push_back(ModalScript::chooseFile(zip));
    steps.push_back(ModalScript::pressOk());
  }
  return Scenario{"archive imports that skip entries", true, steps,
    [archives, zips](const LauncherEnvironment&)
    {
      const launchertest::ZipEntries folders{{"Game/DATA/", ""}, {"Game/FMV/", ""}, {"Game/MUSIC/", ""}};
      // "some" has one entry leaving the archive's game folder and "many" has twelve, so each
      // count needs its own wording of the skipped entries.
      launchertest::ZipEntries some = folders;
      some.emplace_back("Game/DATA/../../evil", "evil");
      launchertest::ZipEntries many = folders;
      for(int i = 0; i < 12; ++i)
        many.emplace_back("Game/DATA/../../evil" + std::to_string(i), "evil");
      // These two archives are written before LEVEL1.PHD is added, so they import nothing beyond
      // the skipped entries. The first two get the level file and import it.
      launchertest::makeZip(zips[2], some);
      launchertest::makeZip(zips[3], many);
      some.emplace_back("Game/DATA/LEVEL1.PHD", "level");
      many.emplace_back("Game/DATA/LEVEL1.PHD", "level");
      launchertest::makeZip(zips[0], some);
      launchertest::makeZip(zips[1], many);
      QWidget window;
      // Four clicks, one per archive. Each takes the next chooseFile and pressOk step.
      for([[maybe_unused]] const auto& zip : zips)
        launcher::onImportClicked(window, launcher::SelectedGameflow{"custom", false});
    }};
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
        // A 300-character user name makes the first check show a box of its own. The valid fields
        // that follow give the second box.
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
        // Two locks are held on the user-data folder while the window resets the configuration and
        // runs the migration; each click meets one box.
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
        // With a configuration present, "selectGlidos" reaches the texture pack type question.
        // After that question, the following dialog is cancelled.
        testsupport::writeTextFile(env.userDataDir() / "config.yaml", "config: {}\n");
        MainWindow window{launchertest::offlineUpdateCheck()};
        click(window, "selectGlidos");
      }},
    {"first run", false, {clickReject()},
      [](const LauncherEnvironment&)
      {
        // Rejecting the first-run box makes the MainWindow constructor throw FirstRunAborted.
        EXPECT_THROW(MainWindow{launchertest::offlineUpdateCheck()}, launcher::FirstRunAborted);
      }},
    {"the notices a killed run kept, as the earlier version wrote them", true, {ModalScript::pressOk()},
      [](const LauncherEnvironment& env)
      {
        // The pending notices file in its older layout must still be read back, two notices here,
        // and shown as UntoldNotices.
        testsupport::writeTextFile(env.userDataDir() / shared::PendingNoticesFileName,
          "notices:\n  told:\n"
          "    - '\"/home/p/config.yaml\", key config.renderSettings.dof: expected on or off (1 or 0); the default "
          "is used'\n"
          "    - The file as it was is kept as \"/home/p/config.yaml.bak\"\n");
        const auto notices = shared::readPendingNotices(env.userDataDir());
        ASSERT_EQ(notices.size(), 2u);
        launcher::showLaunchFailure(
          nullptr, LaunchFailure{shared::noticesText(notices), {}, LaunchFailure::Kind::UntoldNotices});
      }},
    {"the soundtrack cannot be downloaded", true, {ModalScript::pressOk()},
      [](const LauncherEnvironment& env)
      {
        // the download's folder cannot be made: a file stands in its place
        testsupport::writeTextFile(env.userDataDir() / "data" / "tracks", "");
        launcher::DownloadProgress dialog{QUrl{QStringLiteral("http://127.0.0.1:9/tracks.zip")},
          env.userDataDir() / "data" / "tracks" / "tracks.zip", nullptr};
        // Starting the download fails at once, because the target's folder cannot be made, and
        // shows one box.
        dialog.start();
      }},
  };
  all.push_back(skippingArchiveImports());
  for(const auto& failure : failures())
    all.push_back(failureBox(failure));
  // a run on a full disk: the log's notice with the run's failures
  auto onAFullDisk = failures().at(static_cast<std::size_t>(LaunchFailure::Kind::SettingsNotUsed));
  // Without a log folder, but with the reason no log file could be written, the box must tell that
  // reason alongside the run's failures.
  onAFullDisk.logFolder.clear();
  onAFullDisk.noLogFile = "No log file can be written in \"/home/p\": No space left on device";
  auto fullDiskBox = failureBox(onAFullDisk);
  fullDiskBox.name += ", on a full disk";
  all.push_back(fullDiskBox);
  return all;
}

class LauncherTranslations : public testing::Test
{
protected:
  // The application identity is set before QApplication exists. Each test builds its own
  // QApplication, and connections never go through a system proxy.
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
    // Built first and destroyed last, so the user-data folder outlives the dialogs.
    const LauncherEnvironment env{scenario.withUserData};
    // For English the "en" file is loaded but never installed, so translate is never called and
    // missing stays empty.
    CheckingTranslator translator{language.isEmpty() ? QStringLiteral("en") : language};
    if(!language.isEmpty())
    {
      EXPECT_TRUE(translator.isLoaded()) << language.toStdString();
      QCoreApplication::installTranslator(&translator);
    }
    std::vector<SeenDialog> seen;
    {
      // The script is scoped so it ends before the translator is removed. seen is copied out
      // before that.
      ModalScript script{scenario.steps};
      scenario.action(env);
      // Every prepared step must have been used; leftovers mean a box the scenario expected never
      // appeared.
      EXPECT_TRUE(script.done());
      seen = script.seen();
    }
    // Removed before the translator is destroyed at return, so the application keeps no pointer to
    // it.
    QCoreApplication::removeTranslator(&translator);
    // Replaces the caller's set, so it holds only this language's missing texts.
    missing = translator.missing();
    return seen;
  }

  // Meets the scenario in English, German and French: each box in the languages reads in the language, with the
  // names in quotes as they are, never a line twice.
  static void expectReadsInEveryLanguage(const Scenario& scenario);

private:
  std::unique_ptr<QApplication> m_app;
};

// Texts that read the same in the launcher's languages ("Portable" is French, too).
bool isTheSameInEveryLanguage(const QString& text)
{
  // Includes the empty string, so empty titles need not differ between languages.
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

// The words of a box's text, without what stays as it is in every language: the names in double quotes, and the
// system's error texts.
QSet<QString> wordsOf(QString text)
{
  // A double-quoted run with backslash escapes, so "Speakers \"Front\"" is removed as one name.
  static const QRegularExpression quotedName{QStringLiteral(R"("(?:[^"\\]|\\.)*")")};
  text.remove(quotedName);
  // Removes the system's texts for the error numbers 1 to 133, so texts such as "Permission
  // denied" never count as English left over.
  for(int error = 1; error < 134; ++error)
    text.remove(QString::fromStdString(std::generic_category().message(error)));
  // a word is made of letters only: keys, file names and variables ("config.hbao", "ALSOFT_DRIVERS=null") are not
  static const QRegularExpression separator{
    QStringLiteral(R"([\s,;:()!?"\x{201c}\x{201e}\x{00ab}\x{00bb}]+|\.(?=\s|$))")};
  // Letters only, four or more of them. "Failed to copy the file" gives {"failed", "copy",
  // "file"}; "to" and "the" are too short to be checked.
  static const QRegularExpression word{QStringLiteral(R"(^\p{L}{4,}$)")};
  QSet<QString> words;
  for(const auto& token : text.split(separator, Qt::SkipEmptyParts))
  {
    if(word.match(token).hasMatch())
      words.insert(token.toLower());
  }
  return words;
}

// Words that the language writes as English does.
const QSet<QString>& sharedWithEnglish(const QString& language)
{
  static const QSet<QString> names{QStringLiteral("queltengine"), QStringLiteral("openal"), QStringLiteral("soft"),
    QStringLiteral("opengl"), QStringLiteral("mesa"), QStringLiteral("zink"), QStringLiteral("lavapipe"),
    QStringLiteral("vulkan"), QStringLiteral("debian"), QStringLiteral("root"), QStringLiteral("intel")};
  static const QSet<QString> german =
    names + QSet<QString>{QStringLiteral("soundtrack"), QStringLiteral("cache"), QStringLiteral("level"),
              QStringLiteral("renderer"), QStringLiteral("engine"), QStringLiteral("online"), QStringLiteral("offline"),
              QStringLiteral("website"), QStringLiteral("bytes"), QStringLiteral("server"), QStringLiteral("terminal"),
              QStringLiteral("link"), QStringLiteral("pipe")};
  static const QSet<QString> french =
    names + QSet<QString>{QStringLiteral("configuration"), QStringLiteral("long"), QStringLiteral("pack"),
              QStringLiteral("type"), QStringLiteral("option"), QStringLiteral("internet"), QStringLiteral("terminal"),
              QStringLiteral("machine"), QStringLiteral("variable"), QStringLiteral("variables"),
              QStringLiteral("suite"), QStringLiteral("version"), QStringLiteral("textures"), QStringLiteral("cache"),
              QStringLiteral("script"), QStringLiteral("extension")};
  // Every language other than "de" gets the French set.
  return language == QStringLiteral("de") ? german : french;
}

// Fails on every name in double quotes of the English text that the text in the language lacks: names, keys and
// values are shown as they are.
void expectQuotedNamesKept(const QString& english, const QString& shown, const char* what)
{
  static const QRegularExpression quotedName{QStringLiteral(R"("(?:[^"\\]|\\.)*")")};
  // Each quoted name of the English informative text must appear unchanged in the translated text.
  for(auto it = quotedName.globalMatch(english); it.hasNext();)
  {
    const auto name = it.next().captured();
    EXPECT_TRUE(shown.contains(name)) << what << " lacks " << name.toStdString() << ":\n" << shown.toStdString();
  }
}

// Fails on an address of the player in the form the language does not use: the launcher says "du" in German and
// "vous" in French.
void expectOneFormOfAddress(const QString& shown, const QString& language, const char* what)
{
  // A verb ending in "en" followed by "Sie", or a form of "Ihnen"/"Ihr", marks the formal German
  // address.
  static const QRegularExpression formalGerman{QStringLiteral(R"(\b(\p{L}+en Sie|Ihnen|Ihre[mnrs]?|Ihr)\b)")};
  // Case-insensitive, so "Tu" at the start of a sentence is caught too.
  static const QRegularExpression informalFrench{
    QStringLiteral(R"(\b(tu|toi|ton|ta|tes|te)\b)"), QRegularExpression::CaseInsensitiveOption};
  const auto match = (language == QStringLiteral("de") ? formalGerman : informalFrench).match(shown);
  EXPECT_FALSE(match.hasMatch()) << what << " addresses the player as \"" << match.captured().toStdString() << "\":\n"
                                 << shown.toStdString();
}

// Fails on every English word of the box's text that the text in the language still has.
void expectNoEnglishLeft(const QString& english, const QString& shown, const QString& language, const char* what)
{
  // Words shared by the English and the translated text, minus the words the language writes as
  // English does. English "Data Migrated" shown unchanged would leave {"data", "migrated"}.
  auto left = wordsOf(english) & wordsOf(shown);
  left -= sharedWithEnglish(language);
  EXPECT_TRUE(left.isEmpty()) << what << " has English words left ("
                              << QStringList{left.values()}.join(", ").toStdString() << "):\n"
                              << shown.toStdString();
}
// Fails on a line the text tells twice.
void expectNoLineTwice(const QString& text)
{
  // Empty lines are skipped, so blank separator lines between paragraphs may repeat.
  QSet<QString> seen;
  for(const auto& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
  {
    EXPECT_FALSE(seen.contains(line)) << "told twice: " << line.toStdString();
    seen.insert(line);
  }
}

void LauncherTranslations::expectReadsInEveryLanguage(const Scenario& scenario)
{
  QSet<QString> missing;
  // English runs first; its boxes are the reference for both languages. Only the English
  // informative text is checked for repeated lines.
  const auto english = meet(scenario, {}, missing);
  ASSERT_FALSE(english.empty());
  for(const auto& box : english)
    expectNoLineTwice(box.informativeText);
  for(const auto& language : {QStringLiteral("de"), QStringLiteral("fr")})
  {
    SCOPED_TRACE(language.toStdString());
    const auto shown = meet(scenario, language, missing);
    // missing holds only the last meet's set, so each language is checked on its own.
    EXPECT_TRUE(missing.isEmpty()) << "not translated: " << QStringList{missing.values()}.join("\n").toStdString();
    // The same scenario must meet the same number of boxes in every language, so the boxes can be
    // compared by index.
    ASSERT_EQ(shown.size(), english.size());
    for(std::size_t i = 0; i < shown.size(); ++i)
    {
      expectTranslated(english[i].title, shown[i].title, "title");
      // Only message boxes have text and buttons to compare; other dialogs are checked by title
      // alone.
      if(english[i].type != QStringLiteral("QMessageBox"))
        continue;
      expectTranslated(english[i].text, shown[i].text, "text");
      expectNoEnglishLeft(english[i].text, shown[i].text, language, "text");
      expectNoEnglishLeft(english[i].informativeText, shown[i].informativeText, language, "informative text");
      expectQuotedNamesKept(english[i].informativeText, shown[i].informativeText, "informative text");
      expectOneFormOfAddress(shown[i].text, language, "text");
      expectOneFormOfAddress(shown[i].informativeText, language, "informative text");
      ASSERT_EQ(shown[i].buttons.size(), english[i].buttons.size());
      for(int b = 0; b < english[i].buttons.size(); ++b)
        expectTranslated(english[i].buttons[b], shown[i].buttons[b], "button");
    }
  }
}
} // namespace

TEST_F(LauncherTranslations, EveryBoxReadsInTheLauncherLanguage)
{
  for(const auto& scenario : scenarios())
  {
    SCOPED_TRACE(scenario.name);
    expectReadsInEveryLanguage(scenario);
  }
}

// Each failure is made in a fresh temporary folder. Its reason must contain every told line before
// its box goes through the language checks.
TEST_F(LauncherTranslations, EveryFailureTheEngineTellsReadsInTheLauncherLanguage)
{
  for(const auto& made : engineFailures())
  {
    SCOPED_TRACE(made.name);
    const testsupport::TemporaryFolder folder;
    const auto failure = made.make(folder.path());
    ASSERT_TRUE(failure.has_value());
    for(const auto& line : made.told(folder.path()))
      EXPECT_NE(failure->reason.find(line), std::string::npos) << failure->reason;
    expectReadsInEveryLanguage(failureBox(*failure));
  }
}

// English only: each kind's heading must differ from every other's, and two kinds are checked word
// for word.
TEST_F(LauncherTranslations, EachKindOfFailureHasAHeadingOfItsOwn)
{
  QStringList headings;
  std::vector<SeenDialog> boxes;
  for(const auto& failure : failures())
  {
    QSet<QString> missing;
    const auto seen = meet(failureBox(failure), {}, missing);
    ASSERT_EQ(seen.size(), 1u);
    boxes.push_back(seen[0]);
    headings << seen[0].text;
  }
  // A set built from the headings has as many members as the list only when no heading repeats.
  EXPECT_EQ(QSet<QString>(headings.begin(), headings.end()).size(), headings.size())
    << headings.join("\n").toStdString();
  using Kind = LaunchFailure::Kind;
  const auto& held = boxes.at(static_cast<std::size_t>(Kind::FolderHeldByAnother));
  EXPECT_EQ(held.text, "Another copy of QueltEngine is running on the same user-data folder.");
  // The informative text is built from the failure's user-data folder; its reason does not appear
  // in it.
  EXPECT_EQ(held.informativeText,
    "This copy leaves the settings files in \"/home/p/.local/share/queltengine\" as they are: it mends, backs up and "
    "writes none of them, so settings changed here are not kept. Close the other copy and start this one again to keep "
    "them.");
  const auto& untold = boxes.at(static_cast<std::size_t>(Kind::UntoldNotices));
  EXPECT_EQ(untold.text, "The last run ended before it could tell you the following.");
  const auto told =
    QStringLiteral("\"/home/p/config.yaml\", key config.hbao: expected on or off (1 or 0); the default is used\n"
                   "... and 3 more notices not shown");
  // The untold notices are shown exactly as the reason held them, including the count of notices
  // not shown.
  EXPECT_EQ(untold.informativeText, told);
}

// The game (its gettext catalogs) and the launcher (its Qt translations) say each text they both tell in the same
// words.
TEST(SharedWords, TheGameAndTheLauncherSayEachTextTheyShareAlike)
{
  // The game's phrasings write placeholders as %1%, the launcher's as %1. Both sides are turned
  // into %1 before they are compared.
  const QRegularExpression enclosed{QStringLiteral("%([1-9])%")};
  for(const auto& [language, locale] : {std::pair{"de", "de_DE.UTF-8"}, std::pair{"fr", "fr_FR.UTF-8"}})
  {
    SCOPED_TRACE(language);
    QTranslator launcherWords;
    // The launcher's compiled translations must load for each language.
    ASSERT_TRUE(launcherWords.load(QString::fromStdString(
      (testsupport::buildPath("QE_ENGINE_DATA_BUILD_DIR") / "i18n" / ("queltengine_" + std::string{language} + ".qm"))
        .string())));
    // Switches the gettext language for core::gettext until the end of the loop's body.
    const testsupport::ScopedLanguage gameWords{locale};
    for(const auto& phrasing : core::SharedPhrasings)
    {
      SCOPED_TRACE(phrasing.english);
      const auto english = QString::fromUtf8(phrasing.english).replace(enclosed, QStringLiteral("%\\1"));
      const auto game =
        QString::fromStdString(core::gettext(phrasing.english)).replace(enclosed, QStringLiteral("%\\1"));
      // The game must have its own translation; an untranslated phrasing would let the equality
      // below pass on English alone.
      EXPECT_NE(game.toStdString(), english.toStdString()) << "not translated for the game";
      // The launcher's translation in DetailsContext must be word for word the game's.
      EXPECT_EQ(launcherWords.translate(launcher::DetailsContext, english.toUtf8().constData()).toStdString(),
        game.toStdString());
    }
  }
}
