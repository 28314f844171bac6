/*
 * Tests the store of notices kept for the next run in a user-data folder: keepPendingNotices
 * writes them, readPendingNotices returns them, dropPendingNotices removes the file, and
 * noticesText turns them into text for showing. The tests check that an entry under the notices
 * name that is no regular file is logged and left untouched, that an oversized file is refused and
 * removed, and that the shown text is escaped and bounded. The last test forks a traced child that
 * reads a damaged settings file and kills it at each file call in turn. It checks that a mended
 * file is never in place without its notices kept.
 */
#include "core/quoted.h"
#include "serialization/scalars.h"
#include "serialization/settingsfile.h"
#include "shared/pendingnotices.h"
#include "shared/scopedenvironment.h"
#include "support/logcapture.h"

#include <array>
#include <boost/log/core.hpp>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
namespace fs = std::filesystem;

TEST(PendingNotices, AnEntryUnderTheNoticesNameThatIsNoFileOfTheProgramsIsNeverWrittenThroughAndIsLeft)
{
  const testsupport::TemporaryFolder folder;
  const auto notices = folder.path() / shared::PendingNoticesFileName;
  const auto playersFile = folder.path() / "story.txt";
  const std::string story = "notices:\n  told: [\"the player's own words\"]\n";
  testsupport::writeTextFile(playersFile, story);
  struct Case
  {
    const char* name;
    std::function<void()> make;
  };
  // Each row puts a different entry that is no regular file under the notices name, then runs
  // keep, read and drop against it.
  const Case cases[] = {
    {"a link to a player's file",
      [&]
      {
        fs::create_symlink(playersFile, notices);
      }},
    {"a dangling link",
      [&]
      {
        fs::create_symlink(folder.path() / "nowhere", notices);
      }},
    {"a folder",
      [&]
      {
        fs::create_directory(notices);
      }},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    c.make();
    // The entry's own type, taken without following links, is compared after the calls to show
    // that it was neither replaced nor removed.
    const auto kind = fs::symlink_status(notices).type();
    const testsupport::LogCapture log;
    shared::keepPendingNotices(folder.path(), {"a notice of this run"});
    EXPECT_TRUE(shared::readPendingNotices(folder.path()).empty()) << "nothing is read through it";
    shared::dropPendingNotices(folder.path());
    EXPECT_EQ(fs::symlink_status(notices).type(), kind);
    EXPECT_EQ(testsupport::readTextFile(playersFile), story);
    EXPECT_FALSE(fs::exists(folder.path() / "nowhere"));
    // told in the log, naming the entry
    EXPECT_EQ(log.messages(boost::log::trivial::error).size(), 2u);
    for(const auto& message : log.messages(boost::log::trivial::error))
      EXPECT_NE(message.find(core::quoted(notices)), std::string::npos) << message;
    // Removed so that the next row can create its own entry under the same name.
    fs::remove(notices);
  }
  // the file of the program's own is kept, read and removed
  shared::keepPendingNotices(folder.path(), {"a notice of this run"});
  EXPECT_EQ(shared::readPendingNotices(folder.path()), std::vector<std::string>{"a notice of this run"});
  shared::dropPendingNotices(folder.path());
  // symlink_status makes a link left behind still count as existing.
  EXPECT_FALSE(fs::exists(fs::symlink_status(notices)));
}

TEST(PendingNotices, AHugeNoticesFileIsDamagedAndNeverReadWhole)
{
  const testsupport::TemporaryFolder folder;
  const auto notices = folder.path() / shared::PendingNoticesFileName;
  // 8 MiB of text, far above the 262144-byte limit named in the message, so the file is refused
  // for its size alone.
  const std::size_t size = 8 * 1024 * 1024;
  testsupport::writeTextFile(notices, "notices:\n  told: [\"" + std::string(size, 'x') + "\"]\n");
  // Taken before the read, because the read removes the file.
  const auto fileSize = fs::file_size(notices);
  const testsupport::LogCapture log;
  EXPECT_TRUE(shared::readPendingNotices(folder.path()).empty());
  EXPECT_FALSE(fs::exists(notices)) << "not read again at every start";
  EXPECT_EQ(log.messages(boost::log::trivial::error),
    std::vector<std::string>{"Cannot read the notices of an earlier run from " + core::quoted(notices) + ": " +
                             core::quoted(notices) + " holds " + std::to_string(fileSize) +
                             " bytes, more than the 262144 a notices file may hold"});
}

