/*
 * Tests for runProgram, which alternates launcher passes and engine runs through the two functions
 * of a ProgramSeams, and for crash reporting setup. Each launcher pass gets the previous run's
 * failure (or a notice) and returns a request; a request leads to one engine run, and an empty
 * result ends the program. The tests point LOCALAPPDATA at a temporary folder, fake both seams,
 * and check the shared log file, crash-dump folder, user-data lock, pending notices and removal of
 * leftover temporary files. Some tests run a built helper as a child process instead, to check
 * what it prints on its terminal and what it leaves on disk.
 */
#include "core/quoted.h"
#include "program/crashhandler.h"
#include "program/crashreport.h"
#include "program/program.h"
#include "serialization/settingsfile.h"
#include "shared/lockcalls.h"
#include "shared/pendingnotices.h"
#include "shared/scopedenvironment.h"
#include "shared/userdatalock.h"
#include "support/buildpaths.h"
#include "support/childprocess.h"
#include "support/filesizelimit.h"
#include "support/logcapture.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
namespace fs = std::filesystem;
using testsupport::readTextFile;
using testsupport::ScopedEnvironmentVariable;
using testsupport::ScopedWorkingDirectory;
using testsupport::TemporaryFolder;

// A working directory without game data, and a per-user folder that may get one.
struct ProgramFolders
{
  // Declared first, so root.path() is already valid when the member initializers of userData and
  // appData run.
  TemporaryFolder root;
  // The per-user folder the program should find through LOCALAPPDATA; the tests read
  // queltengine.0.log and crashdumps from here.
  fs::path userData = root.path() / "appdata" / "queltengine";
  ScopedEnvironmentVariable appData{"LOCALAPPDATA", (root.path() / "appdata").string()};
  // Emplaced in the constructor body once the cwd folder exists; declared last, so it is destroyed
  // before the temporary folder that holds it.
  std::optional<ScopedWorkingDirectory> cwd;

  explicit ProgramFolders(bool withUserData)
  {
    fs::create_directories(userData);
    fs::create_directories(root.path() / "cwd");
    // The "data" subfolder is what lets the program accept the folder as user data; without it the
    // program warns that it could not determine the user data dir.
    if(withUserData)
      fs::create_directory(userData / "data");
    cwd.emplace(root.path() / "cwd");
  }
};

// Arguments of one engine-seam call, kept so a whole sequence of runs can be compared with the
// defaulted ==.
struct EngineRun
{
  std::string language;
  std::string gameflowId;
  bool borderless;
  bool operator==(const EngineRun&) const = default;
};

// A launcher that hands out the queued requests, then closes.
struct FakeLauncherAndEngine
{
  // Launcher pass n (counting from 1) returns requests[n-1]; any pass beyond the queue returns
  // nullopt, which ends the program.
  std::vector<launcher::LaunchRequest> requests;
  // Runs exactly once, in the first launcher pass, before userDataDirReady is called, so a test
  // can change the folder or read state just before the program learns it.
  std::function<void()> beforeFirstRequest = [] {
  };
  // The argc and argv each launcher pass received; its size is the number of passes so far.
  std::vector<std::pair<int, char**>> shown;
  std::vector<EngineRun> runs;
  // the failure reason each run returns ("" for none), and the failure each launcher pass was given
  std::vector<std::string> failures;
  // Holds the reason from each lastFailure, or "" when a pass was given no failure.
  std::vector<std::string> failuresShown;
  // the failures each launcher pass was given, whole
  std::vector<std::optional<launcher::LaunchFailure>> given;

  // Both lambdas capture this, so the fake must outlive the runProgram call that uses these seams.
  ProgramSeams seams()
  {
    return ProgramSeams{
      [this](int argc, char** argv, const std::function<void()>& userDataDirReady,
        const std::optional<launcher::LaunchFailure>& lastFailure) -> std::optional<launcher::LaunchRequest>
      {
        failuresShown.push_back(lastFailure.has_value() ? lastFailure->reason : "");
        given.push_back(lastFailure);
        // shown is empty only before the first pass records itself, which keeps the hook to one
        // call.
        if(shown.empty())
          beforeFirstRequest();
        shown.emplace_back(argc, argv);
        // As the launcher does once its first-run question has found or created the folder.
        userDataDirReady();
        // With two queued requests: pass 1 returns requests[0], pass 2 returns requests[1], pass 3
        // finds 3 > 2 and returns nullopt, which gives three passes for two runs.
        if(shown.size() > requests.size())
          return std::nullopt;
        return requests[shown.size() - 1];
      },
      [this](const std::string& language, const std::string& gameflowId,
        bool borderless) -> std::optional<launcher::LaunchFailure>
      {
        // Each run is recorded before its failure is chosen, so runs.size() is this run's number,
        // counted from 1.
        runs.push_back({language, gameflowId, borderless});
        // This record marks where each run falls in the log file, so tests can check that start-up
        // records come before it.
        BOOST_LOG_TRIVIAL(info) << "engine run " << runs.size();
        // A run fails only if failures has an entry for it and that entry is not empty; runs past
        // the end of the vector succeed.
        if(runs.size() <= failures.size() && !failures[runs.size() - 1].empty())
          return launcher::LaunchFailure{failures[runs.size() - 1], "/logs"};
        return std::nullopt;
      },
    };
  }
};

