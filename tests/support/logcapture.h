// Collects log records while alive, for tests that check what was logged.
#pragma once

#include <boost/log/trivial.hpp>
#include <boost/shared_ptr.hpp>

#include <mutex>
#include <string>
#include <vector>

namespace testsupport
{
struct LogRecord
{
  boost::log::trivial::severity_level severity;
  std::string message;

  bool operator==(const LogRecord&) const = default;
};

class LogCapture
{
public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  [[nodiscard]] std::vector<LogRecord> records() const;
  // Records at exactly this severity, in order.
  [[nodiscard]] std::vector<std::string> messages(boost::log::trivial::severity_level severity) const;
  // True if any record's message contains the text.
  [[nodiscard]] bool contains(const std::string& text) const;
  void clear();

  struct Backend;

private:
  boost::shared_ptr<Backend> m_backend;
  boost::shared_ptr<void> m_sink;
};
} // namespace testsupport
