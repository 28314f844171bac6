/*
 * Tests the co-op settings of the launcher window: the field checker, the Validate button, loading
 * and saving "network.yaml", mending a damaged file, and refusing to write beside another running
 * copy. Each window test opens a MainWindow with an offline update check, fills its fields through
 * the named QLineEdit and QCheckBox children, and clicks buttons. A ModalScript built beforehand
 * answers, in order, the boxes the window shows and records each one in seen(). The saved file is
 * then read back with NetworkConfig::load. Some tests run this binary again as a child process
 * that dies while a box is open, or make the user-data folder refuse writes.
 */
#include "core/quoted.h"
#include "launcher/connectionsettings.h"
#include "launcher/launcher.h"
#include "launchertest.h"
#include "network/networkconfig.h"
#include "shared/lockcalls.h"
#include "shared/userdatalock.h"
#include "support/asplayer.h"
#include "support/childprocess.h"
#include "support/logcapture.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <csignal>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

using launcher::ConnectionSettingsFinding;
using launcher::MainWindow;
using launchertest::LauncherTest;
using launchertest::ModalScript;

namespace
{
// Thirty-two lower-case hexadecimal digits, the shape the checker takes for an auth token; Session
// has the same shape for a session ID.
const QString Token = "0123456789abcdef0123456789abcdef";
const QString Session = "fedcba9876543210fedcba9876543210";

// Reads the ghost colour from the lblColor label's background, failing the test if the label does
// not fill its background and so shows no colour.
QColor shownColor(const QWidget& window)
{
  auto* label = window.findChild<QLabel*>("lblColor");
  EXPECT_TRUE(label->autoFillBackground());
  return label->palette().color(QPalette::Window);
}

// Sets a line edit's text directly, so no typing events are involved.
void setField(const QWidget& window, const char* name, const QString& text)
{
  window.findChild<QLineEdit*>(name)->setText(text);
}
} // namespace

// Calls checkConnectionSettings with the server, user name, auth token and session ID; it returns
// one finding, and the cases show the fields are checked in that order.
TEST(ConnectionSettings, FieldsAreCheckedInOrder)
{
  struct Case
  {
    QString server;
    QString username;
    QString token;
    QString session;
    ConnectionSettingsFinding expected;
  };
  // Each case differs from a valid row in the one field it tests, so only that field's check can
  // produce the finding.
  const Case cases[] = {
    {"coop.example.com:12345", "Vesk", Token, Session, ConnectionSettingsFinding::Valid},
    {"127.0.0.1:1", "Vesk", Token, Session, ConnectionSettingsFinding::Valid},
    {"coop.example.com:65535", "Vesk", Token, Session, ConnectionSettingsFinding::Valid},
    // The address: host and port, nothing else.
    {"coop.example.com", "Vesk", Token, Session, ConnectionSettingsFinding::InvalidAddress},
    {"coop.example.com:65536", "Vesk", Token, Session, ConnectionSettingsFinding::InvalidAddress},
    {"user@coop.example.com:12345", "Vesk", Token, Session, ConnectionSettingsFinding::InvalidAddress},
    {"user:secret@coop.example.com:12345", "Vesk", Token, Session, ConnectionSettingsFinding::InvalidAddress},
    {"coop.example.com:12345/", "Vesk", Token, Session, ConnectionSettingsFinding::InvalidAddress},
    {"coop.example.com:12345/path", "Vesk", Token, Session, ConnectionSettingsFinding::InvalidAddress},
    {"coop.example.com:12345?q=1", "Vesk", Token, Session, ConnectionSettingsFinding::InvalidAddress},
    {"coop.example.com:12345#part", "Vesk", Token, Session, ConnectionSettingsFinding::InvalidAddress},
    {"coop.example.com:port", "Vesk", Token, Session, ConnectionSettingsFinding::InvalidAddress},
    // An empty server fails first, whatever the other fields hold.
    {"", "", "", "", ConnectionSettingsFinding::InvalidAddress},
    {"coop.example.com:12345", "", "", "", ConnectionSettingsFinding::MissingUsername},
    // The login carries at most 255 bytes of UTF-8.
    {"coop.example.com:12345", QString(255, 'v'), Token, Session, ConnectionSettingsFinding::Valid},
    {"coop.example.com:12345", QString(256, 'v'), Token, Session, ConnectionSettingsFinding::UsernameTooLong},
    {"coop.example.com:12345", QString(128, QChar{0xe9}), Token, Session, ConnectionSettingsFinding::UsernameTooLong},
    // Tokens: exactly 32 lower-case hexadecimal digits.
    {"coop.example.com:12345", "Vesk", Token.toUpper(), Session, ConnectionSettingsFinding::InvalidAuthToken},
    {"coop.example.com:12345", "Vesk", Token.left(31), Session, ConnectionSettingsFinding::InvalidAuthToken},
    {"coop.example.com:12345", "Vesk", Token + "0", Session, ConnectionSettingsFinding::InvalidAuthToken},
    {"coop.example.com:12345", "Vesk", Token + "\n", Session, ConnectionSettingsFinding::InvalidAuthToken},
    {"coop.example.com:12345", "Vesk", " " + Token, Session, ConnectionSettingsFinding::InvalidAuthToken},
    {"coop.example.com:12345", "Vesk", Token, Session.left(31), ConnectionSettingsFinding::InvalidSessionId},
    {"coop.example.com:12345", "Vesk", Token, "g" + Session.mid(1), ConnectionSettingsFinding::InvalidSessionId},
  };
  // Each case runs on its own, so one failing row still lets the rest report.
  for(const auto& c : cases)
  {
    // On failure, all four inputs are printed, since the finding alone does not show which row
    // failed.
    EXPECT_EQ(launcher::checkConnectionSettings(c.server, c.username, c.token, c.session), c.expected)
      << c.server.toStdString() << " / " << c.username.toStdString() << " / " << c.token.toStdString() << " / "
      << c.session.toStdString();
  }
}