// Counts occurrences of what in text, resuming one character after each match so overlapping
// matches count: count("aaa", "aa") is 2.
std::size_t count(const std::string& text, const std::string& what)
{
  std::size_t found = 0;
  for(auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
    ++found;
  return found;
}

// Two requests give two engine runs and three launcher passes; the third pass finds the queue
// empty and closes.
TEST(Program, RunsTheEngineForEveryLaunchRequestThenReturnsZero)
{
  ProgramFolders folders{true};
  FakeLauncherAndEngine fake;
  // LaunchRequest takes {borderless, gameflowId, language}, as the expected runs show: {true,
  // "qx1", "de_DE"} becomes the run {"de_DE", "qx1", true}.
  fake.requests = {{true, "qx1", "de_DE"}, {false, "qx1-demo", ""}};
  std::string program = "queltengine";
  std::string option = "--flag";
  char* argv[] = {program.data(), option.data(), nullptr};

  EXPECT_EQ(runProgram(2, argv, fake.seams()), 0);

  EXPECT_EQ(fake.runs, (std::vector<EngineRun>{{"de_DE", "qx1", true}, {"", "qx1-demo", false}}));
  ASSERT_EQ(fake.shown.size(), 3u);
  for(const auto& [argc, shownArgv] : fake.shown)
  {
    EXPECT_EQ(argc, 2);
    // Every pass gets the very argv array given to runProgram, not a copy.
    EXPECT_EQ(shownArgv, argv);
  }

  // Both runs logged into the one file log, each after its start-up records.
  const auto log = readTextFile(folders.userData / "queltengine.0.log");
  // Start-up records are written once per run, so two runs give two of each.
  EXPECT_EQ(count(log, "] Running QueltEngine 3.0.0.0\n"), 2u) << log;
  EXPECT_EQ(count(log, "] CPU vendor: "), 2u);
  EXPECT_EQ(count(log, "] CPU features: "), 2u);
  EXPECT_LT(log.find("CPU features: "), log.find("engine run 1"));
  EXPECT_LT(log.rfind("Running QueltEngine"), log.find("engine run 2"));
  // Both runs share one log file; no rotation to a second file happens.
  EXPECT_FALSE(fs::exists(folders.userData / "queltengine.1.log"));
  EXPECT_TRUE(fs::is_directory(folders.userData / "crashdumps"));
}

// With no requests queued, the first pass returns nullopt, so no engine runs and no start-up
// records are written.
TEST(Program, ClosingTheLauncherAtOnceRunsNoEngine)
{
  ProgramFolders folders{true};
  FakeLauncherAndEngine fake;
  std::string program = "queltengine";
  char* argv[] = {program.data(), nullptr};

  EXPECT_EQ(runProgram(1, argv, fake.seams()), 0);
  EXPECT_TRUE(fake.runs.empty());
  EXPECT_EQ(fake.shown.size(), 1u);
  const auto log = readTextFile(folders.userData / "queltengine.0.log");
  EXPECT_EQ(log.find("Running QueltEngine"), std::string::npos);
  // Closing at once must not log any warning, for example about crash reporting.
  EXPECT_EQ(log.find("warning"), std::string::npos) << log;
}

TEST(Program, WithoutUserDataLogsToTheConsoleUntilTheLauncherCreatesIt)
{
  // The launcher's first-run choice creates the folder; the player then launches twice, or closes the launcher.
  for(const std::size_t launches : {2u, 0u})
  {
    SCOPED_TRACE(launches);
    ProgramFolders folders{false};
    FakeLauncherAndEngine fake;
    fake.requests.assign(launches, {false, "qx1", ""});
    fake.beforeFirstRequest = [&]
    {
      // Creating "data" here, before the first userDataDirReady call, stands in for the launcher's
      // first-run question creating the folder.
      fs::create_directory(folders.userData / "data");
    };
    std::string program = "queltengine";
    char* argv[] = {program.data(), nullptr};

    testsupport::LogCapture capture;
    EXPECT_EQ(runProgram(1, argv, fake.seams()), 0);

    // These two warnings are logged before the folder exists, so they reach only the captured
    // console records, never the file.
    EXPECT_EQ(capture.messages(boost::log::trivial::warning),
      (std::vector<std::string>{
        "Could not determine the user data dir", "Crash report initialization failed (nowhere to write dumps)"}));
    EXPECT_EQ(fake.runs.size(), launches);
    // The file log and crash reporting start once, as soon as the launcher has the folder.
    const auto log = readTextFile(folders.userData / "queltengine.0.log");
    // Crash reporting and the file log start at the first userDataDirReady that finds the folder,
    // and later passes do not start them again.
    EXPECT_EQ(count(log, "] Crash reporting started\n"), 1u) << log;
    EXPECT_EQ(count(log, "Running QueltEngine 3.0.0.0"), launches) << log;
    EXPECT_EQ(log.find("Could not determine the user data dir"), std::string::npos);
    EXPECT_TRUE(fs::is_directory(folders.userData / "crashdumps"));
    EXPECT_FALSE(fs::exists(folders.userData / "queltengine.1.log"));
  }
}

// A launcher that throws LauncherUnavailable on its first pass: the program returns that
// exception's exit code and runs no engine.
TEST(Program, ALauncherThatCannotStartEndsTheProgramWithAnErrorCode)
{
  ProgramFolders folders{true};
  int engineRuns = 0;
  ProgramSeams seams{
    [](int, char**, const std::function<void()>&,
      const std::optional<launcher::LaunchFailure>&) -> std::optional<launcher::LaunchRequest>
    { throw launcher::LauncherUnavailable{"The engine data folder was not found"}; },
    [&engineRuns](const std::string&, const std::string&, bool) -> std::optional<launcher::LaunchFailure>
    {
      ++engineRuns;
      return std::nullopt;
    },
  };
  std::string program = "queltengine";
  char* argv[] = {program.data(), nullptr};

  EXPECT_EQ(runProgram(1, argv, seams), launcher::LauncherUnavailable::ExitCode);
  EXPECT_NE(launcher::LauncherUnavailable::ExitCode, 0);
  EXPECT_EQ(engineRuns, 0);
  const auto log = readTextFile(folders.userData / "queltengine.0.log");
  // The reason is still written to the file log, since the user-data folder exists from the start.
  EXPECT_EQ(count(log, "] The launcher could not start: The engine data folder was not found\n"), 1u) << log;
}

TEST(Program, ABlockedDumpFolderOnlyDisablesCrashReporting)
{
  ProgramFolders folders{true};
  // A regular file where the crashdumps folder should be makes crash reporting fail, while the run
  // still goes ahead.
  testsupport::writeTextFile(folders.userData / "crashdumps", "a file in the way");
  FakeLauncherAndEngine fake;
  fake.requests = {{false, "qx1", ""}};
  std::string program = "queltengine";
  char* argv[] = {program.data(), nullptr};

  EXPECT_EQ(runProgram(1, argv, fake.seams()), 0);
  EXPECT_EQ(fake.runs.size(), 1u);
  const auto log = readTextFile(folders.userData / "queltengine.0.log");
  EXPECT_NE(log.find("crashdumps"), std::string::npos) << log;
  EXPECT_NE(log.find("Crash report initialization failed (nowhere to write dumps)"), std::string::npos);
}

// Run 1 fails, run 2 has an empty failure, run 3 is past the list. The passes then see "", run 1's
// reason, "", "": four passes for three requests, so a reason is shown once and not repeated.
TEST(Program, ARunsFailureIsShownByTheNextLauncherPassOnly)
{
  ProgramFolders folders{true};
  FakeLauncherAndEngine fake;
  fake.requests = {{false, "qx1", ""}, {false, "qx1", ""}, {false, "qx1", ""}};
  fake.failures = {"the level has no model for the player", ""};
  std::string program = "queltengine";
  char* argv[] = {program.data(), nullptr};

  EXPECT_EQ(runProgram(1, argv, fake.seams()), 0);
  EXPECT_EQ(fake.runs.size(), 3u);
  EXPECT_EQ(fake.failuresShown, (std::vector<std::string>{"", "the level has no model for the player", "", ""}));
}

// An exception thrown by the engine seam leaves runProgram; it is not turned into a failure or an
// exit code.
TEST(Program, AnEngineRunFailureLeavesTheProgram)
{
  ProgramFolders folders{true};
  ProgramSeams seams{
    [](int, char**, const std::function<void()>&, const std::optional<launcher::LaunchFailure>&)
    { return std::optional<launcher::LaunchRequest>{launcher::LaunchRequest{}}; },
    [](const std::string&, const std::string&, bool) -> std::optional<launcher::LaunchFailure>
    { throw std::runtime_error{"Invalid game version"}; },
  };
  std::string program = "queltengine";
  char* argv[] = {program.data(), nullptr};
  EXPECT_THROW((void)runProgram(1, argv, seams), std::runtime_error);
}

TEST(Program, AUserDataFolderThatTakesNoLogFileIsToldAndTheProgramGoesOn)
{
  TemporaryFolder root;
  const auto userData = root.path() / "appdata" / "queltengine";
  fs::create_directories(userData / "data");
  fs::create_directories(root.path() / "cwd");
  // as a player may find it: the folder's permissions changed to read-only
  const auto readOnly = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read | fs::perms::group_exec;
  // A read-only user-data folder makes creating the log file fail with "Permission denied".
  fs::permissions(userData, readOnly);
  // runChild takes the executable, its arguments, working folder, environment and output file;
  // result.output holds what the child printed.
  const auto result = testsupport::runChild({testsupport::buildPath("QE_CRASH_HELPER"), {"none"}, root.path() / "cwd",
    {{"LOCALAPPDATA", (root.path() / "appdata").string()}, {"QE_TEST_AS_PLAYER", "1"}}, root.path() / "output.txt"});
  // Write permission is restored before any ASSERT can return early, so the temporary folder can
  // still be removed afterwards.
  fs::permissions(userData, fs::perms::owner_all);

  ASSERT_TRUE(result.exited) << "ended by signal " << result.signal << "\n" << result.output;
  EXPECT_EQ(result.exitCode, 0) << result.output;
  const auto told = "No log file can be written in " + core::quoted(userData) + ": Permission denied";
  // The child prints what its launcher is told with a "told: " prefix; the notice must appear
  // exactly once.
  EXPECT_EQ(count(result.output, "told: " + told + "\n"), 1u) << "the launcher tells it once:\n" << result.output;
  // the log goes to the terminal
  EXPECT_EQ(count(result.output, "] " + told + "; logging to the terminal only\n"), 1u) << result.output;
  EXPECT_EQ(count(result.output, "] Running QueltEngine 3.0.0.0\n"), 1u) << result.output;
  std::vector<std::string> names;
  // Only "data" may remain in the folder: no log file, lock file or crashdumps folder was created
  // by the failed attempt.
  for(const auto& entry : fs::directory_iterator{userData})
    names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"data"}) << "nothing was written there";
}

