#include "core/logformat.h"
#include "core/logging.h"

#include <boost/log/core.hpp>
#include <boost/log/sinks/sync_frontend.hpp>
#include <boost/log/sinks/text_ostream_backend.hpp>
#include <boost/make_shared.hpp>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>

namespace
{
// Formats the records logged while alive with the engine's record format.
class FormattedLog
{
public:
  FormattedLog()
  {
    auto backend = boost::make_shared<boost::log::sinks::text_ostream_backend>();
    backend->add_stream(boost::shared_ptr<std::ostream>(&m_stream, [](std::ostream*) {}));
    m_sink = boost::make_shared<Sink>(backend);
    m_sink->set_formatter(core::makeLogFormatter());
    boost::log::core::get()->add_sink(m_sink);
  }
  ~FormattedLog()
  {
    boost::log::core::get()->remove_sink(m_sink);
  }
  FormattedLog(const FormattedLog&) = delete;
  FormattedLog& operator=(const FormattedLog&) = delete;

  [[nodiscard]] std::string text()
  {
    m_sink->flush();
    return m_stream.str();
  }

private:
  using Sink = boost::log::sinks::synchronous_sink<boost::log::sinks::text_ostream_backend>;
  std::ostringstream m_stream;
  boost::shared_ptr<Sink> m_sink;
};
} // namespace

TEST(Logging, RecordsCarryTimeSeverityAndThread)
{
  core::addCommonLogAttributes();
  core::addCommonLogAttributes(); // idempotent
  FormattedLog log;
  BOOST_LOG_TRIVIAL(trace) << "trace " << 1;
  BOOST_LOG_TRIVIAL(warning) << "careful " << 2;
  BOOST_LOG_TRIVIAL(fatal) << "gone";

  const std::regex line{R"(\[\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{6} (\w+) 0x[0-9a-f]+\] (.*))"};
  std::istringstream lines{log.text()};
  std::vector<std::pair<std::string, std::string>> records;
  for(std::string l; std::getline(lines, l);)
  {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(l, m, line)) << l;
    records.emplace_back(m[1], m[2]);
  }
  const std::vector<std::pair<std::string, std::string>> expected{
    {"trace", "trace 1"}, {"warning", "careful 2"}, {"fatal", "gone"}};
  EXPECT_EQ(records, expected);
}
