/*
 * Checks how failed gsl-lite contract checks behave in this program. In the tests, each failure
 * throws gsl_lite::fail_fast, whose recorded throw site points at the failure handler, and leaves
 * exactly three fatal log records: where it happened, the expression and the message. The file
 * also checks that narrow and not_null reject bad values. The last test shows that after
 * gsl_lite::abortOnFailedContract a failed check ends the process, even inside a catch of
 * everything.
 */
#include "core/exceptions.h"
#include "gsl/contractfailure.h"
#include "support/logcapture.h"

#include <gsl/gsl-lite.hpp>
#include <gtest/gtest.h>

namespace
{
// Passes only for non-negative even values, so 8 gives 4 and 3 fails the evenness half of the
// check.
int checkedHalf(int value)
{
  gsl_Expects(value >= 0 && value % 2 == 0);
  return value / 2;
}

// Pairs a function whose check can never hold with the expression text and the what() message its
// failure should produce.
struct CheckCase
{
  void (*check)();
  const char* expression;
  const char* kind;
};

void failPre()
{
  gsl_Expects(1 + 1 == 3);
}
void failPost()
{
  gsl_Ensures(2 < 1);
}
void failAssert()
{
  gsl_Assert(false);
}
} // namespace

TEST(Contracts, FailedCheckLogsThreeFatalRecordsAndThrows)
{
  const CheckCase cases[] = {
    {failPre, "1 + 1 == 3", "gsl-lite: Precondition failure"},
    {failPost, "2 < 1", "gsl-lite: Postcondition failure"},
    {failAssert, "false", "gsl-lite: Assertion failure"},
  };
  for(const auto& c : cases)
  {
    // A fresh capture in each pass, so the three fatal records counted below belong to this case
    // alone.
    testsupport::LogCapture log;
    try
    {
      c.check();
      FAIL() << "no exception for " << c.expression;
    }
    catch(const gsl_lite::fail_fast& e)
    {
      EXPECT_STREQ(e.what(), c.kind);
      const auto site = core::throwSite(e);
      ASSERT_TRUE(site.has_value());
      // The throw site names the handler that throws, not the failing function; the caller's file
      // and line show up only in the first log record.
      EXPECT_NE(site->function.find("fail_fast_assert_handler"), std::string::npos);
      EXPECT_NE(site->file.find("gslfailhandler"), std::string::npos);
    }
    const auto fatal = log.messages(boost::log::trivial::fatal);
    ASSERT_EQ(fatal.size(), 3u);
    // rfind from position 0 only matches at the start, so this checks the prefix of the first
    // record.
    EXPECT_EQ(fatal[0].rfind("Expectation failed at ", 0), 0u);
    EXPECT_NE(fatal[0].find("contracts_test.cpp:"), std::string::npos);
    EXPECT_EQ(fatal[1], std::string{"  - expression "} + c.expression);
    EXPECT_EQ(fatal[2], std::string{"  - message "} + c.kind);
  }
}

TEST(Contracts, HoldingCheckPassesThrough)
{
  EXPECT_EQ(checkedHalf(8), 4);
  testsupport::LogCapture log;
  EXPECT_THROW((void)checkedHalf(3), gsl_lite::fail_fast);
}

TEST(Contracts, NarrowRejectsLostValuesAndSignChanges)
{
  EXPECT_EQ(gsl_lite::narrow<uint8_t>(255), 255);
  EXPECT_THROW((void)gsl_lite::narrow<uint8_t>(300), gsl_lite::narrowing_error);
  // -1 becomes a large unsigned value, which is a change of sign even though every bit pattern
  // fits.
  EXPECT_THROW((void)gsl_lite::narrow<uint32_t>(-1), gsl_lite::narrowing_error);
  // 200u is above int8_t's largest value of 127.
  EXPECT_THROW((void)gsl_lite::narrow<int8_t>(200u), gsl_lite::narrowing_error);
  EXPECT_EQ(gsl_lite::narrow<int16_t>(-5), -5);
}

TEST(Contracts, NotNullRejectsNull)
{
  int x = 1;
  gsl_lite::not_null<int*> p{&x};
  EXPECT_EQ(*p, 1);
  int* nothing = nullptr;
  testsupport::LogCapture log;
  // Constructing from a null pointer is a failed precondition, logged with the same three records
  // as the checks above.
  EXPECT_THROW(gsl_lite::not_null<int*>{nothing}, gsl_lite::fail_fast);
  const auto fatal = log.messages(boost::log::trivial::fatal);
  ASSERT_EQ(fatal.size(), 3u);
  EXPECT_NE(fatal[0].find("contracts_test.cpp:"), std::string::npos) << "the failure names the constructing code";
  EXPECT_EQ(fatal[1], "  - expression ptr != nullptr");
  std::shared_ptr<int> empty;
  EXPECT_THROW(gsl_lite::not_null<std::shared_ptr<int>>{empty}, gsl_lite::fail_fast);
}

TEST(ContractsDeathTest, AfterTheSwitchAFailedCheckAbortsNamingTheCheck)
{
  // The threadsafe style runs the death test in a freshly started child rather than in a fork of
  // the current process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
    {
      gsl_lite::abortOnFailedContract();
      try
      {
        failPre();
      }
      catch(...)
      {
        // a catch of everything must not hide the failure
      }
    },
    "Contract failed at .*contracts_test.cpp:[0-9]+\n  - expression 1 \\+ 1 == 3\n  - message gsl-lite: Precondition failure");
}