// The system's reason is told in the player's language from the program's start on, as a run's reasons are: a
// system without the locale data of the player's language still speaks it to a player whose LANGUAGE asks for it.
TEST(Program, AUserDataFolderThatTakesNoLogFileIsToldWithTheSystemsReasonInThePlayersLanguage)
{
  struct Case
  {
    const char* language;
    const char* reason;
  };
  // The French reason is split into two literals because a hex escape takes every hex digit after
  // it, and the "e" that follows would otherwise become part of the escape.
  const Case cases[] = {
    {"de_DE", "Keine Berechtigung"},
    {"fr_FR", "Permission non accord\xc3\xa9"
              "e"},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.language);
    TemporaryFolder root;
    const auto userData = root.path() / "appdata" / "queltengine";
    fs::create_directories(userData / "data");
    fs::create_directories(root.path() / "cwd");
    // Owner read and execute only, so creating the log file is refused.
    fs::permissions(userData, fs::perms::owner_read | fs::perms::owner_exec);
    const auto result = testsupport::runChild({testsupport::buildPath("QE_CRASH_HELPER"), {"none"}, root.path() / "cwd",
      {{"LOCALAPPDATA", (root.path() / "appdata").string()}, {"QE_TEST_AS_PLAYER", "1"}, {"LANG", "C.UTF-8"},
        {"LANGUAGE", c.language}, {"LC_ALL", std::nullopt}, {"LC_MESSAGES", std::nullopt}},
      root.path() / "output.txt"});
    fs::permissions(userData, fs::perms::owner_all);

    ASSERT_TRUE(result.exited) << "ended by signal " << result.signal << "\n" << result.output;
    EXPECT_EQ(result.exitCode, 0) << result.output;
    const auto told = "told: No log file can be written in " + core::quoted(userData) + ": " + c.reason + "\n";
    EXPECT_EQ(count(result.output, told), 1u) << result.output;
  }
}