// The Validate button shows one box describing the first finding, and never writes "network.yaml".
TEST_F(LauncherTest, ValidateShowsTheFirstFindingAndStoresNothing)
{
  struct Case
  {
    QString server;
    QString token;
    QString title;
    QString text;
    QMessageBox::Icon icon;
  };
  // The first row fails on the address, the second on the token, and the third passes every check
  // and gets an Information box.
  const Case cases[] = {
    {"coop.example.com", Token, "Invalid Connection Settings",
      "Ensure you enter your server address only containing the domain name and the port, for example like "
      "'coop.example.com:12345'.",
      QMessageBox::Warning},
    {"coop.example.com:12345", "NOTATOKEN", "Invalid Connection Settings",
      "Invalid auth token, make sure you copied it from the website. This is NOT your password.", QMessageBox::Warning},
    {"coop.example.com:12345", Token, "Valid Connection Settings",
      "Your configuration seems valid. However, no attempt was made to check against the server that it will "
      "actually work.",
      QMessageBox::Information},
  };
  const MainWindow window{launchertest::offlineUpdateCheck()};
  // User name and session are valid and fixed, so only the address and token decide each case.
  setField(window, "username", "Vesk");
  setField(window, "sessionId", Session);
  for(const auto& c : cases)
  {
    setField(window, "serverSocket", c.server);
    setField(window, "authToken", c.token);
    // A new script for each case answers exactly one box; seen() then holds only that case's box.
    ModalScript script{{ModalScript::pressOk()}};
    window.findChild<QPushButton*>("validateConnection")->click();
    ASSERT_EQ(script.seen().size(), 1u);
    EXPECT_EQ(script.seen()[0].title, c.title);
    EXPECT_EQ(script.seen()[0].text, c.text);
    EXPECT_EQ(script.seen()[0].icon, c.icon);
    // The box must have the window as its parent.
    EXPECT_TRUE(script.seen()[0].hasParent);
  }
  // Validating only reports; none of the three cases stored the settings.
  EXPECT_FALSE(std::filesystem::exists(env.userDataDir() / "network.yaml"));
}

