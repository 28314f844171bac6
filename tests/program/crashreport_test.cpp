/*
 * Runs the crash helper as a child process for each kind of crash and checks what it leaves
 * behind: its exit code, one dump file in the user data folder's crashdumps folder, and the
 * rotated log queltengine.0.log. runCrashHelper sets LOCALAPPDATA, the working directory and a
 * time limit; filesIn lists a folder's entries in sorted order; the CrashCase table pairs each
 * helper argument with the dump's reason text and the function the symbolised trace must name.
 * Other tests check that without a user data folder no reporting is set up, that SIGTERM and
 * SIGINT end the program normally, and the dump file name format.
 */
#include "program/crashhandler.h"
#include "program/crashreport.h"
#include "shared/scopedenvironment.h"
#include "support/buildpaths.h"
#include "support/childprocess.h"

#include <chrono>
#include <gtest/gtest.h>
#include <regex>

namespace
{
namespace fs = std::filesystem;
using testsupport::readTextFile;
using testsupport::ChildResult;
using testsupport::TemporaryFolder;

// Runs the crash helper with LOCALAPPDATA pointing at appData and the working
// directory at cwd; kills it after the time limit.
ChildResult runCrashHelper(const std::string& crash, const fs::path& appData, const fs::path& cwd,
  const fs::path& outputFile, std::chrono::seconds limit = std::chrono::seconds{60})
{
  // Finds the helper binary through the build path named QE_CRASH_HELPER.
  auto result = testsupport::runChild(
    {testsupport::buildPath("QE_CRASH_HELPER"), {crash}, cwd, {{"LOCALAPPDATA", appData.string()}}, outputFile, limit});
  // A timeout adds a failure but still returns the result, so the caller's checks report what the
  // helper printed.
  if(result.timedOut)
    ADD_FAILURE() << "the crash helper hung: " << crash;
  return result;
}

// Returns an empty list when the folder does not exist, so a missing crashdumps folder counts as
// zero dumps.
std::vector<fs::path> filesIn(const fs::path& folder)
{
  std::vector<fs::path> files;
  if(fs::is_directory(folder))
    for(const auto& entry : fs::directory_iterator{folder})
      files.push_back(entry.path());
  // Sorted because directory_iterator gives no fixed order.
  std::sort(files.begin(), files.end());
  return files;
}

// One crash kind and what its report must contain.
struct CrashCase
{
  const char* crash;
  // Text the dump's reason line must hold.
  const char* reason;
  // A function of the helper the symbolised stack trace must name; nullptr:
  // the trace is not checked (the report did not get that far).
  const char* frame;
  // Whether the report completed: log records, symbolised trace, rotation.
  bool fullReport;
};

TEST(CrashReport, EndsTheProcessWithExitCodeThreeAndWritesDumpAndLog)
{
  // In "hang" the helper sets a one-second watchdog and a crash callback that pauses for ever; in
  // "recrash" the callback crashes again. Neither writes a full report, so neither has its trace
  // checked.
  const CrashCase cases[] = {
    {"segv", "segmentation fault (SIGSEGV), signal 11", "crashWithSegmentationFault", true},
    {"abort", "abort (SIGABRT), signal 6", "crashWithAbort", true},
    {"throw", "std::terminate", "crashWithUncaughtException", true},
    {"alloc", "allocation failure in new", "crashWithAllocationFailure", true},
    {"fpe", "arithmetic error (SIGFPE), signal 8", "crashWithDivisionByZero", true},
    {"overflow", "segmentation fault (SIGSEGV)", "recurseWithoutEnd", true},
    {"thread", "segmentation fault (SIGSEGV)", "crashWithSegmentationFault", true},
    {"threadoverflow", "segmentation fault (SIGSEGV)", "recurseWithoutEnd", true},
    {"hang", "segmentation fault (SIGSEGV)", nullptr, false},
    {"recrash", "abort (SIGABRT)", nullptr, false},
  };

  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.crash);
    TemporaryFolder root;
    const auto userData = root.path() / "appdata" / "queltengine";
    // The data folder makes the user data folder count as present; without it nothing is
    // installed, as the test below shows.
    fs::create_directories(userData / "data");
    fs::create_directories(root.path() / "cwd");

    // a report that hangs is killed after the helper's limit and fails the exit check
    const auto result =
      runCrashHelper(c.crash, root.path() / "appdata", root.path() / "cwd", root.path() / "output.txt");

    ASSERT_TRUE(result.exited) << "ended by signal " << result.signal << "\n" << result.output;
    // Exit code 3 for every crash kind, including the two whose report stops early.
    EXPECT_EQ(result.exitCode, 3) << result.output;

    const auto dumps = filesIn(userData / "crashdumps");
    ASSERT_EQ(dumps.size(), 1u) << result.output;
    // Application id, then an 8-digit date and a 6-digit time.
    EXPECT_TRUE(
      std::regex_match(dumps[0].filename().string(), std::regex{R"(queltengine-3\.0\.0\.0_\d{8}_\d{6}\.dmp)"}))
      << dumps[0];
    const auto dump = readTextFile(dumps[0]);
    EXPECT_NE(dump.find("queltengine-3.0.0.0 crash report\nReason: " + std::string{c.reason}), std::string::npos)
      << dump.substr(0, 400);
    EXPECT_NE(dump.find("Stack (return addresses):\n 0# 0x"), std::string::npos);
    EXPECT_NE(dump.find("Memory map:\n"), std::string::npos);