TEST(Program, ANamedPipeUnderALogFileNameIsToldAndNeitherWaitedForNorReplaced)
{
  TemporaryFolder root;
  const auto userData = root.path() / "appdata" / "queltengine";
  fs::create_directories(userData / "data");
  fs::create_directories(root.path() / "cwd");
  const auto pipe = userData / "queltengine.0.log";
  // A named pipe where the first log file goes; opening a pipe for writing blocks until a reader
  // opens it, so the 30-second limit catches a program that waits.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const auto result = testsupport::runChild({testsupport::buildPath("QE_CRASH_HELPER"), {"none"}, root.path() / "cwd",
    {{"LOCALAPPDATA", (root.path() / "appdata").string()}}, root.path() / "output.txt", std::chrono::seconds{30}});

  ASSERT_FALSE(result.timedOut) << "the program waited for a reader of the pipe:\n" << result.output;
  ASSERT_TRUE(result.exited) << "ended by signal " << result.signal << "\n" << result.output;
  EXPECT_EQ(result.exitCode, 0) << result.output;
  const auto told = "No log file can be written in " + core::quoted(userData) +
                    ": \"queltengine.0.log\" is a named pipe, not a file the log can be written to";
  EXPECT_EQ(count(result.output, "told: " + told + "\n"), 1u) << result.output;
  EXPECT_EQ(count(result.output, "] Running QueltEngine 3.0.0.0\n"), 1u) << "logged to the terminal:\n"
                                                                         << result.output;
  // The pipe must still be there afterwards, not replaced by a regular log file.
  EXPECT_TRUE(fs::is_fifo(pipe));
}

TEST(Program, ASighupLeftIgnoredUnderNohupIsSaidOnTheTerminalAndInTheLog)
{
  TemporaryFolder root;
  const auto userData = root.path() / "appdata" / "queltengine";
  fs::create_directories(userData / "data");
  fs::create_directories(root.path() / "cwd");
  // nohup starts the helper with SIGHUP ignored, the state the program has to notice and report.
  const auto result =
    testsupport::runChild({"/usr/bin/nohup", {testsupport::buildPath("QE_CRASH_HELPER").string(), "none"},
      root.path() / "cwd", {{"LOCALAPPDATA", (root.path() / "appdata").string()}}, root.path() / "output.txt"});

  ASSERT_TRUE(result.exited) << "ended by signal " << result.signal << "\n" << result.output;
  EXPECT_EQ(result.exitCode, 0) << result.output;
  const std::string said = "SIGHUP was ignored when the program started, and stays ignored\n";
  EXPECT_EQ(count(result.output, said), 1u) << result.output;
  const auto log = readTextFile(userData / "queltengine.0.log");
  EXPECT_EQ(count(log, "] " + said), 1u) << log;
  // The notice is logged before the start-up record of the run.
  EXPECT_LT(log.find(said), log.find("] Running QueltEngine")) << log;
}

// What a launcher pass was given to show.
struct Shown
{
  // Holds the fields of one launch failure, so a whole pass sequence can be compared with the
  // defaulted ==.
  std::string reason;
  fs::path logFolder;
  launcher::LaunchFailure::Kind kind;
  std::string noLogFile{};
  bool operator==(const Shown&) const = default;
  // gtest prints values with this when an expectation fails; kind is printed as its integer value.
  friend void PrintTo(const Shown& shown, std::ostream* out)
  {
    *out << "{" << shown.reason << ", " << shown.logFolder << ", kind " << static_cast<int>(shown.kind) << ", "
         << shown.noLogFile << "}";
  }
};

TEST(Program, ALogFileThatStopsTakingRecordsIsToldAndNoLongerPointedTo)
{
  ProgramFolders folders{true};
  // a log file whose every write fails as on a full disk
  const auto logFile = folders.userData / "queltengine.0.log";
  // Every write to /dev/full fails with "No space left on device", so each record written to the
  // log file fails.
  fs::create_symlink("/dev/full", logFile);
  std::vector<std::optional<Shown>> shown;
  int runs = 0;
  const ProgramSeams seams{
    [&shown](int, char**, const std::function<void()>& userDataDirReady,
      const std::optional<launcher::LaunchFailure>& lastFailure) -> std::optional<launcher::LaunchRequest>
    {
      userDataDirReady();
      shown.emplace_back();
      if(lastFailure.has_value())
        shown.back() = Shown{lastFailure->reason, lastFailure->logFolder, lastFailure->kind, lastFailure->noLogFile};
      // The third pass ends the program, so there are two runs: run 1 fails and run 2 does not.
      if(shown.size() > 2)
        return std::nullopt;
      return launcher::LaunchRequest{false, "qx1", ""};
    },
    [&runs, &folders](const std::string&, const std::string&, bool) -> std::optional<launcher::LaunchFailure>
    {
      BOOST_LOG_TRIVIAL(info) << "engine run " << ++runs;
      if(runs == 1)
        return launcher::LaunchFailure{"the level has no model for the player", folders.userData};
      return std::nullopt;
    },
  };
  std::string program = "queltengine";
  char* argv[] = {program.data(), nullptr};
  EXPECT_EQ(runProgram(1, argv, seams), 0);

  using Kind = launcher::LaunchFailure::Kind;
  // On a full disk every run has a failure of its own: the log's notice is told with it, never held back for a run
  // without one.
  const std::vector<std::optional<Shown>> expected{
    std::nullopt,
    // its records are in no log file
    Shown{"the level has no model for the player", {}, Kind::GameStopped,
      "No log file can be written in " + core::quoted(folders.userData) + ": No space left on device"},
    std::nullopt,
  };
  EXPECT_EQ(shown, expected);
  // The link is left in place; the program does not replace it with a file of its own.
  EXPECT_TRUE(fs::is_symlink(logFile));
}

