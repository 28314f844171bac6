// Runs a program as a child process with a changed environment and collects how it ended.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace testsupport
{
struct ChildResult
{
  bool exited = false;
  int exitCode = -1;
  int signal = 0;
  bool timedOut = false;
  std::string output; // standard output and error
};

struct ChildOptions
{
  std::filesystem::path program;
  std::vector<std::string> arguments;
  std::filesystem::path workingDirectory;
  // Variables to set (a value) or to remove (nullopt); the rest of this process' environment is inherited.
  std::map<std::string, std::optional<std::string>> environment;
  // Receives standard output and error.
  std::filesystem::path outputFile;
  // The child is killed (SIGKILL) when it runs longer.
  std::chrono::seconds limit{60};
  // Called about every 10 ms while the child runs, with its process id: what the world outside does meanwhile
  // (sends it a signal, say). May be empty.
  std::function<void(int pid)> whileRunning;
  // The program runs without the powers to pass over file permissions, also when the tests run as the
  // administrator, so that a read-only folder refuses new files to it as it does to a player.
  bool asPlayer = false;
};

[[nodiscard]] ChildResult runChild(const ChildOptions& options);

// Runs work in a copy of this process (a fork) that ends once work returns, and returns the text work returned (or
// "exception: " and what an exception it threw says). What work leaves behind is then a gone process's, as a run's
// files are to the next start.
[[nodiscard]] std::string inEndedProcess(const std::function<std::string()>& work);
} // namespace testsupport