TEST(PendingNotices, NoticesAreToldPrintableAndBounded)
{
  // Built with an explicit length, since a string built from the literal alone would stop at the
  // NUL.
  const std::string nul{"a\0b", 3};
  // MaxNoticesTold + 3 notices: the first MaxNoticesTold are shown one per line, and the other 3
  // are counted in a closing line.
  std::vector<std::string> many(shared::MaxNoticesTold + 3, "n");
  const auto manyTold = [&]
  {
    std::string text = "n";
    for(std::size_t i = 1; i < shared::MaxNoticesTold; ++i)
      text += "\nn";
    return text + "\n... and 3 more notices not shown";
  }();
  const std::string huge(50 * 1024, 'y');
  struct Case
  {
    std::vector<std::string> notices;
    std::string told;
  };
  const Case cases[] = {
    {{"plain words", "Grüße"}, "plain words\nGrüße"},
    {{"\x1b]0;title\x07\x1b[2J wiped", nul}, "\\x1B]0;title\\x07\\x1B[2J wiped\na\\x00b"},
    {{"key \xe2\x80\xae"
      "evil\xe2\x80\xac"},
      "key \\u202Eevil\\u202C"},
    {{"two\nlines"}, "two\\x0Alines"},
    {{"c1 \xc2\x9b"
      "1m bad \xff\x80 \xe2\x80\x8f"},
      "c1 \\xC2\\x9B1m bad \\xFF\\x80 \\u200F"},
    {{huge}, std::string(shared::MaxNoticeBytes, 'y') + "... (" + std::to_string(huge.size() - shared::MaxNoticeBytes) +
               " more bytes not shown)"},
    {many, manyTold},
  };
  for(const auto& c : cases)
    EXPECT_EQ(shared::noticesText(c.notices), c.told);
}

// A setting the mend test damages: a level from 0 to 10.
struct Level
{
  int level = 5;

  template <typename TContext> void serialize(const serialization::Serializer<TContext>& ser) const
  {
    ser("level", level);
  }
  template <typename TContext> void deserialize(const serialization::Deserializer<TContext>& ser)
  {
    // A missing level falls back to 5, and requireInRange rejects anything outside 0 to 10, such
    // as the 11 in the mend test's file.
    ser("level", serialization::Default{level, 5});
    serialization::requireInRange("level", level, 0, 10);
  }
};

// The calls that open, write, flush, rename, remove or create a file: the points where a kill may fall between two
// steps of a writer.
constexpr std::array FileCalls{SYS_open, SYS_openat, SYS_creat, SYS_write, SYS_writev, SYS_pwrite64, SYS_ftruncate,
  SYS_fsync, SYS_fdatasync, SYS_fchmod, SYS_fchmodat, SYS_rename, SYS_renameat, SYS_renameat2, SYS_unlink, SYS_unlinkat,
  SYS_link, SYS_linkat, SYS_symlink, SYS_mkdir, SYS_mkdirat};

// Stops this process at each of the file calls, for the tracer to see.
void stopAtFileCalls()
{
  // The filter loads the system call number and compares it with each listed call. On a match, the
  // next instruction returns SECCOMP_RET_TRACE; otherwise the jump skips that return, and a call
  // that matches none reaches the final allow.
  std::vector<::sock_filter> filter{BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(::seccomp_data, nr))};
  for(const auto call : FileCalls)
  {
    filter.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(call), 0, 1));
    filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_TRACE));
  }
  filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  const ::sock_fprog program{static_cast<unsigned short>(filter.size()), filter.data()};
  // No-new-privileges lets an unprivileged process install the filter. Exit status 4 makes the
  // tracer see the failure as an unclean exit.
  if(::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
    ::_exit(4);
}

