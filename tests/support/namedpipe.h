// Named pipes under the names a program reads, and a watchdog that keeps a regression from hanging the test.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace testsupport
{
// Makes a named pipe at path (no writer ever comes).
inline void makeNamedPipe(const std::filesystem::path& path)
{
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
}

// While it lives, guards the test against code that waits on one of the pipes: once the grace period has passed
// with the test still running, it counts as fired, and from then on lets go every reader (by opening the pipe for
// writing and closing it, so the reader sees its end) and every writer (by holding the pipe open for reading and
// draining it). Code that never waits on a pipe is done long before: a test checks fired() after the call under test.
class PipeWatchdog
{
public:
  explicit PipeWatchdog(std::vector<std::filesystem::path> pipes, std::chrono::seconds grace = std::chrono::seconds{20})
      : m_pipes{std::move(pipes)}, m_grace{grace}, m_thread{[this]
                                                     {
                                                       run();
                                                     }}
  {
  }
  ~PipeWatchdog()
  {
    {
      const std::lock_guard lock{m_mutex};
      m_done = true;
    }
    m_wake.notify_all();
    m_thread.join();
  }
  PipeWatchdog(const PipeWatchdog&) = delete;
  PipeWatchdog& operator=(const PipeWatchdog&) = delete;

  // Whether the test was still running when the grace period ended.
  [[nodiscard]] bool fired() const noexcept
  {
    return m_fired;
  }

private:
  void run()
  {
    std::unique_lock lock{m_mutex};
    if(m_wake.wait_for(lock, m_grace, [this] { return m_done; }))
      return;
    m_fired = true;
    std::vector<int> drains;
    for(const auto& pipe : m_pipes)
      drains.emplace_back(::open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    do
    {
      for(std::size_t i = 0; i < m_pipes.size(); ++i)
      {
        if(const int fd = ::open(m_pipes[i].c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC); fd >= 0)
          ::close(fd);
        char buffer[4096];
        while(drains[i] >= 0 && ::read(drains[i], buffer, sizeof(buffer)) > 0)
        {
        }
      }
    } while(!m_wake.wait_for(lock, std::chrono::milliseconds{50}, [this] { return m_done; }));
    for(const int fd : drains)
      if(fd >= 0)
        ::close(fd);
  }

  std::vector<std::filesystem::path> m_pipes;
  std::chrono::seconds m_grace;
  std::mutex m_mutex;
  std::condition_variable m_wake;
  bool m_done = false;
  std::atomic_bool m_fired{false};
  std::thread m_thread;
};
} // namespace testsupport
