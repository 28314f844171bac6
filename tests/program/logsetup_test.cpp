#include "core/logging.h"
#include "environment/skip.h"
#include "program/logsetup.h"
#include "shared/scopedenvironment.h"
#include "support/childprocess.h"
#include "support/filesizelimit.h"
#include "support/logcapture.h"
#include "support/mountnamespace.h"

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <regex>
#include <set>
#include <sstream>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{
namespace fs = std::filesystem;
using testsupport::readTextFile;
using testsupport::TemporaryFolder;

std::string logName(int number)
{
  return "queltengine." + std::to_string(number) + ".log";
}

std::set<std::string> fileNamesIn(const fs::path& folder)
{
  std::set<std::string> names;
  for(const auto& entry : fs::directory_iterator{folder})
    names.insert(entry.path().filename().string());
  return names;
}

// What onFuseOverFullableDisk returns, followed by why, when it cannot stage the file system.
constexpr std::string_view CannotMount = "cannot mount: ";

// Runs work, in a copy of this process that ends with it, on a folder of a FUSE file system (bindfs) over a tmpfs of
// 256 KiB, both mounted in a mount namespace of that copy alone: a file system that refuses files without a name, as
// vfat, NFS and most FUSE file systems do, on a disk that fills. Returns what work returns, or CannotMount and why.
std::string onFuseOverFullableDisk(const fs::path& root, const std::function<std::string(const fs::path&)>& work)
{
  return testsupport::inEndedProcess(
    [&root, &work]() -> std::string
    {
      const auto disk = root / "disk";
      const auto folder = root / "fuse";
      fs::create_directories(disk);
      fs::create_directories(folder);
      const auto cannot = [](const std::string& why)
      {
        return std::string{CannotMount} + why + ": " + std::strerror(errno);
      };
      try
      {
        testsupport::enterPrivateMountNamespace();
        testsupport::mountTmpfs(disk, 256 * 1024);
      }
      catch(const std::runtime_error& e)
      {
        return std::string{CannotMount} + e.what();
      }
      if(::access("/dev/fuse", R_OK | W_OK) != 0)
        return cannot("/dev/fuse");
      struct ::stat outside
      {
      };
      if(::stat(root.c_str(), &outside) != 0)
        return cannot("stat");
      const ::pid_t bindfs = ::fork();
      if(bindfs == 0)
      {
        // it ends with the copy that mounted it, however that ends
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
        ::execlp("bindfs", "bindfs", "-f", disk.c_str(), folder.c_str(), nullptr);
        ::_exit(127);
      }
      // mounted once the folder is on a file system of its own; waited for however long a loaded machine takes, until
      // bindfs mounts or ends (a hang is the test run's timeout)
      bool mounted = false;
      bool ended = false;
      while(!mounted && !ended)
      {
        ended = ::waitpid(bindfs, nullptr, WNOHANG) != 0;
        struct ::stat status
        {
        };
        mounted = !ended && ::stat(folder.c_str(), &status) == 0 && status.st_dev != outside.st_dev;
        if(!mounted)
          std::this_thread::sleep_for(std::chrono::milliseconds{10});
      }
      const std::string told = mounted ? work(folder) : std::string{CannotMount} + "bindfs did not mount";
      if(!ended)
      {
        ::umount2(folder.c_str(), MNT_DETACH);
        ::kill(bindfs, SIGTERM);
        ::waitpid(bindfs, nullptr, 0);
      }
      return told;
    });
}

// Writes file until the disk takes no more; the reason it stops.
std::string fill(const fs::path& file)
{
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if(fd < 0)
    return std::strerror(errno);
  static constexpr std::array<char, 4096> Block{};
  std::string reason = "it took every block";
  // far more than the disk holds
  for(int blocks = 0; blocks < 1024; ++blocks)
  {
    const auto written = ::write(fd, Block.data(), Block.size());
    if(written <= 0)
    {
      reason = written < 0 ? std::strerror(errno) : "a write took nothing";
      break;
    }
  }
  ::close(fd);
  return reason;
}