// Settings saved to disk show up in the window's fields, and Launch writes the fields back as they
// stand.
TEST_F(LauncherTest, CoopSettingsRoundTripThroughTheWindow)
{
  // The user name holds non-ASCII UTF-8 bytes, which the window must show through
  // QString::fromUtf8.
  const network::NetworkConfig stored{
    "coop.example.com:12345", "V\xc3\xa9sk", Token.toStdString(), Session.toStdString(), {12, 200, 255}, true};
  // The file is written before the window opens, because the window reads it in its constructor.
  stored.save(env.userDataDir() / "network.yaml");

  {
    // The inner scope closes the window before the file is loaded at the end.
    const MainWindow window{launchertest::offlineUpdateCheck()};
    EXPECT_EQ(window.findChild<QLineEdit*>("serverSocket")->text(), "coop.example.com:12345");
    EXPECT_EQ(window.findChild<QLineEdit*>("username")->text(), QString::fromUtf8("V\xc3\xa9sk"));
    EXPECT_EQ(window.findChild<QLineEdit*>("authToken")->text(), Token);
    // the token is a secret: shown only while it is edited
    EXPECT_EQ(window.findChild<QLineEdit*>("authToken")->echoMode(), QLineEdit::PasswordEchoOnEdit);
    EXPECT_EQ(window.findChild<QLineEdit*>("sessionId")->text(), Session);
    EXPECT_TRUE(window.findChild<QCheckBox*>("cbOnline")->isChecked());
    EXPECT_EQ(shownColor(window), QColor(12, 200, 255));

    // Launch saves the fields as they are, valid or not.
    setField(window, "serverSocket", "not an address");
    // Unticking Online must also reach the file.
    window.findChild<QCheckBox*>("cbOnline")->setChecked(false);
    window.findChild<QPushButton*>("btnLaunch")->click();
  }
  // The address is saved exactly as typed, even though it would fail the checker.
  const auto saved = network::NetworkConfig::load(env.userDataDir() / "network.yaml");
  EXPECT_EQ(saved, (network::NetworkConfig{"not an address", "V\xc3\xa9sk", Token.toStdString(), Session.toStdString(),
                     {12, 200, 255}, false}));
}

// With no "network.yaml", the fields start empty, Online is unticked, and the colour comes from
// std::rand.
TEST_F(LauncherTest, WithoutCoopSettingsTheTabStartsEmptyWithARandomColour)
{
  // Seeding with 1234, the three draws predict the window's colour; reseeding with the same value
  // makes the window draw the same sequence.
  std::srand(1234);
  const int blue = std::rand() % 256;
  const int green = std::rand() % 256;
  const int red = std::rand() % 256;
  std::srand(1234);

  const MainWindow window{launchertest::offlineUpdateCheck()};
  // The first draw becomes blue, the second green and the third red, so the order of the draws
  // matters.
  EXPECT_EQ(shownColor(window), QColor(red, green, blue));
  EXPECT_TRUE(window.findChild<QLineEdit*>("serverSocket")->text().isEmpty());
  EXPECT_FALSE(window.findChild<QCheckBox*>("cbOnline")->isChecked());

  // Launch writes the drawn colour, so it stays the same from then on.
  window.findChild<QPushButton*>("btnLaunch")->click();
  const auto saved = network::NetworkConfig::load(env.userDataDir() / "network.yaml");
  EXPECT_EQ(saved.color, (std::vector<std::uint8_t>{static_cast<std::uint8_t>(red), static_cast<std::uint8_t>(green),
                           static_cast<std::uint8_t>(blue)}));
  EXPECT_FALSE(saved.online);
}