// Runs work in a child process traced by this one and kills the child as it enters its file call number killAt
// (see FileCalls), counted from the start of work; false when work ended first.
bool killedAtFileCall(std::size_t killAt, const std::function<void()>& work)
{
  const ::pid_t child = ::fork();
  if(child == 0)
  {
    // Switched off so the child's records do not reach the log sinks it inherited through fork.
    boost::log::core::get()->set_logging_enabled(false);
    // The child asks to be traced and stops itself, so the parent can set its options before any
    // file call is trapped.
    if(::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0)
      ::_exit(3);
    ::raise(SIGSTOP);
    // Installed after the stop, so only the file calls made by work are counted.
    stopAtFileCalls();
    work();
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  if(!WIFSTOPPED(status))
  {
    ADD_FAILURE() << "the child cannot be traced (ended with status " << status << ")";
    return false;
  }
  ::ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACESECCOMP | PTRACE_O_EXITKILL);
  std::size_t calls = 0;
  int pendingSignal = 0;
  while(true)
  {
    ::ptrace(PTRACE_CONT, child, nullptr, pendingSignal);
    pendingSignal = 0;
    ::waitpid(child, &status, 0);
    if(WIFEXITED(status) || WIFSIGNALED(status))
    {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
      return false;
    }
    // An event stop carries SIGTRAP with PTRACE_EVENT_SECCOMP in the bits above it. Any other stop
    // is a signal meant for the child, which is handed back on the next PTRACE_CONT.
    if(status >> 8 != (SIGTRAP | (PTRACE_EVENT_SECCOMP << 8)))
    {
      pendingSignal = WSTOPSIG(status);
      continue;
    }
    // killAt 0 kills at the first file call and killAt 2 at the third. The call never runs,
    // because the child dies at its entry stop.
    if(calls++ == killAt)
    {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      return true;
    }
  }
}

TEST(PendingNotices, AKillAtAnyCallOfAMendLeavesTheNoticesOfAMendedFileToBeTold)
{
  const testsupport::TemporaryFolder root;
  const auto folder = root.path() / "userdata";
  const auto config = folder / "config.yaml";
  const std::string damaged = "config:\n  level: 11\n";
  // as the engine reads its configuration at the start
  const auto start = [&]
  {
    serialization::SettingsFile file{config, "config"};
    // Notices passed to this callback are kept before the file is mended, which is what lets a
    // kill after the mended file's rename still find them.
    file.keepNoticesBeforeMendWith(
      [&](const std::vector<std::string>& notices) { shared::keepPendingNotices(folder, notices); });
    Level level;
    const auto notices = file.read(level);
    if(!notices.empty())
      shared::keepPendingNotices(folder, notices);
  };
  const std::string fault =
    core::quoted(config) + ", key config.level: 11 is not in the range 0 to 10; the default is used";

  std::size_t killedMended = 0;
  std::size_t killedBefore = 0;
  // Each round restores the damaged file and kills one file call later. The first round whose work
  // ends unkilled stops the loop, and 1000 bounds it.
  for(std::size_t killAt = 0; killAt < 1000; ++killAt)
  {
    fs::remove_all(folder);
    testsupport::writeTextFile(config, damaged);
    const bool killed = killedAtFileCall(killAt, start);
    // Any change to the file's text counts as mended.
    const bool mended = testsupport::readTextFile(config) != damaged;
    const auto kept = shared::readPendingNotices(folder);
    if(mended)
    {
      // Once the mended file is in place, its notices must already be kept, with the range fault
      // first.
      ASSERT_FALSE(kept.empty()) << "killed at file call " << killAt
                                 << ": the mended file is in place, its notices lost";
      EXPECT_EQ(kept.front(), fault);
    }
    if(!killed)
    {
      // A run that ends unkilled must have mended the file.
      ASSERT_TRUE(mended);
      break;
    }
    ++(mended ? killedMended : killedBefore);
  }
  // both sides of the mend's rename were met
  EXPECT_GT(killedMended, 0u);
  EXPECT_GT(killedBefore, 0u);
}
} // namespace
