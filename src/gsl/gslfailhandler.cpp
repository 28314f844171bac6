#include <boost/log/trivial.hpp>
#include <boost/throw_exception.hpp>
#include <gsl/gsl-lite.hpp>

namespace gsl_lite
{
void fail_fast_assert_handler(char const* expression, char const* message, char const* file, int line)
{
  BOOST_LOG_TRIVIAL(fatal) << "Expectation failed at " << file << ":" << line;
  BOOST_LOG_TRIVIAL(fatal) << "  - expression " << expression;
  BOOST_LOG_TRIVIAL(fatal) << "  - message " << message;
  BOOST_THROW_EXCEPTION(fail_fast(message));
}
} // namespace gsl_lite