// Each case writes a damaged or partial file and checks which fields still load, whether a box
// reports a fault, whether a backup is made, and that the token stays out of boxes and logs.
TEST_F(LauncherTest, DamagedCoopSettingsKeepWhatReadsAndTheFileIsKeptAside)
{
  const std::string token = Token.toStdString();
  // The keys are indented by two spaces so they belong to the "config:" map.
  const std::string fields = "  socket: a:1\n  username: u\n  authToken: " + token + "\n  sessionId: s\n";
  struct Case
  {
    const char* name;
    std::string file;
    // A null fault means the file reads whole: no box and no backup.
    const char* fault; // after the quoted file name; none when the file reads whole
    QString socket;    // as shown
    QString token;
    bool randomColour = false; // the file holds no three colour values
  };
  // Values that cannot be read fall back to their default and are reported; keys that are missing,
  // or a colour list that is too short, fall back without a report.
  const Case cases[] = {
    {"not YAML", "config: [unclosed\n", ", line ", "", ""},
    {"colour above 255", "config:\n" + fields + "  color: !<vector> [1, 2, 256]\n",
      ", key config.color[2]: 256 is not in the range 0 to 255; the default is used", "a:1", Token, true},
    {"online of the wrong kind", "config:\n" + fields + "  color: !<vector> [1, 2, 3]\n  online: [1]\n",
      ", key config.online: expected on or off (1 or 0), but got a sequence; the default is used", "a:1", Token},
    // absent keys are empty fields, no fault
    {"no user name", "config:\n  socket: a:1\n  authToken: " + token + "\n", nullptr, "a:1", Token, true},
    {"two colour values", "config:\n" + fields + "  color: !<vector> [1, 2]\n", nullptr, "a:1", Token, true},
  };
  // "network.yaml.bak" is where a damaged file is kept.
  const auto file = env.userDataDir() / "network.yaml";
  const auto backup = env.userDataDir() / "network.yaml.bak";
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    // A backup left by an earlier case would make the no-backup check fail.
    std::filesystem::remove(backup);
    testsupport::writeTextFile(file, c.file);
    testsupport::LogCapture log;
    std::vector<ModalScript::Step> steps;
    // A box is expected only for a reported fault; without a step, a box would fail the test.
    if(c.fault != nullptr)
      steps.push_back(ModalScript::pressOk());
    ModalScript script{steps};

    {
      const MainWindow window{launchertest::offlineUpdateCheck()};
      // The fault box is shown and answered while the window is being built.
      EXPECT_TRUE(script.done());
      EXPECT_EQ(window.findChild<QLineEdit*>("serverSocket")->text(), c.socket);
      EXPECT_EQ(window.findChild<QLineEdit*>("authToken")->text(), c.token);
      EXPECT_TRUE(shownColor(window).isValid());
      // The log line about a random colour appears only when the file does not give three usable
      // colour values.
      EXPECT_EQ(log.contains("a random ghost colour is chosen"), c.randomColour);
      if(c.fault != nullptr)
      {
        EXPECT_EQ(script.seen().at(0).title, "Invalid Co-op Settings");
        const auto& text = script.seen().at(0).text;
        // The fault text is the quoted file path followed by the case's fault, so the exact key
        // and value are named.
        EXPECT_TRUE(text.contains(QString::fromStdString(core::quoted(file) + c.fault))) << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromStdString("kept as " + core::quoted(backup)))) << text.toStdString();
        EXPECT_FALSE(text.contains(Token)) << "the token is a secret";
        // The backup holds the damaged file byte for byte.
        EXPECT_EQ(testsupport::readTextFile(backup), c.file) << "the file as it was is kept";
      }
      else
        EXPECT_FALSE(std::filesystem::exists(backup));
      // Launch runs before the window closes, so the final file holds what the tab shows.
      window.findChild<QPushButton*>("btnLaunch")->click();
    }
    // No log record, from opening or from Launch, may contain the token.
    for(const auto& record : log.records())
      EXPECT_EQ(record.message.find(token), std::string::npos) << "the token is never logged";
    // Launch writes what the tab shows, the token included
    EXPECT_EQ(network::NetworkConfig::load(file).authToken, c.token.toStdString());
  }
}

namespace
{
// Co-op settings with one bad colour value among the good ones, and what the mended file is to hold.
const std::string DamagedCoopSettings = "config:\n  socket: a:1\n  username: u\n  authToken: " + Token.toStdString() +
                                        "\n  sessionId: " + Session.toStdString() +
                                        "\n  color: !<vector> [1, 2, 256]\n  online: true\n";
// The mended settings keep the valid colour values 1 and 2 and drop 256, which is out of range;
// every other field reads as written.
const network::NetworkConfig MendedCoopSettings{"a:1", "u", Token.toStdString(), Session.toStdString(), {1, 2}, true};

// The player's co-op file after a launcher pass over DamagedCoopSettings: in place, with every value that read, for
// its owner only, and the file as it was beside it.
void expectMendedCoopSettings(const std::filesystem::path& userDataDir)
{
  // The mended file must be a regular file in the same place, not a link or a folder.
  const auto file = userDataDir / "network.yaml";
  ASSERT_TRUE(std::filesystem::is_regular_file(file));
  EXPECT_EQ(network::NetworkConfig::load(file), MendedCoopSettings);
  using std::filesystem::perms;
  // Only the owner may read or write the mended file.
  EXPECT_EQ(std::filesystem::status(file).permissions() & perms::all, perms::owner_read | perms::owner_write);
  const auto backup = userDataDir / "network.yaml.bak";
  // The backup holds the damaged text unchanged and has the same owner-only permissions.
  EXPECT_EQ(testsupport::readTextFile(backup), DamagedCoopSettings);
  EXPECT_EQ(std::filesystem::status(backup).permissions() & perms::all, perms::owner_read | perms::owner_write);
}
} // namespace