// A disk that fills during a run leaves room in the log file's last block for a few more records: the log is told as
// stopped after that run all the same, not at whichever later record no longer fits.
TEST(Program, ADiskThatFillsDuringARunStopsTheLogBeforeTheNextLauncherPass)
{
  ProgramFolders folders{true};
  // a stand-in for a full disk: no file grows beyond 32 KiB, which the log file is far from
  std::optional<testsupport::FileSizeLimit> fullDisk;
  std::vector<std::optional<Shown>> shown;
  int runs = 0;
  const ProgramSeams seams{
    [&shown, &fullDisk](int, char**, const std::function<void()>& userDataDirReady,
      const std::optional<launcher::LaunchFailure>& lastFailure) -> std::optional<launcher::LaunchRequest>
    {
      userDataDirReady();
      shown.emplace_back();
      if(lastFailure.has_value())
        shown.back() = Shown{lastFailure->reason, lastFailure->logFolder, lastFailure->kind, lastFailure->noLogFile};
      // The size limit is lifted at the start of each pass, so it applies only from inside run 1
      // until the next pass.
      fullDisk.reset();
      if(shown.size() > 2)
        return std::nullopt;
      return launcher::LaunchRequest{false, "qx1", ""};
    },
    [&runs, &folders, &fullDisk](const std::string&, const std::string&, bool) -> std::optional<launcher::LaunchFailure>
    {
      BOOST_LOG_TRIVIAL(info) << "engine run " << ++runs;
      if(runs > 1)
        return std::nullopt;
      // The limit is set inside run 1, after the run's start-up records were written, and just
      // before the error record.
      fullDisk.emplace(32 * 1024);
      BOOST_LOG_TRIVIAL(error) << "the quick save was refused";
      return launcher::LaunchFailure{"the quick save was refused", folders.userData};
    },
  };
  std::string program = "queltengine";
  char* argv[] = {program.data(), nullptr};
  EXPECT_EQ(runProgram(1, argv, seams), 0);

  using Kind = launcher::LaunchFailure::Kind;
  const std::vector<std::optional<Shown>> expected{
    std::nullopt,
    Shown{"the quick save was refused", {}, Kind::GameStopped,
      "No log file can be written in " + core::quoted(folders.userData) + ": File too large"},
    std::nullopt,
  };
  EXPECT_EQ(shown, expected);
  const auto log = readTextFile(folders.userData / "queltengine.0.log");
  EXPECT_NE(log.find("] the quick save was refused\n"), std::string::npos) << log;
  // Run 2's record is missing from the file: once stopped, the file log does not resume after the
  // limit is lifted.
  EXPECT_EQ(log.find("engine run 2"), std::string::npos) << "records went to the terminal from then on:\n" << log;
}

TEST(Program, ASecondCopyOnAUserDataFolderIsToldAndACrashedCopyHoldsNone)
{
  TemporaryFolder root;
  const auto userData = root.path() / "appdata" / "queltengine";
  fs::create_directories(userData / "data");
  fs::create_directories(root.path() / "cwd");
  // Starts the helper as a separate copy on the same user-data folder; its argument names how the
  // helper ends.
  const auto start = [&](const char* ending)
  {
    return testsupport::runChild({testsupport::buildPath("QE_CRASH_HELPER"), {ending}, root.path() / "cwd",
      {{"LOCALAPPDATA", (root.path() / "appdata").string()}}, root.path() / "output.txt"});
  };
  const auto told = "told: Another copy of QueltEngine is running on the user-data folder " + core::quoted(userData) +
                    ". This copy leaves its settings files as they are: it mends, backs up and writes none of them, "
                    "so settings changed here are not kept.\n";
  {
    // the first copy, open
    const shared::UserDataLock first{userData};
    // This process holds the folder's lock for the whole block, so each copy started here is a
    // second copy.
    ASSERT_EQ(first.state(), shared::UserDataLock::State::Held);
    const auto second = start("none");
    ASSERT_TRUE(second.exited) << second.output;
    EXPECT_EQ(count(second.output, told), 1u) << second.output;
    // the lock file's name removed meanwhile (a player tidying the folder)
    fs::remove(userData / "queltengine.lock");
    const auto third = start("none");
    ASSERT_TRUE(third.exited) << third.output;
    EXPECT_EQ(count(third.output, told), 1u) << third.output;
  }
  // a copy that crashes while it holds the folder leaves it to the next
  const auto crashed = start("abort");
  EXPECT_FALSE(crashed.exited && crashed.exitCode == 0) << crashed.output;
  EXPECT_EQ(count(crashed.output, "told: "), 0u) << crashed.output;
  const auto next = start("none");
  ASSERT_TRUE(next.exited) << next.output;
  // The crashed copy's hold ended with its process, so the next copy is told nothing.
  EXPECT_EQ(count(next.output, "told: "), 0u) << next.output;
}

