/*
 * The contract failure handler. By default it logs the failed check at fatal severity and throws
 * fail_fast; once abortOnFailedContract has run, it prints to stderr and aborts instead.
 */
#include "contractfailure.h"

#include <atomic>
#include <boost/log/trivial.hpp>
#include <boost/throw_exception.hpp>
#include <cstdio>
#include <cstdlib>
#include <gsl/gsl-lite.hpp>

namespace gsl_lite
{
namespace
{
// Atomic, so that a switch made on one thread is seen by checks failing on others. Only this file
// can reach it, and nothing here resets it.
std::atomic<bool> failureAborts{false};
} // namespace

void abortOnFailedContract() noexcept
{
  failureAborts = true;
}

void fail_fast_assert_handler(char const* expression, char const* message, char const* file, int line)
{
  if(failureAborts)
  {
    std::fprintf(stderr, "Contract failed at %s:%d\n  - expression %s\n  - message %s\n", file, line, expression, message);
    std::fflush(stderr);
    std::abort();
  }
  BOOST_LOG_TRIVIAL(fatal) << "Expectation failed at " << file << ":" << line;
  BOOST_LOG_TRIVIAL(fatal) << "  - expression " << expression;
  BOOST_LOG_TRIVIAL(fatal) << "  - message " << message;
  BOOST_THROW_EXCEPTION(fail_fast(message));
}
} // namespace gsl_lite