// The entries made and removed in a folder watched with inotify, one a line ("made NAME", "removed NAME").
std::string madeAndRemoved(int watch)
{
  std::string lines;
  alignas(::inotify_event) std::array<char, 4096> buffer{};
  for(ssize_t count; (count = ::read(watch, buffer.data(), buffer.size())) > 0;)
  {
    for(std::size_t at = 0; at < static_cast<std::size_t>(count);)
    {
      const auto* event = reinterpret_cast<const ::inotify_event*>(buffer.data() + at);
      lines += std::string{(event->mask & IN_CREATE) != 0 ? "made " : "removed "} + event->name + "\n";
      at += sizeof(::inotify_event) + event->len;
    }
  }
  return lines;
}

struct RotationCase
{
  const char* name;
  std::vector<int> existing; // numbers of the log files from earlier runs, oldest first
  int expectedNew;
  std::vector<int> expectedKept;
};

TEST(FileLogging, ContinuesTheNumberingAndKeepsTenFiles)
{
  const RotationCase cases[] = {
    {"empty folder", {}, 0, {0}},
    {"three earlier runs", {0, 1, 2}, 3, {0, 1, 2, 3}},
    {"a gap in the numbers", {4, 7}, 8, {4, 7, 8}},
    {"ten earlier runs", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 10, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
    {"twelve earlier runs", {3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}, 15, {6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
  };

  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    TemporaryFolder folder;
    auto time = fs::file_time_type::clock::now() - std::chrono::hours{24};
    for(const int number : c.existing)
    {
      testsupport::writeTextFile(folder.path() / logName(number), "earlier run " + std::to_string(number) + "\n");
      fs::last_write_time(folder.path() / logName(number), time += std::chrono::minutes{1});
    }
    testsupport::writeTextFile(folder.path() / "config.yaml", "config: {}\n");

    initFileLogging(folder.path());
    BOOST_LOG_TRIVIAL(debug) << "this run";
    closeLogging();

    std::set<std::string> expected{"config.yaml"};
    for(const int number : c.expectedKept)
      expected.insert(logName(number));
    EXPECT_EQ(fileNamesIn(folder.path()), expected);
    EXPECT_NE(readTextFile(folder.path() / logName(c.expectedNew)).find("this run"), std::string::npos);
    for(const int number : c.existing)
    {
      if(fs::exists(folder.path() / logName(number)))
      {
        EXPECT_EQ(readTextFile(folder.path() / logName(number)), "earlier run " + std::to_string(number) + "\n");
      }
    }
  }
}

TEST(FileLogging, WritesEveryRecordAtOnceInTheRecordFormat)
{
  TemporaryFolder folder;
  core::addCommonLogAttributes();
  initFileLogging(folder.path());
  BOOST_LOG_TRIVIAL(trace) << "first";
  BOOST_LOG_TRIVIAL(error) << "second\n";

  // Flushed after every record: readable while the file is still open.
  const auto text = readTextFile(folder.path() / logName(0));
  closeLogging();
  const std::regex format{R"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d+ trace 0x[0-9a-f]+\] first\n)"
                          R"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d+ error 0x[0-9a-f]+\] second\n)"};
  EXPECT_TRUE(std::regex_match(text, format)) << text;
}

TEST(FileLogging, RotationClosesTheFileAndTheNextRecordStartsANewOne)
{
  TemporaryFolder folder;
  initFileLogging(folder.path());
  BOOST_LOG_TRIVIAL(info) << "before";
  rotateFileLog();
  BOOST_LOG_TRIVIAL(info) << "after";
  closeLogging();

  const auto first = readTextFile(folder.path() / logName(0));
  const auto second = readTextFile(folder.path() / logName(1));
  EXPECT_NE(first.find("before"), std::string::npos);
  EXPECT_EQ(first.find("after"), std::string::npos);
  EXPECT_NE(second.find("after"), std::string::npos);
}

TEST(FileLogging, AttachingAgainReplacesTheFileSink)
{
  TemporaryFolder first;
  TemporaryFolder second;
  initFileLogging(first.path());
  initFileLogging(second.path());
  BOOST_LOG_TRIVIAL(info) << "record";
  closeLogging();

  EXPECT_EQ(fileNamesIn(first.path()), std::set<std::string>{});
  EXPECT_NE(readTextFile(second.path() / logName(0)).find("record"), std::string::npos);
}

TEST(FileLogging, ARecordThatCannotBeWrittenStopsTheFileLogAndIsToldOnce)
{
  TemporaryFolder folder;
  // every write fails as on a full disk
  fs::create_symlink("/dev/full", folder.path() / logName(0));
  std::ostringstream said;
  auto* const previous = std::cerr.rdbuf(said.rdbuf());
  initFileLogging(folder.path());
  const bool workedAtFirst = hasWorkingFileLog();
  BOOST_LOG_TRIVIAL(info) << "lost";
  BOOST_LOG_TRIVIAL(info) << "lost too";
  const bool worksAfter = hasWorkingFileLog();
  const auto failure = takeFileLogFailure();
  const auto again = takeFileLogFailure();
  closeLogging();
  std::cerr.rdbuf(previous);

  EXPECT_TRUE(workedAtFirst);
  EXPECT_FALSE(worksAfter);
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->folder, folder.path());
  EXPECT_EQ(failure->reason, "No space left on device");
  EXPECT_FALSE(again.has_value()) << "given once";
  EXPECT_EQ(said.str(), "The log file cannot be written, its records are lost: No space left on device\n");
  EXPECT_EQ(fileNamesIn(folder.path()), std::set<std::string>{logName(0)}) << "no other file takes its place";
  EXPECT_TRUE(fs::is_symlink(folder.path() / logName(0)));
  EXPECT_FALSE(hasWorkingFileLog());
}

// On a full disk the log file still takes what fits in the space it holds: the folder's lack of room stops the log
// when its failure is taken, and the check leaves nothing in the folder.
TEST(FileLogging, AFolderWithoutRoomStopsTheFileLogWhenItsFailureIsTaken)
{
  TemporaryFolder folder;
  std::ostringstream said;
  auto* const previous = std::cerr.rdbuf(said.rdbuf());
  initFileLogging(folder.path());
  BOOST_LOG_TRIVIAL(info) << "before";
  const auto withRoom = takeFileLogFailure();
  std::optional<FileLogFailure> failure;
  {
    // a stand-in for a full disk that leaves the log file a few more records
    const testsupport::FileSizeLimit fullDisk{16 * 1024};
    BOOST_LOG_TRIVIAL(info) << "still written";
    failure = takeFileLogFailure();
  }
  BOOST_LOG_TRIVIAL(info) << "lost";
  const bool works = hasWorkingFileLog();
  const auto again = takeFileLogFailure();
  closeLogging();
  std::cerr.rdbuf(previous);

  EXPECT_FALSE(withRoom.has_value());
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->folder, folder.path());
  EXPECT_EQ(failure->reason, "File too large");
  EXPECT_FALSE(works);
  EXPECT_FALSE(again.has_value()) << "given once";
  EXPECT_EQ(said.str(), "The log file cannot be written, its records are lost: File too large\n");
  EXPECT_EQ(fileNamesIn(folder.path()), std::set<std::string>{logName(0)});
  const auto text = readTextFile(folder.path() / logName(0));
  EXPECT_NE(text.find("] still written\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("lost"), std::string::npos) << text;
}

// A file system without files of no name (a FUSE one; vfat and NFS are alike): the folder's room is checked with a
// temporary file of the program's, under a name the next start's sweep removes after a kill, and removed at once.
TEST(FileLogging, AFullDiskWithoutNamelessFilesStopsTheFileLogWhenItsFailureIsTaken)
{
  TemporaryFolder root;
  const auto told = onFuseOverFullableDisk(root.path(),
    [](const fs::path& folder)
    {
      std::string text;
      if(const int nameless = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600); nameless >= 0)
      {
        ::close(nameless);
        return std::string{"this file system takes files without a name"};
      }
      text += "files without a name: " + std::string{std::strerror(errno)} + "\n";
      std::ostringstream said;
      auto* const previous = std::cerr.rdbuf(said.rdbuf());
      initFileLogging(folder);
      BOOST_LOG_TRIVIAL(info) << "before";
      const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
      ::inotify_add_watch(watch, folder.c_str(), IN_CREATE | IN_DELETE);
      const auto withRoom = takeFileLogFailure();
      text += "with room: " + (withRoom.has_value() ? withRoom->reason : "no failure") + "\n";
      text += "filled: " + fill(folder / "filler") + "\n";
      const auto failure = takeFileLogFailure();
      if(failure.has_value())
        text += "failure: " + failure->folder.string() + ": " + failure->reason + "\n";
      text += hasWorkingFileLog() ? "the log works\n" : "the log stopped\n";
      closeLogging();
      std::cerr.rdbuf(previous);
      text += said.str();
      // the probes' names with the writer's process id and number as in the sweep's pattern
      const std::regex probe{"queltengine\\.log\\.probe\\.queltengine-" + std::to_string(::getpid()) + "-\\d+\\.tmp"};
      text += std::regex_replace(madeAndRemoved(watch), probe, "<probe>");
      ::close(watch);
      for(const auto& name : fileNamesIn(folder))
        text += "left: " + name + "\n";
      return text;
    });
  if(told.starts_with(CannotMount))
    QE_SKIP_OUTSIDE_CI(told);
  EXPECT_EQ(told, "files without a name: Operation not supported\n"
                  "with room: no failure\n"
                  "filled: No space left on device\n"
                  "failure: " +
                    (root.path() / "fuse").string() +
                    ": No space left on device\n"
                    "the log stopped\n"
                    "The log file cannot be written, its records are lost: No space left on device\n"
                    "made <probe>\n"
                    "removed <probe>\n"
                    "made filler\n"
                    "made <probe>\n"
                    "removed <probe>\n"
                    "left: filler\n"
                    "left: queltengine.0.log\n");
}

TEST(FileLogging, ANamedPipeUnderALogFileNameIsRefusedAndLeftAlone)
{
  TemporaryFolder folder;
  testsupport::writeTextFile(folder.path() / logName(0), "earlier run\n");
  const auto pipe = folder.path() / logName(1);
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);

  try
  {
    initFileLogging(folder.path());
    closeLogging();
    ADD_FAILURE() << "a file log was attached";
  }
  catch(const std::runtime_error& e)
  {
    EXPECT_EQ(std::string{e.what()}, "\"" + logName(1) + "\" is a named pipe, not a file the log can be written to");
  }
  EXPECT_FALSE(hasWorkingFileLog());
  EXPECT_TRUE(fs::is_fifo(pipe));
  EXPECT_EQ(fileNamesIn(folder.path()), (std::set<std::string>{logName(0), logName(1)}));
}