TEST(Program, ASecondCopyIsToldThatAnotherHoldsTheFolderAndNotThatSettingsWereNotUsed)
{
  ProgramFolders folders{true};
  // With the lock held here, the single launcher pass gets a failure of kind FolderHeldByAnother
  // naming the folder.
  const shared::UserDataLock first{folders.userData};
  ASSERT_EQ(first.state(), shared::UserDataLock::State::Held);
  FakeLauncherAndEngine fake;
  std::string program = "queltengine";
  char* argv[] = {program.data(), nullptr};
  EXPECT_EQ(runProgram(1, argv, fake.seams()), 0);

  ASSERT_EQ(fake.given.size(), 1u);
  ASSERT_TRUE(fake.given[0].has_value());
  EXPECT_EQ(fake.given[0]->kind, launcher::LaunchFailure::Kind::FolderHeldByAnother);
  EXPECT_EQ(fake.given[0]->folder, folders.userData);
}

TEST(Program, NoticesAnEarlierRunKeptAreToldByTheFirstPassOnce)
{
  ProgramFolders folders{true};
  // Stores two notices in the user-data folder, as a run that ended before telling them would have
  // done.
  shared::keepPendingNotices(folders.userData, {"first notice", "second notice"});
  std::string program = "queltengine";
  char* argv[] = {program.data(), nullptr};
  for(int start = 0; start < 2; ++start)
  {
    FakeLauncherAndEngine fake;
    fake.requests = {{false, "qx1", ""}};
    EXPECT_EQ(runProgram(1, argv, fake.seams()), 0);
    const std::vector<std::string> told{"first notice\nsecond notice", ""};
    // The first start's first pass gets both notices joined by a newline; its second pass and both
    // passes of the second start get nothing, and the notices file is removed.
    EXPECT_EQ(fake.failuresShown, start == 0 ? told : (std::vector<std::string>{"", ""}));
    if(start == 0)
    {
      ASSERT_TRUE(fake.given.at(0).has_value());
      EXPECT_EQ(fake.given[0]->kind, launcher::LaunchFailure::Kind::UntoldNotices);
    }
  }
  EXPECT_FALSE(fs::exists(folders.userData / shared::PendingNoticesFileName));
}

TEST(Program, NoticesAnEarlierRunKeptAreToldAsTheyPrint)
{
  ProgramFolders folders{true};
  // Notices holding terminal control sequences and a direction-override character.
  shared::keepPendingNotices(folders.userData, {"\x1b[2J\x1b]0;owned\x07 cleared", "right \xe2\x80\xae"
                                                                                   "to left"});
  std::string program = "queltengine";
  char* argv[] = {program.data(), nullptr};
  const testsupport::LogCapture log;
  FakeLauncherAndEngine fake;
  EXPECT_EQ(runProgram(1, argv, fake.seams()), 0);
  ASSERT_FALSE(fake.failuresShown.empty());
  const std::string told = "\\x1B[2J\\x1B]0;owned\\x07 cleared\nright \\u202Eto left";
  EXPECT_EQ(fake.failuresShown[0], told);
  EXPECT_TRUE(log.contains("The last run ended before it could tell this:\n" + told));
  // No log record may carry the raw bytes themselves.
  for(const auto& record : log.records())
    EXPECT_EQ(record.message.find_first_of("\x1b\x07\xae"), std::string::npos) << record.message;
}

TEST(Program, AUserDataFolderWhoseLockCannotBeTakenIsToldAndItsSettingsAreLeftAlone)
{
  ProgramFolders folders{true};
  // A folder under the lock file's name, so the lock file cannot be used.
  fs::create_directory(folders.userData / "queltengine.lock");
  std::string program = "queltengine";
  char* argv[] = {program.data(), nullptr};
  FakeLauncherAndEngine fake;
  bool leftAlone = false;
  fake.beforeFirstRequest = [&]
  {
    // Read in the first pass, so it shows that settings were already set to be left alone by the
    // time the launcher appears.
    leftAlone = serialization::settingsFilesLeftAsTheyAre();
  };
  // a file system that refuses to lock the folder
  auto seams = fake.seams();
  // Replaces the lock calls with ones whose locking fails with "No locks available"; the message
  // then gives both reasons and the settings stay unwritten.
  seams.userDataLockCalls = &testsupport::WithoutFlock;
  EXPECT_EQ(runProgram(1, argv, seams), 0);
  ASSERT_FALSE(fake.failuresShown.empty());
  EXPECT_EQ(fake.failuresShown[0],
    "This copy of QueltEngine cannot tell whether another copy is running on the user-data folder " +
      core::quoted(folders.userData) + ": Cannot lock " + core::quoted(folders.userData) + ": No locks available; " +
      core::quoted(folders.userData / "queltengine.lock") +
      " is a folder. This copy leaves its settings files as they are: it mends, backs up and writes none of them, so "
      "settings changed here are not kept.");
  EXPECT_TRUE(leftAlone);
  // The folder under the lock's name is left as it was.
  EXPECT_TRUE(fs::is_directory(folders.userData / "queltengine.lock"));
}