// The file is mended when the window opens, not at Launch: the window is closed without clicking
// Launch.
TEST_F(LauncherTest, ClosingTheLauncherWithoutLaunchLeavesTheMendedCoopSettings)
{
  const auto file = env.userDataDir() / "network.yaml";
  testsupport::writeTextFile(file, DamagedCoopSettings);
  // The damaged file starts with owner-only permissions, the same ones checked on the mended file
  // and on its backup.
  std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  {
    ModalScript script{{ModalScript::pressOk()}};
    const MainWindow window{launchertest::offlineUpdateCheck()};
    // The only box, the one reporting the fault, was answered during construction.
    EXPECT_TRUE(script.done());
    EXPECT_EQ(window.findChild<QLineEdit*>("authToken")->text(), Token);
    // the player closes the window
  }
  expectMendedCoopSettings(env.userDataDir());
}

// Not run by itself: the child process of LauncherTest.ALauncherThatDiesLeavesTheMendedCoopSettings. It opens the
// launcher in the working directory it was given, and while the launcher tells the player about the damaged co-op
// settings it ends as QE_TEST_LAUNCHER_ENDING names: "kill" (the process is killed) or "crash" (it aborts).
TEST(LauncherChild, DISABLED_OpensAndDies)
{
  // The parent test sets this variable; without it the child cannot know how to end.
  const char* ending = std::getenv("QE_TEST_LAUNCHER_ENDING");
  ASSERT_NE(ending, nullptr);
  // The application is named before QApplication is created, as the launcher itself does.
  launcher::setApplicationIdentity();
  int argc = 1;
  char name[] = "launcher_test";
  char* argv[] = {name, nullptr};
  // The child builds its own QApplication because it runs as a separate process.
  const QApplication application{argc, argv};
  // The step runs while the fault box is open and ends the process there. SIGKILL does not return,
  // so std::abort is reached only in the "crash" case.
  ModalScript script{{[ending = std::string{ending}](QWidget&)
    {
      if(ending == "kill")
        ::kill(::getpid(), SIGKILL);
      std::abort();
    }}};
  // The window shows the fault box while it is being built, so the process is expected to die
  // inside this constructor.
  const MainWindow window{launchertest::offlineUpdateCheck()};
  // Reached only if the window was built without showing any box.
  ADD_FAILURE() << "the launcher told nothing";
}

// After the launcher dies while the fault box is open, the file on disk is already mended and the
// backup made, so both are written before the box is shown.
TEST_F(LauncherTest, ALauncherThatDiesLeavesTheMendedCoopSettings)
{
  const auto file = env.userDataDir() / "network.yaml";
  // Each way of dying is paired with the signal the child is expected to end by: SIGKILL for
  // "kill" and SIGABRT for "crash".
  for(const auto& [ending, signal] : {std::pair{"kill", SIGKILL}, std::pair{"crash", SIGABRT}})
  {
    SCOPED_TRACE(ending);
    // The backup from the previous round is removed, so this round must create its own.
    std::filesystem::remove(env.userDataDir() / "network.yaml.bak");
    testsupport::writeTextFile(file, DamagedCoopSettings);
    std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // /proc/self/exe runs this same test binary again; the filter and the flag run only the
    // disabled child test. Its output goes to a file beside the app-data folder, which is printed
    // if the signal does not match.
    const auto result = testsupport::runChild({"/proc/self/exe",
      {"--gtest_filter=LauncherChild.DISABLED_OpensAndDies", "--gtest_also_run_disabled_tests"}, env.workDir(),
      {{"QE_TEST_LAUNCHER_ENDING", ending},
        {"XDG_CONFIG_HOME", (env.appDataDir().parent_path() / "settings").string()}},
      env.appDataDir().parent_path() / "output.txt"});
    // A timeout would mean the child kept running, so the later checks would not mean anything.
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.signal, signal) << result.output;
    expectMendedCoopSettings(env.userDataDir());
  }
}