TEST(ConsoleLogging, WritesInfoAndAboveToTheStandardErrorStream)
{
  std::ostringstream captured;
  auto* const previous = std::clog.rdbuf(captured.rdbuf());
  initConsoleLogging();
  BOOST_LOG_TRIVIAL(debug) << "hidden";
  BOOST_LOG_TRIVIAL(info) << "shown";
  BOOST_LOG_TRIVIAL(fatal) << "also shown";
  closeLogging();
  std::clog.rdbuf(previous);

  const auto text = captured.str();
  EXPECT_EQ(text.find("hidden"), std::string::npos);
  EXPECT_TRUE(std::regex_search(text, std::regex{R"(\] shown\n)"})) << text;
  EXPECT_TRUE(std::regex_search(text, std::regex{R"( fatal 0x[0-9a-f]+\] also shown\n)"})) << text;
}

TEST(CpuInfo, LogsVendorBrandAndKnownFeaturesInOrder)
{
  testsupport::LogCapture log;
  logCpuInfo();

  const auto records = log.messages(boost::log::trivial::info);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].rfind("CPU vendor: ", 0), 0u) << records[0];
  EXPECT_EQ(records[1].rfind("CPU brand: ", 0), 0u) << records[1];
  // Each supported feature is followed by a blank; none supported leaves "CPU features: ".
  EXPECT_TRUE(std::regex_match(records[2],
    std::regex{"CPU features: (sse )?(sse2 )?(sse3 )?(ssse3 )?(sse4_1 )?(sse4_2 )?(sse4a )?(avx )?(avx2 )?"}))
    << records[2];
#if defined(__x86_64__)
  EXPECT_NE(records[2].find("sse2 "), std::string::npos) << "every x86-64 processor has SSE2";
#endif
}
} // namespace