    // The file log was rotated into queltengine.0.log, complete.
    const auto log = readTextFile(userData / "queltengine.0.log");
    EXPECT_NE(log.find("Running QueltEngine 3.0.0.0"), std::string::npos) << log;
    if(c.fullReport)
    {
      // The three log lines must appear in this order: crashed, reason, writing.
      const auto crashed = log.find("] Quelt engine has crashed\n");
      const auto reason = log.find("] Crash reason: ");
      const auto writing = log.find("] Writing crashdump\n");
      ASSERT_NE(crashed, std::string::npos) << log;
      EXPECT_LT(crashed, reason);
      EXPECT_LT(reason, writing);
      EXPECT_NE(log.find(" fatal "), std::string::npos);
      EXPECT_NE(dump.find("\nStack trace:\n0# "), std::string::npos);
    }
    else
    {
      // Reports that stop early must not log the crash line.
      EXPECT_EQ(log.find("Quelt engine has crashed"), std::string::npos);
    }
    if(c.frame != nullptr)
    {
      // Searches only from the reason line onwards, so the function must be named in the trace
      // that follows it.
      EXPECT_NE(log.substr(log.find("Crash reason")).find(c.frame), std::string::npos) << log;
      EXPECT_NE(dump.substr(dump.find("Stack trace:")).find(c.frame), std::string::npos);
    }
  }
}

TEST(CrashReport, UncaughtExceptionIsNamedWithItsThrowSite)
{
  TemporaryFolder root;
  const auto userData = root.path() / "appdata" / "queltengine";
  fs::create_directories(userData / "data");
  // The working directory is the root folder itself here.
  const auto result = runCrashHelper("throw", root.path() / "appdata", root.path(), root.path() / "output.txt");
  EXPECT_EQ(result.exitCode, 3);

  const auto log = readTextFile(userData / "queltengine.0.log");
  // The reason must name the exception's message, the throwing function and the file and line of
  // the throw.
  EXPECT_TRUE(std::regex_search(log,
    std::regex{
      R"(Crash reason: std::terminate[^\n]*; uncaught exception: helper failure \(thrown in [^\n]*crashWithUncaughtException[^\n]* at [^\n]*crash_helper\.cpp:\d+\))"}))
    << log;
}

TEST(CrashReport, WithoutAUserDataFolderNothingIsInstalled)
{
  TemporaryFolder root;
  fs::create_directories(root.path() / "appdata");
  // The appdata folder has no queltengine/data folder in it.
  const auto result = runCrashHelper("segv", root.path() / "appdata", root.path(), root.path() / "output.txt");
  // No user-data folder: no crash reporting; the default action ends the process.
  EXPECT_FALSE(result.exited);
  EXPECT_EQ(result.signal, SIGSEGV);
  EXPECT_NE(result.output.find("Crash report initialization failed (nowhere to write dumps)"), std::string::npos)
    << result.output;
}

TEST(CrashReport, ATerminationRequestIsNoCrash)
{
  // the run is sent the signal (a logout, kill, Ctrl+C); the program ends as when the launcher is closed
  for(const auto& [request, name] : {std::pair{"sigterm", "SIGTERM"}, std::pair{"sigint", "SIGINT"}})
  {
    SCOPED_TRACE(request);
    TemporaryFolder root;
    const auto userData = root.path() / "appdata" / "queltengine";
    fs::create_directories(userData / "data");
    const auto result = runCrashHelper(request, root.path() / "appdata", root.path(), root.path() / "output.txt");

    // Exit code 0, as when the launcher is closed.
    EXPECT_TRUE(result.exited && result.exitCode == 0) << "signal " << result.signal << "\n" << result.output;
    // A termination request writes no dump.
    EXPECT_EQ(filesIn(userData / "crashdumps"), std::vector<fs::path>{});
    const auto log = readTextFile(userData / "queltengine.0.log");
    EXPECT_NE(log.find("] The program ends on a termination request (" + std::string{name} + ")\n"), std::string::npos)
      << log;
    EXPECT_EQ(log.find("has crashed"), std::string::npos) << log;
    // the launcher does not show again
    EXPECT_EQ(result.output.find("launcher again"), std::string::npos) << result.output;
  }
}

TEST(CrashReport, DumpFileNameHoldsTheApplicationIdAndStartTime)
{
  std::tm time{};
  // tm_year counts from 1900 and tm_mon from 0, so this is January 31, 2024, 12:00:00, which gives
  // 20240131_120000.
  time.tm_year = 2024 - 1900;
  time.tm_mon = 0;
  time.tm_mday = 31;
  time.tm_hour = 12;
  EXPECT_EQ(dumpFileName(CrashApplicationId, time), "queltengine-3.0.0.0_20240131_120000.dmp");
  time.tm_hour = 23;
  time.tm_min = 5;
  time.tm_sec = 9;
  // Month 11 is December, so the date becomes 20241201 and the time 230509.
  time.tm_mon = 11;
  time.tm_mday = 1;
  EXPECT_EQ(dumpFileName("id", time), "id_20241201_230509.dmp");
}
} // namespace
