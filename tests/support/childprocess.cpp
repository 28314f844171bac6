/*
 * runChild forks, points the child's standard output and error at one file, can strip the
 * file-permission capabilities from its bounding set, and execs the program with a merged
 * environment. The parent polls until the child ends or its time limit runs out, then reads the
 * file back. inEndedProcess forks to run a function, gets its text back through a pipe, and
 * reports failures in the returned text instead of throwing.
 */
#include "support/childprocess.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <linux/capability.h>
#include <string_view>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace testsupport
{
ChildResult runChild(const ChildOptions& options)
{
  // Inherited variables whose name the options mention are left out, so a nullopt removes one and
  // a value replaces it rather than adding a second entry of that name.
  std::vector<std::string> environment;
  for(char** variable = environ; *variable != nullptr; ++variable)
  {
    const std::string_view entry{*variable};
    const auto name = std::string{entry.substr(0, entry.find('='))};
    if(!options.environment.contains(name))
      environment.emplace_back(entry);
  }
  for(const auto& [name, value] : options.environment)
    if(value.has_value())
      environment.push_back(name + "=" + *value);
  // envp and argv point into the strings of environment and arguments, which must stay alive and
  // unchanged until execve.
  std::vector<char*> envp;
  for(auto& variable : environment)
    envp.push_back(variable.data());
  envp.push_back(nullptr);

  std::string program = options.program.string();
  std::vector<std::string> arguments{program};
  arguments.insert(arguments.end(), options.arguments.begin(), options.arguments.end());
  std::vector<char*> argv;
  for(auto& argument : arguments)
    argv.push_back(argument.data());
  argv.push_back(nullptr);
  const std::string cwdText = options.workingDirectory.string();
  const std::string outputText = options.outputFile.string();

  // Everything the child needs is built above, so between fork and execve the child only makes
  // system calls.
  const pid_t child = ::fork();
  if(child == 0)
  {
    const int out = ::open(outputText.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Exit codes name the setup step that failed: 126 for the output file or working directory,
    // 125 for the bounding set, 127 when execve returns. An empty workingDirectory keeps the
    // parent's.
    if(out < 0 || (!cwdText.empty() && ::chdir(cwdText.c_str()) != 0))
      ::_exit(126);
    ::dup2(out, STDOUT_FILENO);
    ::dup2(out, STDERR_FILENO);
    // out of the bounding set, a program started by the administrator does not get them back
    if(options.asPlayer && ::geteuid() == 0)
      for(const int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
        if(::prctl(PR_CAPBSET_DROP, capability, 0, 0, 0) != 0)
          ::_exit(125);
    // as a desktop starts a program, whatever the tests were started with (nohup leaves SIGHUP ignored, and the
    // program keeps it so)
    ::signal(SIGHUP, SIG_DFL);
    ::execve(program.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }

  ChildResult result;
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + options.limit;
  // With WNOHANG, waitpid returns 0 while the child still runs, so this polls about every 10 ms,
  // calling whileRunning each time.
  while(::waitpid(child, &status, WNOHANG) == 0)
  {
    if(std::chrono::steady_clock::now() > deadline)
    {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      // The blocking waitpid before this reaped the killed child, so status then reports SIGKILL.
      result.timedOut = true;
      break;
    }
    if(options.whileRunning)
      options.whileRunning(child);
    std::this_thread::sleep_for(std::chrono::milliseconds{10});
  }
  result.exited = WIFEXITED(status);
  // A child ended by a signal has exitCode -1 and that signal's number; one that exited has signal
  // 0.
  result.exitCode = result.exited ? WEXITSTATUS(status) : -1;
  result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  std::ifstream output{options.outputFile, std::ios::binary};
  // Read only after the child is gone, so the file holds everything it wrote to either stream, in
  // one text.
  result.output.assign(std::istreambuf_iterator<char>{output}, {});
  return result;
}

std::string inEndedProcess(const std::function<std::string()>& work)
{
  int ends[2] = {-1, -1};
  // O_CLOEXEC keeps the pipe's ends out of any program exec'd from this process.
  if(::pipe2(ends, O_CLOEXEC) != 0)
    return "exception: no pipe";
  const pid_t child = ::fork();
  if(child == 0)
  {
    ::close(ends[0]);
    std::string told;
    try
    {
      told = work();
    }
    catch(const std::exception& e)
    {
      told = std::string{"exception: "} + e.what();
    }
    // write may take only part of the text, so the loop sends the rest until none is left; a
    // failed write ends the child with status 1, which the parent reports. _exit skips the copied
    // process's atexit handlers and static destructors.
    for(std::string_view left{told}; !left.empty();)
    {
      const auto written = ::write(ends[1], left.data(), left.size());
      if(written <= 0)
        ::_exit(1);
      left.remove_prefix(static_cast<std::size_t>(written));
    }
    ::_exit(0);
  }
  ::close(ends[1]);
  // The write end was closed above before this check, since the pipe exists whether or not the
  // fork worked.
  if(child < 0)
  {
    ::close(ends[0]);
    return "exception: no copy of the process";
  }
  std::string told;
  char buffer[4096];
  // The parent holds no write end, so read returns 0 once the child's copy closes; an interrupted
  // read is retried, and any other error stops reading with what arrived so far.
  for(ssize_t n; (n = ::read(ends[0], buffer, sizeof(buffer))) != 0;)
  {
    if(n < 0 && errno == EINTR)
      continue;
    if(n < 0)
      break;
    told.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(ends[0]);
  int status = 0;
  // A child that ended by a signal or with a nonzero status gets the failure prefix followed by
  // whatever text it sent before.
  if(::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return "exception: the copy of the process did not end well: " + told;
  return told;
}
} // namespace testsupport
