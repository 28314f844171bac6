/*
 * Captures Boost.Log output: the constructor adds a synchronous sink wrapping Backend to the
 * global core, and the destructor removes it. Backend::consume appends each record's severity and
 * message under its mutex, and the readers take a copy under the same lock.
 */
#include "logcapture.h"

#include <algorithm>
#include <boost/log/core.hpp>
#include <boost/log/sinks/basic_sink_backend.hpp>
#include <boost/log/sinks/sync_frontend.hpp>
#include <boost/log/utility/value_ref.hpp>
#include <boost/make_shared.hpp>

namespace testsupport
{
struct LogCapture::Backend : boost::log::sinks::basic_sink_backend<boost::log::sinks::synchronized_feeding>
{
  mutable std::mutex mutex;
  std::vector<LogRecord> records;

  void consume(const boost::log::record_view& rec)
  {
    // A record without these attributes is kept as severity info with an empty message.
    const auto severity = boost::log::extract<boost::log::trivial::severity_level>("Severity", rec);
    const auto message = boost::log::extract<std::string>("Message", rec);
    std::lock_guard lock{mutex};
    records.push_back(LogRecord{severity ? *severity : boost::log::trivial::info, message ? *message : std::string{}});
  }
};

namespace
{
using Sink = boost::log::sinks::synchronous_sink<LogCapture::Backend>;
}

LogCapture::LogCapture()
    : m_backend{boost::make_shared<Backend>()}
{
  auto sink = boost::make_shared<Sink>(m_backend);
  boost::log::core::get()->add_sink(sink);
  // The sink is stored type-erased as shared_ptr<void>, so the destructor must cast it back to
  // Sink for remove_sink to find it.
  m_sink = sink;
}

LogCapture::~LogCapture()
{
  boost::log::core::get()->remove_sink(boost::static_pointer_cast<Sink>(m_sink));
}

std::vector<LogRecord> LogCapture::records() const
{
  std::lock_guard lock{m_backend->mutex};
  // Returns a copy, so callers iterate without holding the lock while logging goes on.
  return m_backend->records;
}

std::vector<std::string> LogCapture::messages(boost::log::trivial::severity_level severity) const
{
  std::vector<std::string> result;
  for(const auto& r : records())
    if(r.severity == severity)
      result.push_back(r.message);
  return result;
}

bool LogCapture::contains(const std::string& text) const
{
  // Matches substrings, so a partial message is enough.
  const auto all = records();
  return std::any_of(
    all.begin(), all.end(), [&text](const LogRecord& r) { return r.message.find(text) != std::string::npos; });
}

void LogCapture::clear()
{
  std::lock_guard lock{m_backend->mutex};
  m_backend->records.clear();
}
} // namespace testsupport