// A settings file that cannot be read is reported when the window opens, and Launch then refuses
// to overwrite it.
TEST_F(LauncherTest, CoopSettingsThatCannotBeReadAreNeverReplaced)
{
  const auto file = env.userDataDir() / "network.yaml";
  // a regular file whose reading fails with an I/O error, whoever runs the test
  std::filesystem::create_symlink("/proc/self/mem", file);
  testsupport::LogCapture log;
  // Two boxes are expected: the read error when the window opens, then "Not Saved" at Launch.
  ModalScript script{{ModalScript::pressOk(), ModalScript::pressOk()}};
  {
    const MainWindow window{launchertest::offlineUpdateCheck()};
    // A changed field means Launch has something to write.
    setField(window, "authToken", Token);
    window.findChild<QPushButton*>("btnLaunch")->click();
  }
  EXPECT_TRUE(script.done());
  ASSERT_EQ(script.seen().size(), 2u);
  EXPECT_EQ(script.seen()[0].title, "Invalid Co-op Settings");
  // The read error names the quoted path of the file.
  EXPECT_TRUE(script.seen()[0].text.contains(QString::fromStdString("Cannot read " + core::quoted(file))))
    << script.seen()[0].text.toStdString();
  EXPECT_EQ(script.seen()[1].title, "Co-op Settings Not Saved");
  // The link is not replaced by a regular file, and it still points where it did.
  EXPECT_TRUE(std::filesystem::is_symlink(file)) << "left as it is";
  EXPECT_EQ(std::filesystem::read_symlink(file), "/proc/self/mem");
}

// When the user-data folder is locked by another copy, or cannot be locked at all, Launch writes
// nothing and the box explains which of the two happened.
TEST_F(LauncherTest, CoopSettingsNotSavedBesideAnotherCopyNameWhy)
{
  const auto file = env.userDataDir() / "network.yaml";
  // The folder appears quoted in the message, built the same way as the expected text.
  const auto folder = QString::fromStdString(core::quoted(env.userDataDir()));
  const auto lockFile = env.userDataDir() / "queltengine.lock";
  struct Case
  {
    const char* name;
    bool lockFileIsAFolder;
    QString told;
  };
  const Case cases[] = {
    {"another copy holds the folder", false,
      "The co-op settings are not saved: another copy of QueltEngine is running on the user-data folder " + folder +
        ", and this copy leaves its settings files as they are. Close the other copy first."},
    {"the lock cannot be taken", true,
      "The co-op settings are not saved: this copy of QueltEngine cannot lock the user-data folder " + folder +
        ", so it cannot tell whether another copy is running there, and leaves its settings files as they are."},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    // A folder at the lock path is how the second case stops a lock from being taken.
    if(c.lockFileIsAFolder)
      std::filesystem::create_directory(lockFile);
    {
      // the first copy's lock, then this copy's, as the program takes it; a lock file that is a folder stops a lock
      // only on a file system that refuses to lock the folder
      const auto& calls = c.lockFileIsAFolder ? testsupport::WithoutFlock : shared::LockCalls::system();
      // Both locks live until the end of the block, so the window opens while another holder is
      // present.
      const shared::UserDataLock first{env.userDataDir(), calls};
      const shared::UserDataLock second{env.userDataDir(), calls};
      // If the second lock were held, the window could write, and the case would test nothing.
      ASSERT_NE(second.state(), shared::UserDataLock::State::Held);
      ModalScript script{{ModalScript::pressOk()}};
      {
        const MainWindow window{launchertest::offlineUpdateCheck()};
        // A changed field makes Launch try to write, which brings up the box.
        setField(window, "username", "Vesk");
        window.findChild<QPushButton*>("btnLaunch")->click();
      }
      ASSERT_EQ(script.seen().size(), 1u);
      EXPECT_EQ(script.seen()[0].title, "Co-op Settings Not Saved");
      EXPECT_EQ(script.seen()[0].text, c.told);
    }
    // No settings file was written in either case.
    EXPECT_FALSE(std::filesystem::exists(file));
    // Removes the lock file, or the folder the second case created, so the next case starts
    // without one.
    std::filesystem::remove(lockFile);
  }
}