TEST(Program, AStartThatHoldsTheUserDataFolderRemovesTheLeftoverTemporaryFilesOfItsSettingsFiles)
{
  ProgramFolders folders{true};
  const auto& userData = folders.userData;
  // a process that no longer runs
  const ::pid_t ended = ::fork();
  if(ended == 0)
    ::_exit(0);
  ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);
  // A temporary file's name is the target name, then ".queltengine-<pid>-<n>", then ".tmp".
  const auto of = [](::pid_t pid)
  {
    return ".queltengine-" + std::to_string(pid) + "-";
  };
  const auto gone = of(ended);
  // what runs killed while they wrote a settings file, a backup copy or the notices, or checked the log's room,
  // leave behind, and those of a run under this process's own id: a sandbox with a process-id namespace of its own
  // starts every run under the same id
  const std::vector<std::string> leftovers{"config.yaml" + gone + "0.tmp", "network.yaml" + gone + "12.tmp",
    "config.yaml.bak" + gone + "3.tmp", "network.yaml.bak" + gone + "0.tmp", "untold-notices.yaml" + gone + "1.tmp",
    "queltengine.log.probe" + gone + "2.tmp", "config.yaml" + of(::getpid()) + "0.tmp"};
  // names of the player's (such as a date), of no temporary file of this program, or of a writer that still runs
  const std::vector<std::string> others{"config.yaml.tmp", "config.yaml.bak.tmp", "config.yaml.123.tmp",
    "config.yaml.-1.tmp", "config.yaml.1-.tmp", "config.yaml.1-2-3.tmp", "config.yaml.a1-2.tmp",
    "config.yaml.1-2.tmp.bak", "config.yaml.1-2.TMP", "config.yaml.1-2.tmp~", "myconfig.yaml.1-2.tmp",
    "config.yaml.1.bak.1-2.tmp", "untold-notices.yaml.bak.1-2.tmp", "saves.1-2.tmp", "config.yaml. 1-2.tmp",
    "config.yaml.2024-06.tmp", "config.yaml.123-0.tmp", "network.yaml.bak.1-0.tmp", "untold-notices.yaml.77-1.tmp",
    "config.yaml.queltengine--0.tmp", "config.yaml.queltengine-12-.tmp", "config.yaml.queltengine-x-0.tmp",
    "config.yaml" + gone + "0.tmp~", "myconfig.yaml" + gone + "0.tmp", "network.yaml" + of(1) + "0.tmp",
    "queltengine.log" + gone + "0.tmp", "queltengine.0.log" + gone + "0.tmp"};
  for(const auto& name : leftovers)
    testsupport::writeTextFile(userData / name, name);
  for(const auto& name : others)
    testsupport::writeTextFile(userData / name, name);
  // entries under a leftover's name that are no regular file: a link, a named pipe, a folder
  const auto linked = folders.root.path() / "linked.txt";
  testsupport::writeTextFile(linked, "linked");
  // A link, a named pipe and a folder under leftover-style names must stay, since only regular
  // files are removed.
  const auto link = userData / ("config.yaml" + gone + "5.tmp");
  const auto pipe = userData / ("network.yaml" + gone + "6.tmp");
  const auto folder = userData / ("config.yaml.bak" + gone + "7.tmp");
  fs::create_symlink(linked, link);
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  fs::create_directory(folder);
  const auto othersStay = [&]
  {
    for(const auto& name : others)
      EXPECT_EQ(readTextFile(userData / name), name);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(readTextFile(linked), "linked");
    EXPECT_EQ(fs::symlink_status(pipe).type(), fs::file_type::fifo);
    EXPECT_TRUE(fs::is_directory(folder));
  };
  std::string program = "queltengine";
  char* argv[] = {program.data(), nullptr};

  {
    // another copy may be writing them
    const shared::UserDataLock first{userData};
    ASSERT_EQ(first.state(), shared::UserDataLock::State::Held);
    FakeLauncherAndEngine fake;
    EXPECT_EQ(runProgram(1, argv, fake.seams()), 0);
    for(const auto& name : leftovers)
      EXPECT_EQ(readTextFile(userData / name), name);
    othersStay();
  }

  testsupport::LogCapture capture;
  FakeLauncherAndEngine fake;
  EXPECT_EQ(runProgram(1, argv, fake.seams()), 0);
  for(const auto& name : leftovers)
  {
    // symlink_status is used so that a link left behind would also count as still present.
    EXPECT_FALSE(fs::exists(fs::symlink_status(userData / name))) << name;
    // Each removal is logged with the file's quoted path.
    EXPECT_TRUE(capture.contains(core::quoted(userData / name))) << name;
  }
  othersStay();
  // Names that stay are never mentioned in the log.
  for(const auto& name : others)
    EXPECT_FALSE(capture.contains(name)) << name;
}

