// A disk that takes no file beyond a size, for the process: writes past the limit fail with "File too large" as a
// full disk's fail with "No space left on device", and need no administrator's powers to stage.
#pragma once

#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>

namespace testsupport
{
// For its lifetime, no file of the process grows beyond bytes (the signal such a write raises is ignored, so the write
// fails instead); the limit and the signal's handling are restored on destruction.
class FileSizeLimit
{
public:
  explicit FileSizeLimit(rlim_t bytes)
  {
    m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    if(::getrlimit(RLIMIT_FSIZE, &m_saved) != 0)
    {
      ADD_FAILURE() << "cannot read the file size limit";
      return;
    }
    auto limited = m_saved;
    limited.rlim_cur = bytes;
    m_set = ::setrlimit(RLIMIT_FSIZE, &limited) == 0;
    if(!m_set)
      ADD_FAILURE() << "cannot limit the file size";
  }
  ~FileSizeLimit()
  {
    if(m_set && ::setrlimit(RLIMIT_FSIZE, &m_saved) != 0)
      ADD_FAILURE() << "cannot restore the file size limit";
    std::signal(SIGXFSZ, m_previousHandler);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
  ::rlimit m_saved{};
  bool m_set = false;
  void (*m_previousHandler)(int) = nullptr;
};
} // namespace testsupport