// Launch rewrites "network.yaml" only when a field differs from what was loaded; otherwise the
// file keeps its inode and its modification time.
TEST_F(LauncherTest, LaunchWritesTheCoopSettingsOnlyWhenOneChanged)
{
  const auto file = env.userDataDir() / "network.yaml";
  network::NetworkConfig{"a:1", "u", "", "", {1, 2, 3}, false}.save(file);
  // The inode and modification time together show whether the file was replaced or rewritten in
  // place.
  const auto identity = [&file]
  {
    struct ::stat status
    {
    };
    EXPECT_EQ(::stat(file.c_str(), &status), 0);
    return std::pair{status.st_ino, std::filesystem::last_write_time(file)};
  };
  const auto before = identity();

  // unchanged: the file is left alone, even in a folder that takes no files, and nothing is said
  std::filesystem::permissions(
    env.userDataDir(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  {
    const testsupport::AsPlayer asPlayer;
    const ModalScript script;
    const MainWindow window{launchertest::offlineUpdateCheck()};
    window.findChild<QPushButton*>("btnLaunch")->click();
    // A script with no steps and an empty seen() show that no box appeared.
    EXPECT_TRUE(script.seen().empty());
  }
  // Write permission is restored so the next part can save, and the test folder can be cleaned up.
  std::filesystem::permissions(env.userDataDir(), std::filesystem::perms::owner_all);
  EXPECT_EQ(identity(), before);

  // a changed setting is written
  {
    const MainWindow window{launchertest::offlineUpdateCheck()};
    setField(window, "username", "Vesk");
    window.findChild<QPushButton*>("btnLaunch")->click();
  }
  // Only the user name changed; every other field is written back as it was loaded.
  EXPECT_EQ(network::NetworkConfig::load(file), (network::NetworkConfig{"a:1", "Vesk", "", "", {1, 2, 3}, false}));
}

// When the only thing to keep is a colour drawn at random, a failed write is silent; a field the
// player changed brings up a "Not Saved" box.
TEST_F(LauncherTest, AColourChosenAtRandomThatCannotBeKeptIsNoNewsButAChangedSettingIs)
{
  // no "network.yaml" yet, in a folder that takes no files: Launch writes the file only to keep a random colour
  struct Case
  {
    const char* username; // empty: the tab left as it showed
    std::vector<QString> titles;
  };
  const Case cases[] = {
    {"", {}},
    {"Vesk", {"Co-op Settings Not Saved"}},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.username);
    // As in the previous test, the folder refuses new files, so "network.yaml" cannot be created.
    std::filesystem::permissions(
      env.userDataDir(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    std::vector<QString> titles;
    {
      const testsupport::AsPlayer asPlayer;
      // the told box is answered; any other box fails the test
      std::vector<ModalScript::Step> answers;
      if(!c.titles.empty())
        answers.push_back(ModalScript::pressOk());
      const ModalScript script{answers};
      const MainWindow window{launchertest::offlineUpdateCheck()};
      // An empty C string, tested through its first character, means the case leaves the tab as it
      // was shown.
      if(*c.username != '\0')
        setField(window, "username", c.username);
      window.findChild<QPushButton*>("btnLaunch")->click();
      for(const auto& seen : script.seen())
        titles.push_back(seen.title);
    }
    std::filesystem::permissions(env.userDataDir(), std::filesystem::perms::owner_all);
    // The titles are compared in order, so an extra box or a missing one fails the case.
    EXPECT_EQ(titles, c.titles);
    // The folder refused the file in both cases.
    EXPECT_FALSE(std::filesystem::exists(env.userDataDir() / "network.yaml"));
  }
}

// Cancelling the colour dialog keeps the shown colour; a chosen colour replaces it and Launch
// saves it.
TEST_F(LauncherTest, ChoosingTheGhostColourKeepsItUnlessCancelled)
{
  // A known stored colour lets the test tell a kept colour from a new one.
  network::NetworkConfig{"a:1", "u", "", "", {1, 2, 3}, false}.save(env.userDataDir() / "network.yaml");
  const MainWindow window{launchertest::offlineUpdateCheck()};
  auto* choose = window.findChild<QPushButton*>("btnChooseColor");

  {
    ModalScript script{{ModalScript::cancel()}};
    choose->click();
    ASSERT_EQ(script.seen().size(), 1u);
    // The box recorded is a QColorDialog, not a message box.
    EXPECT_EQ(script.seen()[0].type, "QColorDialog");
    EXPECT_EQ(script.seen()[0].title, "Choose Your Ghost Color");
    EXPECT_EQ(shownColor(window), QColor(1, 2, 3));
  }
  {
    // The script picks this colour in the dialog.
    ModalScript script{{ModalScript::chooseColor(QColor(250, 128, 7))}};
    choose->click();
    EXPECT_TRUE(script.done());
    EXPECT_EQ(shownColor(window), QColor(250, 128, 7));
  }

  // Launch writes the newly chosen colour to the file.
  window.findChild<QPushButton*>("btnLaunch")->click();
  EXPECT_EQ(
    network::NetworkConfig::load(env.userDataDir() / "network.yaml").color, (std::vector<std::uint8_t>{250, 128, 7}));
}

// With Online ticked and settings that cannot log in, Launch shows one "Playing Offline" warning,
// starts the game offline, and still saves the fields and the Online tick.
TEST_F(LauncherTest, OnlineWithSettingsThatCannotLogInIsToldAtLaunchAndPlaysOffline)
{
  // The expected reasons, each matching the message for one finding.
  const QString badAddress = "Ensure you enter your server address only containing the domain name and the port, for "
                             "example like 'coop.example.com:12345'.";
  const QString badToken = "Invalid auth token, make sure you copied it from the website. This is NOT your password.";
  const QString badSession = "Invalid session ID, make sure you copied it from the website.";
  const QString noUsername = "Please fill in your username.";
  struct Case
  {
    const char* name;
    QString server;
    QString username;
    QString token;
    QString session;
    bool online;
    QString problem; // empty: no box
  };
  // Each failing case breaks one field, so the box must give that field's reason.
  const Case cases[] = {
    {"empty token", "coop.example.com:12345", "Vesk", "", Session, true, badToken},
    {"token of other text", "coop.example.com:12345", "Vesk", "my password", Session, true, badToken},
    {"token in upper case", "coop.example.com:12345", "Vesk", Token.toUpper(), Session, true, badToken},
    {"token a digit short", "coop.example.com:12345", "Vesk", Token.left(31), Session, true, badToken},
    {"no session", "coop.example.com:12345", "Vesk", Token, "", true, badSession},
    {"no user name", "coop.example.com:12345", "", Token, Session, true, noUsername},
    {"no server", "", "Vesk", Token, Session, true, badAddress},
    // an address the engine cannot split into host and port, though the fields' own check takes it
    {"IPv6 address", "[::1]:12345", "Vesk", Token, Session, true, badAddress},
    // nothing to tell: offline by choice, or settings that can log in
    {"offline", "coop.example.com:12345", "Vesk", "", Session, false, ""},
    {"valid", "coop.example.com:12345", "Vesk", Token, Session, true, ""},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    // Starts each case with no settings file, so the load at the end reads only what this case's
    // Launch wrote.
    std::filesystem::remove(env.userDataDir() / "network.yaml");
    testsupport::LogCapture log;
    std::vector<ModalScript::Step> steps;
    // A box is expected only when the case names a problem.
    if(!c.problem.isEmpty())
      steps.push_back(ModalScript::pressOk());
    ModalScript script{steps};
    {
      MainWindow window{launchertest::offlineUpdateCheck()};
      setField(window, "serverSocket", c.server);
      setField(window, "username", c.username);
      setField(window, "authToken", c.token);
      setField(window, "sessionId", c.session);
      window.findChild<QCheckBox*>("cbOnline")->setChecked(c.online);
      window.findChild<QPushButton*>("btnLaunch")->click();
      // Launch goes on: the game starts, offline
      EXPECT_TRUE(window.getLaunchRequest().has_value());
    }
    // Every step was used: the box appeared when one was expected.
    EXPECT_TRUE(script.done());
    if(!c.problem.isEmpty())
    {
      ASSERT_EQ(script.seen().size(), 1u);
      const auto& box = script.seen()[0];
      EXPECT_EQ(box.title, "Playing Offline");
      EXPECT_EQ(box.icon, QMessageBox::Warning);
      EXPECT_TRUE(box.hasParent);
      // The text is the fixed lead-in, the finding's reason and the fixed closing advice.
      EXPECT_EQ(box.text, "\"Online\" is ticked, but the co-op settings cannot be used: " + c.problem +
                            "\n\nThe game starts offline. Correct the co-op settings and launch again to play online.");
      // QString::contains returns true for an empty string, so the secrecy check runs only for a
      // non-empty token.
      if(!c.token.isEmpty())
      {
        EXPECT_FALSE(box.text.contains(c.token)) << "the token is a secret";
      }
      EXPECT_TRUE(log.contains("the game plays offline"));
    }
    // std::string::find returns 0 for an empty string, so the log check also needs a non-empty
    // token.
    if(!c.token.isEmpty())
    {
      for(const auto& record : log.records())
        EXPECT_EQ(record.message.find(c.token.toStdString()), std::string::npos) << "the token is never logged";
    }
    // the fields are kept as they are, "Online" too
    const auto saved = network::NetworkConfig::load(env.userDataDir() / "network.yaml");
    EXPECT_EQ(saved.authToken, c.token.toStdString());
    // Online is saved as ticked even when the game started offline.
    EXPECT_EQ(saved.online, c.online);
  }
}