// A kill while a savegame, a ghost recording, a texture or a bug report is written leaves a temporary file in a folder
// of the user-data folder, and one while a linked "config.yaml" is written leaves it where the link leads: the next
// start that holds the folder removes them, also under its own process id; nothing else goes (a link to a folder of the
// player's there is never entered), and a second copy removes nothing.
TEST(Program, AStartThatHoldsTheUserDataFolderRemovesTheLeftoversOfGoneWritersInEveryFolderItWrites)
{
  ProgramFolders folders{true};
  const auto& userData = folders.userData;
  const auto elsewhere = folders.root.path() / "dotfiles";
  // a process that no longer runs
  const ::pid_t ended = ::fork();
  if(ended == 0)
    ::_exit(0);
  ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);
  const auto of = [](::pid_t pid)
  {
    return ".queltengine-" + std::to_string(pid) + "-";
  };
  const auto gone = of(ended);
  fs::create_directories(elsewhere);
  testsupport::writeTextFile(elsewhere / "queltengine.yaml", "config: {}\n");
  // config.yaml is a link into another folder, so leftovers of its writes lie beside the link's
  // target and must be found there.
  fs::create_symlink(elsewhere / "queltengine.yaml", userData / "config.yaml");
  const std::vector<fs::path> leftovers{
    userData / "saves" / "qx1" / ("quicksave.yaml" + gone + "0.tmp"),
    userData / "saves" / "qx1" / ("quicksave.yaml.meta.yaml" + gone + "1.tmp"),
    userData / "saves" / "qx1-demo" / ("save_02.yaml" + gone + "4.tmp"),
    userData / "ghosts" / "qx1" / ("LEVEL1.rec" + gone + "2.tmp"),
    userData / "ghosts" / "qx1" / ("LEVEL7.tar.xz" + gone + "3.tmp"),
    userData / "texturecache" / "qx1" / "pack" / "LEVEL1.PHD" / ("sizes.yaml" + gone + "5.tmp"),
    userData / "bugreports" / "2024-06-01_12-00-00" / ("save.yaml" + gone + "6.tmp"),
    userData / "bugreports" / "2024-06-01_12-00-00" / ("screenshot.png" + gone + "10.tmp"),
    userData / "screenshots" / ("2024-06-01 12-00-00.png" + gone + "11.tmp"),
    elsewhere / ("queltengine.yaml" + gone + "7.tmp"),
    // of a run under this process's own id, as every run is in a sandbox with a process-id namespace of its own
    userData / "saves" / "qx1" / ("quicksave.yaml" + of(::getpid()) + "8.tmp"),
    userData / "ghosts" / "qx1" / ("LEVEL1.rec" + of(::getpid()) + "12.tmp"),
    elsewhere / ("queltengine.yaml" + of(::getpid()) + "13.tmp"),
  };
  const std::vector<fs::path> others{
    // saves and kept ghosts
    userData / "saves" / "qx1" / "quicksave.yaml",
    userData / "saves" / "qx1" / "quicksave.yaml.meta.yaml",
    userData / "ghosts" / "qx1" / "LEVEL1.bin",
    userData / "screenshots" / "2024-06-01 12-00-00.png",
    // a writer that still runs
    userData / "ghosts" / "qx1" / ("LEVEL1.rec" + of(1) + "0.tmp"),
    // names of the player's
    userData / "saves" / "qx1" / "quicksave.yaml.tmp",
    userData / "saves" / "qx1" / "quicksave.yaml.queltengine-x-0.tmp",
    userData / "saves" / "qx1" / ("quicksave.yaml" + gone + "0.tmp~"),
    userData / "saves" / "qx1" / (gone.substr(1) + "0.tmp"),
    userData / "ghosts" / "qx1" / "LEVEL1.rec.1-2.tmp",
    // a folder the program does not write into, deeper than it writes, and the player's folder beside the link's
    // file
    userData / "mine" / ("notes.txt" + gone + "0.tmp"),
    userData / "saves" / "qx1" / "old" / ("quicksave.yaml" + gone + "0.tmp"),
    elsewhere / ("notes.txt" + gone + "0.tmp"),
    // in folders of the player's that links in the saves and the texture cache lead to
    elsewhere / "mysaves" / ("quicksave.yaml" + gone + "0.tmp"),
    elsewhere / "mylevel" / ("sizes.yaml" + gone + "0.tmp"),
  };
  for(const auto& file : leftovers)
    testsupport::writeTextFile(file, file.filename().string());
  for(const auto& file : others)
    testsupport::writeTextFile(file, file.filename().string());
  // Links from the saves and the texture cache into the player's folders; the cleanup must not
  // enter them.
  fs::create_directory_symlink(elsewhere / "mysaves", userData / "saves" / "linked");
  fs::create_directory_symlink(elsewhere / "mylevel", userData / "texturecache" / "qx1" / "pack" / "LEVEL2.PHD");
  // a link under a leftover's name, to a file of the player's
  const auto link = userData / "saves" / "qx1" / ("quicksave.yaml" + gone + "9.tmp");
  fs::create_symlink(elsewhere / ("notes.txt" + gone + "0.tmp"), link);
  const auto othersStay = [&]
  {
    for(const auto& file : others)
      EXPECT_EQ(readTextFile(file), file.filename().string()) << file;
    EXPECT_TRUE(fs::is_symlink(link));
  };
  std::string program = "queltengine";
  char* argv[] = {program.data(), nullptr};

  {
    // another copy may be writing them
    const shared::UserDataLock first{userData};
    ASSERT_EQ(first.state(), shared::UserDataLock::State::Held);
    FakeLauncherAndEngine fake;
    EXPECT_EQ(runProgram(1, argv, fake.seams()), 0);
    for(const auto& file : leftovers)
      EXPECT_EQ(readTextFile(file), file.filename().string()) << file;
    othersStay();
  }

  testsupport::LogCapture capture;
  FakeLauncherAndEngine fake;
  EXPECT_EQ(runProgram(1, argv, fake.seams()), 0);
  for(const auto& file : leftovers)
  {
    // Each leftover in every folder the program writes, and beside the linked config, is gone and
    // logged.
    EXPECT_FALSE(fs::exists(fs::symlink_status(file))) << file;
    EXPECT_TRUE(capture.contains(core::quoted(file))) << file;
  }
  othersStay();
}

TEST(CrashReporting, InstallsOnceAndNeedsAUserDataFolder)
{
  {
    ProgramFolders folders{false};
    // Without a user-data folder, crash reporting does not install and creates no crashdumps
    // folder.
    EXPECT_FALSE(initCrashReporting());
    EXPECT_FALSE(fs::exists(folders.userData / "crashdumps"));
  }

  ProgramFolders first{true};
  ASSERT_TRUE(initCrashReporting());
  const auto dumpPath = CrashHandler::instance().dumpPath();
  ASSERT_FALSE(dumpPath.empty());

  // A second call, with LOCALAPPDATA pointing at another folder, still succeeds and creates that
  // folder's crashdumps, but the installed handler keeps the first dump path.
  ProgramFolders second{true};
  ASSERT_TRUE(initCrashReporting());
  EXPECT_TRUE(fs::is_directory(second.userData / "crashdumps"));
  // The hooks and the dump path stay those of the first installation.
  EXPECT_EQ(CrashHandler::instance().dumpPath(), dumpPath);
}
} // namespace
