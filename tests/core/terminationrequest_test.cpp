#include "core/terminationrequest.h"

#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>
#include <initializer_list>
#include <poll.h>
#include <unistd.h>
#include <vector>

namespace
{
using core::TerminationAnswer;

TEST(TerminationRequest, OnlyASigintAfterARequestEndsTheProcessAtOnce)
{
  struct Case
  {
    int signal;
    int earlier;
    TerminationAnswer answer;
  };
  const Case cases[] = {
    {SIGTERM, 0, TerminationAnswer::Request},
    {SIGHUP, 0, TerminationAnswer::Request},
    {SIGINT, 0, TerminationAnswer::Request},
    // a logout: SIGTERM, then SIGHUP; a closing terminal may send SIGHUP twice, a logout after it SIGTERM
    {SIGHUP, SIGTERM, TerminationAnswer::SameRequest},
    {SIGHUP, SIGHUP, TerminationAnswer::SameRequest},
    {SIGTERM, SIGHUP, TerminationAnswer::SameRequest},
    {SIGTERM, SIGTERM, TerminationAnswer::SameRequest},
    {SIGHUP, SIGINT, TerminationAnswer::SameRequest},
    {SIGTERM, SIGINT, TerminationAnswer::SameRequest},
    // Ctrl+C again, after any request
    {SIGINT, SIGINT, TerminationAnswer::EndAtOnce},
    {SIGINT, SIGTERM, TerminationAnswer::EndAtOnce},
    {SIGINT, SIGHUP, TerminationAnswer::EndAtOnce},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(
      std::string{core::terminationSignalName(c.signal)} + " after " + core::terminationSignalName(c.earlier));
    EXPECT_EQ(core::answerToTerminationSignal(c.signal, c.earlier), c.answer);
  }
  EXPECT_STREQ(core::terminationSignalName(SIGHUP), "SIGHUP");
  EXPECT_STREQ(core::terminationSignalName(0), "no signal");
}

// Each runs in a child process of its own: a request stays for the rest of the process. The dispositions are those a
// program started from a desktop has, whatever the test runner was started with.
void startedAsFromADesktop()
{
  for(const int signal : {SIGTERM, SIGHUP, SIGINT})
    std::signal(signal, SIG_DFL);
}

// The signals come in turn; the first is recorded and told on the pipe, and the process goes on: exits with 0 when
// all that held.
[[noreturn]] void request(const std::vector<int>& signals)
{
  startedAsFromADesktop();
  core::installTerminationRequestHandlers();
  const bool before = !core::terminationRequested() && core::terminationRequestSignal() == 0;
  for(const int signal : signals)
    std::raise(signal);
  pollfd watch{core::terminationRequestFd(), POLLIN, 0};
  const bool woken = watch.fd >= 0 && ::poll(&watch, 1, 1000) == 1;
  core::drainTerminationRequests();
  const bool drained = ::poll(&watch, 1, 0) == 0;
  const bool recorded = core::terminationRequested() && core::terminationRequestSignal() == signals.front();
  std::_Exit(before && recorded && woken && drained ? 0 : 1);
}

TEST(TerminationRequestDeathTest, TheFirstRequestIsRecordedAndWakesThePipeAndOnlyASecondSigintEndsTheProcess)
{
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case
  {
    std::vector<int> signals;
    // 0: the process goes on
    int endsBy;
  };
  const Case cases[] = {
    {{SIGTERM}, 0},
    {{SIGHUP}, 0},
    {{SIGINT}, 0},
    // a logout, and a logout after the terminal closed: one orderly end
    {{SIGTERM, SIGHUP}, 0},
    {{SIGHUP, SIGHUP, SIGTERM}, 0},
    {{SIGTERM, SIGTERM}, 0},
    // Ctrl+C again
    {{SIGINT, SIGINT}, SIGINT},
    {{SIGTERM, SIGHUP, SIGINT}, SIGINT},
    {{SIGHUP, SIGINT}, SIGINT},
  };
  for(const auto& c : cases)
  {
    std::string trace;
    for(const int signal : c.signals)
      trace += std::string{core::terminationSignalName(signal)} + " ";
    SCOPED_TRACE(trace);
    if(c.endsBy == 0)
      EXPECT_EXIT(request(c.signals), testing::ExitedWithCode(0), "");
    else
      EXPECT_EXIT(request(c.signals), testing::KilledBySignal(c.endsBy), "");
  }
}

// Started under nohup: a hangup neither ends the process nor is a request.
[[noreturn]] void hangUpUnderNohup()
{
  startedAsFromADesktop();
  std::signal(SIGHUP, SIG_IGN);
  core::installTerminationRequestHandlers();
  std::raise(SIGHUP);
  const bool ignored = !core::terminationRequested();
  std::raise(SIGTERM);
  std::_Exit(ignored && core::terminationRequestSignal() == SIGTERM ? 0 : 1);
}

TEST(TerminationRequestDeathTest, ASighupIgnoredAtTheStartStaysIgnored)
{
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(hangUpUnderNohup(), testing::ExitedWithCode(0), "");
}
} // namespace
